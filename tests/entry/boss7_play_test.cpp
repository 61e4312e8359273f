// The final boss fought through the built program: a tape from the boss part of 7-3 that wins the fight.

#include "entry/final_boss_tape.h"
#include "entry/play_program.h"

namespace {

using quillon::test::PlayProgram;
using quillon::test::FINAL_BOSS_TAPE;
using quillon::test::rows;

TEST_F(PlayProgram, ATapeDefeatsTheFinalBossAndClearsTheStage)
{
    write("tape.txt", FINAL_BOSS_TAPE);
    auto const result = run("--headless --play --rom fx.bin --round 7 --substage 3 --part 1 --input-script tape.txt "
                            "--trace t.csv");
    ASSERT_EQ(result.code, 0) << result.out;
    // The last stage's clear hands the game over to the ending.
    EXPECT_NE(result.out.find("Game: ticks=800 "), std::string::npos) << result.out;
    EXPECT_NE(result.out.find("mode=Ending"), std::string::npos) << result.out;
    auto const table = rows(file("t.csv"));
    ASSERT_EQ(table.size(), 801u);
    auto column = [&](std::size_t tick, std::size_t c) { return table[tick + 1][c]; };
    std::size_t scored = 0, cleared = 0;
    for (std::size_t t = 0; t < 800; ++t) {
        if (scored == 0 && column(t, 12) != "0")
            scored = t;
        if (cleared == 0 && column(t, 8) == "true")
            cleared = t;
    }
    // The defeat scores the boss, and the stage clears once its explosions and fade have run.
    ASSERT_NE(scored, 0u);
    EXPECT_EQ(column(scored, 12), "5600");
    ASSERT_NE(cleared, 0u);
    EXPECT_GT(cleared, scored + 128);
    EXPECT_EQ(column(799, 8), "true");
    EXPECT_EQ(column(cleared - 1, 11), "8") << "the fight was won without a scratch";
    EXPECT_EQ(column(cleared - 1, 13), "3");
}

} // namespace
