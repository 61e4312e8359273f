#include "section_combat/ambient.h"
#include "support/terrain.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <numbers>

namespace ambient_bench {

using namespace quillon;

namespace {

// Thirty effects that live through every update: drifting pieces, orbits and falling debris.
section_combat::CombatContext thirty_effects()
{
    section_combat::CombatContext context;
    context.data().tables.sine_table.resize(1024);
    for (std::size_t a = 0; a < 1024; ++a)
        context.data().tables.sine_table[a]
            = std::int16_t(std::lround(16384 * std::sin(2 * std::numbers::pi * double(a) / 1024)));
    for (int i = 0; i < 30; ++i) {
        combat::AmbientObject object;
        using enum combat::AmbientKind;
        object.kind = i % 3 == 0 ? Ember : i % 3 == 1 ? Orbit : BouncingDebris;
        object.x = object.origin_x = 100 + 5 * i;
        object.y = object.origin_y = 100;
        object.vx = (i - 15) * 0x100;
        object.ay = i % 3 == 2 ? 0x10 : 0;
        object.step = std::uint8_t(object.kind == Orbit ? 3 : 0); // debris in open air never lands
        object.timer = 1 << 30;
        object.mapping = 1;
        context.objects().ambient_objects.push_back(object);
    }
    return context;
}

} // namespace

// Once a tick; the whole tick's goal is well under a millisecond, and this is a small part of it.
static void run_ambient_update_30(benchmark::State& state)
{
    auto context = thirty_effects();
    test::OpenTerrain const terrain; // open air: the debris never lands
    section_combat::CombatOutcome outcome;
    for (auto _ : state) {
        section_combat::run_ambient_update(context, 160, 100, false, 0, 0, terrain, outcome);
        benchmark::DoNotOptimize(context.objects().ambient_objects.data());
    }
    if (context.objects().ambient_objects.size() != 30)
        state.SkipWithError("an effect ended");
}
BENCHMARK(run_ambient_update_30)->Unit(benchmark::kNanosecond);

} // namespace ambient_bench
