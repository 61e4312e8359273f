// One tick of the round card as the screen runs it: the animation step (scroll, markers, the map frame every
// eighth tick) and the picture rendered into a frame.

#include "fixture/default_fixture.h"
#include "render/frame.h"
#include "round_screens/round_screen.h"

#include <benchmark/benchmark.h>

namespace card_bench {

namespace {

using namespace quillon;

void CardTick(benchmark::State& state)
{
    rom::RomBytes const rom = fixture::default_fixture();
    auto card = round_screens::build_card_art(rom, 6);
    if (!card) {
        state.SkipWithError(card.error().c_str());
        return;
    }
    render::Frame frame(render::WIDTH);
    std::uint32_t t = 0;
    for (auto _ : state) {
        card->animate(rom, t);
        card->vdp.render(frame, render::Fade::out(0));
        t = (t + 1) % round_screens::CARD_TICKS;
        benchmark::DoNotOptimize(frame.pixels().data());
    }
}
BENCHMARK(CardTick);

} // namespace

} // namespace card_bench
