// A save taken from a running game of the fixture (capture plus write, goal
// 5 ms) and the replay of an hour of play (goal 30 s). The hour walks and
// jumps through 1-1 with every cheat on; whatever it ends at, the replay runs every tick, and the
// one-bit-off checksum makes it take all three attempts when run that way.

#include "devtools_replay/replay.h"
#include "devtools_replay/tools.h"
#include "fixture/default_fixture.h"
#include "game/builders.h"
#include "game/mode.h"
#include "modes/host.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>
#include <random>

namespace replay_bench {

using namespace quillon;
using namespace quillon::devtools;

namespace {

auto fixture_rom()
{
    static auto const rom = std::make_shared<rom::RomImage const>(fixture::default_fixture());
    return rom;
}

devtools_replay::PlayKit kit() { return { std::make_shared<modes::SceneBuilders const>(), nullptr }; }

std::unique_ptr<modes::Modes> playing()
{
    auto game = game::new_run(fixture_rom(), { 1, 1, 0 }, {}, { true, true, true, true });
    return std::make_unique<modes::Modes>(std::make_unique<game::GameMode>(std::move(*game)));
}

void capture_and_write_save(benchmark::State& bench)
{
    auto host = playing();
    devtools_replay::DevTools tools(*fixture_rom(), kit());
    auto folder
        = std::filesystem::temp_directory_path() / ("quillon-capture-bench-" + std::to_string(std::random_device {}()));
    tools.enable_disk_saves(*host, { true, true, true, true }, folder);
    for (int tick = 0; tick < 600; ++tick)
        host->tick(2, 0);
    for (auto _ : bench)
        tools.save(*host, 600);
    if (!tools.status().starts_with("saved slot"))
        bench.SkipWithError(tools.status().c_str());
    std::filesystem::remove_all(folder);
}
BENCHMARK(capture_and_write_save)->Unit(benchmark::kMillisecond);

SaveHistory hour_of_play()
{
    SaveHistory history;
    history.header.start_stage = { 1, 1, 0 };
    history.header.effects = { true, true, true, true };
    history.actions.push_back(action::ViewWidth { 320 });
    // Invincible, so that the hour is played rather than spent on a game-over screen.
    history.actions.push_back(action::Invincible { true });
    for (std::uint32_t tick = 0; tick < 216'000; ++tick) {
        // Walk right and left in turns, jumping every second.
        std::uint16_t const held = tick / 600 % 2 == 0 ? 2 : 1;
        std::uint16_t const pressed = tick % 60 == 0 ? 16 : 0;
        history.actions.push_back(action::Input { static_cast<std::uint16_t>(held | pressed), pressed });
        history.actions.push_back(action::Cheats { true, true });
    }
    return history;
}

void replay_hour(benchmark::State& bench)
{
    SaveHistory const history = hour_of_play();
    for (auto _ : bench) {
        auto replayed = devtools_replay::replay_save(history, *fixture_rom(), { 1, 1, 0 }, 0, kit());
        benchmark::DoNotOptimize(replayed);
        // The checksum 0 never matches; any other outcome means the hour was not played through.
        if (replayed || !replayed.error().starts_with("save replay differs"))
            bench.SkipWithError(replayed ? "matched" : replayed.error().c_str());
    }
    bench.counters["ticks"] = 216'000;
}
BENCHMARK(replay_hour)->Unit(benchmark::kSecond)->Iterations(1);

} // namespace

} // namespace replay_bench
