/*
 * Holds the out-of-line members of GameSession. Its starting shuriken count comes from the
 * session's options and the ROM. Its view width is written into the combat tick's view fields. A
 * save is captured by drawing the game into a fresh frame, then keeping the stage, a CRC-32 of the
 * whole RGB frame and a half-size thumbnail.
 */
#include "game/mode.h"

#include "render/frame.h"
#include "rom/crc32.h"

#include <algorithm>

namespace quillon::game {

std::uint16_t GameSession::starting_shurikens() const
{
    return game::starting_shurikens(m_game.m_session.options, m_game.rom_bytes());
}

bool GameSession::set_view_width(std::uint16_t width)
{
    auto& combat = m_game.m_combat;
    // Widths below 320 count as 320, so a width of 256 stores 320.
    std::int32_t const view = std::max<std::int32_t>(width, 320);
    // The visible x limits are those of the drawing: the camera's range, kept inside the stage.
    auto const [least, greatest] = m_game.m_scene.camera_x_range();
    std::int32_t const left = static_cast<std::int32_t>(std::max<std::int64_t>(least, 0));
    // The right edge is the greatest camera x plus 320, capped at the stage's pixel width:
    // greatest 1000 on a 1200-pixel stage gives min(1320, 1200) = 1200.
    std::int32_t const right
        = static_cast<std::int32_t>(std::min<std::int64_t>(greatest + 320, m_game.m_scene.assets.data.width_px()));
    // Computed before the stores, so the result tells the caller whether any of the three view
    // fields actually changed.
    bool const changed
        = view != combat.tick().view_width || left != combat.tick().view_min_x || right != combat.tick().view_max_x;
    combat.tick().view_width = view;
    combat.tick().view_min_x = left;
    combat.tick().view_max_x = right;
    return changed;
}

devtools::SaveState GameSession::capture_save(std::string_view name) const
{
    render::Frame frame(render::WIDTH);
    m_game.draw(frame);
    std::span<std::uint8_t const> const rgb = frame.rgb();
    devtools::SaveState state;
    state.name = std::string(name);
    state.stage = m_game.m_stage;
    // Thumbnail pixel (x, y) copies the frame's pixel (2x, 2y) at three bytes a pixel, so
    // thumbnail (1, 1) reads byte 3 * (2 * WIDTH + 2) onward.
    state.frame_checksum = rom::crc32(rgb);
    // Every other pixel of every other line.
    for (std::size_t y = 0; y < devtools::THUMB_HEIGHT; ++y)
        for (std::size_t x = 0; x < devtools::THUMB_WIDTH; ++x)
            for (std::size_t c = 0; c < 3; ++c)
                state.thumbnail[3 * (y * devtools::THUMB_WIDTH + x) + c] = rgb[3 * (2 * y * render::WIDTH + 2 * x) + c];
    return state;
}

} // namespace quillon::game
