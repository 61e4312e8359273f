/*
 * Times ROM-level work: region identification and CRC-32 over the default fixture image, reading
 * every sprite mapping, and unpacking the two LZ formats. The unpack benchmarks compress synthetic
 * data with the fixture encoders before timing. They then time only the decode of that stream, up
 * to rom::UNPACK_LIMIT bytes, and report throughput against the uncompressed size.
 */
#include "fixture/default_fixture.h"
#include "fixture/lz_encode.h"
#include "rom/crc32.h"
#include "rom/decompress.h"
#include "rom/reader.h"
#include "rom_regions/regions.h"

#include <benchmark/benchmark.h>
#include <random>

namespace rom_bench {

using namespace quillon;

namespace {

// Art-like data: runs and near repeats among noise, about 3:1 compressible.
std::vector<std::uint8_t> art_like(std::size_t size)
{
    // The fixed seed makes the data, and so the stream, the same on every run.
    std::mt19937 random(5);
    std::vector<std::uint8_t> data;
    while (data.size() < size) {
        // The first 64 bytes are always literals, so a back-reference of up to 64 never reaches
        // before the start of the data.
        if (random() % 3 == 0 || data.size() < 64) {
            // A literal run is 1 to 8 bytes, each masked with 0x77.
            for (int i = random() % 8; i >= 0; --i)
                data.push_back(static_cast<std::uint8_t>(random() & 0x77));
        } else {
            std::size_t distance = 1 + random() % 64;
            // A copy is 2 to 17 bytes from 1 to 64 back, pushed one byte at a time. A distance
            // shorter than the length therefore repeats bytes already copied; distance 1 repeats
            // the last byte.
            for (std::size_t i = 2 + random() % 16; i > 0; --i)
                data.push_back(data[data.size() - distance]);
        }
    }
    // The last run may pass size, so the result is trimmed to exactly size bytes.
    data.resize(size);
    return data;
}

void identify_region_1mib(benchmark::State& state)
{
    rom::RomImage const& rom = fixture::default_fixture();
    for (auto _ : state)
        benchmark::DoNotOptimize(rom_regions::identify_region(rom));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * rom.size()));
}
BENCHMARK(identify_region_1mib)->Unit(benchmark::kMicrosecond);

void crc32_1mib(benchmark::State& state)
{
    rom::RomImage const& rom = fixture::default_fixture();
    for (auto _ : state)
        benchmark::DoNotOptimize(rom::crc32(rom));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * rom.size()));
}
BENCHMARK(crc32_1mib)->Unit(benchmark::kMicrosecond);

void unpack_flag_lz_64k(benchmark::State& state)
{
    auto data = art_like(rom::UNPACK_LIMIT);
    auto stream = *fixture::encode_flag_lz(data, 0);
    for (auto _ : state)
        benchmark::DoNotOptimize(rom::unpack_flag_lz(stream, 0, rom::UNPACK_LIMIT));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * data.size()));
    // The ratio divides the input size by the encoded stream size, so a stream a third the size
    // reads 3.
    state.counters["ratio"] = static_cast<double>(data.size()) / static_cast<double>(stream.size());
}
BENCHMARK(unpack_flag_lz_64k)->Unit(benchmark::kMicrosecond);

void unpack_descriptor_lz_64k(benchmark::State& state)
{
    auto data = art_like(rom::UNPACK_LIMIT);
    auto stream = fixture::encode_descriptor_lz(data);
    for (auto _ : state)
        benchmark::DoNotOptimize(rom::unpack_descriptor_lz(stream, 0, rom::UNPACK_LIMIT));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * data.size()));
    state.counters["ratio"] = static_cast<double>(data.size()) / static_cast<double>(stream.size());
}
BENCHMARK(unpack_descriptor_lz_64k)->Unit(benchmark::kMicrosecond);

void read_all_sprite_mappings(benchmark::State& state)
{
    rom::RomImage const& rom = fixture::default_fixture();
    for (auto _ : state) {
        for (std::uint16_t n = 0; n < rom::SPRITE_MAPPING_COUNT; ++n)
            benchmark::DoNotOptimize(rom::read_sprite_mapping(rom, n));
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * rom::SPRITE_MAPPING_COUNT));
}
BENCHMARK(read_all_sprite_mappings)->Unit(benchmark::kMicrosecond);

} // namespace

} // namespace rom_bench
