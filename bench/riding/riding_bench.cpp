/*
 * Times one riding tick for two stage ids. The ride is loaded from the default fixture and linked
 * through ContextCombatLink to a CombatContext with no enemies. The player, ride and combat
 * context are reused across iterations, and a tick counter drives a fixed input schedule, so every
 * run sees the same sequence.
 */
#include "fixture/default_fixture.h"
#include "input/input.h"
#include "section_combat/context.h"
#include "section_combat/player_link.h"
#include "riding/state.h"

#include <benchmark/benchmark.h>

namespace riding_bench {

namespace {

using namespace quillon;
using input::Button;
using input::button_bit;

// One riding tick an iteration over an auto-running part: steering to and fro, a jump and a strike now and
// then, over an empty combat.
void riding_tick(benchmark::State& state, stage::StageId id)
{
    auto const& rom = fixture::default_fixture();
    auto part = stage::read_stage_parts(rom, id.round_index(), id.substage_index()).value().at(0);
    part.words[13] = 0x0305;
    auto player = player::Player::make(200, 300);
    auto ride = riding::load_special_mode(rom, id, part, player::Rider(player)).value();
    section_combat::CombatContext combat;
    combat.run().health = combat.run().max_health = 4;
    section_combat::ContextCombatLink link(combat);
    std::uint32_t t = 0;
    std::uint16_t last = 0;
    for (auto _ : state) {
        // Right is held for ticks 0 to 63 and Left for 64 to 127, repeating. C is held for the
        // first 10 ticks of each 48, and B only on tick 30 of each 48.
        std::uint16_t held = (t / 64) % 2 ? button_bit(Button::Left) : button_bit(Button::Right);
        if (t % 48 < 10)
            held |= button_bit(Button::C);
        if (t % 48 == 30)
            held |= button_bit(Button::B);
        // held & ~last gives the buttons newly pressed this tick, so C counts as pressed only on
        // tick 0 of each 48-tick cycle.
        auto out = ride.tick(held, held & ~last, player::Rider(player), link);
        benchmark::DoNotOptimize(out);
        last = held;
        ++t;
        // Clearing past 64 keeps the effect list from growing across iterations, so later
        // iterations do not time a longer list.
        if (combat.objects().ambient_objects.size() > 64)
            combat.objects().ambient_objects.clear();
    }
}

void riding_tick_horse(benchmark::State& state) { riding_tick(state, { 2, 1, 0 }); }
void riding_tick_board(benchmark::State& state) { riding_tick(state, { 4, 1, 0 }); }

BENCHMARK(riding_tick_horse);
BENCHMARK(riding_tick_board);

} // namespace

} // namespace riding_bench
