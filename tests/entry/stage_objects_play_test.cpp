// The item boxes of 1-1 through the built program: on the first 338 ticks of the
// round-1 tape the ninja breaks the health box and the weapon-power box on his
// way and walks into what they release.

#include "entry/play_program.h"
#include "entry/round1_tape.h"
#include "fixture/stage_objects_data.h"

namespace {

using quillon::test::PlayProgram;
using quillon::test::rows;
using quillon::test::ROUND_1_TAPE;
namespace data = quillon::fixture::stage_objects_data;

constexpr std::size_t X_COLUMN = 2, SCORE_COLUMN = 12;

TEST_F(PlayProgram, PickupsFromBrokenItemBoxesAddTheirScore)
{
    write("tape.txt", ROUND_1_TAPE);
    auto const result = run(
        "--headless --play --rom fx.bin --round 1 --substage 1 --input-script tape.txt --frames 338 --trace t.csv");
    ASSERT_EQ(result.code, 0) << result.out;
    auto const table = rows(file("t.csv"));
    ASSERT_EQ(table.size(), 339u);

    struct Step {
        long x;
        unsigned long gained;
    };
    std::vector<Step> steps;
    unsigned long score = 0;
    for (std::size_t t = 1; t < table.size(); ++t) {
        unsigned long const now = std::stoul(table[t][SCORE_COLUMN]);
        if (now != score)
            steps.push_back({ std::stol(table[t][X_COLUMN]) / 256, now - score });
        score = now;
    }
    ASSERT_EQ(steps.size(), 2u);
    // The health box (540) at full health: its score shifted once, then plain.
    EXPECT_EQ(steps[0].gained, (data::ITEM_SCORES[5] << 1) + data::ITEM_SCORES[5]);
    EXPECT_GE(steps[0].x, 520);
    EXPECT_LT(steps[0].x, 580);
    // The weapon-power box (580).
    EXPECT_EQ(steps[1].gained, data::ITEM_SCORES[2]);
    EXPECT_GE(steps[1].x, 580);
    EXPECT_LT(steps[1].x, 620);
}

} // namespace
