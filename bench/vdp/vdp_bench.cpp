// One 320 × 224 VDP screen: both planes of busy tiles, all 80 sprites linked, into a frame.

#include "render/fade.h"
#include "render/frame.h"
#include "vdp/compose.h"
#include "vdp/vdp.h"

#include <benchmark/benchmark.h>

#include <cstdint>

namespace vdp_bench {

namespace {

using namespace quillon;

vdp::Vdp busy_vdp(bool shadow_highlight)
{
    vdp::Vdp vdp;
    uint32_t seed = 12345;
    auto next = [&] {
        seed = seed * 1103515245u + 12345u;
        return static_cast<uint16_t>(seed >> 16);
    };
    // Tiles 0..1535 hold noise with some transparent pixels; the name tables sit above them.
    for (unsigned i = 0; i < 0xC000; ++i)
        vdp.vram[i] = static_cast<uint8_t>(next());
    for (unsigned cell = 0; cell < 64 * 64; ++cell) {
        vdp.write_word(static_cast<uint16_t>(0xC000 + cell * 2),
                       static_cast<uint16_t>(next() % 1536 | (next() & 0xF800)));
        vdp.write_word(static_cast<uint16_t>(0xE000 + cell * 2),
                       static_cast<uint16_t>(next() % 1536 | (next() & 0xF800)));
    }
    for (auto& word : vdp.cram)
        word = next() & 0x0EEE;
    for (unsigned i = 0; i < vdp::Vdp::SPRITE_COUNT; ++i) {
        // 4 × 4-cell sprites spread over the screen, linked in order.
        vdp.sat[i]
            = { static_cast<uint16_t>(128 + next() % 224), static_cast<uint16_t>(0x0F00 | (i + 1) % 80),
                static_cast<uint16_t>(next() % 1536 | (next() & 0xF800)), static_cast<uint16_t>(128 + next() % 320) };
    }
    for (int y = 0; y < vdp::Vdp::SCREEN_HEIGHT; ++y)
        vdp.line_scroll[y] = { static_cast<int16_t>(y / 2), static_cast<int16_t>(-y) };
    vdp.vertical_scroll = { 5, -3 };
    vdp.shadow_highlight = shadow_highlight;
    return vdp;
}

void render_screen(benchmark::State& state)
{
    vdp::Vdp const vdp = busy_vdp(state.range(1) != 0);
    render::Frame frame(static_cast<uint32_t>(state.range(0)));
    for (auto _ : state) {
        vdp.render(frame, render::Fade::out(0));
        benchmark::DoNotOptimize(frame.pixels().data());
    }
}
BENCHMARK(render_screen)
    ->ArgNames({ "width", "shadow_highlight" })
    ->Args({ 320, 0 })
    ->Args({ 320, 1 })
    ->Args({ 398, 0 })
    ->Unit(benchmark::kMicrosecond);

// The composition alone, into a line of colour indices: what the colour lookup and frame writes add to it.
void compose_screen(benchmark::State& state)
{
    using namespace vdp::detail;
    vdp::Vdp const vdp = busy_vdp(false);
    ResolvedLine line;
    for (auto _ : state) {
        SpriteWalk const walk = walk_sprites(vdp);
        for (int y = 0; y < vdp::Vdp::SCREEN_HEIGHT; ++y) {
            compose_indices(vdp, walk, y, line);
            benchmark::DoNotOptimize(line.data());
        }
    }
}
BENCHMARK(compose_screen)->Unit(benchmark::kMicrosecond);

} // namespace

} // namespace vdp_bench
