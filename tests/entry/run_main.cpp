/*
 * Runs the program's main in this process for tests. The default fixture cartridge is written once
 * to a temporary file named by the process id, QUILLON_ROM is pointed at it before every run_main
 * call, and main's output and error streams are collected in string streams. ScratchDirectory
 * gives each test its own folder, named by process id, suite and test, emptied on construction and
 * removed on destruction.
 */
#include "run_main.h"

#include "fixture/default_fixture.h"
#include "support/system.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

namespace quillon::entry::testing {

std::filesystem::path const& fixture_rom_path()
{
    // The function-local static writes the file on the first call only, and later calls return the
    // same path. The atexit handler calls fixture_rom_path again at exit, which by then just
    // returns the stored path to remove.
    static std::filesystem::path const path = [] {
        auto file = std::filesystem::temp_directory_path()
            / ("quillon-entry-" + std::to_string(quillon::test::process_id()) + ".bin");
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
    // Set on every call, so a test that changed QUILLON_ROM in between still runs against the
    // fixture.
    quillon::test::set_environment("QUILLON_ROM", quillon::test::utf8(fixture_rom_path()));
    std::ostringstream out;
    std::ostringstream err;
    int const code = quillon::entry::main(arguments, out, err, desktop);
    return { out.str(), err.str(), code };
}

ScratchDirectory::ScratchDirectory()
{
    auto const* test = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = "quillon-entry-" + std::to_string(quillon::test::process_id());
    if (test)
        name += std::string("-") + test->test_suite_name() + "-" + test->name();
    // Parameterized test names contain '/', which would turn the name into nested folders. Each
    // one becomes '_'.
    for (auto& c : name) {
        if (c == '/')
            c = '_';
    }
    m_path = std::filesystem::temp_directory_path() / name;
    // Removing first clears anything an earlier run with the same process id and test left behind,
    // so the folder starts empty.
    std::filesystem::remove_all(m_path);
    std::filesystem::create_directories(m_path);
}

ScratchDirectory::~ScratchDirectory()
{
    // The error_code overload keeps the destructor from throwing when removal fails; the failure
    // is ignored.
    std::error_code ignored;
    std::filesystem::remove_all(m_path, ignored);
}

} // namespace quillon::entry::testing
