// Tapes play the fixture's 1-1 through the built program: the ninja walks
// right, jumps the test blocks, fights the first ninja and goes through the
// door into part 1; in part 2 he defeats the samurai leader, which clears
// the stage into 1-2. The trace rows show each step.

#include "entry/play_program.h"

namespace {

using quillon::test::PlayProgram;
using quillon::test::rows;

// Held buttons a tick: Right 2, C (jump) 0x10, B (attack) 0x20.
constexpr char const* DOOR_TAPE = R"(
0x2 * 125
0x0 * 3
0x20 * 4
0x0 * 4
0x20 * 1
0x2 * 6
0x12 * 15
0x2 * 35
0x20 * 3
0x0 * 4
0x20 * 4
0x0 * 4
0x12 * 15
0x2 * 15
0x12 * 15
0x2 * 14
0x20 * 1
0x0 * 4
0x2 * 56
0x12 * 15
0x2 * 1
0x12 * 15
0x2 * 41
0x20 * 4
0x0 * 4
0x20 * 4
0x0 * 1
0x2 * 6
0x12 * 15
0x2 * 63
0x20 * 3
0x12 * 15
0x2 * 8
0x12 * 15
0x2 * 35
0x12 * 15
0x2 * 1
0x0 * 3
0x20 * 4
0x2 * 214
0x12 * 7
0x2 * 40
)";

TEST_F(PlayProgram, ATapeWalksThroughTheDoorOf1To1)
{
    write("tape.txt", DOOR_TAPE);
    auto const result = run("--headless --play --rom fx.bin --input-script tape.txt --trace t.csv");
    ASSERT_EQ(result.code, 0) << result.out;
    EXPECT_NE(result.out.find("Game: round=1-1 part=1 "), std::string::npos) << result.out;
    auto const table = rows(file("t.csv"));
    ASSERT_GT(table.size(), 700u);
    auto cell = [&](std::size_t tick, std::size_t column) { return std::stol(table[tick + 1][column]); };
    constexpr std::size_t PART = 1, X = 2, HEALTH = 11;

    std::size_t door = 0;
    for (std::size_t t = 1; t + 1 < table.size(); ++t) {
        if (cell(t, PART) != cell(t - 1, PART)) {
            EXPECT_EQ(door, 0u) << "a second part change at " << t;
            door = t;
        }
    }
    ASSERT_NE(door, 0u);
    EXPECT_EQ(cell(door, PART), 1);
    // The door is the part's exit at x 1000; the fade holds the ninja there before part 1 starts him at its left.
    EXPECT_GE(cell(door - 1, X) / 256, 976);
    EXPECT_EQ(cell(door - 1, X), cell(door - 14, X));
    EXPECT_LT(cell(door, X) / 256, 64);
    // The fight on the way cost health, and the ninja walked on.
    EXPECT_LT(cell(door, HEALTH), cell(0, HEALTH));
    EXPECT_GT(cell(table.size() - 2, X), cell(door, X));
}

// From the start of 1-1 part 2: keep away from the leader and jump its waves, throw when it has swung, then
// walk on past where it fell.
constexpr char const* LEADER_TAPE = R"(
0x2 * 74
0x0 * 62
0x10 * 2
0x12 * 3
0x10 * 3
0x12 * 3
0x11 * 1
0x10 * 2
0x12 * 1
0x2 * 1
0x22 * 1
0x1 * 3
0x22 * 3
0x1 * 3
0x22 * 3
0x1 * 5
0x2 * 220
)";

TEST_F(PlayProgram, ATapeDefeatsTheMidBossAndTheStageClearsInto1To2)
{
    write("tape.txt", LEADER_TAPE);
    auto const result
        = run("--headless --play --rom fx.bin --round 1 --substage 1 --part 2 --input-script tape.txt --trace t.csv");
    ASSERT_EQ(result.code, 0) << result.out;
    EXPECT_NE(result.out.find("Game: round=1-2 part=0 "), std::string::npos) << result.out;
    auto const table = rows(file("t.csv"));
    constexpr std::size_t PART = 1, SUBSTAGE = 10, SCORE = 12;
    std::size_t cleared = 0;
    for (std::size_t t = 1; t + 1 < table.size() && cleared == 0; ++t)
        if (table[t + 1][SUBSTAGE] != table[t][SUBSTAGE])
            cleared = t;
    ASSERT_NE(cleared, 0u);
    EXPECT_EQ(table[cleared][SUBSTAGE], "1");
    EXPECT_EQ(table[cleared][PART], "2");
    EXPECT_EQ(table[cleared + 1][SUBSTAGE], "2");
    EXPECT_EQ(table[cleared + 1][PART], "0");
    // The leader's defeat scored before the stage changed.
    EXPECT_EQ(table[1][SCORE], "0");
    EXPECT_NE(table[cleared][SCORE], "0");
}

} // namespace
