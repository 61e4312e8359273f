// Renders a Vdp whose every field comes from the input: video memory, colours,
// sprite table, scroll, plane bases and sizes, modes, fade and frame width.
// Composing a few input-chosen lines runs the same steps as a whole frame at a
// fraction of the cost; only inputs whose first byte asks render all lines.

#include "render/fade.h"
#include "render/frame.h"
#include "vdp/compose.h"
#include "vdp/vdp.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace {

struct Input {
    uint8_t const* data;
    size_t size;
    size_t at = 0;

    // Input bytes while they last, then bytes of a generator seeded by the input, so that short inputs
    // still fill video memory and the sprite table with varied content. Not traced: its compares are
    // no coverage and, byte by byte over video memory, would take most of the time.
    __attribute__((no_sanitize("coverage"))) void fill(void* out, size_t n)
    {
        size_t take = n < size - at ? n : size - at;
        std::memcpy(out, data + at, take);
        at += take;
        auto* bytes = static_cast<uint8_t*>(out);
        for (size_t i = take; i < n; ++i) {
            seed = seed * 1103515245u + 12345u;
            bytes[i] = static_cast<uint8_t>(seed >> 16);
        }
    }
    uint32_t seed = 0;
    template <typename T>
    T take()
    {
        T value {};
        fill(&value, sizeof value);
        return value;
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* data, size_t size)
{
    using namespace quillon;
    Input input { data, size };
    for (size_t i = 0; i < size; ++i)
        input.seed = input.seed * 31u + data[i];
    bool whole_frame = input.take<uint8_t>() == 0xF7;
    uint8_t lines[4];
    input.fill(lines, sizeof lines);
    static vdp::Vdp vdp;
    vdp = vdp::Vdp {};
    vdp.plane_a_base = input.take<uint16_t>();
    vdp.plane_b_base = input.take<uint16_t>();
    vdp.plane_width = input.take<uint16_t>();
    vdp.plane_height = input.take<uint16_t>();
    vdp.vertical_scroll = { input.take<int16_t>(), input.take<int16_t>() };
    uint8_t modes = input.take<uint8_t>();
    vdp.shadow_highlight = modes & 1;
    vdp.display_enable = !(modes & 2);
    vdp.backdrop = input.take<uint8_t>();
    render::Fade fade
        = (modes & 4) ? render::Fade::in(input.take<uint8_t>()) : render::Fade::out(input.take<uint8_t>());
    uint32_t width = 320 + input.take<uint8_t>();
    input.fill(vdp.cram.data(), sizeof vdp.cram);
    input.fill(vdp.sat.data(), sizeof vdp.sat);
    input.fill(vdp.line_scroll.data(), sizeof vdp.line_scroll);
    input.fill(vdp.vram.data(), vdp.vram.size());

    if (whole_frame) {
        render::Frame frame(width);
        vdp.render(frame, fade);
        return 0;
    }
    using namespace vdp::detail;
    auto direction = fade.kind == render::Fade::Kind::Out ? FadeDirection::Out : FadeDirection::In;
    ColorTable const colors = color_table(vdp.cram, direction, fade.step);
    SpriteWalk const walk = walk_sprites(vdp);
    ResolvedLine resolved;
    std::array<render::Color, vdp::Vdp::SCREEN_WIDTH> shown;
    for (uint8_t pick : lines) {
        int line = pick % vdp::Vdp::SCREEN_HEIGHT;
        compose_indices(vdp, walk, line, resolved);
        compose_line(vdp, walk, colors, line, shown);
        for (uint8_t index : resolved)
            if ((index >> 6) > HIGHLIGHT)
                __builtin_trap();
    }
    return 0;
}
