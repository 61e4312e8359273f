// Writing a settings file with many sections of entries the program does not
// know: a save once looked through every entry for each section, so its cost
// grew with the square of the sections. The fitted complexity shows which.

#include "settings/settings.h"

#include <benchmark/benchmark.h>

#include <string>

namespace settings_bench {

using namespace quillon::settings;

namespace {

void BM_SerializeSections(benchmark::State& state)
{
    Settings settings;
    for (int i = 0; i < state.range(0); ++i)
        settings.unknown.push_back({ "section" + std::to_string(i), "k", "v" });
    for (auto _ : state)
        benchmark::DoNotOptimize(serialize_settings(settings));
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_SerializeSections)->RangeMultiplier(4)->Range(2500, 40000)->Complexity();

} // namespace

} // namespace settings_bench
