// The ending reached through the built program: the final boss's tape wins the fight, the last stage's clear
// hands over to the ending, Start ends its wait, and the attract loop starts again at the logo.

#include "entry/final_boss_tape.h"
#include "entry/play_program.h"

#include <string>

namespace {

using quillon::test::PlayProgram;
using quillon::test::FINAL_BOSS_TAPE;
using quillon::test::rows;

TEST_F(PlayProgram, TheFinalClearPlaysTheEndingAndReturnsToTheLogo)
{
    // Start during the cliff does nothing; the one at tick 3600 falls in the wait after the credits.
    write("tape.txt", std::string(FINAL_BOSS_TAPE) + "0x0 * 699\n0x40 * 1\n0x0 * 2100\n0x40 * 1\n");
    auto const result = run("--headless --play --rom fx.bin --round 7 --substage 3 --part 1 --input-script tape.txt "
                            "--trace t.csv --frames 4100");
    ASSERT_EQ(result.code, 0) << result.out;
    EXPECT_NE(result.out.find("mode=OrvoLogo"), std::string::npos) << result.out;

    auto const table = rows(file("t.csv"));
    ASSERT_EQ(table.size(), 4101u);
    std::size_t first = 0, last = 0;
    for (std::size_t t = 0; t < 4100; ++t)
        if (table[t + 1][1].empty() && table[t + 1][8] == "true") {
            if (first == 0)
                first = t;
            last = t;
        }
    // The clear hands over at once; after Start the runner leaves for 320 ticks, the fade takes 56 and
    // the black 60.
    EXPECT_EQ(first, 773u);
    EXPECT_EQ(last, 3600u + 320 + 56 + 60 - 1);
    EXPECT_EQ(table[first][8], "false") << "the game row before the ending";
}

TEST_F(PlayProgram, TheEndingShowsAStoryPageUnderTheCliff)
{
    write("tape.txt", FINAL_BOSS_TAPE);
    auto const result = run("--headless --play --rom fx.bin --round 7 --substage 3 --part 1 --input-script tape.txt "
                            "--frames 2200 --capture end.ppm");
    ASSERT_EQ(result.code, 0) << result.out;
    EXPECT_NE(result.out.find("mode=Ending"), std::string::npos) << result.out;
    EXPECT_FALSE(file("end.ppm").empty());
}

} // namespace
