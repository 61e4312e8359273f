#include "assets/stage_assets.h"
#include "fixture/default_fixture.h"
#include "stage/data.h"

#include <benchmark/benchmark.h>

namespace stage_assets_bench {

namespace {

using namespace quillon;

// Stage 1-1 part 0 is the fixture's largest part: the longest layout, the most art groups and maps.
void stage_assets_load(benchmark::State& state)
{
    rom::RomBytes rom = fixture::default_fixture();
    for (auto _ : state) {
        auto assets = assets::StageAssets::load(rom, { 1, 1, 0 });
        benchmark::DoNotOptimize(assets);
    }
}
BENCHMARK(stage_assets_load)->Unit(benchmark::kMillisecond);

void stage_data_load(benchmark::State& state)
{
    rom::RomBytes rom = fixture::default_fixture();
    for (auto _ : state) {
        auto data = stage::StageData::load(rom, { 1, 1, 0 });
        benchmark::DoNotOptimize(data);
    }
}
BENCHMARK(stage_data_load)->Unit(benchmark::kMillisecond);

} // namespace

} // namespace stage_assets_bench
