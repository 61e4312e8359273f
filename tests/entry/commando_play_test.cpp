// Round 5's mid-boss through the built program: a recorded tape walks to 5-2's
// exit, the camera pans onto the arena and stops there, and only then can the
// commando be fought; its defeat scores and clears the stage.

#include "entry/play_program.h"

#include <fmt/format.h>

#include <fstream>
#include <sstream>

// Named, not anonymous: the trace's column names are spelled alike in the other tape tests built beside it.
namespace commando_play {

using quillon::test::PlayProgram;
using quillon::test::rows;

enum Column { PART = 1, CAMERA_X = 5, CAMERA_Y = 6, ROUND = 9, SUBSTAGE = 10, HEALTH = 11, SCORE = 12, LIVES = 13 };

// The first pan step past the exit x (188) from where the walk leaves the camera.
constexpr char const* ARENA_X = "192";
constexpr char const* ARENA_Y = "288";

TEST_F(PlayProgram, TheCommandoIsFoughtInItsArenaAndItsDefeatClearsTheStage)
{
    std::ifstream in(QUILLON_TAPES "/round5_commando.txt");
    std::ostringstream tape;
    tape << in.rdbuf();
    ASSERT_FALSE(tape.str().empty());
    write("tape.txt", tape.str());
    auto const result = run("--headless --play --rom fx.bin --round 5 --substage 2 --part 0 "
                            "--input-script tape.txt --trace t.csv --frames 700");
    ASSERT_EQ(result.code, 0) << result.out;
    auto const table = rows(file("t.csv"));

    std::size_t settled = 0, scored = 0, cleared = 0;
    for (std::size_t i = 1; i < table.size() && cleared == 0; ++i) {
        auto const& row = table[i];
        if (row[SUBSTAGE] != "2") {
            cleared = i;
            break;
        }
        if (settled == 0 && row[CAMERA_X] == ARENA_X)
            settled = i;
        if (scored == 0 && row[SCORE] != "0")
            scored = i;
        if (settled != 0) {
            EXPECT_EQ(row[CAMERA_X], ARENA_X) << "the arena holds the camera at tick " << i - 1;
            EXPECT_EQ(row[CAMERA_Y], ARENA_Y) << i - 1;
        }
    }
    ASSERT_NE(settled, 0u) << "the camera never reached the arena";
    ASSERT_NE(scored, 0u) << "the commando was never defeated";
    ASSERT_NE(cleared, 0u) << "the stage never cleared";
    EXPECT_LT(settled, scored) << "nothing is fought before the arena";
    EXPECT_LT(scored, cleared);
    EXPECT_EQ(table[cleared][ROUND], "5");
    EXPECT_EQ(table[cleared][SUBSTAGE], "3");
    EXPECT_EQ(table[cleared][PART], "0");
    EXPECT_EQ(table[cleared][LIVES], table[1][LIVES]) << "no life was lost on the way";
    EXPECT_NE(table[cleared - 1][HEALTH], "0");
}

} // namespace commando_play
