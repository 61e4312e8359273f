#pragma once

// The heads-up display's cartridge data: its art, the font below it, the
// ninjutsu icons, palette, health colours, digit shapes, lives markers and the
// 40 x 3 cell frame with its overlay tables. Read once per game, read-only after.

#include "core/result.h"
#include "render/color.h"
#include "rom/image.h"

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

namespace quillon::hud {

inline constexpr unsigned COLUMNS = 40;
inline constexpr unsigned ROWS = 3;
inline constexpr unsigned CELLS = COLUMNS * ROWS;

// A name-table word: bits 0-10 the tile, 11 mirror left-right, 12 mirror top-bottom, 15 priority.
// The palette bits 13-14 are ignored: the HUD always draws with its own palette.
using Cell = std::uint16_t;
// Row-major: cell (row, column) is row * COLUMNS + column.
using HudFrame = std::array<Cell, CELLS>;

inline constexpr Cell TILE_MASK = 0x07FF;
inline constexpr Cell MIRROR_X = 0x0800;
inline constexpr Cell MIRROR_Y = 0x1000;

// The tile numbers that show the selected ninjutsu's icon.
inline constexpr std::uint16_t ICON_FIRST_TILE = 0x72;
inline constexpr unsigned ICON_TILES = 6;
inline constexpr unsigned NINJUTSU_COUNT = 4;
// Health in half cells, 0..16.
inline constexpr unsigned HEALTH_LIMIT = 16;

using Icon = std::array<render::Tile, ICON_TILES>;

struct Hud {
    std::vector<render::Tile> art;
    // One entry per tile number below art_first; absent where the font has no glyph.
    std::vector<std::optional<render::Tile>> font;
    std::array<Icon, NINJUTSU_COUNT> ninjutsu_icons {};
    std::uint16_t art_first = 0;
    render::Palette palette {};
    HudFrame plain_frame {};
    // plain_frame with the six overlay tables written over it.
    HudFrame base_frame {};
    // The marker beside the lives digit up to 9 lives, and above 9.
    std::array<Cell, 2> lives_markers {};
    // CRAM words, indexed by health 0..16.
    std::array<std::uint16_t, HEALTH_LIMIT + 1> health_colours {};
    // Top, middle and bottom tile number of each decimal digit.
    std::array<std::array<std::uint8_t, 3>, 10> digits {};
};

// The tile a tile number shows, or none (drawn as colour 0).
render::Tile const* resolve_tile(Hud const& hud, std::uint16_t tile_number, std::uint8_t selected_ninjutsu);

enum class Element : std::uint8_t { Byte = 1, Word = 2 };

Result<Hud> load_hud(rom::RomBytes rom);

// Writes the table at `address` (width x height elements, each base + element) into `frame` at (column, row).
Result<void> read_hud_table(rom::RomBytes rom, HudFrame& frame, std::uint64_t address, unsigned column, unsigned row,
                            unsigned width, unsigned height, Element element);
// The frame as the cartridge lays it out, its character codes mapped to cells.
Result<HudFrame> read_hud_frame(rom::RomBytes rom);
// The font as tiles, one entry per tile number below `limit`.
Result<std::vector<std::optional<render::Tile>>> read_hud_font(rom::RomBytes rom, std::uint16_t limit);
Result<Icon> read_ninjutsu_icons(rom::RomBytes rom, unsigned index);
Result<std::array<std::uint8_t, 3>> read_hud_digit(rom::RomBytes rom, std::uint64_t address);

struct LivesBox {
    std::uint32_t width = 0;
    Cell base = 0;
    std::uint32_t height = 0;
};
Result<LivesBox> read_lives_box(rom::RomBytes rom);

} // namespace quillon::hud
