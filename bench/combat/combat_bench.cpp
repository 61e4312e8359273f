#include "combat/loading.h"
#include "fixture/default_fixture.h"

#include <benchmark/benchmark.h>

namespace combat_bench {

using namespace quillon;

// Once per part taken and per restart; the whole context's goal is under 2 ms, and this is most of it.
static void load_section_combat_data(benchmark::State& state)
{
    rom::RomBytes rom = fixture::default_fixture();
    for (auto _ : state) {
        auto data = combat::load_section_combat_data(rom, { 1, 1, 0 });
        if (!data) {
            state.SkipWithError(data.error().c_str());
            return;
        }
        benchmark::DoNotOptimize(data->spawn_records.data());
    }
}
BENCHMARK(load_section_combat_data)->Unit(benchmark::kMicrosecond);

// The parts of it: the 959 mappings and the 64 routine scans, and the fourteen art blocks.
static void load_combat_mappings(benchmark::State& state)
{
    rom::RomBytes rom = fixture::default_fixture();
    for (auto _ : state)
        benchmark::DoNotOptimize(combat::load_combat_mappings(rom));
}
BENCHMARK(load_combat_mappings)->Unit(benchmark::kMicrosecond);

static void load_combat_rom_tables(benchmark::State& state)
{
    rom::RomBytes rom = fixture::default_fixture();
    for (auto _ : state)
        benchmark::DoNotOptimize(combat::load_combat_rom_tables(rom));
}
BENCHMARK(load_combat_rom_tables)->Unit(benchmark::kMicrosecond);

static void read_resident_art(benchmark::State& state)
{
    rom::RomBytes rom = fixture::default_fixture();
    for (auto _ : state)
        benchmark::DoNotOptimize(combat::read_resident_art(rom, 0));
}
BENCHMARK(read_resident_art)->Unit(benchmark::kMicrosecond);

} // namespace combat_bench
