/*
 * Loads the start-up logo from fixed cartridge tables: its tile art, name tables and sprite lists,
 * plus the front screens' text records. place_logo_map runs the tile and map loaders in a fixed
 * order and stops at the first failure. read_logo_map, animate_logo and logo_cell_position read
 * tables for callers, and write_text_record maps character codes through a caller's 128-entry
 * table.
 */
#include "front_vdp/logo.h"

#include "front_vdp/loaders.h"
#include "front_vdp/map_writer.h"
#include "rom/decompress.h"
#include "rom/reader.h"
#include "rom_regions/regions.h"

#include <fmt/format.h>

namespace quillon::front_vdp {

Result<void> read_logo_map(vdp::Vram& vram, rom::RomBytes rom, uint16_t base_attribute)
{
    uint16_t base_tile = TRY(rom::read_word(rom, LOGO_MAP));
    uint32_t width = uint32_t { TRY(rom::read_word(rom, LOGO_MAP + 2)) } + 1;
    uint32_t height = uint32_t { TRY(rom::read_word(rom, LOGO_MAP + 4)) } + 1;
    auto decoded = TRY(rom::unpack_flag_lz(rom, LOGO_MAP + 6, rom::UNPACK_LIMIT));
    // This is a 16-bit sum, so a large base wraps.
    uint16_t base = static_cast<uint16_t>(base_attribute + base_tile);
    // Whole byte pairs only, and no more words than the map has cells.
    uint64_t count = std::min<uint64_t>(decoded.bytes.size() / 2, uint64_t { width } * height);
    for (uint64_t i = 0; i < count; ++i) {
        auto word = rom::word_at(decoded.bytes, 2 * i);
        // Rows are 128 bytes (64 cells) apart: i = width + 3 lands at row 1, column 3, address
        // $E420 + 128 + 6 = $E4A6. Cells past the decoded words are left as they were.
        auto address = static_cast<uint16_t>(LOGO_MAP_ADDRESS + (i / width) * 128 + (i % width) * 2);
        vdp::write_vram_word(vram, address, static_cast<uint16_t>(word + base));
    }
    return {};
}

Result<void> decode_logo_map(vdp::Vram& vram, rom::RomBytes rom)
{
    uint64_t block = TRY(rom_regions::read_pointer(rom, LOGO_TILES_POINTER));
    // The stream is decoded before the tile range is read; either failure writes nothing.
    auto decoded = TRY(rom::unpack_flag_lz(rom, block + 4, rom::UNPACK_LIMIT));
    uint16_t first_tile = TRY(rom::read_word(rom, block));
    uint16_t count_minus_one = TRY(rom::read_word(rom, block + 2));
    vdp::write_vram_tiles(vram, first_tile, pad_tile_buffer(std::move(decoded.bytes), count_minus_one));
    return {};
}

Result<void> place_logo_map(vdp::Vdp& vdp, rom::RomBytes rom)
{
    // The blocks are written in this order, so where two blocks' tiles overlap the later one
    // stays; a failure stops the rest and keeps what came before.
    TRY(load_1bpp_font_art(vdp, rom, TRY(rom_regions::read_pointer(rom, LOGO_ART_13_POINTER)), 0, 13));
    TRY(decode_logo_map(vdp.vram, rom));
    for (unsigned k = 0; k < 2; ++k) {
        uint64_t map = TRY(rom_regions::read_pointer(rom, LOGO_BYTE_MAP_POINTERS + 4 * k));
        TRY(load_byte_map(vdp, rom, map, fmt::format("logo map {} truncated", k)));
    }
    TRY(load_1bpp_font_art(vdp, rom, TRY(rom_regions::read_pointer(rom, LOGO_ART_15_POINTER)), 0, 15));
    return {};
}

Result<LogoSprites> animate_logo(rom::RomBytes rom, int16_t dy, int16_t dx)
{
    LogoSprites logo {};
    for (unsigned i = 0; i < logo.records.size(); ++i)
        logo.records[i] = TRY(rom::read_words<4>(rom, LOGO_RECORDS + 8 * i));
    uint64_t list = TRY(rom_regions::read_pointer(rom, LOGO_SPRITES_POINTER));
    for (unsigned i = 0; i < logo.sprites.size(); ++i) {
        auto entry = TRY(rom::read_words<4>(rom, list + 8 * i));
        // Unsigned 16-bit addition: dy −8 turns $0100 into $00F8.
        entry[0] = static_cast<uint16_t>(entry[0] + static_cast<uint16_t>(dy));
        entry[3] = static_cast<uint16_t>(entry[3] + static_cast<uint16_t>(dx));
        logo.sprites[i] = entry;
    }
    return logo;
}

Result<uint16_t> logo_cell_position(rom::RomBytes rom, uint64_t table, uint64_t base, uint64_t index)
{
    // Entries are two bytes apart; a cell byte of 5 gives 5 × 8 + 128 = 168.
    uint8_t cell = TRY(rom::read_byte(rom, table + base + 2 * index));
    return static_cast<uint16_t>(cell * 8 + 128);
}

Result<void> write_text_record(vdp::Vram& vram, std::span<uint8_t const, 128> characters, rom::RomBytes rom,
                               uint64_t position)
{
    auto header = TRY(read_map_header(rom, position));
    uint64_t count = uint64_t { header.width } * header.height;
    // All codes are checked before any cell is written.
    if (!rom::has_bytes(rom, position + 10, count))
        return fail(fmt::format("text ${:05x} truncated", position));
    auto codes = rom.subspan(position + 10, count);
    // AND $7F keeps each code inside the 128-entry table.
    write_map_cells(vram, header, [&](uint64_t i) { return uint16_t { characters[codes[i] & 0x7Fu] }; });
    return {};
}

} // namespace quillon::front_vdp
