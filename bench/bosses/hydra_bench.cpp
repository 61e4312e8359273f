/*
 * Times one tick of the round-3 Hydra together with its four parts. The Hydra's parameters, the
 * parts' parameters, the sine table and seven sprite mappings are all read from the fixture ROM.
 * The body slot is set mid-breath with its head returning, and four part slots with modes 1 to 4
 * point at it as their parent. Each iteration restores the five slots and refreshes the drive's
 * snapshots, then updates slot 0 with the Hydra handler and slots 1 to 4 with the part handler, in
 * order.
 */
#include "bosses/round3/hydra.h"
#include "enemies/ctx.h"
#include "fixture/default_fixture.h"
#include "rom/reader.h"
#include "support/terrain.h"

#include "../../tests/enemies/harness.h"

#include <benchmark/benchmark.h>

namespace hydra_bench {

using namespace quillon;

namespace {

// One tick of the Hydra and its four parts, mid-breath with the head out:
// the busiest tick of the fight, its lists emptied again after each tick.
void hydra_update_all_parts(benchmark::State& state)
{
    auto const& rom = fixture::default_fixture();
    auto const params = bosses::load_boss3_hydra(rom);
    auto const part_params = bosses::load_hydra_part_params(rom);
    if (!params || !part_params) {
        state.SkipWithError("the fixture's Hydra does not load");
        return;
    }
    // The two handlers are built here from the loaded parameters, not taken from a registry.
    bosses::HydraHandler const hydra(*params);
    bosses::HydraPartHandler const parts(*part_params);
    enemies::test::Harness l;
    // Held here: a range over a member of a temporary would outlive it.
    auto const sine = rom::read_sine_table(rom);
    if (!sine) {
        state.SkipWithError("the fixture's sine table does not load");
        return;
    }
    // Each ROM sine value is narrowed to a signed 16-bit entry.
    for (auto v : *sine)
        l.tables.sine_table.push_back(static_cast<std::int16_t>(v));
    l.tables.sound_list = { 1, 2, 3, 4, 5, 6, 7, 8 };
    l.tables.type_params.resize(64);
    // Mappings 0x3A0 through 0x3A6 are read from the ROM, seven in all.
    for (std::uint16_t id = 0x3A0; id <= 0x3A6; ++id)
        l.mappings[id] = *rom::read_sprite_mapping(rom, id);
    auto& ctx = l.ctx;
    l.view().player_x = 60;
    l.view().player_y = 368;

    enemies::EnemySlot boss;
    boss.state = enemies::STATE_ACTIVE;
    boss.x = 160;
    boss.y = 368;
    boss.health = 3;
    bosses::set_phase(boss, bosses::HydraPhase::Breath);
    boss.hurt_phase = static_cast<std::uint16_t>(bosses::HydraPhase::Hurt);
    boss.defeat_phase = static_cast<std::uint16_t>(bosses::HydraPhase::Defeated);
    bosses::HydraWork w;
    // Positions are stored shifted left by 16 bits, so a body x of 160 is stored as 10,485,760.
    w.body_x = 160 << 16;
    w.body_y = 96 << 16;
    // The wave step is taken from the loaded parameters rather than set to a fixed number.
    w.wave_step = params->wave_speed;
    w.head_state = bosses::head_state::RETURNING;
    w.head_x = 200 << 16;
    w.head_y = 120 << 16;
    w.breath_state = bosses::breath_state::BEAM;
    w.flags = bosses::HydraWork::BREATH_WANTED | bosses::HydraWork::BREATHING | bosses::HydraWork::HEAD_BUSY;
    w.beam = 5;
    w.fade = 7; // the next post-step fades
    w.fire_count = 20;
    w.cursor = 1;
    boss.type_state.start(w);
    std::vector<enemies::EnemySlot> start = { boss };
    // Parts get modes 1, 2, 3 and 4; their parent of 0 is the body's index in `start`.
    for (std::uint32_t mode = 1; mode <= 4; ++mode) {
        enemies::EnemySlot part;
        part.state = enemies::STATE_ACTIVE;
        part.parent = 0;
        part.type_state.start(bosses::HydraPartState { .mode = mode });
        start.push_back(part);
    }
    test::OpenTerrain const terrain;
    combat::SpawnRecord const record;
    auto slots = start;
    for (auto _ : state) {
        slots = start;
        ctx.signals().clear();
        l.sounds.clear();
        l.ambient.clear();
        l.objects.clear();
        // The snapshots must be refreshed after the slots are reset and before any update, or the
        // parts would read the previous tick's body.
        l.drive().refresh_snapshots(slots);
        for (std::size_t i = 0; i < slots.size(); ++i) {
            l.drive().set_current_index(i);
            // Index 0 goes to the Hydra handler and all later indices to the part handler. The
            // body is updated before its parts within each tick.
            if (i == 0)
                hydra.update(ctx, slots[i], record, terrain);
            else
                parts.update(ctx, slots[i], record, terrain);
        }
        benchmark::DoNotOptimize(slots);
    }
}

} // namespace

// The goal is under 20 µs.
BENCHMARK(hydra_update_all_parts)->Unit(benchmark::kNanosecond);

} // namespace hydra_bench
