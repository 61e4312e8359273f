// The screens around play through the built program: Start pauses the game on the fixture's 1-1 and
// Start in the pause menu gives it back.

#include "entry/play_program.h"

namespace quillon::test {
namespace {

// Right (2) held throughout; Start (64) pressed on tick 31, and again once the pause menu takes input.
constexpr char const* PAUSE_TAPE = "0x2 * 30\n0x42\n0x2 * 20\n0x42\n0x2 * 40\n";

TEST_F(PlayProgram, StartPausesAndStartInTheMenuResumes)
{
    write("tape.txt", PAUSE_TAPE);
    auto const paused = run("--headless --play --rom fx.bin --input-script tape.txt --frames 45");
    ASSERT_EQ(paused.code, 0) << paused.out;
    EXPECT_NE(paused.out.find("mode=Pause"), std::string::npos) << paused.out;

    auto const resumed = run("--headless --play --rom fx.bin --input-script tape.txt --frames 92 --trace t.csv");
    ASSERT_EQ(resumed.code, 0) << resumed.out;
    EXPECT_NE(resumed.out.find("mode=Game"), std::string::npos) << resumed.out;
    // Row t is tick t + 1. The game still steps on tick 31, the one that pauses it, then stands still for 30
    // updates: 17 to open, 3 in the menu, the Start, and 9 to roll up; tick 62 is its next step.
    auto const table = rows(file("t.csv"));
    ASSERT_EQ(table.size(), 93u);
    auto x = [&](std::size_t row) { return std::stol(table[row + 1][2]); };
    EXPECT_GT(x(30), x(29));
    for (std::size_t row = 31; row <= 60; ++row)
        EXPECT_EQ(x(row), x(30)) << row;
    EXPECT_GT(x(61), x(60));
}

// Paused on tick 31, B on tick 52 asks, C on tick 54 quits: fifteen updates later the title shows its menu.
TEST_F(PlayProgram, QuittingFromThePauseMenuGoesToTheTitle)
{
    write("tape.txt", "0x2 * 30\n0x42\n0x2 * 20\n0x22\n0x2\n0x12\n0x2 * 40\n");
    struct Case {
        int frames;
        char const* mode;
    };
    for (auto const& c : { Case { 68, "Pause" }, Case { 69, "Title" } }) {
        auto const result
            = run(fmt::format("--headless --play --rom fx.bin --input-script tape.txt --frames {}", c.frames));
        ASSERT_EQ(result.code, 0) << result.out;
        EXPECT_NE(result.out.find(fmt::format("mode={}\n", c.mode)), std::string::npos) << c.frames << result.out;
    }
}

} // namespace
} // namespace quillon::test
