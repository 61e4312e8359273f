#include "player_assets/draw.h"

#include <cstdlib>

namespace quillon::player_assets {

void draw_player_frame(PlayerFrame const& frame, Frame& target, Lines const& lines, std::int32_t x, std::int32_t y,
                       bool facing, std::uint8_t exchange)
{
    // Origins this far from the screen's centre put every sprite off the screen.
    if (std::abs(std::int64_t { x } - 160) > 255 || std::abs(std::int64_t { y } - 112) > 255)
        return;
    for (auto piece = frame.pieces.rbegin(); piece != frame.pieces.rend(); ++piece) {
        auto [first, end] = piece->cells;
        if (first >= end || end > frame.cells.size())
            continue;
        PaletteRef const& palette = lines[(frame.cells[first].line ^ (exchange & 1)) & 3];
        for (std::size_t i = first; i < end; ++i) {
            auto const& cell = frame.cells[i];
            std::int32_t cx = x + (facing ? -cell.x - 8 : cell.x);
            target.tile(cell.tile, palette, cx, y + cell.y, Flip { facing != cell.hflip, cell.vflip });
        }
    }
}

Tile checkered(Tile const& tile)
{
    Tile out = tile;
    for (unsigned row = 0; row < 8; ++row) {
        for (unsigned b = 0; b < 4; ++b) {
            auto& byte = out.bytes[row * 4 + b];
            byte &= row % 2 == 0 ? 0xF0 : 0x0F;
        }
    }
    return out;
}

void draw_player_frame_checkered(PlayerFrame const& frame, Frame& target, Lines const& lines, std::int32_t x,
                                 std::int32_t y, bool facing)
{
    PlayerFrame copy = frame;
    copy.frame.reset();
    for (auto& cell : copy.cells)
        cell.tile = checkered(cell.tile);
    draw_player_frame(copy, target, lines, x, y, facing, 0);
}

void draw_gallery_player_frame(PlayerFrame const& frame, Frame& target, Lines const& lines, std::int32_t x,
                               std::int32_t y, bool facing)
{
    draw_player_frame(frame, target, lines, x, y, facing, 0);
}

} // namespace quillon::player_assets
