// The later rounds' enemies through the built program: started in their
// parts, a tape that walks in and swings meets them, and they hurt the ninja.

#include "entry/play_program.h"

#include <fmt/format.h>

namespace {

using quillon::test::PlayProgram;
using quillon::test::rows;

constexpr int START_HEALTH = 8;

// Right for 150 ticks, then B pressed every fifth tick.
std::string walk_and_swing()
{
    std::string tape = "0x2 * 150\n";
    for (int i = 0; i < 200; ++i)
        tape += "0x20 * 2\n0x0 * 3\n";
    return tape;
}

TEST_F(PlayProgram, TheLaterRoundsEnemiesReachTheNinja)
{
    struct Case {
        char const* what;
        int round, substage, part;
    };
    Case const cases[] = {
        { "round 2's mid-boss drops its guards", 2, 2, 1 },
        { "round 3's rocks fall on the floor", 3, 1, 0 },
        { "round 5's bomb throwers", 5, 1, 0 },
        { "round 6's shuttles, runner and darts", 6, 1, 0 },
        { "round 7's guns", 7, 1, 1 },
    };
    write("tape.txt", walk_and_swing());
    for (auto const& c : cases) {
        SCOPED_TRACE(c.what);
        auto const result = run(fmt::format("--headless --play --rom fx.bin --round {} --substage {} --part {} "
                                            "--input-script tape.txt --trace t.csv --frames 1200",
                                            c.round, c.substage, c.part));
        ASSERT_EQ(result.code, 0) << result.out;
        auto const table = rows(file("t.csv"));
        ASSERT_EQ(table.size(), 1201u);
        bool hurt = false;
        for (std::size_t i = 1; i < table.size(); ++i) {
            EXPECT_EQ(table[i][9], std::to_string(c.round)) << i;
            hurt = hurt || std::stoi(table[i][11]) < START_HEALTH;
        }
        EXPECT_EQ(table[1][11], std::to_string(START_HEALTH));
        EXPECT_TRUE(hurt);
    }
}

} // namespace
