#include "render/fade.h"
#include "render/frame.h"
#include "vdp/compose.h"
#include "vdp/vdp.h"

namespace quillon {

void Vdp::render(Frame& frame, Fade fade) const
{
    using namespace vdp_detail;
    auto direction = fade.kind == Fade::Kind::Out ? FadeDirection::Out : FadeDirection::In;
    ColorTable const colors = color_table(cram, direction, fade.step);
    frame.clear(colors.at[NORMAL][backdrop & 63u]);
    if (!display_enable)
        return;
    SpriteWalk const walk = walk_sprites(*this);
    std::array<Color, SCREEN_WIDTH> line;
    for (int y = 0; y < SCREEN_HEIGHT; ++y) {
        compose_line(*this, walk, colors, y, line);
        for (int x = 0; x < SCREEN_WIDTH; ++x)
            frame.pixel(x, y, line[x]);
    }
}

} // namespace quillon
