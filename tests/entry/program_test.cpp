// The built program itself: its exit codes and output streams as a shell sees them.

#include "support/system.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace {

// Kept apart from PlayProgram's run, which merges the error stream into the output, so these tests
// can check each stream by itself. code starts at -1 until a run fills it in.
struct Outcome {
    std::string out;
    std::string err;
    int code = -1;
};

// Runs the program with `arguments`, without a display.
Outcome run_program(std::vector<std::string> const& arguments)
{
    // No folder or stream redirection is given, so the child's errors stay in run.err. DISPLAY and
    // WAYLAND_DISPLAY are removed from its environment, so the run has no display.
    auto const run = quillon::test::run_program(
        QUILLON_NATIVE, arguments, { .changes = { { "DISPLAY", std::nullopt }, { "WAYLAND_DISPLAY", std::nullopt } } });
    return { run.out, run.err, run.code };
}

// The string is split into arguments. The vector overload serves arguments that cannot be written
// in such a string, like the raw bytes below.
Outcome run_program(std::string const& arguments) { return run_program(quillon::test::split_arguments(arguments)); }

TEST(Program, HeadlessDemoPrintsItsSummaryAndExitsWith0)
{
    auto const first = run_program("--headless --demo");
    // Two identical runs must print the same summary, so the demo must not depend on time or
    // anything else outside its script.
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
    // A lone surrogate: no valid text as UTF-8 bytes, nor as the UTF-16 of a Windows command line.
    auto const outcome
        = run_program(std::vector<std::string> { "--headless", "--demo", "--capture", "\xed\xa0\x80.ppm" });
    EXPECT_EQ(outcome.code, 1);
    // Arguments are counted from 1, so the capture path after "--headless --demo --capture" is
    // argument 4.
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
    // Neither --help nor a headless demo may create the folder QUILLON_ART_PACKS names. The
    // variable is unset at the end so later tests in this process do not see it.
    auto const folder = quillon::test::temp_path("quillon-program-packs");
    quillon::test::set_environment("QUILLON_ART_PACKS", quillon::test::utf8(folder));
    for (char const* arguments : { "--help", "--headless --demo" }) {
        auto const outcome = run_program(arguments);
        EXPECT_EQ(outcome.code, 0) << arguments << ": " << outcome.err;
        EXPECT_FALSE(std::filesystem::exists(folder)) << arguments;
    }
    quillon::test::unset_environment("QUILLON_ART_PACKS");
}

} // namespace
