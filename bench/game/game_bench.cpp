#include "game/game.h"

#include "fixture/default_fixture.h"
#include "render/frame.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>

using namespace quillon;

namespace {

game::Game const& stage_1_1()
{
    static game::Game const game = [] {
        auto loaded = game::Game::load_stage(std::make_shared<rom::RomImage const>(fixture::default_fixture()), { 1, 1, 0 });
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
BENCHMARK(BM_GameDraw)->Arg(320)->Arg(426)->Unit(benchmark::kMicrosecond);

void BM_GameLoad(benchmark::State& state)
{
    auto const rom = std::make_shared<rom::RomImage const>(fixture::default_fixture());
    for (auto _ : state)
        benchmark::DoNotOptimize(game::Game::load_stage(rom, { 1, 1, 0 }));
}
BENCHMARK(BM_GameLoad)->Unit(benchmark::kMillisecond);

} // namespace
