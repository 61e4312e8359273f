#pragma once

// Loaders that fill a Vdp from the cartridge the way its own screen code does:
// a map header names a video-memory destination, tiles arrive compressed or as
// one-bit art, name tables as raw or compressed maps, palettes as sets of ids.
// Each stops at its first failure; what it wrote before that stays.

#include "core/result.h"
#include "rom/image.h"
#include "vdp/vdp.h"

#include <array>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace quillon::front_vdp {

// The ten-byte map header; the map data follow at +10.
struct MapHeader {
    uint16_t address = 0;        // video address from the header's write command
    uint16_t base_attribute = 0; // added to every name-table word
    uint32_t width = 1;          // in cells, 1..65536
    uint32_t height = 1;
    friend constexpr bool operator==(MapHeader, MapHeader) = default;
};

// A VDP write command long as a video address: (cmd & 3) × $4000 + ((cmd >> 16) & $3FFF).
constexpr uint16_t command_address(uint32_t command)
{
    return static_cast<uint16_t>((command & 3u) << 14 | ((command >> 16) & 0x3FFFu));
}

Result<MapHeader> read_map_header(rom::RomBytes rom, uint64_t position);

Result<void> load_byte_map(vdp::Vdp& vdp, rom::RomBytes rom, uint64_t position);
// The same with the caller's message for cells that run past the image.
Result<void> load_byte_map(vdp::Vdp& vdp, rom::RomBytes rom, uint64_t position, std::string_view truncated);
Result<void> load_flag_lz_byte_map(vdp::Vdp& vdp, rom::RomBytes rom, uint64_t position);
Result<void> load_flag_lz_word_map(vdp::Vdp& vdp, rom::RomBytes rom, uint64_t position);
Result<void> write_flag_lz_word_map(vdp::Vdp& vdp, rom::RomBytes rom, uint64_t stream, uint16_t address,
                                    uint16_t base_attribute, uint32_t width, uint32_t height);

Result<void> load_flag_lz_tiles(vdp::Vdp& vdp, rom::RomBytes rom, uint64_t position, uint16_t first_tile);
Result<void> load_flag_lz_tile_block(vdp::Vdp& vdp, rom::RomBytes rom, uint64_t position);
Result<void> load_descriptor_lz_tiles(vdp::Vdp& vdp, rom::RomBytes rom, uint64_t position, uint16_t first_tile);
Result<void> load_descriptor_lz_tile_block(vdp::Vdp& vdp, rom::RomBytes rom, uint64_t position);

Result<void> load_1bpp_font_art(vdp::Vdp& vdp, rom::RomBytes rom, uint64_t position, uint8_t unset_color,
                                uint8_t set_color);

void clear_plane_a_table(vdp::Vdp& vdp); // $C000..$DFFF
void clear_plane_b_table(vdp::Vdp& vdp); // $E000..$FFFF

struct TileArt {
    uint16_t first_tile = 0;
    std::vector<uint8_t> bytes; // 32 a tile
};

// One byte a row, bit 7 leftmost; each set bit becomes `set_color`, each clear bit `unset_color`.
Result<TileArt> expand_1bpp_art(rom::RomBytes rom, uint64_t position, uint8_t unset_color, uint8_t set_color);

// The bytes made exactly 32 × (count_minus_one + 1) long: zeros appended or the excess dropped.
std::vector<uint8_t> pad_tile_buffer(std::vector<uint8_t> bytes, uint16_t count_minus_one);

inline constexpr uint64_t FONT_MAP = 0x48E2; // 256 bytes: a character code's tile number

// The font map entry of each text byte, zero-extended.
Result<std::vector<uint16_t>> read_font_map(rom::RomBytes rom, std::span<uint8_t const> text);

inline constexpr uint64_t PALETTE_SETS = 0x41F1A; // four palette ids a set
inline constexpr uint64_t PALETTES = 0x42062;     // sixteen colour words a palette id

using CramWords = std::array<uint16_t, vdp::Vdp::CRAM_SIZE>;

// The four palettes of set n, in id order.
Result<CramWords> read_palette_set(rom::RomBytes rom, uint32_t set);

inline constexpr uint64_t BANK_POINTERS = 0x80000;

// The pointer at `index` in the table that the pointer at $80000 + offset names.
Result<uint64_t> read_bank_pointer(rom::RomBytes rom, uint64_t offset, uint64_t index);

// Leading bytes, then each art byte as two bytes with both of its pixels doubled, then trailing bytes.
std::vector<uint8_t> expand_4bpp_pixels(std::span<uint8_t const> leading, std::span<uint8_t const> art,
                                        std::span<uint8_t const> trailing);

} // namespace quillon::front_vdp
