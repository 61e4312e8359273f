// Direct play through the built program: a tape drives the ninja on the fixture's 1-1, the trace shows it,
// and the same tape always gives the same files.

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

namespace {

namespace fs = std::filesystem;

struct ProgramRun {
    std::string out;
    int code = -1;
};

class PlayProgram : public ::testing::Test {
protected:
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

std::vector<std::vector<std::string>> rows(std::string const& csv)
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

TEST_F(PlayProgram, HeadlessPlayPrintsTheGameLineAndTracesEveryTick)
{
    auto const first = run("--headless --play --rom fx.bin --trace t.csv --capture end.ppm");
    ASSERT_EQ(first.code, 0) << first.out;
    EXPECT_NE(first.out.find("Game: round=1-1 part=0 ticks=600 frame="), std::string::npos) << first.out;
    EXPECT_NE(first.out.find(" mode=Game\n"), std::string::npos) << first.out;
    std::string const trace = file("t.csv"), picture = file("end.ppm");
    auto const table = rows(trace);
    ASSERT_EQ(table.size(), 601u);
    EXPECT_EQ(trace.substr(0, trace.find('\n')),
              "tick,part,x_fixed,y_fixed,vy,camera_x,camera_y,grounded,complete,round,substage,health,score,lives");
    for (std::size_t i = 1; i < table.size(); ++i) {
        ASSERT_EQ(table[i].size(), 14u) << i;
        EXPECT_EQ(table[i][0], std::to_string(i - 1));
    }
    EXPECT_TRUE(picture.starts_with("P6\n"));

    auto const second = run("--headless --play --rom fx.bin --trace t.csv --capture end.ppm");
    EXPECT_EQ(second.out, first.out);
    EXPECT_EQ(file("t.csv"), trace);
    EXPECT_EQ(file("end.ppm"), picture);
}

// Right (2) for two seconds, a jump (C, 16) on the way, then attacks (B, 32).
TEST_F(PlayProgram, ATapeWalksJumpsAndAttacks)
{
    write("tape.txt", "0x2 * 60\n0x12 * 12\n0x2 * 60\n0x22 * 4\n0x2 * 10\n0x22 * 4\n0x2 * 30\n");
    auto const result = run("--headless --play --rom fx.bin --input-script tape.txt --trace t.csv");
    ASSERT_EQ(result.code, 0) << result.out;
    EXPECT_NE(result.out.find("ticks=180 "), std::string::npos) << result.out;
    auto const table = rows(file("t.csv"));
    ASSERT_EQ(table.size(), 181u);
    auto x = [&](std::size_t tick) { return std::stol(table[tick + 1][2]); };
    auto grounded = [&](std::size_t tick) { return table[tick + 1][7] == "true"; };
    EXPECT_GT(x(59), x(0));
    EXPECT_GT(x(179), x(59));
    bool airborne = false;
    for (std::size_t t = 61; t < 90; ++t)
        airborne = airborne || !grounded(t);
    EXPECT_TRUE(airborne);
    EXPECT_TRUE(grounded(179));
}

TEST_F(PlayProgram, AMissingTapeEndsWithItsPath)
{
    auto const result = run("--headless --play --rom fx.bin --input-script none.txt");
    EXPECT_EQ(result.code, 1);
    EXPECT_NE(result.out.find("error: none.txt: "), std::string::npos) << result.out;
}

} // namespace
