// Rendering cost of the tune on all ten channels (DAC, six FM, three PSG)
// with the effect on top, one game tick (800 stereo frames) at a time.

#include "fixture/default_fixture.h"
#include "fixture/sound_data.h"
#include "sound/player.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <vector>

namespace quillon::sound::render_bench {
namespace {

SoundPlayer busy_player()
{
    auto player = SoundPlayer::create(fixture::default_fixture(), 48'000);
    if (!player || !player->start_music(fixture::sound_data::TUNE))
        std::abort();
    // Two seconds in, every channel has its voice and notes going.
    std::vector<int16_t> warm(2 * 800 * 120);
    if (!player->render(warm))
        std::abort();
    return std::move(player).value();
}

void render_one_tick(benchmark::State& state)
{
    SoundPlayer player = busy_player();
    std::vector<int16_t> samples(2 * 800);
    int tick = 0;
    for (auto _ : state) {
        if (++tick % 120 == 0)
            player.queue_command(fixture::sound_data::EFFECT);
        if (!player.render(samples))
            state.SkipWithError("render failed");
        benchmark::DoNotOptimize(samples.data());
    }
    // Seconds of audio rendered per second of work.
    state.counters["realtime_x"]
        = benchmark::Counter(static_cast<double>(state.iterations()) / 60.0, benchmark::Counter::kIsRate);
}
BENCHMARK(render_one_tick)->Unit(benchmark::kMicrosecond);

void render_ten_seconds(benchmark::State& state)
{
    SoundPlayer player = busy_player();
    std::vector<int16_t> samples(2 * 48'000 * 10);
    for (auto _ : state) {
        if (!player.render(samples))
            state.SkipWithError("render failed");
        benchmark::DoNotOptimize(samples.data());
    }
    state.counters["realtime_x"]
        = benchmark::Counter(static_cast<double>(state.iterations()) * 10.0, benchmark::Counter::kIsRate);
}
BENCHMARK(render_ten_seconds)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace quillon::sound::render_bench
