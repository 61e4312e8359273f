/*
 * Times the section combat context: loading it for stage 1-1 part 0, one enemy update tick on a
 * prepared busy context, and copying that context whole. busy_context replaces the loaded enemies
 * with twelve instances of Pacer, registered under type 0x14. It also adds thirty long-lived
 * effects. All of this happens before any timing starts.
 */
#include "enemies/ctx.h"
#include "support/terrain.h"
#include "bosses/content.h"
#include "fixture/default_fixture.h"
#include "section_combat/context.h"
#include "section_combat/step.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace context_bench {

using namespace quillon;

namespace {

// The game's enemy types and bosses.
auto const GAME_TYPES = bosses::handler_registrations();

// Paces to and fro around its home and takes its recorded hits, as the simplest handlers do.
class Pacer final : public enemies::EnemyHandler {
public:
    std::string name() const override { return "pacer"; }
    void update(enemies::EnemyCtx& ctx, enemies::EnemySlot& slot, combat::SpawnRecord const&,
                assets::CollisionMap const& terrain) const override
    {
        // Any recorded hit is taken first. vx is then turned at the edges, so the instance paces
        // within 32 units either side of home_x, and a zero vx starts it moving left.
        enemies::take_pending_hit(ctx, slot);
        if (slot.vx == 0 || slot.x > slot.home_x + 32)
            slot.vx = -0x10000;
        if (slot.x < slot.home_x - 32)
            slot.vx = 0x10000;
        slot.facing_left = slot.vx < 0;
        // The solid test below the instance is kept alive, so each update pays for one terrain
        // query.
        benchmark::DoNotOptimize(terrain.is_solid(slot.x, slot.y + 1));
    }
};

rom::RomBytes fixture_rom() { return fixture::default_fixture(); }

// 1-1 part 0 with twelve live instances in view and thirty long-lived effects.
section_combat::CombatContext busy_context()
{
    auto context = section_combat::load_section_combat(fixture_rom(), { 1, 1, 0 }, GAME_TYPES).value();
    context.data().registry.register_handler(0x14, std::make_shared<Pacer>());
    // Only the first loaded spawn record is kept, as the template for the twelve copies.
    context.objects().spawn_records.resize(1);
    context.objects().slots.clear();
    for (std::int32_t i = 0; i < 12; ++i) {
        auto record = context.objects().spawn_records[0];
        record.x = 40 + 24 * i;
        record.y = 352;
        record.type = 0x14;
        context.objects().spawn_records.push_back(record);
        auto slot
            = enemies::make_enemy_slot(record, context.objects().spawn_records.size() - 1, context.data().registry);
        slot.state = enemies::STATE_ACTIVE;
        context.objects().slots.push_back(slot);
    }
    // Removing the template shifts every record down one, so each spawn_index is lowered to match;
    // the first instance's record moves from 1 to 0.
    context.objects().spawn_records.erase(context.objects().spawn_records.begin());
    for (auto& slot : context.objects().slots)
        --slot.spawn_index;
    for (std::int32_t i = 0; i < 30; ++i) {
        combat::AmbientObject effect;
        effect.kind = combat::AmbientKind::BouncingPiece;
        effect.live = 1;
        effect.timer = 0x7FFFFFFF;
        effect.x = 10 * i;
        effect.y = 300;
        context.objects().ambient_objects.push_back(effect);
    }
    return context;
}

quillon::test::OpenTerrain const OPEN_AIR;

} // namespace

// Once per part taken and per restart; goal under 2 ms.
static void load_section_combat(benchmark::State& state)
{
    for (auto _ : state) {
        auto context = section_combat::load_section_combat(fixture_rom(), { 1, 1, 0 }, GAME_TYPES);
        if (!context) {
            state.SkipWithError(context.error().c_str());
            return;
        }
        benchmark::DoNotOptimize(context->objects().slots.data());
    }
}
BENCHMARK(load_section_combat)->Unit(benchmark::kMicrosecond);

// Every tick of a fight; goal under 20 us.
static void enemy_update_tick(benchmark::State& state)
{
    auto context = busy_context();
    std::int32_t player_x = 180;
    for (auto _ : state) {
        // The player stays at x 180, y 352, the same height as the instances.
        auto outcome = section_combat::enemy_update_tick(context, player_x, 352, false, 0, 240, OPEN_AIR, false);
        benchmark::DoNotOptimize(outcome.sounds.data());
    }
    // These are counted after the loop, so they show how many slots were live and how many effects
    // remained once timing ended.
    state.counters["live"]
        = static_cast<double>(std::ranges::count_if(context.objects().slots, [](auto const& s) { return s.live(); }));
    state.counters["ambient"] = static_cast<double>(context.objects().ambient_objects.size());
}
BENCHMARK(enemy_update_tick)->Unit(benchmark::kMicrosecond);

// A save state's copy of the context; goal under 50 us.
static void copy_context(benchmark::State& state)
{
    auto const context = busy_context();
    for (auto _ : state) {
        section_combat::CombatContext copy = context;
        benchmark::DoNotOptimize(copy.objects().slots.data());
    }
}
BENCHMARK(copy_context)->Unit(benchmark::kMicrosecond);

} // namespace context_bench
