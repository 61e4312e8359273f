/*
 * Times update_player_weapons for one tick, with eight thrown stars and a running slash under way
 * among twelve active enemy slots. burst_in_flight builds the context once. Each iteration
 * restores the saved stars and swing before the update, so every iteration starts from the same
 * state.
 */
#include "section_combat/weapons.h"
#include "support/terrain.h"

#include <benchmark/benchmark.h>

namespace weapons_bench {

using namespace quillon;
using namespace quillon::section_combat;

namespace {

void set_box(SharedMappingTable& table, std::uint16_t id, std::uint8_t hw, std::uint8_t hh)
{
    table[id].header = { 0, static_cast<std::uint8_t>(-8), hw, hh };
}

// A burst just thrown, a swing under way and a dozen instances the stars fly past.
CombatContext burst_in_flight()
{
    CombatContext context;
    for (std::int32_t k = 0; k < 8; ++k)
        context.weapons().turn_vectors[k] = { 0x60000 - k * 0xC000, -k * 0xC000 };
    // Mapping ids 202 to 216 get set_box sizes 4, 4; enemy box 500 gets 8, 8; and player mapping
    // 300 gets 8, 16.
    for (std::uint16_t id = 202; id <= 216; ++id)
        set_box(context.data().mappings, id, 4, 4);
    set_box(context.data().mappings, 500, 8, 8);
    context.data().player_mappings = { 300 };
    set_box(context.data().mappings, 300, 8, 16);
    context.run().shurikens = 50;
    for (std::int32_t i = 0; i < 12; ++i) {
        context.objects().spawn_records.push_back({ .x = 1100 + 20 * i, .y = 250, .type = 0x04 });
        enemies::EnemySlot slot;
        slot.spawn_index = static_cast<std::uint64_t>(i);
        slot.state = enemies::STATE_ACTIVE;
        slot.x = 1100 + 20 * i;
        slot.y = 250; // high above the stars' path
        slot.box_id = 500;
        slot.health = 3;
        context.objects().slots.push_back(slot);
    }
    throw_star_burst(context, 1000, 400, false);
    context.weapons().swing
        = { .state = SWING_SWINGING, .swing_serial = 1, .timer = 4, .kind = SwingKind::RunningSlash };
    return context;
}

// Once per tick; the goal is under 5 microseconds with 8 stars in flight.
void weapon_step_burst(benchmark::State& state)
{
    auto context = burst_in_flight();
    auto const stars = context.weapons().thrown_stars;
    auto const swing = context.weapons().swing;
    quillon::test::OpenTerrain terrain; // nothing for a star to strike
    CombatOutcome outcome;
    // Reserving ahead keeps the sound pushes from allocating inside the timed loop, and the clear
    // below keeps the vector from growing.
    outcome.sounds.reserve(64);
    for (auto _ : state) {
        context.weapons().thrown_stars.assign(stars.begin(), stars.end());
        context.weapons().swing = swing;
        outcome.sounds.clear();
        update_player_weapons(context, 1000, 400, false, 840, 200, terrain, outcome);
        benchmark::DoNotOptimize(context.weapons().thrown_stars.data());
    }
    // Since the stars are restored before each update, this checks that the last update still left
    // all eight in flight.
    if (context.weapons().thrown_stars.size() != 8)
        state.SkipWithError("the burst did not stay in flight");
}
BENCHMARK(weapon_step_burst)->Unit(benchmark::kMicrosecond);

} // namespace

} // namespace weapons_bench
