/*
 * Builds a round-4 boss fight once, then times single updates of it. The fight's own setup calls
 * run on the test harness to place the wreck, claw, flames, gun and shells. The slot and the
 * ambient and object lists left by that setup are copied. Each iteration restores those copies and
 * clears the per-tick outputs, so every timed update starts from the same moment of the fight.
 */
#include "../../tests/enemies/harness.h"
#include "bosses/round4/boss4.h"
#include "bosses/round4/boss4_fight.h"
#include "combat/rom_tables.h"
#include "enemies/ctx.h"
#include "fixture/default_fixture.h"
#include "support/terrain.h"

#include <benchmark/benchmark.h>

namespace boss4_bench {

using namespace quillon;

namespace {

// One tick of the round-4 boss with every part out: the wreck with its claw
// on its chain, the gun firing and three shells on their curves.
void boss4_update_all_parts(benchmark::State& state)
{
    auto const rom = fixture::default_fixture();
    auto const boss = bosses::new_boss4_handler(rom);
    // The ROM tables are needed as well as the handler; they replace the harness's own tables
    // below.
    auto const tables = combat::load_combat_rom_tables(rom);
    if (!boss || !tables) {
        state.SkipWithError("the fixture's boss did not load");
        return;
    }
    auto const& params = static_cast<bosses::Boss4Handler const&>(**boss).params();
    enemies::test::Harness l;
    l.tables = *tables;
    rom::SpriteMapping box;
    box.header = { 0xFC, 0xFC, 4, 4 };
    // Every mapping id from 0x100 to 0x1FF gets the same small 4 x 4 box, so any part frame the
    // setup picks has a mapping.
    for (std::uint16_t id = 0x100; id < 0x200; ++id)
        l.mappings[id] = box;
    auto& ctx = l.ctx;
    l.dispatching_on_layer(0);
    l.view().player_x = 100;
    l.view().player_y = 380;
    l.view().player_anim = 30;
    l.view().player_box = combat::HitBox { 100, 364, 8, 16 };

    enemies::EnemySlot start;
    start.state = enemies::STATE_ACTIVE;
    start.x = 200;
    start.y = 440;
    start.attr_override = std::uint16_t { 0 };
    // High health keeps the boss from being defeated by hits during the setup or the timed tick.
    start.health = 0x4000;
    {
        // The set-up keeps the boss's state in `start` when it ends.
        bosses::boss4::Fight setup { params, ctx, start };
        // The anchor is set before parts are spawned, so the wreck pieces are placed relative to
        // the boss's position.
        setup.s.anchor_x = start.x;
        setup.s.anchor_y = start.y;
        setup.spawn_parts(params.parts.wreck_pieces);
        setup.set_hit_target(bosses::Boss4Target::Gun);
        setup.throw_claw(0);
        // The parts are stepped once before the flames are lit, so the lit flames already sit at
        // their stepped positions.
        setup.step_parts();
        for (auto& part : l.ambient)
            if (part.kind == combat::AmbientKind::BossPart
                && bosses::boss4::part_of(part).size == bosses::boss4::size::FLAME)
                bosses::boss4::light(part);
        // The phase is set on `start` directly, while the setup object is still alive, before the
        // gun timer and the three shots that belong to the salvo.
        enemies::types::set_phase(start, bosses::Boss4Phase::GunSalvo);
        setup.set_timer(0x610);
        // p runs 0 to 2, one shell per call, giving the three shells on their curves.
        for (std::size_t p = 0; p < 3; ++p)
            setup.fire_gun(1, p);
        for (auto& shell : l.objects)
            shell.age = 2;
    }

    test::OpenTerrain const terrain;
    combat::SpawnRecord const record;
    // The copies are taken after the setup scope ends, so they hold the finished state of the
    // lists.
    auto const ambient = l.ambient;
    auto const objects = l.objects;
    auto slot = start;
    for (auto _ : state) {
        slot = start;
        l.ambient = ambient;
        l.objects = objects;
        ctx.signals().clear();
        l.sounds.clear();
        // The aux list is cleared along with sounds and signals, because the update appends to
        // these rather than replacing them.
        l.aux.clear();
        l.drive().requests() = {};
        (*boss)->update(ctx, slot, record, terrain);
        benchmark::DoNotOptimize(slot);
    }
}

} // namespace

// The goal is under 20 µs.
BENCHMARK(boss4_update_all_parts)->Unit(benchmark::kNanosecond);

} // namespace boss4_bench
