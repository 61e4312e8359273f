#include "entry/scene.h"
#include "render/frame.h"

#include <benchmark/benchmark.h>

namespace engine_demo_bench {

namespace {

using namespace quillon;

// One scripted tick of the engine demo, drawn and checksummed as a headless run's last frame is.
void engine_demo_tick_and_draw(benchmark::State& state)
{
    entry::Scene scene(entry::EngineDemo {});
    render::Frame frame(static_cast<uint32_t>(state.range(0)));
    uint64_t tick = 0;
    for (auto _ : state) {
        scene.tick(scene.scripted_input(tick++), frame.width());
        scene.draw(frame);
        benchmark::DoNotOptimize(frame.checksum());
    }
}
BENCHMARK(engine_demo_tick_and_draw)->Arg(render::WIDTH)->Arg(render::WIDE_WIDTH)->Unit(benchmark::kMicrosecond);

} // namespace

} // namespace engine_demo_bench
