// Renders a Vdp whose every field comes from the input: video memory, colours,
// sprite table, scroll, plane bases and sizes, modes, fade and frame width.

#include "render/fade.h"
#include "render/frame.h"
#include "vdp/vdp.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace {

struct Input {
    uint8_t const* data;
    size_t size;
    size_t at = 0;

    void fill(void* out, size_t n)
    {
        size_t take = n < size - at ? n : size - at;
        std::memcpy(out, data + at, take);
        std::memset(static_cast<uint8_t*>(out) + take, 0, n - take);
        at += take;
    }
    template<typename T>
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
    static Vdp vdp;
    vdp = Vdp {};
    vdp.plane_a_base = input.take<uint16_t>();
    vdp.plane_b_base = input.take<uint16_t>();
    vdp.plane_width = input.take<uint16_t>();
    vdp.plane_height = input.take<uint16_t>();
    vdp.vertical_scroll = { input.take<int16_t>(), input.take<int16_t>() };
    uint8_t modes = input.take<uint8_t>();
    vdp.shadow_highlight = modes & 1;
    vdp.display_enable = !(modes & 2);
    vdp.backdrop = input.take<uint8_t>();
    Fade fade = (modes & 4) ? Fade::in(input.take<uint8_t>()) : Fade::out(input.take<uint8_t>());
    uint32_t width = 320 + input.take<uint8_t>();
    input.fill(vdp.cram.data(), sizeof vdp.cram);
    input.fill(vdp.sat.data(), sizeof vdp.sat);
    input.fill(vdp.line_scroll.data(), sizeof vdp.line_scroll);
    input.fill(vdp.vram.data(), vdp.vram.size());

    Frame frame(width);
    vdp.render(frame, fade);
    frame.checksum();
    return 0;
}
