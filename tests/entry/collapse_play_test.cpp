// Round 3's collapse through the built program: a recorded tape defeats the
// critters that hatch from its rocks, waits out the quake over the thin floor
// and falls through it; the collapse, not the part's exit, clears the stage.

#include "entry/play_program.h"

#include <algorithm>

namespace {

using quillon::test::PlayProgram;
using quillon::test::recorded_tape;
using quillon::test::rows;

// 3-1 part 0's exit lies at x 3280; the exit test takes it 24 pixels either side.
constexpr long EXIT_REACH_X = 3256;
// The collapse clears the stage once the player has fallen to this line.
constexpr long CLEAR_Y = 700;
// The rock budget of four is spent by the fifth critter defeated.
constexpr int CRITTERS_TO_DEFEAT = 5;

TEST_F(PlayProgram, RecordedTapeLivesThroughRoundThreesCollapseToItsClear)
{
    auto const tape = recorded_tape("round3_collapse.txt");
    ASSERT_FALSE(tape.empty());
    write("tape.txt", tape);
    auto const result = run("--headless --play --rom fx.bin --round 3 --substage 1 --part 0 --input-script tape.txt "
                            "--trace t.csv --frames 2200");
    ASSERT_EQ(result.code, 0) << result.out;
    auto const table = rows(file("t.csv"));
    ASSERT_GT(table.size(), 1u);

    std::size_t cleared = 0;
    int defeats = 0;
    long lowest = 0;
    for (std::size_t i = 1; i < table.size() && cleared == 0; ++i) {
        auto const& row = table[i];
        if (row[10] != "1") {
            cleared = i;
            break;
        }
        EXPECT_EQ(row[1], "0") << "the part's exit is never taken, tick " << row[0];
        EXPECT_LT(std::stol(row[2]) / 256, EXIT_REACH_X) << "tick " << row[0];
        EXPECT_EQ(row[13], table[1][13]) << "no life is lost, tick " << row[0];
        if (i > 1 && row[12] != table[i - 1][12])
            ++defeats;
        lowest = std::max(lowest, std::stol(row[3]) / 256);
    }
    ASSERT_NE(cleared, 0u) << "the stage is never cleared";
    EXPECT_GE(defeats, CRITTERS_TO_DEFEAT);
    EXPECT_GE(lowest, CLEAR_Y) << "the clear came before the fall through the floor";
    EXPECT_EQ(table[cleared][9], "3");
    EXPECT_EQ(table[cleared][10], "2");
    EXPECT_EQ(table[cleared][1], "0");
    EXPECT_EQ(table[cleared][13], table[1][13]);
}

} // namespace
