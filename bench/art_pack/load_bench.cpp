// Loading packs: the rendering benchmark's 10x pack, and a ZIP at the limit of 100,000 entries.

#include "art_pack/pack.h"
#include "desktop_benchmark/benchmark.h"

#include <benchmark/benchmark.h>
#include <fmt/format.h>
#include <zip.h>

#include <filesystem>
#include <random>

namespace art_pack_load_bench {

namespace {

using namespace quillon;
namespace fs = std::filesystem;

// Makes an empty, uniquely named temporary folder for one benchmark, clearing any earlier folder
// of the same name.
fs::path scratch(char const* name)
{
    fs::path const folder
        = fs::temp_directory_path() / fmt::format("quillon-bench-{}-{}", name, std::random_device {}());
    fs::remove_all(folder);
    fs::create_directories(folder);
    return folder;
}

// A failed load skips the benchmark with the loader's own error text.
void time_loading(benchmark::State& state, fs::path const& pack_path)
{
    for (auto _ : state) {
        auto pack = art_pack::ArtPack::load(pack_path);
        if (!pack)
            state.SkipWithError(pack.error().c_str());
        benchmark::DoNotOptimize(pack);
    }
}

void load_procedural_hd10(benchmark::State& state)
{
    fs::path const folder = scratch("hd10");
    if (!desktop_benchmark::hd_pack(folder))
        state.SkipWithError("the pack could not be made");
    // The generated pack is loaded from its `procedural-hd10` subfolder, not from the scratch
    // folder itself.
    time_loading(state, folder / "procedural-hd10");
    fs::remove_all(folder);
}
BENCHMARK(load_procedural_hd10)->Unit(benchmark::kMillisecond);

// A manifest without sheets and 99,999 empty entries beside it, stored.
bool write_many_entries(fs::path const& path)
{
    int error = 0;
    zip_t* archive
        = zip_open(reinterpret_cast<char const*>(path.u8string().c_str()), ZIP_CREATE | ZIP_TRUNCATE, &error);
    if (!archive)
        return false;
    static char const MANIFEST[] = R"({"version": 1, "name": "Entries"})";
    // The size drops the string's terminating zero. The final 0 tells libzip not to free the
    // static buffer.
    zip_source_t* manifest = zip_source_buffer(archive, MANIFEST, sizeof MANIFEST - 1, 0);
    bool made = zip_file_add(archive, "pack.json", manifest, 0) >= 0;
    // With `pack.json` plus filler 1 to 99,999, the archive holds exactly 100,000 entries; the
    // loop stops at the first failure.
    for (int n = 1; made && n < 100'000; ++n) {
        zip_source_t* empty = zip_source_buffer(archive, nullptr, 0, 0);
        zip_int64_t const index = zip_file_add(archive, fmt::format("filler/{}", n).c_str(), empty, 0);
        // Each filler entry is stored uncompressed.
        made = index >= 0 && zip_set_file_compression(archive, zip_uint64_t(index), ZIP_CM_STORE, 0) == 0;
    }
    // The archive is only written on close, so both the close and every add must have succeeded.
    return zip_close(archive) == 0 && made;
}

void load_100000_entry_zip(benchmark::State& state)
{
    fs::path const folder = scratch("entries");
    if (!write_many_entries(folder / "entries.zip"))
        state.SkipWithError("the archive could not be made");
    time_loading(state, folder / "entries.zip");
    fs::remove_all(folder);
}
BENCHMARK(load_100000_entry_zip)->Unit(benchmark::kMillisecond);

} // namespace

} // namespace art_pack_load_bench
