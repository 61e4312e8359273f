// One game frame of stage 1-1 part 0 (both planes, scenery, both priority passes, resolve), and one tick
// of its effect updates.

#include "fixture/default_fixture.h"
#include "render/frame.h"
#include "viewer/scene/scene.h"

#include <benchmark/benchmark.h>

namespace scene_bench {

namespace {

using namespace quillon;

viewer::scene::StageScene stage_1_1()
{
    auto assets = assets::StageAssets::load(fixture::default_fixture(), {1, 1, 0});
    auto s = viewer::scene::StageScene::make(std::move(assets).value(), 0);
    s.set_camera(96, 288);
    return s;
}

// The frame width comes from the benchmark argument, either render::WIDTH or render::WIDE_WIDTH,
// as registered below.
void draw_frame(benchmark::State& state)
{
    auto const s = stage_1_1();
    render::Frame frame(uint32_t(state.range(0)));
    for (auto _ : state) {
        // The backdrop is cleared on every pass, so each iteration draws onto a fresh frame and
        // not over the previous pass's pixels.
        frame.clear_backdrop(render::PaletteRef::cram(0, s.palettes[0]), 0);
        viewer::scene::draw_stage_planes(s, frame, 0, render::HEIGHT, false, 0);
        viewer::scene::draw_plane_back(s, frame, 0, render::HEIGHT, viewer::scene::FILTER_HIGH);
        viewer::scene::draw_plane_front(s, frame, 0, render::HEIGHT, viewer::scene::FILTER_HIGH);
        // This runs at both widths, so the two arguments time the same sequence of steps.
        viewer::scene::fill_wide_edges(s, frame);
        benchmark::DoNotOptimize(frame.rgb().data());
    }
}
BENCHMARK(draw_frame)->Arg(render::WIDTH)->Arg(render::WIDE_WIDTH)->Unit(benchmark::kMicrosecond);

void effect_tick(benchmark::State& state)
{
    // The scene is not const because tick_effects changes it, and that state carries over between
    // iterations, so each iteration times the next tick of an advancing effect state.
    auto s = stage_1_1();
    for (auto _ : state) {
        s.tick_effects();
        // Passing the palettes here keeps the effect updates from being discarded as unused.
        benchmark::DoNotOptimize(s.palettes);
    }
}
BENCHMARK(effect_tick)->Unit(benchmark::kMicrosecond);

} // namespace

} // namespace scene_bench
