#include "render/fade.h"
#include "render/frame.h"
#include "vdp/compose.h"
#include "vdp/vdp.h"

#include <algorithm>
#include <span>

namespace quillon::vdp {

void Vdp::render(render::Frame& frame, render::Fade fade) const
{
    using namespace detail;
    auto direction = fade.kind == render::Fade::Kind::Out ? FadeDirection::Out : FadeDirection::In;
    ColorTable const colors = color_table(cram, direction, fade.step);
    frame.clear(colors.at[NORMAL][backdrop & 63u]);
    if (!display_enable)
        return;

    // Frame entries of every resolved index; a pixel value of 0 stands for the backdrop.
    std::array<uint32_t, 256> entries {};
    for (unsigned intensity = 0; intensity < 3; ++intensity) {
        for (unsigned color = 0; color < CRAM_SIZE; ++color) {
            unsigned shown = (color & 15u) ? color : (backdrop & 63u);
            entries[intensity << 6 | color] = render::Frame::direct(colors.at[intensity][shown]);
        }
    }

    // The screen's 320 columns start at the frame's origin; columns outside a narrower view are dropped.
    int32_t const origin = frame.origin_x();
    int first = std::max(0, -origin);
    int last = std::min<int64_t>(SCREEN_WIDTH, int64_t { frame.width() } - origin);
    // Without an HD plane a pixel is only its native entry.
    bool const native_only = frame.hd() == nullptr;
    if (first >= last) {
        frame.drop_images();
        return;
    }

    SpriteWalk const walk = walk_sprites(*this);
    ResolvedLine line;
    std::array<uint32_t, SCREEN_WIDTH> row_entries;
    for (int y = 0; y < SCREEN_HEIGHT; ++y) {
        compose_indices(*this, walk, y, line);
        for (int x = first; x < last; ++x)
            row_entries[x] = entries[line[x]];
        if (native_only) {
            uint32_t row = static_cast<uint32_t>(y) * frame.width();
            frame.write_native_run(row + static_cast<uint32_t>(first + origin),
                                   std::span(row_entries).subspan(first, last - first));
        } else {
            for (int x = first; x < last; ++x)
                frame.write_entry(static_cast<uint32_t>(x + origin), static_cast<uint32_t>(y), row_entries[x]);
        }
    }
    frame.drop_images();
}

} // namespace quillon::vdp
