#pragma once

// Draws an assembled player frame into a Frame, one hardware sprite a piece.

#include "player_assets/assets.h"
#include "render/frame.h"

#include <array>
#include <cstdint>

namespace quillon::player_assets {

// exchange 1 swaps palette lines 0 and 1, and 2 and 3.
void draw_player_frame(PlayerFrame const& frame, render::Frame& target, render::Lines const& lines, std::int32_t x,
                       std::int32_t y, bool facing, std::uint8_t exchange);
// Every other pixel transparent; no exchange.
void draw_player_frame_checkered(PlayerFrame const& frame, render::Frame& target, render::Lines const& lines,
                                 std::int32_t x, std::int32_t y, bool facing);
void draw_gallery_player_frame(PlayerFrame const& frame, render::Frame& target, render::Lines const& lines,
                               std::int32_t x, std::int32_t y, bool facing);

// The checkered mask of a tile: pixel (column, row) kept when column + row is even.
render::Tile checkered(render::Tile const& tile);

} // namespace quillon::player_assets
