#pragma once

// Runs the built program as a shell would, in a temporary folder holding the
// default fixture as fx.bin; `rows` splits a trace into its cells.

#include "fixture/default_fixture.h"
#include "support/system.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace quillon::test {

namespace fs = std::filesystem;

class PlayProgram : public ::testing::Test {
public:
    void SetUp() override
    {
        dir = quillon::test::temp_path("quillon-play");
        fs::create_directories(dir);
        auto const& image = quillon::fixture::default_fixture();
        std::ofstream(dir / "fx.bin", std::ios::binary)
            .write(reinterpret_cast<char const*>(image.data()), static_cast<std::streamsize>(image.size()));
    }
    void TearDown() override { fs::remove_all(dir); }

    // The program in the folder, without a display, its error stream in its output.
    ProgramRun run(std::string const& arguments) const
    {
        return run_program(QUILLON_NATIVE, split_arguments(arguments),
                           { .folder = dir,
                             .changes = { { "DISPLAY", std::nullopt }, { "WAYLAND_DISPLAY", std::nullopt } },
                             .errors = platform::Stream::ToOutput });
    }

    std::string file(std::string const& name) const
    {
        std::ifstream in(dir / name, std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }

    void write(std::string const& name, std::string const& text) const { std::ofstream(dir / name) << text; }

    fs::path dir;
};

inline std::vector<std::vector<std::string>> rows(std::string const& csv)
{
    std::vector<std::vector<std::string>> out;
    std::istringstream lines(csv);
    for (std::string line; std::getline(lines, line);) {
        std::vector<std::string> cells;
        std::istringstream fields(line);
        for (std::string cell; std::getline(fields, cell, ',');)
            cells.push_back(cell);
        out.push_back(cells);
    }
    return out;
}

#ifdef QUILLON_TAPES
// A recorded tape from tests/entry/tapes; empty when it cannot be read.
inline std::string recorded_tape(std::string const& name)
{
    std::ifstream in(std::string(QUILLON_TAPES "/") + name);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}
#endif

} // namespace quillon::test
