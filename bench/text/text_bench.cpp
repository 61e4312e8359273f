#include "fixture/default_fixture.h"
#include "sound_ids/sound_ids.h"
#include "text/font.h"
#include "text/text_block.h"

#include <benchmark/benchmark.h>

namespace text_bench {

using namespace quillon;

// Every scene context and every game load reads the font and rebuilds the frame glyphs from the HUD art.
static void font_and_hud_art(benchmark::State& state)
{
    rom::RomBytes rom = fixture::default_fixture();
    for (auto _ : state)
        benchmark::DoNotOptimize(text::load_fonts_and_hud_art(rom));
}
BENCHMARK(font_and_hud_art);

static void round_screen_texts(benchmark::State& state)
{
    rom::RomBytes rom = fixture::default_fixture();
    for (auto _ : state)
        benchmark::DoNotOptimize(text::read_round_screen_texts(rom, text::ROUND_CLEAR_TITLE, text::ROUND_CLEAR_TALLY));
}
BENCHMARK(round_screen_texts);

static void event_sound_table(benchmark::State& state)
{
    rom::RomBytes rom = fixture::default_fixture();
    for (auto _ : state)
        benchmark::DoNotOptimize(sound_ids::event_sound_table(rom));
}
BENCHMARK(event_sound_table);

} // namespace text_bench
