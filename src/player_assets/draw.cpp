/*
 * Emits one hardware sprite per piece of an assembled player frame, mirroring the layout around x
 * when facing is set. When the target has an art pack and the frame names its source frame, the
 * pack may supply one replacement per cell, passed with each cell into sprite_art. The checkered
 * variant drops that source frame and masks every tile, so it always draws tile data. Both
 * wrappers draw with exchange 0.
 */
#include "player_assets/draw.h"

#include <algorithm>
#include <array>
#include <cstdlib>

namespace quillon::player_assets {

void draw_player_frame(PlayerFrame const& frame, render::Frame& target, render::Lines const& lines, std::int32_t x,
                       std::int32_t y, bool facing, std::uint8_t exchange)
{
    // Origins this far from the screen's centre put every sprite off the screen.
    if (std::abs(std::int64_t { x } - 160) > 255 || std::abs(std::int64_t { y } - 112) > 255)
        return;
    // An art pack may paint the whole frame: one replacement per cell, cut in the frame's own coordinates,
    // mirrored below together with the cells.
    std::shared_ptr<render::ReplacementList const> painted;
    if (auto const pack = target.art_pack(); pack && frame.frame) {
        // Kept across draws: the cells are only read for a frame's first cut.
        thread_local std::vector<render::PlayerCell> placed;
        placed.clear();
        for (auto const& cell : frame.cells)
            placed.push_back({ cell.x, cell.y, render::Flip { cell.hflip, cell.vflip } });
        painted = pack->player_frame_art(*frame.frame, placed);
        // A list that is not exactly one entry per cell is dropped, so painted[first + i] below
        // stays in range.
        if (painted && painted->size() != frame.cells.size())
            painted.reset();
    }
    // Pieces are submitted last to first.
    for (auto piece = frame.pieces.rbegin(); piece != frame.pieces.rend(); ++piece) {
        auto [first, end] = piece->cells;
        if (first >= end || end > frame.cells.size())
            continue;
        // A piece is at most 4 x 4 cells.
        std::array<render::SpriteCellArt, 16> cells;
        // A piece listing more than 16 cells draws only its first 16.
        std::size_t count = std::min<std::size_t>(end - first, cells.size());
        render::PaletteRef const& palette = lines[(frame.cells[first].line ^ (exchange & 1)) & 3];
        render::HwSprite sprite;
        // Facing mirrors the piece around x: a piece 2 cells wide at offset 4 lands at x - 20
        // instead of x + 4.
        sprite.x = x + (facing ? -(8 * piece->width + piece->x) : piece->x);
        sprite.y = y + piece->y;
        sprite.width = piece->width;
        sprite.height = piece->height;
        sprite.writer = render::SatWriter::Object;
        for (std::size_t i = 0; i < count; ++i) {
            auto const& cell = frame.cells[first + i];
            // Cells mirror the same way (cell.x 8 gives x - 16), and their horizontal flip inverts
            // when facing.
            cells[i].cell = render::SpriteCell { cell.tile, x + (facing ? -cell.x - 8 : cell.x), y + cell.y,
                                                 render::Flip { facing != cell.hflip, cell.vflip } };
            cells[i].art = painted ? (*painted)[first + i] : nullptr;
        }
        target.sprite_art(sprite, palette, std::span<render::SpriteCellArt const>(cells.data(), count));
    }
}

// Each row is 4 bytes of two 4-bit pixels; even rows keep each byte's high nibble and odd rows its
// low one, zeroing the other.
render::Tile checkered(render::Tile const& tile)
{
    render::Tile out = tile;
    for (unsigned row = 0; row < 8; ++row) {
        for (unsigned b = 0; b < 4; ++b) {
            auto& byte = out.bytes[row * 4 + b];
            byte &= row % 2 == 0 ? 0xF0 : 0x0F;
        }
    }
    return out;
}

void draw_player_frame_checkered(PlayerFrame const& frame, render::Frame& target, render::Lines const& lines,
                                 std::int32_t x, std::int32_t y, bool facing)
{
    PlayerFrame copy = frame;
    // Without a source frame no art pack replaces the checkered tiles.
    copy.frame.reset();
    for (auto& cell : copy.cells)
        cell.tile = checkered(cell.tile);
    draw_player_frame(copy, target, lines, x, y, facing, 0);
}

void draw_gallery_player_frame(PlayerFrame const& frame, render::Frame& target, render::Lines const& lines,
                               std::int32_t x, std::int32_t y, bool facing)
{
    draw_player_frame(frame, target, lines, x, y, facing, 0);
}

} // namespace quillon::player_assets
