#pragma once

// The start-up logo's fixed cartridge tables and the loaders that read them,
// and the text records of the front screens.

#include "core/result.h"
#include "rom/image.h"
#include "vdp/vdp.h"

#include <array>
#include <cstdint>
#include <span>

namespace quillon::front_vdp {

inline constexpr uint64_t LOGO_MAP = 0x49E3A; // base tile, width − 1, height − 1, then a flag-byte LZ stream
inline constexpr uint64_t LOGO_TILES_POINTER = 0x3E1AC;       // -> flag-byte LZ tile block
inline constexpr uint64_t LOGO_BYTE_MAP_POINTERS = 0x3E1B0;   // two longs -> byte maps 0 and 1
inline constexpr uint64_t LOGO_SPRITES_POINTER = 0x3E1B8;     // -> sixteen sprite entries
inline constexpr uint64_t LOGO_ART_15_POINTER = 0x3E1BC;      // -> 1-bpp art drawn in colour 15
inline constexpr uint64_t LOGO_ART_13_POINTER = 0x3E1C0;      // -> 1-bpp art drawn in colour 13
inline constexpr uint64_t LOGO_PANEL_CELLS_POINTER = 0x3E1C4; // -> (row, column) cell pairs of the options panel
inline constexpr uint64_t LOGO_RECORDS = 0x78C4;              // six records of four words
inline constexpr uint16_t LOGO_MAP_ADDRESS = 0xE420;          // plane B, cell row 8, column 16

// The logo map into the name table at $E420, each word plus the base attribute.
Result<void> read_logo_map(vdp::Vram& vram, rom::RomBytes rom, uint16_t base_attribute);

// The logo's tile block, whose position is the long at $3E1AC.
Result<void> decode_logo_map(vdp::Vram& vram, rom::RomBytes rom);

// All of the logo art: both 1-bpp blocks, the tile block and the two byte maps.
Result<void> place_logo_map(vdp::Vdp& vdp, rom::RomBytes rom);

using SpriteWords = std::array<uint16_t, 4>;

struct LogoSprites {
    std::array<SpriteWords, 6> records;  // as stored at $78C4
    std::array<SpriteWords, 16> sprites; // moved by (dx, dy)
};

Result<LogoSprites> animate_logo(rom::RomBytes rom, int16_t dy, int16_t dx);

// A sprite coordinate from a cell coordinate: the byte at table + base + 2 × index, × 8, + 128.
Result<uint16_t> logo_cell_position(rom::RomBytes rom, uint64_t table, uint64_t base, uint64_t index);

// A text record (map header, then width × height character codes) into the
// name table; each code AND $7F picks its tile from the screen's character table.
Result<void> write_text_record(vdp::Vram& vram, std::span<uint8_t const, 128> characters, rom::RomBytes rom,
                               uint64_t position);

} // namespace quillon::front_vdp
