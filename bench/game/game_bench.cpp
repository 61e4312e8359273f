#include "game/game.h"

#include "fixture/default_fixture.h"
#include "input/input.h"
#include "render/frame.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>

namespace game_bench {

using namespace quillon;

namespace {

game::Game const& stage_1_1()
{
    static game::Game const game = [] {
        auto loaded
            = game::Game::load_stage(std::make_shared<rom::RomImage const>(fixture::default_fixture()), { 1, 1, 0 });
        if (!loaded) {
            std::fprintf(stderr, "%s\n", loaded.error().c_str());
            std::abort();
        }
        return std::move(*loaded);
    }();
    return game;
}

// Save states, the saved run and replays copy the whole game.
void BM_GameCopy(benchmark::State& state)
{
    game::Game const& game = stage_1_1();
    for (auto _ : state) {
        game::Game copy = game;
        benchmark::DoNotOptimize(copy);
    }
}
BENCHMARK(BM_GameCopy)->Unit(benchmark::kMicrosecond);

void BM_GameDraw(benchmark::State& state)
{
    game::Game const& game = stage_1_1();
    render::Frame frame(static_cast<std::uint32_t>(state.range(0)));
    for (auto _ : state) {
        game.draw(frame);
        benchmark::DoNotOptimize(frame);
    }
}
BENCHMARK(BM_GameDraw)->Arg(320)->Arg(398)->Arg(426)->Unit(benchmark::kMicrosecond);

// One tick of play on 1-1 with its enemies: walking right and attacking, and after 900 ticks the run starts
// again from a copy so that every measured tick is one of play.
void BM_GameTick(benchmark::State& state)
{
    using input::button_bit;
    using input::Button;
    game::Game start = stage_1_1();
    start.start_run(game_types::GameOptions {});
    game::Game game = start;
    int t = 0;
    for (auto _ : state) {
        std::uint16_t const attack = t % 20 == 0 ? button_bit(Button::B) : 0;
        game.tick(static_cast<std::uint16_t>(button_bit(Button::Right) | attack), attack);
        benchmark::DoNotOptimize(game.player().x);
        if (++t == 900) {
            state.PauseTiming();
            game = start;
            t = 0;
            state.ResumeTiming();
        }
    }
}
BENCHMARK(BM_GameTick)->Unit(benchmark::kMicrosecond);

void BM_GameLoad(benchmark::State& state)
{
    auto const rom = std::make_shared<rom::RomImage const>(fixture::default_fixture());
    for (auto _ : state)
        benchmark::DoNotOptimize(game::Game::load_stage(rom, { 1, 1, 0 }));
}
BENCHMARK(BM_GameLoad)->Unit(benchmark::kMillisecond);

} // namespace

} // namespace game_bench
