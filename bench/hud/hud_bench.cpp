#include "fixture/default_fixture.h"
#include "hud/draw.h"
#include "render/frame.h"

#include <benchmark/benchmark.h>

namespace hud_bench {

using namespace quillon;

// The game draws the HUD once a frame, over whatever the planes and sprites left; the goal is under 50 us.
static void draw_hud(benchmark::State& state)
{
    auto hud = hud::load_hud(fixture::default_fixture());
    if (!hud) {
        state.SkipWithError(hud.error().c_str());
        return;
    }
    render::Frame frame(static_cast<uint32_t>(state.range(0)));
    frame.clear(render::BLACK);
    hud::HudValues values { .score = 123'450,
                            .shuriken_count = 45,
                            .health = 11,
                            .max_health = 16,
                            .lives = 3,
                            .ninjutsu_count = 3,
                            .selected_ninjutsu = 1 };
    for (auto _ : state) {
        hud::draw_hud(*hud, frame, values);
        benchmark::DoNotOptimize(frame.pixels().data());
        values.score += 10; // the displayed score rolls up
    }
}
BENCHMARK(draw_hud)->Arg(render::WIDTH)->Arg(render::WIDE_WIDTH)->Unit(benchmark::kMicrosecond);

static void load_hud(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(hud::load_hud(fixture::default_fixture()));
}
BENCHMARK(load_hud)->Unit(benchmark::kMicrosecond);

} // namespace hud_bench
