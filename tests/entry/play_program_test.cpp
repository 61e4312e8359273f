// Direct play through the built program: a tape drives the ninja on the fixture's 1-1, the trace shows it,
// and the same tape always gives the same files.

#include "entry/play_program.h"

namespace {

using quillon::test::PlayProgram;
using quillon::test::rows;

TEST_F(PlayProgram, HeadlessPlayPrintsTheGameLineAndTracesEveryTick)
{
    auto const first = run("--headless --play --rom fx.bin --trace t.csv --capture end.ppm");
    ASSERT_EQ(first.code, 0) << first.out;
    EXPECT_NE(first.out.find("Game: round=1-1 part=0 ticks=600 frame="), std::string::npos) << first.out;
    EXPECT_NE(first.out.find(" mode=Game\n"), std::string::npos) << first.out;
    std::string const trace = file("t.csv"), picture = file("end.ppm");
    auto const table = rows(trace);
    ASSERT_EQ(table.size(), 601u);
    EXPECT_EQ(trace.substr(0, trace.find('\n')),
              "tick,part,x_fixed,y_fixed,vy,camera_x,camera_y,grounded,complete,round,substage,health,score,lives");
    for (std::size_t i = 1; i < table.size(); ++i) {
        ASSERT_EQ(table[i].size(), 14u) << i;
        EXPECT_EQ(table[i][0], std::to_string(i - 1));
    }
    EXPECT_TRUE(picture.starts_with("P6\n"));

    auto const second = run("--headless --play --rom fx.bin --trace t.csv --capture end.ppm");
    EXPECT_EQ(second.out, first.out);
    EXPECT_EQ(file("t.csv"), trace);
    EXPECT_EQ(file("end.ppm"), picture);
}

// Right (2) for two seconds, a jump (C, 16) on the way, then attacks (B, 32).
TEST_F(PlayProgram, ATapeWalksJumpsAndAttacks)
{
    write("tape.txt", "0x2 * 60\n0x12 * 12\n0x2 * 60\n0x22 * 4\n0x2 * 10\n0x22 * 4\n0x2 * 30\n");
    auto const result = run("--headless --play --rom fx.bin --input-script tape.txt --trace t.csv");
    ASSERT_EQ(result.code, 0) << result.out;
    EXPECT_NE(result.out.find("ticks=180 "), std::string::npos) << result.out;
    auto const table = rows(file("t.csv"));
    ASSERT_EQ(table.size(), 181u);
    auto x = [&](std::size_t tick) { return std::stol(table[tick + 1][2]); };
    auto grounded = [&](std::size_t tick) { return table[tick + 1][7] == "true"; };
    EXPECT_GT(x(59), x(0));
    EXPECT_GT(x(179), x(59));
    bool airborne = false;
    for (std::size_t t = 61; t < 90; ++t)
        airborne = airborne || !grounded(t);
    EXPECT_TRUE(airborne);
    EXPECT_TRUE(grounded(179));
}

TEST_F(PlayProgram, AMissingTapeEndsWithItsPath)
{
    auto const result = run("--headless --play --rom fx.bin --input-script none.txt");
    EXPECT_EQ(result.code, 1);
    EXPECT_NE(result.out.find("error: none.txt: "), std::string::npos) << result.out;
}

} // namespace

// Round and substage numbers the cartridge has no table for are refused by the stage readers, with the index the
// number stands for: 0 stands for -1, never for a wrapped-around count.
TEST_F(PlayProgram, StageNumbersOutsideTheCartridgeGiveTheStageReadersMessages)
{
    struct Case {
        char const* arguments;
        char const* message;
    };
    Case const cases[] = {
        { "--round 0", "error: round index -1 outside 7 rounds\n" },
        { "--round 9", "error: round index 8 outside 7 rounds\n" },
        { "--substage 0", "error: substage index -1 outside 3 substages\n" },
        { "--substage 4", "error: substage index 3 outside 3 substages\n" },
        { "--round 0 --substage 0", "error: round index -1 outside 7 rounds\n" },
    };
    for (char const* mode : { "--headless --play", "--headless --assets" })
        for (auto const& c : cases) {
            auto const result = run(std::string(mode) + " --rom fx.bin " + c.arguments);
            EXPECT_EQ(result.code, 1) << mode << ' ' << c.arguments;
            EXPECT_TRUE(result.out.ends_with(c.message)) << mode << ' ' << c.arguments << ": " << result.out;
        }
}
