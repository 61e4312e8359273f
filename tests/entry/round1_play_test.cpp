// Round 1 through the built program: one tape from the start of 1-1 through
// its door, its samurai and its leader, on through 1-2 into 1-3; and a
// knock-back against the stage's left wall.

#include "entry/play_program.h"
#include "entry/round1_tape.h"

namespace {

using quillon::test::PlayProgram;
using quillon::test::rows;
using quillon::test::ROUND_1_TAPE;

constexpr std::size_t PART = 1, X = 2, Y = 3, GROUNDED = 7, ROUND = 9, SUBSTAGE = 10, HEALTH = 11, SCORE = 12,
                      LIVES = 13;

struct Stage {
    std::string round, substage, part;
    bool operator==(Stage const&) const = default;
};

TEST_F(PlayProgram, ATapePlays1To1ThroughItsLeaderAndOnThrough1To2)
{
    write("tape.txt", ROUND_1_TAPE);
    auto const result
        = run("--headless --play --rom fx.bin --round 1 --substage 1 --input-script tape.txt --trace t.csv");
    ASSERT_EQ(result.code, 0) << result.out;
    EXPECT_NE(result.out.find("Game: round=1-3 part=0 "), std::string::npos) << result.out;
    EXPECT_NE(result.out.find(" mode=Game\n"), std::string::npos) << result.out;
    auto const table = rows(file("t.csv"));
    ASSERT_GT(table.size(), 1700u);
    auto const row = [&](std::size_t tick) -> std::vector<std::string> const& { return table.at(tick + 1); };
    auto const x = [&](std::size_t tick) { return std::stol(row(tick)[X]) / 256; };

    // Every stage change, in order, and the tick it happened on.
    std::vector<Stage> stages;
    std::vector<std::size_t> changes;
    for (std::size_t t = 0; t + 1 < table.size(); ++t) {
        Stage const here { row(t)[ROUND], row(t)[SUBSTAGE], row(t)[PART] };
        if (stages.empty() || stages.back() != here) {
            stages.push_back(here);
            changes.push_back(t);
        }
    }
    std::vector<Stage> const expected { { "1", "1", "0" }, { "1", "1", "1" }, { "1", "1", "2" },
                                        { "1", "2", "0" }, { "1", "2", "1" }, { "1", "3", "0" } };
    ASSERT_EQ(stages, expected);
    std::size_t const leader_part = changes[2], second_substage = changes[3];

    // No life was lost on the way.
    for (std::size_t t = 0; t + 1 < table.size(); ++t)
        ASSERT_EQ(row(t)[LIVES], "3") << "tick " << t;

    // The samurai fell in part 1: its score came before the door.
    EXPECT_NE(row(changes[2] - 1)[SCORE], row(changes[1])[SCORE]);

    // Part 2 starts the ninja at its left; the tape holds nothing, and the waiting leader's lock walks him on.
    EXPECT_LT(x(leader_part), 64);
    EXPECT_GE(x(leader_part + 150), 130);
    // The leader falls where he stands; afterwards its lock walks him to the clear line, and only then
    // does the stage clear.
    std::size_t defeated = leader_part;
    while (defeated < second_substage && row(defeated)[SCORE] == row(leader_part)[SCORE])
        ++defeated;
    ASSERT_LT(defeated, second_substage);
    EXPECT_LT(x(defeated), 200);
    EXPECT_GE(x(second_substage - 1), 464);
    EXPECT_GT(second_substage - defeated, 120u);
}

TEST_F(PlayProgram, AStarThatKnocksTheNinjaAgainstTheLeftWallLeavesHimOnTheFloor)
{
    // A single jump at tick 33: a star meets him in the air and throws him back against the wall.
    write("tape.txt", "0x0 * 33\n0x10 * 1\n0x0 * 206\n");
    auto const result = run("--headless --play --rom fx.bin --input-script tape.txt --trace t.csv");
    ASSERT_EQ(result.code, 0) << result.out;
    auto const table = rows(file("t.csv"));
    ASSERT_EQ(table.size(), 241u);
    EXPECT_LT(std::stol(table.back()[HEALTH]), std::stol(table[1][HEALTH]));
    EXPECT_LE(std::stol(table.back()[X]) / 256, 32);
    // Once down, he stays on the floor at y 384, however long he stands against the wall.
    for (std::size_t t = 80; t < 240; ++t) {
        ASSERT_EQ(std::stol(table[t + 1][Y]) / 256, 384) << "tick " << t;
        ASSERT_EQ(table[t + 1][GROUNDED], "true") << "tick " << t;
    }
}

} // namespace
