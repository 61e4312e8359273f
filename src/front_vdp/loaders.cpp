/*
 * Reads the cartridge's screen data and writes it into a Vdp's video memory. Map headers locate
 * name tables, whose cells come as raw bytes, as flag-byte LZ bytes or as LZ words. Tile blocks
 * are decompressed and padded to their stated tile count, one-bit font art is widened to four-bit
 * pixels, and palettes are assembled from sets of ids. TRY returns the first failure before any
 * later write happens.
 */
#include "front_vdp/loaders.h"

#include "front_vdp/map_writer.h"
#include "rom/decompress.h"
#include "rom/reader.h"
#include "rom_regions/regions.h"

#include <fmt/format.h>

#include <algorithm>

namespace quillon::front_vdp {

Result<MapHeader> read_map_header(rom::RomBytes rom, uint64_t position)
{
    // Layout: a long write command at +0, the base attribute at +4, width − 1 at +6 and height − 1
    // at +8. Example: command $60000003 gives address $C000 + $2000 = $E000.
    uint64_t command = TRY(rom_regions::read_pointer(rom, position));
    uint16_t base = TRY(rom::read_word(rom, position + 4));
    uint32_t width = TRY(rom::read_word(rom, position + 6));
    uint32_t height = TRY(rom::read_word(rom, position + 8));
    return MapHeader { command_address(static_cast<uint32_t>(command)), base, width + 1, height + 1 };
}

Result<void> load_byte_map(vdp::Vdp& vdp, rom::RomBytes rom, uint64_t position)
{
    return load_byte_map(vdp, rom, position, fmt::format("byte map ${:06x} truncated", position));
}

Result<void> load_byte_map(vdp::Vdp& vdp, rom::RomBytes rom, uint64_t position, std::string_view truncated)
{
    auto header = TRY(read_map_header(rom, position));
    // Up to 65536 × 65536 cells, held in 64 bits; the whole map is checked before any cell is
    // written, so a truncated map leaves video memory untouched.
    uint64_t count = uint64_t { header.width } * header.height;
    if (!rom::has_bytes(rom, position + 10, count))
        return fail(std::string(truncated));
    auto bytes = rom.subspan(position + 10, count);
    write_map_cells(vdp.vram, header, [&](uint64_t i) { return uint16_t { bytes[i] }; });
    return {};
}

Result<void> load_flag_lz_byte_map(vdp::Vdp& vdp, rom::RomBytes rom, uint64_t position)
{
    auto header = TRY(read_map_header(rom, position));
    // There is no length check here: cells past the decoded bytes are written as 0.
    auto decoded = TRY(rom::unpack_flag_lz(rom, position + 10, rom::UNPACK_LIMIT));
    auto const& bytes = decoded.bytes;
    write_map_cells(vdp.vram, header,
                    [&](uint64_t i) { return i < bytes.size() ? uint16_t { bytes[i] } : uint16_t { 0 }; });
    return {};
}

Result<void> load_flag_lz_word_map(vdp::Vdp& vdp, rom::RomBytes rom, uint64_t position)
{
    auto header = TRY(read_map_header(rom, position));
    return write_flag_lz_word_map(vdp, rom, position + 10, header.address, header.base_attribute, header.width,
                                  header.height);
}

Result<void> write_flag_lz_word_map(vdp::Vdp& vdp, rom::RomBytes rom, uint64_t stream, uint16_t address,
                                    uint16_t base_attribute, uint32_t width, uint32_t height)
{
    auto decoded = TRY(rom::unpack_flag_lz(rom, stream, rom::UNPACK_LIMIT));
    auto const& bytes = decoded.bytes;
    write_map_cells(vdp.vram, MapHeader { address, base_attribute, width, height },
                    [&](uint64_t i) { return rom::word_or_zero(bytes, 2 * i); });
    return {};
}

namespace {

template <typename Unpack>
Result<void> load_tiles(vdp::Vdp& vdp, rom::RomBytes rom, uint64_t position, uint16_t first_tile, Unpack unpack)
{
    // Tile block layout: the first tile at +0 (read by the *_tile_block callers), the tile count −
    // 1 at +2 and the compressed stream at +4.
    uint16_t count_minus_one = TRY(rom::read_word(rom, position + 2));
    auto decoded = TRY(unpack(rom, position + 4, rom::UNPACK_LIMIT));
    // Padding makes the write exactly the stated size whatever the stream decoded to:
    // count_minus_one 3 gives 128 bytes.
    vdp.write_tiles(first_tile, pad_tile_buffer(std::move(decoded.bytes), count_minus_one));
    return {};
}

} // namespace

Result<void> load_flag_lz_tiles(vdp::Vdp& vdp, rom::RomBytes rom, uint64_t position, uint16_t first_tile)
{
    return load_tiles(vdp, rom, position, first_tile, rom::unpack_flag_lz);
}

Result<void> load_flag_lz_tile_block(vdp::Vdp& vdp, rom::RomBytes rom, uint64_t position)
{
    uint16_t first_tile = TRY(rom::read_word(rom, position));
    return load_flag_lz_tiles(vdp, rom, position, first_tile);
}

Result<void> load_descriptor_lz_tiles(vdp::Vdp& vdp, rom::RomBytes rom, uint64_t position, uint16_t first_tile)
{
    return load_tiles(vdp, rom, position, first_tile, rom::unpack_descriptor_lz);
}

Result<void> load_descriptor_lz_tile_block(vdp::Vdp& vdp, rom::RomBytes rom, uint64_t position)
{
    uint16_t first_tile = TRY(rom::read_word(rom, position));
    return load_descriptor_lz_tiles(vdp, rom, position, first_tile);
}

Result<TileArt> expand_1bpp_art(rom::RomBytes rom, uint64_t position, uint8_t unset_color, uint8_t set_color)
{
    uint16_t first_tile = TRY(rom::read_word(rom, position));
    uint16_t count_minus_one = TRY(rom::read_word(rom, position + 2));
    // Eight one-byte rows a tile: count_minus_one 1 means 16 source bytes and 64 output bytes.
    uint64_t count = 8 * (uint64_t { count_minus_one } + 1);
    if (!rom::has_bytes(rom, position + 4, count))
        return fail(fmt::format("1bpp art ${:06x} truncated", position));
    // Colours are cut to a nibble so that each fits one pixel.
    unsigned unset = unset_color & 0xFu;
    unsigned set = set_color & 0xFu;
    TileArt art { first_tile, {} };
    art.bytes.reserve(count * 4);
    for (uint8_t row : rom.subspan(position + 4, count)) {
        // Bits 7, 5, 3 and 1 each pair with the bit below: row $A0 with unset 0 and set 13 gives
        // $D0 $D0 $00 $00.
        for (int bit = 7; bit > 0; bit -= 2) {
            unsigned high = (row >> bit) & 1u ? set : unset;
            unsigned low = (row >> (bit - 1)) & 1u ? set : unset;
            art.bytes.push_back(static_cast<uint8_t>(high << 4 | low));
        }
    }
    return art;
}

Result<void> load_1bpp_font_art(vdp::Vdp& vdp, rom::RomBytes rom, uint64_t position, uint8_t unset_color,
                                uint8_t set_color)
{
    auto art = TRY(expand_1bpp_art(rom, position, unset_color, set_color));
    vdp.write_tiles(art.first_tile, art.bytes);
    return {};
}

void clear_plane_a_table(vdp::Vdp& vdp) { std::fill(vdp.vram.begin() + 0xC000, vdp.vram.begin() + 0xE000, 0); }

void clear_plane_b_table(vdp::Vdp& vdp) { std::fill(vdp.vram.begin() + 0xE000, vdp.vram.end(), 0); }

std::vector<uint8_t> pad_tile_buffer(std::vector<uint8_t> bytes, uint16_t count_minus_one)
{
    bytes.resize(32 * (size_t { count_minus_one } + 1), 0);
    return bytes;
}

Result<std::vector<uint16_t>> read_font_map(rom::RomBytes rom, std::span<uint8_t const> text)
{
    // All 256 entries are checked once, so any text byte indexes inside the image.
    if (!rom::has_bytes(rom, FONT_MAP, 256))
        return fail("font map truncated");
    std::vector<uint16_t> tiles;
    tiles.reserve(text.size());
    for (uint8_t byte : text)
        tiles.push_back(rom[FONT_MAP + byte]);
    return tiles;
}

Result<CramWords> read_palette_set(rom::RomBytes rom, uint32_t set)
{
    CramWords words {};
    for (unsigned j = 0; j < 4; ++j) {
        // Set n's ids sit at PALETTE_SETS + 4n + j, and id k's sixteen words at PALETTES + 32k.
        // Example: set 2 with j 1 reads the id at +9, and palette j fills words 16j to 16j + 15.
        uint8_t id = TRY(rom::read_byte(rom, PALETTE_SETS + 4 * uint64_t { set } + j));
        auto palette = TRY(rom::read_words<16>(rom, PALETTES + 32 * uint64_t { id }));
        std::copy(palette.begin(), palette.end(), words.begin() + 16 * j);
    }
    return words;
}

Result<uint64_t> read_bank_pointer(rom::RomBytes rom, uint64_t offset, uint64_t index)
{
    uint64_t table = TRY(rom_regions::read_pointer(rom, BANK_POINTERS + offset));
    // `index` is a byte offset into the table, not scaled by the pointer size.
    return rom_regions::read_pointer(rom, table + index);
}

std::vector<uint8_t> expand_4bpp_pixels(std::span<uint8_t const> leading, std::span<uint8_t const> art,
                                        std::span<uint8_t const> trailing)
{
    std::vector<uint8_t> out;
    out.reserve(leading.size() + 2 * art.size() + trailing.size());
    out.insert(out.end(), leading.begin(), leading.end());
    for (uint8_t byte : art) {
        uint8_t high = byte >> 4;
        uint8_t low = byte & 0x0F;
        // Each pixel nibble is doubled into a byte: art $3A gives $33 $AA, so the output has twice
        // as many bytes as the art.
        out.push_back(static_cast<uint8_t>(high << 4 | high));
        out.push_back(static_cast<uint8_t>(low << 4 | low));
    }
    out.insert(out.end(), trailing.begin(), trailing.end());
    return out;
}

} // namespace quillon::front_vdp
