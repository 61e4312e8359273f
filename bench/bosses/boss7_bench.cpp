/*
 * Times one update of the final boss from a chosen moment of its fight. `run` gets there by
 * playing the fight through the handler registry for up to 5000 ticks. After each tick, a
 * `prepare` callback nudges the slot, until a `reach` predicate holds. The slot, object lists and
 * random state at that moment are then copied and restored before each timed update. The two
 * benchmarks differ only in their `reach` and `prepare` callbacks.
 */
#include "bosses/round7/boss7.h"
#include "enemies/ctx.h"
#include "enemies/registry.h"
#include "fixture/default_fixture.h"
#include "support/terrain.h"

#include "../../tests/enemies/harness.h"

#include <benchmark/benchmark.h>

#include <functional>

namespace boss7_bench {

using namespace quillon;

namespace {

using bosses::Boss7Phase;
using bosses::phase_of;
using bosses::set_phase;

// The terrain is solid at every y of 200 or more, and open above. Both collision and cell-code
// queries agree on that line.
class Floor final : public test::OpenTerrain {
public:
    bool is_solid_for(std::int32_t, std::int32_t y, bool) const override { return y >= 200; }
    std::uint8_t cell_code(std::int32_t, std::int32_t y) const override { return y >= 200 ? 1 : 0; }
};

// One update of the final boss from a moment of the fight that `reach` plays up to; the
// slot and the lists are put back before every update.
void run(benchmark::State& state, std::function<bool(enemies::EnemySlot const&)> const& reach,
         std::function<void(enemies::EnemySlot&)> const& prepare)
{
    auto const boss = bosses::new_boss7_handler(fixture::default_fixture());
    if (!boss) {
        state.SkipWithError(boss.error().c_str());
        return;
    }
    enemies::test::Harness l;
    rom::SpriteMapping box;
    box.header = { 0, 0xF0, 12, 16 };
    // Ids 0 to 959 all get one 12 x 16 box, so any frame the fight shows has a mapping.
    for (std::uint16_t i = 0; i < 960; ++i)
        l.mappings[i] = box;
    // The sound list is 66 entries holding 0 to 65.
    for (int i = 0; i < 66; ++i)
        l.tables.sound_list.push_back(static_cast<std::uint8_t>(i));
    l.tables.sine_table.assign(1024, 0x2000);
    l.dispatching_on_layer(0);
    auto& ctx = l.ctx;
    l.view().player_x = 60;
    l.view().player_y = 200;
    l.view().player_anim = 1;
    l.view().player_box = combat::HitBox { 60, 184, 8, 16 };
    enemies::HandlerRegistry registry;
    // Dispatch goes through the registry, so the fight is played as the game would run it; the
    // timed loop calls the handler directly.
    registry.set_boss(*boss);
    combat::SpawnRecord record;
    record.type = 256;
    Floor const terrain;
    enemies::EnemySlot slot;
    slot.state = enemies::STATE_ACTIVE;
    slot.x = 160;
    slot.pending_hit = enemies::HIT_NONE;
    // `prepare` runs once before the first tick and after every tick. Its changes to the slot
    // therefore hold from the start and are reapplied after each tick.
    prepare(slot);
    // The tick counter t is passed to the dispatch. At most 5000 ticks are played before giving
    // up.
    for (std::uint64_t t = 0; t < 5000 && !reach(slot); ++t) {
        ctx.signals().clear();
        l.sounds.clear();
        registry.dispatch(ctx, slot, record, t, terrain);
        prepare(slot);
    }
    if (!reach(slot)) {
        state.SkipWithError("the fight never reached the moment");
        return;
    }
    auto const start = slot;
    auto const objects = l.objects;
    auto const ambient = l.ambient;
    // The random state is copied too, so every timed update draws the same numbers as the first.
    auto const random = l.random;
    for (auto _ : state) {
        slot = start;
        l.objects = objects;
        l.ambient = ambient;
        l.random = random;
        ctx.signals().clear();
        l.sounds.clear();
        l.drive().requests() = {};
        (*boss)->update(ctx, slot, record, terrain);
        benchmark::DoNotOptimize(slot);
    }
}

// Reads the boss's typed state out of the slot, for the two benchmarks' predicates.
bosses::Boss7State const& fight(enemies::EnemySlot const& slot) { return slot.type_state.read<bosses::Boss7State>(); }

} // namespace

// The busiest update: the strike's burst with every burst point playing (goal under 20 µs).
static void boss7_update_strike_burst(benchmark::State& state)
{
    run(
        state,
        [](auto const& slot) {
            // The target moment is a strike effect with exactly 8 effect ticks left, the tick the
            // comment above calls the burst.
            return fight(slot).effect == bosses::Boss7Effect::Strike && fight(slot).effect_ticks == 8;
        },
        [](enemies::EnemySlot& slot) {
            // Skip the intro and keep the player near enough for the walk and strike.
            if (phase_of<Boss7Phase>(slot) == Boss7Phase::Intro)
                set_phase(slot, Boss7Phase::Idle);
            // With the player at x = 60, setting the boss to x = 80 after each idle tick keeps the
            // player 20 pixels away.
            if (phase_of<Boss7Phase>(slot) == Boss7Phase::Idle)
                slot.x = 80;
        });
}
// A defeat tick: whitening, explosion particles and the orb-free defeat step.
static void boss7_update_defeat(benchmark::State& state)
{
    run(
        state, [](auto const& slot) { return phase_of<Boss7Phase>(slot) == Boss7Phase::Defeat; },
        [](enemies::EnemySlot& slot) {
            // An idle boss is forced into the attack's rise-volley sub-state with the final-fall
            // flag set. Its state is read, edited and restarted, since `read` returns the stored
            // state by reference only for reading.
            if (phase_of<Boss7Phase>(slot) == Boss7Phase::Idle) {
                set_phase(slot, Boss7Phase::Attack);
                auto fight = slot.type_state.read<bosses::Boss7State>();
                fight.sub_state = bosses::boss7_attack::RISE_VOLLEY;
                fight.flags = { .restart_animation = true, .final_fall = true };
                slot.type_state.start(fight);
            }
        });
}
BENCHMARK(boss7_update_strike_burst)->Unit(benchmark::kNanosecond);
BENCHMARK(boss7_update_defeat)->Unit(benchmark::kNanosecond);

} // namespace boss7_bench
