/*
 * Times one tick of the round-5 machine and of the round-6 boss's first form, each from a
 * hand-built state on the test harness. Both benchmarks share `fill_tables` for the ROM-like
 * tables that the handlers read. Round 5 updates the core slot first. It then copies the core's
 * new snapshot into the drive's parent list and updates the two part slots, so the parts see this
 * tick's core. Round 6 updates a single slot beside three orbs and three pillars. Each iteration
 * copies the starting slots and lists afresh.
 */
#include "bosses/round5/boss5.h"
#include "bosses/round6/boss6.h"
#include "enemies/ctx.h"
#include "fixture/default_fixture.h"
#include "support/terrain.h"

#include "../../tests/enemies/harness.h"

#include <benchmark/benchmark.h>

namespace boss56_bench {

using namespace quillon;

namespace {

void fill_tables(enemies::test::Harness& l)
{
    // The sine table gets 1024 entries, all 0x2000; the sound list gets 66 entries of 1; and the
    // 64 type parameters are left default-constructed.
    l.tables.sine_table.assign(1024, 0x2000);
    l.tables.sound_list.assign(66, 1);
    l.tables.type_params.resize(64);
    l.tables.debris_frames = { 1 };
}

// One tick of the round-5 machine with both parts: the core drops its rocks on landing, the upper part
// fires a shot of its sweep and the lower part has three balls in flight.
void boss5_update_with_parts(benchmark::State& state)
{
    auto const core = bosses::load_boss5(fixture::default_fixture());
    auto const parts = bosses::load_boss5_parts(fixture::default_fixture());
    if (!core || !parts) {
        state.SkipWithError("the fixture's round-5 boss does not load");
        return;
    }
    // The part handler is built from the separately loaded part parameters; it drives both part
    // slots, which differ only by phase.
    bosses::Enemy7CHandler const part_handler(*parts);
    enemies::test::Harness l;
    fill_tables(l);
    auto& ctx = l.ctx;
    l.view().camera_x = 64;
    l.view().camera_y = 224;
    l.view().player_x = 300;
    l.view().player_y = 400;

    // Slot 0 is the core and slots 1 and 2 are its parts; a part's `parent` of 0 is the core's
    // index.
    std::vector<enemies::EnemySlot> start(3);
    start[0].state = enemies::STATE_ACTIVE;
    bosses::set_phase(start[0], bosses::Boss5Phase::Approach);
    start[0].x = 200;
    start[0].y = 392;
    // The core's commands are 18 for the upper part and 17 for the lower part. The part states
    // below start with `command_seen` equal to these, 16 + 2 for slot 1 and 16 + 1 for slot 2.
    start[0].type_state.start(bosses::Boss5State { .base_x = 200,
                                                   .base_y = 208,
                                                   .hop_step = 24, // lands this tick
                                                   .bank_step = 256,
                                                   .upper_command = 16 + 2,
                                                   .lower_command = 16 + 1 });
    for (std::size_t i = 1; i < 3; ++i) {
        start[i].state = enemies::STATE_ACTIVE;
        start[i].parent = 0;
        bosses::set_phase(start[i], i == 1 ? bosses::Boss5PartPhase::Upper : bosses::Boss5PartPhase::Lower);
        start[i].type_state.start(
            bosses::Boss5PartState { .command_seen = 16u + (i == 1 ? 2u : 1u), .command_ticks = 100 });
    }
    // Each ball's `parent` of 2 ties it to the lower part. The balls sit at x = 150, 180 and 210,
    // all with age 7.
    std::vector<combat::CombatObject> objects;
    for (std::uint8_t b = 0; b < 3; ++b) {
        combat::CombatObject ball;
        ball.parent = 2;
        ball.hostile = 1;
        ball.active = 1;
        ball.kind_state.start(bosses::Boss5BallState { .flying = true });
        ball.x = 150 + 30 * b;
        ball.y = 380;
        ball.age = 7;
        objects.push_back(ball);
    }
    test::OpenTerrain const terrain;
    combat::SpawnRecord const record;
    for (auto _ : state) {
        // The slots are copied inside the loop, so no update carries over into the next iteration.
        auto slots = start;
        l.objects = objects;
        ctx.signals().clear();
        l.sounds.clear();
        l.ambient.clear();
        // Snapshots are refreshed from the fresh slots before any update, so the parts read this
        // iteration's state and not the last one's.
        l.drive().refresh_snapshots(slots);
        l.drive().set_current_index(0);
        (*core)->update(ctx, slots[0], record, terrain);
        // Without this copy, the parts would read the core's snapshot from before its update.
        l.drive().parents()[0] = enemies::snapshot_of(slots[0]);
        for (std::size_t i = 1; i < 3; ++i) {
            // The current index must match the slot being updated, since the drive uses it to tell
            // which slot is running.
            l.drive().set_current_index(i);
            part_handler.update(ctx, slots[i], record, terrain);
        }
        benchmark::DoNotOptimize(slots);
    }
}

// One tick of the round-6 boss's first form as it bursts from two doors, with orbs and pillars to steer.
void boss6_update_burst(benchmark::State& state)
{
    auto const boss = bosses::new_boss6_handler(fixture::default_fixture());
    if (!boss) {
        state.SkipWithError(boss.error().c_str());
        return;
    }
    auto const& params = static_cast<bosses::Boss6Handler const&>(**boss).params();
    enemies::test::Harness l;
    fill_tables(l);
    rom::SpriteMapping box;
    box.header = { 0, 0xF0, 12, 16 };
    // Only the burst frames get a mapping, the 12 x 16 box above.
    for (auto frame : params.burst_frames)
        l.mappings[frame] = box;
    l.dispatching_on_layer(0);
    auto& ctx = l.ctx;
    l.view().camera_x = 1000;
    l.view().camera_y = 100;
    l.view().player_x = 1160;
    l.view().player_y = 300;
    l.view().player_box = combat::HitBox { 1160, 284, 8, 16 };

    enemies::EnemySlot start;
    start.state = enemies::STATE_ACTIVE;
    bosses::set_phase(start, bosses::Boss6Phase::Burst);
    start.x = 1080;
    start.y = 308;
    // The slot's box starts at the burst frame with index 24, matching the timer of 24 in the
    // state below.
    start.box_id = params.burst_frames[24];
    start.type_state.start(bosses::Boss6State { .second_door = 5, .timer = 24, .form = 1 });
    std::vector<combat::CombatObject> objects;
    // Three orbs alternate with three pillars in the list. Each pillar copies its orb's parent,
    // hostile and active flags, then takes its own lifetime (2020, 2070, 2120), mapping and age of
    // 40.
    for (std::uint16_t j = 0; j < 3; ++j) {
        combat::CombatObject orb;
        orb.parent = 0;
        orb.hostile = 1;
        orb.active = 1;
        orb.lifetime = static_cast<std::uint16_t>(4000 + j);
        // Orb ages come out as 131, 72 and 101; the lifetimes are 4000, 4001 and 4002.
        orb.age = static_cast<std::uint16_t>(71 + std::array { 60, 1, 30 }[j]);
        orb.mapping = params.orb_frames[0];
        objects.push_back(orb);
        combat::CombatObject pillar = orb;
        pillar.lifetime = static_cast<std::uint16_t>(2020 + 50 * j);
        pillar.mapping = params.pillar_mapping;
        pillar.age = 40;
        objects.push_back(pillar);
    }
    test::OpenTerrain const terrain;
    combat::SpawnRecord const record;
    for (auto _ : state) {
        // The slot is copied inside the loop, so each update starts from `start`.
        auto slot = start;
        l.objects = objects;
        ctx.signals().clear();
        l.sounds.clear();
        l.ambient.clear();
        l.drive().requests() = {};
        (*boss)->update(ctx, slot, record, terrain);
        benchmark::DoNotOptimize(slot);
    }
}

} // namespace

// Goal: each well under 10 µs.
BENCHMARK(boss5_update_with_parts)->Unit(benchmark::kNanosecond);
BENCHMARK(boss6_update_burst)->Unit(benchmark::kNanosecond);

} // namespace boss56_bench
