#include "fixture/default_fixture.h"
#include "ninjutsu_fx/effect.h"

#include <benchmark/benchmark.h>

namespace ninjutsu_bench {

namespace {

using namespace quillon;
using namespace quillon::ninjutsu_fx;

constexpr EffectPosition AT { 600, 300, 440, 120, 0 };

// One effect tick a iteration, the animation running through a window of the kind's program again and
// again so that its objects and sparks keep coming: kind 1 from its risers on, kind 3 from its burst on.
void effect_tick(benchmark::State& state, NinjutsuKind kind, std::uint16_t from, std::uint16_t to)
{
    auto const& rom = fixture::default_fixture();
    CramLines cram {};
    for (std::size_t i = 0; i < cram.size(); ++i)
        cram[i] = static_cast<std::uint16_t>((i % 15) * 0x111);
    NinjutsuFx fx = NinjutsuFx::make(kind);
    fx.tick(rom, kind, RunKeyframes::Yes, 0, AT, cram);
    std::uint16_t t = from;
    std::size_t objects = 0;
    for (auto _ : state) {
        fx.tick(rom, kind, RunKeyframes::Yes, t, AT, cram);
        objects += fx.objects.size() + fx.sparks.size();
        t = static_cast<std::uint16_t>(t + 32);
        if (t >= to)
            t = from;
    }
    state.counters["objects"] = benchmark::Counter(double(objects), benchmark::Counter::kAvgIterations);
    benchmark::DoNotOptimize(fx.working);
}

void ninjutsu_effect_tick_risers(benchmark::State& state) { effect_tick(state, NinjutsuKind::Kind1, 0xD00, 0x3000); }
void ninjutsu_effect_tick_burst(benchmark::State& state) { effect_tick(state, NinjutsuKind::Kind3, 0x1400, 0x2400); }

BENCHMARK(ninjutsu_effect_tick_risers);
BENCHMARK(ninjutsu_effect_tick_burst);

} // namespace

} // namespace ninjutsu_bench
