// One combat step of the fixture's busiest later-round parts, as the game
// runs them: the part's own handlers and collision map, the enemies awake.

#include "fixture/default_fixture.h"
#include "game/game.h"
#include "section_combat/step.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>

namespace scenes_bench {

using namespace quillon;

namespace {

// The part after `warm_up` ticks of the player standing at its start.
game::Game warmed_up(stage::StageId stage, int warm_up)
{
    static auto const rom = std::make_shared<rom::RomImage const>(fixture::default_fixture());
    auto game = game::Game::load_stage(rom, stage).value();
    game.start_run({});
    for (int t = 0; t < warm_up; ++t)
        game.update(0, 0);
    return game;
}

std::size_t live(section_combat::CombatContext const& context)
{
    return static_cast<std::size_t>(
        std::ranges::count_if(context.objects().slots, [](auto const& s) { return s.live(); }));
}

// The scene thins out as its enemies leave or break; every 60 steps it starts again from the same tick.
void combat_step(benchmark::State& state, stage::StageId stage)
{
    auto game = warmed_up(stage, 60);
    auto const start = game.combat();
    auto context = start;
    auto const [px, py] = game.player().pixel_position();
    int steps = 0;
    for (auto _ : state) {
        if (++steps == 60) {
            state.PauseTiming();
            context = start;
            steps = 0;
            state.ResumeTiming();
        }
        auto outcome = section_combat::enemy_update_tick(context, px, py, false, game.player().camera_x,
                                                         game.player().camera_y, game.scene().assets, false);
        benchmark::DoNotOptimize(outcome.sounds.data());
    }
    state.counters["live"] = static_cast<double>(live(start));
    state.counters["objects"] = static_cast<double>(start.objects().combat_objects.size());
}

} // namespace

// Goal under 30 us each.
BENCHMARK_CAPTURE(combat_step, round2_crowd, stage::StageId { 2, 2, 0 })->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(combat_step, round4_deck, stage::StageId { 4, 1, 1 })->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(combat_step, round7_crowd, stage::StageId { 7, 2, 0 })->Unit(benchmark::kMicrosecond);

} // namespace scenes_bench
