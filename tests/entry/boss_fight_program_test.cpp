// The arena parts of rounds 1 and 2 through the built program: a short tape defeats each boss, and the trace
// shows the defeat's score, the round's end on the tick the boss's own ending gives, and the one stage change
// that takes the game on.

#include "entry/play_program.h"

#include <string>
#include <vector>

namespace {

using quillon::test::PlayProgram;
using quillon::test::rows;

struct Row {
    long tick, score, health;
    std::string stage; // round-substage and part
};

std::vector<Row> trace_rows(std::string const& csv)
{
    std::vector<Row> out;
    auto const table = rows(csv);
    for (std::size_t i = 1; i < table.size(); ++i) {
        auto const& r = table[i];
        out.push_back({ std::stol(r[0]), std::stol(r[12]), std::stol(r[11]), r[9] + "-" + r[10] + " part " + r[1] });
    }
    return out;
}

// Ticks of the first row with the score awarded, and of the first row on another stage.
struct Ending {
    long award = -1;
    long clear = -1;
    std::size_t stage_changes = 0;
};

Ending ending_of(std::vector<Row> const& trace, long score)
{
    Ending e;
    for (std::size_t i = 1; i < trace.size(); ++i) {
        if (e.award < 0 && trace[i].score == score)
            e.award = trace[i].tick;
        if (trace[i].stage != trace[i - 1].stage) {
            ++e.stage_changes;
            if (e.clear < 0)
                e.clear = trace[i].tick;
        }
    }
    return e;
}

// The mode the summary names after `frames` ticks of the run.
std::string mode_after(PlayProgram const& program, std::string const& arguments, long frames)
{
    auto const result = program.run(arguments + " --frames " + std::to_string(frames));
    auto const at = result.out.find(" mode=");
    return at == std::string::npos ? result.out : result.out.substr(at + 6, result.out.find('\n', at) - at - 6);
}

// The game takes the boss's stage clear on tick `clear` and hands the round's end to the round screen, whose
// first 14 ticks fade the game out under the game's own name.
void expect_round_end_at(PlayProgram const& program, std::string const& arguments, long clear)
{
    EXPECT_EQ(mode_after(program, arguments, clear + 1 + 13), "Game");
    EXPECT_EQ(mode_after(program, arguments, clear + 1 + 14), "RoundClear");
}

// Walk in, then a star or a swing to each side every eight ticks.
std::string both_ways_tape(int walk, int rounds)
{
    std::string tape = "0x2 * " + std::to_string(walk) + "\n";
    for (int i = 0; i < rounds; ++i)
        tape += "0x2\n0x20 * 2\n0 * 5\n0x1\n0x20 * 2\n0 * 5\n";
    return tape;
}

TEST_F(PlayProgram, TheRoundOneBossFallsAndItsArenaClearsOnce)
{
    write("tape.txt", both_ways_tape(40, 200));
    std::string const arguments
        = "--headless --play --rom fx.bin --round 1 --substage 3 --part 1 --input-script tape.txt";
    auto const result = run(arguments + " --trace t.csv --frames 1200");
    ASSERT_EQ(result.code, 0) << result.out;
    auto const trace = trace_rows(file("t.csv"));
    ASSERT_EQ(trace.size(), 1200u);
    EXPECT_EQ(trace.front().stage, "1-3 part 1");
    // The record's score $5000 on the defeat; after the round's end the game goes on in round 2, once.
    auto const e = ending_of(trace, 5000);
    ASSERT_GE(e.award, 0);
    EXPECT_EQ(e.stage_changes, 1u);
    EXPECT_EQ(trace.back().stage, "2-1 part 0");
    EXPECT_GT(trace.back().score, 5000) << "the round clear's bonus comes on top";
    // The recoil (a hold of 2 ticks, frames of 6 and 4), 128 ticks of explosions, 16 whitening steps and 8 of fade
    // delay at two ticks each, then 16 fade loads at two ticks each; the game takes the clear the tick after.
    expect_round_end_at(*this, arguments, e.award + 219);
    for (auto const& row : trace)
        EXPECT_GT(row.health, 0) << row.tick;
}

TEST_F(PlayProgram, TheRoundTwoBossFallsBouncesAndItsArenaClearsOnce)
{
    std::string tape = "0x2 * 20\n";
    for (int i = 0; i < 20; ++i)
        tape += "0x20 * 2\n0 * 6\n";
    write("tape.txt", tape);
    std::string const arguments
        = "--headless --play --rom fx.bin --round 2 --substage 3 --part 1 --input-script tape.txt";
    auto const result = run(arguments + " --trace t.csv --frames 1600");
    ASSERT_EQ(result.code, 0) << result.out;
    auto const trace = trace_rows(file("t.csv"));
    EXPECT_EQ(trace.front().stage, "2-3 part 1");
    auto const e = ending_of(trace, 5100);
    ASSERT_GE(e.award, 32) << "not before the 32 ticks of its entrance";
    EXPECT_EQ(e.stage_changes, 1u);
    EXPECT_EQ(trace.back().stage, "3-1 part 0");
    // The fall and bounce last the defeat animation (2 frames at a step of 4: 128 ticks); the clear phase runs the
    // tick after, and the game takes the clear the tick after that.
    expect_round_end_at(*this, arguments, e.award + 130);
}

} // namespace
