#include "bosses/round1/boss1.h"
#include "enemies/ctx.h"
#include "fixture/default_fixture.h"
#include "support/terrain.h"

#include "../../tests/enemies/harness.h"

#include <benchmark/benchmark.h>

namespace boss1_bench {

using namespace quillon;

namespace {

// One tick of the round-1 boss from a given phase, its lists emptied again after each tick.
void run(benchmark::State& state, bosses::Boss1Phase phase)
{
    auto const boss = bosses::new_boss1_handler(fixture::default_fixture());
    if (!boss) {
        state.SkipWithError(boss.error().c_str());
        return;
    }
    auto const& params = static_cast<bosses::Boss1Handler const&>(**boss).params();
    enemies::test::Harness l;
    rom::SpriteMapping box;
    box.header = { 0, 0xF0, 16, 16 };
    for (auto frame : params.frames)
        l.mappings[frame] = box;
    l.mappings[1] = box;
    l.tables.debris_frames = { 1 };
    auto& ctx = l.ctx;
    l.dispatching_on_layer(0);
    l.view().player_x = 220;
    l.view().player_y = 200;
    l.view().player_anim = 5;
    l.view().player_box = combat::HitBox { 220, 184, 8, 16 };
    enemies::EnemySlot start;
    start.state = enemies::STATE_ACTIVE;
    bosses::set_phase(start, phase);
    start.x = 240;
    start.y = 200;
    start.health = 8;
    start.box_id = params.parts[0].box_id;
    // In the explosions: the tick that spawns both the debris and the blast.
    start.stun = 3;
    start.type_state.start(bosses::Boss1State { .counter = 29, .hold = 2 });
    test::OpenTerrain const terrain;
    combat::SpawnRecord const record;
    auto slot = start;
    for (auto _ : state) {
        slot = start;
        ctx.signals().clear();
        l.sounds.clear();
        l.ambient.clear();
        l.objects.clear();
        l.drive().requests() = {};
        (*boss)->update(ctx, slot, record, terrain);
        benchmark::DoNotOptimize(slot);
    }
}

} // namespace

// The goal is well under 10 µs: a striking attack, and an explosion tick with its debris.
static void boss1_update_attack(benchmark::State& state) { run(state, bosses::Boss1Phase::AttackA); }
static void boss1_update_explosion(benchmark::State& state) { run(state, bosses::Boss1Phase::Explode); }
BENCHMARK(boss1_update_attack)->Unit(benchmark::kNanosecond);
BENCHMARK(boss1_update_explosion)->Unit(benchmark::kNanosecond);

} // namespace boss1_bench
