#pragma once

// Runs the built program as a shell would, in a temporary folder holding the
// default fixture as fx.bin; `rows` splits a trace into its cells.

#include "fixture/default_fixture.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>
#include <sys/wait.h>
#include <unistd.h>

namespace quillon::test {

namespace fs = std::filesystem;

struct ProgramRun {
    std::string out;
    int code = -1;
};

class PlayProgram : public ::testing::Test {
public:
    void SetUp() override
    {
        dir = fs::temp_directory_path() / ("quillon-play-" + std::to_string(getpid()));
        fs::create_directories(dir);
        auto const& image = quillon::fixture::default_fixture();
        std::ofstream(dir / "fx.bin", std::ios::binary)
            .write(reinterpret_cast<char const*>(image.data()), static_cast<std::streamsize>(image.size()));
    }
    void TearDown() override { fs::remove_all(dir); }

    ProgramRun run(std::string const& arguments) const
    {
        std::string const command = "cd " + dir.string() + " && env -u DISPLAY -u WAYLAND_DISPLAY " QUILLON_NATIVE " "
            + arguments + " 2>&1";
        ProgramRun result;
        FILE* pipe = popen(command.c_str(), "r");
        if (!pipe)
            return result;
        char buffer[4096];
        std::size_t read = 0;
        while ((read = fread(buffer, 1, sizeof buffer, pipe)) > 0)
            result.out.append(buffer, read);
        int const status = pclose(pipe);
        result.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        return result;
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
