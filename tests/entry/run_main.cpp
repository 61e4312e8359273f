#include "run_main.h"

#include "fixture/default_fixture.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

#include <sstream>
#include <unistd.h>

namespace quillon::entry::testing {

std::filesystem::path const& fixture_rom_path()
{
    static std::filesystem::path const path = [] {
        auto file = std::filesystem::temp_directory_path() / ("quillon-entry-" + std::to_string(::getpid()) + ".bin");
        auto const& image = fixture::default_fixture();
        std::ofstream(file, std::ios::binary)
            .write(reinterpret_cast<char const*>(image.data()), static_cast<std::streamsize>(image.size()));
        std::atexit([] { std::filesystem::remove(fixture_rom_path()); });
        return file;
    }();
    return path;
}

Outcome run_main(std::vector<std::string> const& arguments, Desktop const& desktop)
{
    ::setenv("QUILLON_ROM", fixture_rom_path().c_str(), 1);
    std::ostringstream out;
    std::ostringstream err;
    int const code = quillon::entry::main(arguments, out, err, desktop);
    return { out.str(), err.str(), code };
}

ScratchDirectory::ScratchDirectory()
{
    auto const* test = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = "quillon-entry-" + std::to_string(::getpid());
    if (test)
        name += std::string("-") + test->test_suite_name() + "-" + test->name();
    for (auto& c : name) {
        if (c == '/')
            c = '_';
    }
    m_path = std::filesystem::temp_directory_path() / name;
    std::filesystem::remove_all(m_path);
    std::filesystem::create_directories(m_path);
}

ScratchDirectory::~ScratchDirectory()
{
    std::error_code ignored;
    std::filesystem::remove_all(m_path, ignored);
}

} // namespace quillon::entry::testing
