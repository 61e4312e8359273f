// One game frame of stage 1-1 part 0 (both planes, scenery, both priority passes, resolve), and one tick
// of its effect updates.

#include "fixture/default_fixture.h"
#include "render/frame.h"
#include "scene/scene.h"

#include <benchmark/benchmark.h>

#include <array>

namespace scene_bench {

namespace {

using namespace quillon;

scene::StageScene stage_1_1()
{
    auto assets = assets::StageAssets::load(fixture::default_fixture(), { 1, 1, 0 });
    auto s = scene::StageScene::make(std::move(assets).value(), 0);
    s.set_camera(96, 288);
    return s;
}

void draw_frame(benchmark::State& state)
{
    auto const s = stage_1_1();
    render::Frame frame(uint32_t(state.range(0)));
    for (auto _ : state) {
        frame.clear_backdrop(render::PaletteRef::cram(0, s.palettes[0]), 0);
        scene::draw_stage_planes(s, frame, 0, render::HEIGHT, false, 0);
        scene::draw_plane_back(s, frame, 0, render::HEIGHT, scene::FILTER_HIGH);
        scene::draw_plane_front(s, frame, 0, render::HEIGHT, scene::FILTER_HIGH);
        scene::fill_wide_edges(s, frame);
        benchmark::DoNotOptimize(frame.rgb().data());
    }
}
BENCHMARK(draw_frame)->Arg(render::WIDTH)->Arg(render::WIDE_WIDTH)->Unit(benchmark::kMicrosecond);

// Sixteen-pixel sprites spread over the screen, one in four high-priority: a sprite tile of every colour index,
// with transparent pixels.
void record_sprites(render::Frame& frame, scene::StageScene const& s, std::int64_t count)
{
    render::Tile tile;
    for (std::size_t b = 0; b < tile.bytes.size(); ++b)
        tile.bytes[b] = std::uint8_t((b * 37 + 11) & 0xFF);
    for (std::int64_t k = 0; k < count; ++k) {
        std::int32_t const x = std::int32_t((k * 53) % 330) - 8;
        std::int32_t const y = std::int32_t(24 + (k * 29) % 190);
        std::array<render::SpriteCell, 4> cells;
        for (std::int32_t c = 0; c < 4; ++c)
            cells[std::size_t(c)] = { tile, x + 8 * (c & 1), y + 8 * (c >> 1), { (k & 1) != 0, false } };
        std::uint8_t const line = std::uint8_t(k & 3);
        frame.mark_high_sprites(k % 4 == 0);
        frame.sprite({ x, y, 2, 2 }, render::PaletteRef::cram(line, s.palettes[line]), cells);
        frame.mark_high_sprites(false);
    }
}

// The game's order of a draw with `count` sprites: low planes, the sprite table, the high planes behind the
// high-priority sprites.
void draw_with_sprites(benchmark::State& state)
{
    auto const s = stage_1_1();
    render::Frame frame(render::WIDTH);
    for (auto _ : state) {
        frame.clear_backdrop(render::PaletteRef::cram(0, s.palettes[0]), 0);
        frame.begin_sprite_table();
        scene::draw_stage_planes(s, frame, 0, render::HEIGHT, false, 0);
        record_sprites(frame, s, state.range(0));
        frame.end_sprite_table();
        frame.draw_sprite_table(0, frame.sprite_count());
        frame.behind_high_sprites(true);
        scene::draw_plane_back(s, frame, 0, render::HEIGHT, scene::FILTER_HIGH);
        scene::draw_plane_front(s, frame, 0, render::HEIGHT, scene::FILTER_HIGH);
        frame.behind_high_sprites(false);
        benchmark::DoNotOptimize(frame.pixels().data());
    }
}
BENCHMARK(draw_with_sprites)->Arg(0)->Arg(40)->Arg(80)->Unit(benchmark::kMicrosecond);

void effect_tick(benchmark::State& state)
{
    auto s = stage_1_1();
    for (auto _ : state) {
        s.tick_effects();
        benchmark::DoNotOptimize(s.palettes);
    }
}
BENCHMARK(effect_tick)->Unit(benchmark::kMicrosecond);

} // namespace

} // namespace scene_bench
