// Ten minutes of play among round 7's crowd (7-2 part 0) from the recorded patrol tape, as a headless run plays
// it: the entry's play scene through the one tick loop, with the sound engine rendering every tick and without
// it. The run's six stretches are timed apart, which shows whether a tick grows dearer as play goes on. Then the
// same tape as a save's history, replayed over its first 9,000, 18,000 and all 36,000 ticks.

#include "devtools_replay/replay.h"
#include "entry/scene.h"
#include "entry/sound_output.h"
#include "fixture/default_fixture.h"
#include "game/builders.h"
#include "game/mode.h"
#include "input_script/script.h"
#include "loop/tick.h"
#include "render/frame.h"

#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace sustained_play_bench {

using namespace quillon;

namespace {

constexpr std::uint64_t TICKS = 36'000;
constexpr std::size_t STRETCHES = 6;
constexpr stage::StageId CROWD { 7, 2, 0 };

std::vector<input::Input> const& patrol_tape()
{
    static std::vector<input::Input> const tape = [] {
        auto read = input_script::read_input_script(QUILLON_TAPES "/round7_crowd_patrol.txt");
        if (!read) {
            std::fprintf(stderr, "%s\n", read.error().c_str());
            std::abort();
        }
        return std::move(*read);
    }();
    return tape;
}

// A headless run without trace or WAV file.
class NoOutputs final : public loop::TickOutputs {
public:
    Result<void> scene_ticked(std::uint64_t, bool) override { return {}; }
    Result<void> sound_rendered(std::span<std::int16_t const, loop::TICK_SAMPLES>, bool) override { return {}; }
};

struct Play {
    entry::Scene scene;
    std::unique_ptr<entry::PlayerSound> sound;
};

Result<Play> start_play(bool with_sound)
{
    rom::RomImage const& rom = fixture::default_fixture();
    auto game = TRY(game::new_run(std::make_shared<rom::RomImage const>(rom), CROWD, {}, { true, true, true, true }));
    Play play { entry::play_scene(
                    [&](auto const&) -> modes::ModePtr { return std::make_unique<game::GameMode>(std::move(game)); }),
                nullptr };
    if (with_sound)
        play.sound = TRY(entry::PlayerSound::create(rom));
    return play;
}

// What makes the run worth measuring: the ninja still in the crowd's part with every life, its enemies live.
std::string not_sustained(entry::Scene const& scene)
{
    auto const* game = scene.running_game();
    if (!game)
        return "the game ended";
    if (game->stage() != CROWD || game->combat().run().lives != 3)
        return fmt::format("left the crowd: {} with {} lives", stage::to_string(game->stage()),
                           game->combat().run().lives);
    std::size_t live = 0;
    for (auto const& slot : game->combat().objects().slots)
        live += slot.live();
    return live == 0 ? "no enemy is live" : "";
}

void sustained_play(benchmark::State& state)
{
    bool const with_sound = state.range(0) != 0;
    loop::InputChoice const choice { .tape = std::span<input::Input const>(patrol_tape()) };
    NoOutputs outputs;
    std::array<double, STRETCHES> seconds {};
    for (auto _ : state) {
        state.PauseTiming();
        auto play = start_play(with_sound);
        if (!play) {
            state.SkipWithError(play.error().c_str());
            return;
        }
        loop::TickParts const parts { .scene = play->scene, .soundtrack = play->sound.get(), .outputs = &outputs };
        loop::TickState ticks;
        state.ResumeTiming();
        for (std::size_t stretch = 0; stretch < STRETCHES; ++stretch) {
            auto const begin = std::chrono::steady_clock::now();
            while (ticks.ticks < TICKS * (stretch + 1) / STRETCHES) {
                if (auto stepped = loop::step_tick(parts, choice, render::WIDTH, ticks); !stepped) {
                    state.SkipWithError(stepped.error().c_str());
                    return;
                }
            }
            seconds[stretch] += std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
        }
        state.PauseTiming();
        if (auto const why = not_sustained(play->scene); !why.empty()) {
            state.SkipWithError(why.c_str());
            return;
        }
        state.ResumeTiming();
    }
    double const runs = static_cast<double>(state.iterations());
    state.counters["ticks"] = benchmark::Counter(static_cast<double>(TICKS) * runs, benchmark::Counter::kIsRate);
    // Microseconds a tick in each sixth of the run, and the last sixth's against the first's.
    for (std::size_t stretch = 0; stretch < STRETCHES; ++stretch)
        state.counters[fmt::format("us_{}", stretch + 1)] = seconds[stretch] / runs / (TICKS / STRETCHES) * 1e6;
    state.counters["growth"] = seconds[STRETCHES - 1] / seconds[0];
}
BENCHMARK(sustained_play)->ArgName("sound")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(3);

// The tape's first `ticks` inputs as the history of a save taken in the crowd's part.
devtools::SaveHistory patrol_history(std::uint64_t ticks)
{
    devtools::SaveHistory history;
    history.header.start_stage = CROWD;
    history.header.effects = { true, true, true, true };
    history.actions.push_back(devtools::action::ViewWidth { render::WIDTH });
    auto const& tape = patrol_tape();
    for (std::uint64_t tick = 0; tick < ticks && tick < tape.size(); ++tick)
        history.actions.push_back(devtools::action::Input { tape[tick].held, tape[tick].pressed });
    return history;
}

void replay_sustained_play(benchmark::State& state)
{
    auto const ticks = static_cast<std::uint64_t>(state.range(0));
    devtools::SaveHistory const history = patrol_history(ticks);
    devtools_replay::PlayKit const kit { std::make_shared<modes::SceneBuilders const>(), nullptr };
    for (auto _ : state) {
        auto replayed = devtools_replay::replay_save(history, fixture::default_fixture(), CROWD, 0, kit);
        benchmark::DoNotOptimize(replayed);
        // The checksum 0 never matches; any other outcome means the tape was not played through.
        if (replayed || !replayed.error().starts_with("save replay differs"))
            state.SkipWithError(replayed ? "matched" : replayed.error().c_str());
    }
    double const runs = static_cast<double>(state.iterations());
    state.counters["ticks"] = benchmark::Counter(static_cast<double>(ticks) * runs, benchmark::Counter::kIsRate);
    state.counters["a_tick"]
        = benchmark::Counter(static_cast<double>(ticks) * runs,
                             benchmark::Counter::kIsRate | benchmark::Counter::kInvert, benchmark::Counter::kIs1000);
}
BENCHMARK(replay_sustained_play)->ArgName("ticks")->Arg(9'000)->Arg(18'000)->Arg(36'000)->Unit(benchmark::kMillisecond);

} // namespace

} // namespace sustained_play_bench
