// The item boxes of 1-1 through the built program: the ninja breaks the health
// box and the weapon-power box on his way and walks into what they release.

#include "entry/play_program.h"
#include "fixture/stage_objects_data.h"

namespace {

using quillon::test::PlayProgram;
using quillon::test::rows;
namespace data = quillon::fixture::stage_objects_data;

constexpr std::size_t X = 2, SCORE = 12;

// The start of the round-1 tape: over the test blocks, slashing at what stands in the way.
constexpr char const* BOXES_TAPE = R"(
0x12 * 96
0x2 * 4
0x12 * 32
0x2 * 8
0x12 * 6
0x32 * 1
0x12 * 25
0x28 * 1
0x8 * 7
0x10 * 16
0x12 * 64
0x28 * 1
0x8 * 7
0x12 * 16
0x28 * 1
0x8 * 7
0x12 * 6
0x32 * 1
0x12 * 9
0x22 * 1
0x2 * 7
0x12 * 22
)";

TEST_F(PlayProgram, PickupsFromBrokenItemBoxesAddTheirScore)
{
    write("tape.txt", BOXES_TAPE);
    auto const result = run("--headless --play --rom fx.bin --round 1 --substage 1 --input-script tape.txt --trace t.csv");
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
        unsigned long const now = std::stoul(table[t][SCORE]);
        if (now != score)
            steps.push_back({ std::stol(table[t][X]) / 256, now - score });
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
