// The round-4 boss through the built program: its boss part loads it and the fight runs tick by tick.

#include "entry/play_program.h"

namespace {

using quillon::test::PlayProgram;
using quillon::test::rows;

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

} // namespace
