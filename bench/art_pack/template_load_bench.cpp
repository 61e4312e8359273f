// Loading the template the Art packs tab exports at 10x from the fixture's largest stage part.

#include "art_pack/pack.h"
#include "art_pack/template.h"
#include "fixture/default_fixture.h"

#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <filesystem>
#include <random>

namespace art_pack_template_load_bench {

namespace {

using namespace quillon;
namespace fs = std::filesystem;

void load_template_10x(benchmark::State& state)
{
    fs::path const folder
        = fs::temp_directory_path() / fmt::format("quillon-bench-template-{}", std::random_device {}());
    fs::remove_all(folder);
    // The export takes stage 1-1 part 0 at scale 10 and writes the template into the folder that
    // is timed below.
    if (!art_pack::export_template(fixture::default_fixture(), { 1, 1, 0 }, folder, 10))
        state.SkipWithError("the template could not be exported");
    for (auto _ : state) {
        auto pack = art_pack::ArtPack::load(folder);
        if (!pack)
            state.SkipWithError(pack.error().c_str());
        benchmark::DoNotOptimize(pack);
    }
    // The folder is removed only after the timing loop.
    fs::remove_all(folder);
}
BENCHMARK(load_template_10x)->Unit(benchmark::kMillisecond);

} // namespace

} // namespace art_pack_template_load_bench
