// The later rounds' enemies through the built program: started in their
// parts, a tape that walks in and swings meets them, and they hurt the ninja;
// recorded tapes defeat the mid-bosses of rounds 2, 4 and 6, whose defeats
// clear their stages, and one patrols among round 7's crowd for ten minutes
// (the benchmarks' sustained play).

#include "entry/play_program.h"

#include <fmt/format.h>

#include <algorithm>
#include <fstream>
#include <sstream>

namespace {

using quillon::test::PlayProgram;
using quillon::test::rows;

constexpr int START_HEALTH = 8;

// Right for `walk` ticks, then B pressed every fifth tick for 1000 ticks.
std::string walk_and_swing(int walk)
{
    std::string tape = fmt::format("0x2 * {}\n", walk);
    for (int i = 0; i < 200; ++i)
        tape += "0x20 * 2\n0x0 * 3\n";
    return tape;
}

TEST_F(PlayProgram, TheLaterRoundsEnemiesReachTheNinja)
{
    struct Case {
        char const* what;
        int round, substage, part;
        int walk;
    };
    Case const cases[] = {
        { "round 2's mid-boss drops its guards", 2, 2, 1, 150 },
        { "round 3's collapse drops rocks that hatch critters", 3, 1, 0, 1750 },
        { "round 5's bomb throwers", 5, 1, 0, 150 },
        { "round 6's shuttles, runner and darts", 6, 1, 0, 150 },
        { "round 7's guns", 7, 1, 1, 150 },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.what);
        write("tape.txt", walk_and_swing(c.walk));
        int const frames = c.walk + 1050;
        auto const result = run(fmt::format("--headless --play --rom fx.bin --round {} --substage {} --part {} "
                                            "--input-script tape.txt --trace t.csv --frames {}",
                                            c.round, c.substage, c.part, frames));
        ASSERT_EQ(result.code, 0) << result.out;
        auto const table = rows(file("t.csv"));
        ASSERT_EQ(table.size(), static_cast<std::size_t>(frames) + 1);
        bool hurt = false;
        for (std::size_t i = 1; i < table.size(); ++i) {
            EXPECT_EQ(table[i][9], std::to_string(c.round)) << i;
            hurt = hurt || std::stoi(table[i][11]) < START_HEALTH;
        }
        EXPECT_EQ(table[1][11], std::to_string(START_HEALTH));
        EXPECT_TRUE(hurt);
    }
}

// A mid-boss's defeat scores first; the stage clear follows once its
// blasts and pause are over, and the next tick starts the round's next
// substage. The exit (x 480) is never reached, so the clear is the enemy's.
TEST_F(PlayProgram, RecordedTapesDefeatMidBossesAndClearTheirStages)
{
    struct Case {
        char const* tape;
        int round, substage, part;
        int frames;
    };
    Case const cases[] = {
        { "round2_mid_boss.txt", 2, 2, 1, 3000 },
        { "round4_guard.txt", 4, 2, 0, 1300 },
        { "round6_karura.txt", 6, 2, 0, 12900 },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.tape);
        std::ifstream in(std::string(QUILLON_TAPES "/") + c.tape);
        std::ostringstream tape;
        tape << in.rdbuf();
        ASSERT_FALSE(tape.str().empty());
        write("tape.txt", tape.str());
        auto const result = run(fmt::format("--headless --play --rom fx.bin --round {} --substage {} --part {} "
                                            "--input-script tape.txt --trace t.csv --frames {}",
                                            c.round, c.substage, c.part, c.frames));
        ASSERT_EQ(result.code, 0) << result.out;
        auto const table = rows(file("t.csv"));
        std::size_t scored = 0, cleared = 0;
        for (std::size_t i = 1; i < table.size() && cleared == 0; ++i) {
            if (scored == 0 && table[i][12] != "0")
                scored = i;
            if (table[i][10] != std::to_string(c.substage))
                cleared = i;
            else
                EXPECT_LT(std::stol(table[i][2]) / 256, 456) << "the exit is reached at tick " << i - 1;
        }
        ASSERT_NE(scored, 0u);
        ASSERT_NE(cleared, 0u);
        EXPECT_LT(scored, cleared);
        EXPECT_EQ(table[cleared][9], std::to_string(c.round));
        EXPECT_EQ(table[cleared][10], std::to_string(c.substage + 1));
        EXPECT_EQ(table[cleared][1], "0");
        EXPECT_EQ(table[cleared][13], table[scored][13]) << "no life was lost on the way";
        EXPECT_EQ(table[cleared][12], table[scored][12]);
    }
}

// The benchmarks measure play with this tape: it must keep the ninja unhurt
// and on the move in the crowd's part for all of its ticks.
TEST_F(PlayProgram, ThePatrolTapeKeepsTheNinjaAliveAndMovingAmongRound7sCrowd)
{
    std::ifstream in(QUILLON_TAPES "/round7_crowd_patrol.txt");
    std::ostringstream tape;
    tape << in.rdbuf();
    write("tape.txt", tape.str());
    auto const result
        = run("--headless --play --rom fx.bin --round 7 --substage 2 --part 0 --input-script tape.txt --trace t.csv");
    ASSERT_EQ(result.code, 0) << result.out;
    EXPECT_NE(result.out.find("ticks=36000 "), std::string::npos) << result.out;
    EXPECT_NE(result.out.find("mode=Game"), std::string::npos) << result.out;
    auto const table = rows(file("t.csv"));
    ASSERT_EQ(table.size(), 36001u);
    // Every minute: in the part, unhurt, walking over 60 pixels or more and jumping.
    for (std::size_t start = 1; start < table.size(); start += 3600) {
        long left = 1 << 20, right = 0;
        int jumps = 0;
        for (std::size_t i = start; i < start + 3600; ++i) {
            auto const& row = table[i];
            ASSERT_EQ(row[9] + "-" + row[10] + "." + row[1], "7-2.0") << i;
            ASSERT_EQ(row[11], "8") << i;
            ASSERT_EQ(row[13], "3") << i;
            long const x = std::stol(row[2]) / 256;
            left = std::min(left, x);
            right = std::max(right, x);
            jumps += i > start && std::stol(row[4]) < 0 && std::stol(table[i - 1][4]) >= 0;
        }
        EXPECT_GE(right - left, 60) << "minute from tick " << start - 1;
        EXPECT_GE(jumps, 20) << "minute from tick " << start - 1;
    }
}

} // namespace
