// The round-4 boss through the built program: its boss part loads it and the fight runs tick by tick; a recorded
// tape strikes the hull until it blows up, then the wreck's gun, claw and core, and the sinking wreck clears the
// round.

#include "entry/play_program.h"

#include <fstream>
#include <sstream>

namespace {

using quillon::test::PlayProgram;
using quillon::test::rows;

std::string const BOSS_PART = "--headless --play --rom fx.bin --round 4 --substage 3 --part 1 --input-script tape.txt";

std::string recorded_tape()
{
    std::ifstream in(QUILLON_TAPES "/boss4_gunboat.txt");
    std::ostringstream tape;
    tape << in.rdbuf();
    return tape.str();
}

// The mode the summary names after `frames` ticks of the run.
std::string mode_after(PlayProgram const& program, long frames)
{
    auto const result = program.run(BOSS_PART + " --frames " + std::to_string(frames));
    auto const at = result.out.find(" mode=");
    return at == std::string::npos ? result.out : result.out.substr(at + 6, result.out.find('\n', at) - at - 6);
}

// Attacks (B, 32) every sixth tick from the start of the boss part.
TEST_F(PlayProgram, TheGunboatFightRunsOnItsBossPart)
{
    std::string tape;
    for (int i = 0; i < 120; ++i)
        tape += "0x20 * 1\n0x0 * 5\n";
    write("tape.txt", tape);
    auto const command = "--headless --play --rom fx.bin --round 4 --substage 3 --part 1 --input-script tape.txt "
                         "--trace t.csv --frames 720 --capture end.ppm";
    auto const first = run(command);
    ASSERT_EQ(first.code, 0) << first.out;
    EXPECT_NE(first.out.find("Game: round=4-3 part=1 ticks=720 "), std::string::npos) << first.out;
    auto const table = rows(file("t.csv"));
    ASSERT_EQ(table.size(), 721u);
    for (std::size_t i = 1; i < table.size(); ++i) {
        EXPECT_EQ(table[i][1], "1") << i;
        EXPECT_EQ(table[i][9] + "-" + table[i][10], "4-3") << i;
    }
    auto const trace = file("t.csv"), picture = file("end.ppm");
    auto const second = run(command);
    EXPECT_EQ(second.out, first.out);
    EXPECT_EQ(file("t.csv"), trace);
    EXPECT_EQ(file("end.ppm"), picture);
}

// Tick 100: the hull rides level with the board, its plane filling the lines above the water line (stage y 304
// to 368 under a camera at y 256) across most of the view; without its art the band would be background.
TEST_F(PlayProgram, TheGunboatsHullShowsOnItsPlane)
{
    write("tape.txt", recorded_tape());
    auto const result = run(BOSS_PART + " --frames 100 --capture hull.ppm");
    ASSERT_EQ(result.code, 0) << result.out;
    auto const picture = file("hull.ppm");
    std::string const header = "P6\n320 224\n255\n";
    ASSERT_TRUE(picture.starts_with(header));
    int drawn = 0, all = 0;
    for (int line = 56; line < 104; ++line) {
        for (int x = 96; x < 304; ++x, ++all) {
            auto const at = header.size() + 3 * static_cast<std::size_t>(line * 320 + x);
            drawn += picture.compare(at, 3, std::string(3, '\0')) != 0;
        }
    }
    EXPECT_GT(drawn, all / 2);
}

// The recorded fight: no life lost, the defeat's score when the core falls, then the wreck's sinking and the
// fade, and one stage change into round 5.
TEST_F(PlayProgram, TheRecordedTapeSinksTheGunboatAndClearsTheRoundOnce)
{
    write("tape.txt", recorded_tape());
    auto const result = run(BOSS_PART + " --trace t.csv --frames 6600");
    ASSERT_EQ(result.code, 0) << result.out;
    auto const table = rows(file("t.csv"));
    ASSERT_EQ(table.size(), 6601u);
    long award = -1, changed = -1;
    std::size_t changes = 0;
    for (std::size_t i = 1; i < table.size(); ++i) {
        if (award < 0 && table[i][12] != "0")
            award = std::stol(table[i][0]);
        if (i > 1 && table[i][9] + table[i][10] + table[i][1] != table[i - 1][9] + table[i - 1][10] + table[i - 1][1]) {
            ++changes;
            if (changed < 0)
                changed = std::stol(table[i][0]);
        }
        EXPECT_EQ(table[i][13], "3") << "no life is lost, tick " << table[i][0];
    }
    ASSERT_GE(award, 0);
    EXPECT_EQ(table[static_cast<std::size_t>(award) + 1][12], "5300") << "the boss record's score";
    EXPECT_EQ(changes, 1u);
    EXPECT_GT(changed, award);
    EXPECT_EQ(table.back()[9] + "-" + table.back()[10] + " part " + table.back()[1], "5-1 part 0");
    // The wreck drifts from where the core fell (x 111) past x -72 in 177 ticks, fades for 128, and the game takes
    // the clear the tick after; the round screen's first 14 ticks still carry the game's name.
    long const clear = award + 177 + 128 + 1;
    EXPECT_EQ(mode_after(*this, clear + 1 + 13), "Game");
    EXPECT_EQ(mode_after(*this, clear + 1 + 14), "RoundClear");
}

} // namespace
