// Writing and reading a save after an hour of play: 216,000 inputs (one a
// tick) and the occasional other action. The goal for capture plus write is
// 5 ms; the write is measured here.

#include "devtools/save_file.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>
#include <random>

namespace save_bench {

using namespace quillon;
using namespace quillon::devtools;

namespace {

// The same value is passed to write_save, encode_save and parse_save in every case below.
constexpr std::uint32_t ROM = 0x5381506f;

// One Input a tick for 216,000 ticks, plus a SoundSignal at ticks 0, 600, …, 215,400 (360 of
// them), plus the two leading actions. That gives 216,362 actions, under the 217,000 reserved, so
// the vector never regrows.
SaveState hour_of_play()
{
    SaveState state;
    state.name = "Slot 1";
    state.tick = 216'000;
    state.stage = { 3, 2, 4 };
    for (std::size_t i = 0; i < THUMBNAIL_BYTES; ++i)
        state.thumbnail[i] = static_cast<std::uint8_t>(i * 13);
    SaveHistory history;
    history.actions.reserve(217'000);
    history.actions.push_back(action::GameStart {});
    history.actions.push_back(action::RunId { 7 });
    for (std::uint32_t tick = 0; tick < 216'000; ++tick) {
        // `held` changes every 30 ticks and wraps at 0x1000. `pressed` keeps only held's bits
        // under 0x0F0. For example, tick 3000 gives held 100 = 0x064 and pressed 0x060.
        auto held = static_cast<std::uint16_t>(tick / 30 % 0x1000);
        history.actions.push_back(action::Input { held, static_cast<std::uint16_t>(held & 0x0F0) });
        if (tick % 600 == 0)
            history.actions.push_back(action::SoundSignal { 1 });
    }
    state.history = std::move(history);
    return state;
}

void write_hour_save(benchmark::State& bench)
{
    SaveState state = hour_of_play();
    auto folder
        = std::filesystem::temp_directory_path() / ("quillon-save-bench-" + std::to_string(std::random_device {}()));
    auto path = folder / "slot-1.qls";
    for (auto _ : bench) {
        auto written = write_save(state, path, ROM);
        if (!written)
            bench.SkipWithError(written.error().c_str());
    }
    // The size is read once after the loop, from the last write. The temporary folder is then
    // removed.
    bench.counters["bytes"] = static_cast<double>(std::filesystem::file_size(path));
    std::filesystem::remove_all(folder);
}
BENCHMARK(write_hour_save)->Unit(benchmark::kMillisecond);

void encode_hour_save(benchmark::State& bench)
{
    SaveState state = hour_of_play();
    for (auto _ : bench)
        benchmark::DoNotOptimize(encode_save(state, ROM));
}
BENCHMARK(encode_hour_save)->Unit(benchmark::kMillisecond);

void parse_hour_save(benchmark::State& bench)
{
    // Encoding happens once, outside the loop, so only parsing is timed.
    auto bytes = *encode_save(hour_of_play(), ROM);
    for (auto _ : bench)
        benchmark::DoNotOptimize(parse_save(bytes, ROM));
}
BENCHMARK(parse_hour_save)->Unit(benchmark::kMillisecond);

} // namespace

} // namespace save_bench
