// The bosses of rounds 5 and 6 fought through the built program: a tape throws the stars that defeat each
// boss in the fixture's arena, and the trace shows the stage clear as the one move to the next round (after the
// round's clear and card screens).

#include "entry/play_program.h"

namespace {

using quillon::test::PlayProgram;
using quillon::test::rows;

struct Fight {
    char const* start;
    char const* tape;
    std::string arena_round, next_round;
    std::size_t cleared_by; // the tick the next round has begun by
};

// A star at a time, each when the boss can be hurt; the player stands where the arena starts it.
Fight const MACHINE { "--round 5 --substage 3 --part 1", nullptr, "5", "6", 1400 };
Fight const DOORS { "--round 6 --substage 3 --part 1",
                    "0x0 * 288\n0x20 * 2\n0x0 * 714\n0x20 * 2\n0x0 * 36\n0x20 * 2\n0x0 * 30\n0x20 * 2\n0x0 * 27\n"
                    "0x20 * 2\n0x0 * 1800\n",
                    "6", "7", 2800 };

std::string machine_tape()
{
    // Once the core opens up, one star every 72 ticks: each lands after the last hit's flash has run out.
    std::string tape = "0x0 * 30\n";
    for (int i = 0; i < 22; ++i)
        tape += "0x20 * 2\n0x0 * 70\n";
    return tape + "0x0 * 400\n";
}

class BossFight : public PlayProgram {
protected:
    void expect_one_stage_clear(Fight const& fight, std::string const& tape) const;
};

void BossFight::expect_one_stage_clear(Fight const& fight, std::string const& tape) const
{
    write("tape.txt", tape);
    auto const result
        = run(std::string("--headless --play --rom fx.bin ") + fight.start + " --input-script tape.txt --trace t.csv");
    ASSERT_EQ(result.code, 0) << result.out;
    auto const table = rows(file("t.csv"));
    ASSERT_GT(table.size(), fight.cleared_by);
    // Columns 9 and 10 are the round and substage: the arena's 3 until the clear, then the next round's 1.
    std::size_t first_next = 0;
    for (std::size_t i = 1; i < table.size(); ++i) {
        auto const& row = table[i];
        if (row[9] == fight.arena_round && row[10] == "3") {
            EXPECT_EQ(first_next, 0u) << "back in the arena at tick " << row[0];
            continue;
        }
        EXPECT_EQ(row[9], fight.next_round) << "tick " << row[0];
        EXPECT_EQ(row[10], "1") << "tick " << row[0];
        if (first_next == 0)
            first_next = i;
    }
    ASSERT_NE(first_next, 0u) << "the stage was never cleared";
    EXPECT_LE(first_next, fight.cleared_by);
    // The player lived through it: no life was lost.
    EXPECT_EQ(table[first_next - 1][13], table[1][13]);
}

TEST_F(BossFight, StarsDefeatTheRound5MachineAndClearTheStageOnce) { expect_one_stage_clear(MACHINE, machine_tape()); }

TEST_F(BossFight, StarsDefeatTheRound6BossThroughBothFormsAndClearTheStageOnce)
{
    expect_one_stage_clear(DOORS, DOORS.tape);
}

} // namespace
