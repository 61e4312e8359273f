#include "bosses/round2/boss2.h"
#include "enemies/types/state.h"
#include "enemies/ctx.h"
#include "fixture/default_fixture.h"
#include "support/terrain.h"

#include "../../tests/enemies/harness.h"

#include <benchmark/benchmark.h>

namespace boss2_bench {

using namespace quillon;

namespace {

using Phase = bosses::Boss2Phase;

// One tick of the round-2 boss with a full set of children, its lists restored after each tick.
void run(benchmark::State& state, Phase phase)
{
    auto const boss = bosses::new_boss2_handler(fixture::default_fixture());
    if (!boss) {
        state.SkipWithError(boss.error().c_str());
        return;
    }
    auto const& params = static_cast<bosses::Boss2Handler const&>(**boss).params();
    enemies::test::Harness l;
    l.tables.sine_table.assign(1024, 0x2000);
    l.tables.debris_frames = { 1 };
    l.tables.sparkle_frames = { 2 };
    rom::SpriteMapping box;
    box.header = { 0, 0xE8, 16, 24 };
    for (std::uint16_t i = 0; i < 12; ++i)
        l.mappings[static_cast<std::uint16_t>(params.box_base + i)] = box;
    l.mappings[1] = box;
    l.dispatching_on_layer(0);
    auto& ctx = l.ctx;
    l.view().player_x = 150;
    l.view().player_y = 360;

    // Up to the limit: settled drops (they burst in the sweep), falling shots and orbiters to follow.
    std::vector<combat::CombatObject> children;
    for (std::uint64_t i = 0; i + 1 < params.child_limit; ++i) {
        auto child = i % 3 == 0 ? params.drop_template : params.shot_template;
        child.parent = 0;
        child.x = static_cast<std::int32_t>(100 + 8 * i);
        child.y = 300;
        child.settled = i % 3 == 0 ? 1 : 0;
        child.settle_y = 300;
        children.push_back(child);
    }
    std::vector<combat::AmbientObject> orbiters(8);
    for (auto& o : orbiters)
        o.kind = combat::AmbientKind::Orbit;

    enemies::EnemySlot start;
    start.state = enemies::STATE_ACTIVE;
    enemies::types::set_phase(start, phase);
    start.x = 200;
    start.y = 320;
    start.health = 2;
    bosses::Boss2State kept {};
    kept.tick = 3;       // the tick of the full colour cycling
    kept.cursor = 0x100; // in the shoot: a shot tick
    kept.shot_offset = 40;
    kept.sweep_ticks = 40;
    start.type_state.start(kept);
    test::OpenTerrain const terrain;
    combat::SpawnRecord const record;
    auto slot = start;
    for (auto _ : state) {
        slot = start;
        ctx.signals().clear();
        l.sounds.clear();
        l.ambient = orbiters;
        l.objects = children;
        (*boss)->update(ctx, slot, record, terrain);
        benchmark::DoNotOptimize(slot);
    }
}

} // namespace

// The goal is under 10 µs: a shot fired beside a full list of children, and a sweep tick that bursts the drops.
static void boss2_update_shoot(benchmark::State& state) { run(state, Phase::Shoot); }
static void boss2_update_sweep_bursts(benchmark::State& state) { run(state, Phase::Sweep); }
BENCHMARK(boss2_update_shoot)->Unit(benchmark::kNanosecond);
BENCHMARK(boss2_update_sweep_bursts)->Unit(benchmark::kNanosecond);

} // namespace boss2_bench
