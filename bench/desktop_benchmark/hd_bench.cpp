// The rendering benchmark's procedural scene under its generated 10x pack, composed and resolved on the CPU for a
// 3840 x 2160 window, as the benchmark's CPU paths do each frame.

#include "desktop_benchmark/benchmark.h"
#include "desktop/presentation.h"
#include "render/frame.h"
#include "settings/settings.h"

#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <filesystem>
#include <random>

namespace hd_bench {

namespace {

using namespace quillon;
namespace fs = std::filesystem;

// Arg 1: the widescreen frame, 0: the original 320 pixels.
void procedural_hd10_cpu_at_2160p(benchmark::State& state)
{
    fs::path const folder = fs::temp_directory_path() / fmt::format("quillon-bench-hd10-{}", std::random_device {}());
    auto pack = desktop_benchmark::hd_pack(folder);
    fs::remove_all(folder);
    if (!pack) {
        state.SkipWithError(pack.error().c_str());
        return;
    }
    settings::Settings settings;
    settings.widescreen = state.range(0) != 0;
    settings.integer_scale = false;
    render::Frame frame;
    frame.set_art_pack(*pack);
    desktop::fit_frame_to_output(frame, 3840, 2160, settings);
    // A second of the scene's ticks, built beforehand: only the red of its palettes moves.
    std::vector<desktop::Batch> batches;
    for (uint64_t tick = 0; tick < 60; ++tick)
        batches.push_back(desktop_benchmark::fixture(frame.width(), tick));
    std::size_t next = 0;
    // As the rendering benchmark does: the first frames fill the art caches and touch the planes' pages.
    for (uint32_t warmup = 0; warmup < desktop_benchmark::WARMUP; ++warmup) {
        batches[next++ % batches.size()].cpu_draw(frame);
        benchmark::DoNotOptimize(frame.presentation_rgb().data());
    }
    for (auto _ : state) {
        batches[next++ % batches.size()].cpu_draw(frame);
        benchmark::DoNotOptimize(frame.presentation_rgb().data());
    }
    state.counters["scale"] = double(frame.output_scale());
    state.counters["width"] = double(frame.width());
}
BENCHMARK(procedural_hd10_cpu_at_2160p)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

} // namespace

} // namespace hd_bench
