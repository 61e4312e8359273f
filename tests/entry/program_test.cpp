// The built program itself: its exit codes and output streams as a shell sees them.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace {

struct Outcome {
    std::string out;
    std::string err;
    int code = -1;
};

// Runs the program through the shell with `arguments` (already quoted), without a display.
Outcome run_program(std::string const& arguments)
{
    auto const* test = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string const err_path = ::testing::TempDir() + "quillon-program-" + std::to_string(getpid()) + "-"
        + (test ? test->name() : "test") + ".err";
    std::string const command
        = "env -u DISPLAY -u WAYLAND_DISPLAY " QUILLON_NATIVE " " + arguments + " 2>" + err_path;
    Outcome outcome;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe)
        return outcome;
    char buffer[4096];
    size_t read = 0;
    while ((read = fread(buffer, 1, sizeof buffer, pipe)) > 0)
        outcome.out.append(buffer, read);
    int const status = pclose(pipe);
    outcome.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    std::ifstream err(err_path);
    std::ostringstream text;
    text << err.rdbuf();
    outcome.err = text.str();
    std::remove(err_path.c_str());
    return outcome;
}

TEST(Program, HeadlessDemoPrintsItsSummaryAndExitsWith0)
{
    auto const first = run_program("--headless --demo");
    auto const second = run_program("--headless --demo");
    EXPECT_EQ(first.code, 0) << first.err;
    EXPECT_TRUE(first.out.starts_with("Engine demo: ticks=600 frame=")) << first.out;
    EXPECT_EQ(first.err, "");
    EXPECT_EQ(second.out, first.out);
}

TEST(Program, ErrorsGoToTheErrorStreamWithExitCode1)
{
    auto const outcome = run_program("--frames 0");
    EXPECT_EQ(outcome.code, 1);
    EXPECT_EQ(outcome.out, "");
    EXPECT_EQ(outcome.err, "error: --frames must be greater than zero\n");
}

TEST(Program, ArgumentsThatAreNotTextEndCleanly)
{
    auto const outcome = run_program("--headless --demo --capture \"$(printf '\\377\\376.ppm')\"");
    EXPECT_EQ(outcome.code, 1);
    EXPECT_EQ(outcome.err, "error: argument 4 is not valid UTF-8 text\n");
}

TEST(Program, HelpGoesToTheStandardOutput)
{
    auto const outcome = run_program("--help");
    EXPECT_EQ(outcome.code, 0);
    EXPECT_TRUE(outcome.out.starts_with("Quillon: native Ombrel III port")) << outcome.out;
    EXPECT_EQ(outcome.err, "");
}

TEST(Program, RunsWithoutThePanelNeitherReadNorMakeTheArtPacksFolder)
{
    std::string const folder = ::testing::TempDir() + "quillon-program-packs-" + std::to_string(getpid());
    ::setenv("QUILLON_ART_PACKS", folder.c_str(), 1);
    for (char const* arguments : { "--help", "--headless --demo" }) {
        auto const outcome = run_program(arguments);
        EXPECT_EQ(outcome.code, 0) << arguments << ": " << outcome.err;
        EXPECT_NE(access(folder.c_str(), F_OK), 0) << arguments;
    }
    ::unsetenv("QUILLON_ART_PACKS");
}

} // namespace
