// The round-3 boss fought through the built program: tapes that start in the
// Hydra's arena and strike at its body until it sinks.

#include "entry/play_program.h"

namespace {

using quillon::test::PlayProgram;
using quillon::test::rows;

// B (32) four ticks in every twelve, after a start: close to the body it
// swings the sword, from afar it throws shurikens.
std::string hydra_tape(std::string const& start)
{
    std::string tape = start;
    for (int i = 0; i < 42; ++i)
        tape += "0x20 * 4\n0x0 * 8\n";
    return tape;
}

TEST_F(PlayProgram, TapesDefeatTheHydraAndClearTheStage)
{
    struct Case {
        char const* what;
        std::string start;
    };
    for (auto const& c : { Case { "the sword, after a walk right (2) up to the body", "0x2 * 25\n0x0 * 5\n" },
                           Case { "shurikens from where the ninja starts", "0x0 * 5\n" } }) {
        write("tape.txt", hydra_tape(c.start));
        auto const result = run("--headless --play --rom fx.bin --round 3 --substage 3 --part 1 "
                                "--input-script tape.txt --trace t.csv");
        ASSERT_EQ(result.code, 0) << c.what << "\n" << result.out;
        auto const table = rows(file("t.csv"));
        ASSERT_GT(table.size(), 2u) << c.what;
        // Columns: tick, part, ..., round (9), substage (10), health (11), score (12).
        auto const in_arena = [](auto const& row) { return row[9] == "3" && row[10] == "3" && row[1] == "1"; };
        ASSERT_TRUE(in_arena(table[1])) << c.what;
        std::size_t scored = 0, cleared = 0;
        for (std::size_t i = 1; i < table.size(); ++i) {
            if (scored == 0 && in_arena(table[i]) && table[i][12] != "0")
                scored = i;
            if (cleared == 0 && table[i][9] == "4")
                cleared = i;
        }
        ASSERT_NE(scored, 0u) << c.what << ": the boss's score never came";
        EXPECT_EQ(table[scored][12], "5200") << c.what;
        // The defeat sinks for a while before the stage clear moves the game on to round 4.
        ASSERT_NE(cleared, 0u) << c.what << ": no stage clear";
        EXPECT_GT(cleared, scored + 20) << c.what;
        EXPECT_EQ(table[cleared][10], "1") << c.what;
        for (std::size_t i = cleared; i < table.size(); ++i)
            EXPECT_EQ(table[i][9], "4") << c.what << " " << i;
    }
}

} // namespace
