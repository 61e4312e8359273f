/*
 * Builds the text font from the ROM image. It copies the character map, loads one-bit rows for a
 * run of codes, and then replaces the frame codes with glyphs drawn from the packed HUD art. The
 * symbol words and two text colours are read last. Any read outside the image, or any art too
 * short, fails the whole load and returns no partial set.
 */
#include "text/font.h"

#include "rom/decompress.h"
#include "rom/reader.h"
#include "rom_regions/jp_layout.h"

#include <algorithm>

namespace quillon::text {
namespace {

// An 8x8 tile at 4 bits a pixel.
constexpr std::uint64_t TILE_BYTES = 32;

// Only pixels of FRAME_COLOUR_INDEX light up. A first byte of 0xB0 lights column 0 (index 11) and
// leaves column 1 (index 0) dark.
Glyph frame_glyph(std::span<std::uint8_t const> tile)
{
    Glyph glyph { .present = true };
    for (unsigned row = 0; row < 8; ++row) {
        std::uint8_t bits = 0;
        for (unsigned column = 0; column < 8; ++column) {
            // Two 4-bit pixels a byte, the left one in the high nibble.
            std::uint8_t byte = tile[4 * row + column / 2];
            std::uint8_t index = (column & 1) ? (byte & 0x0F) : (byte >> 4);
            if (index == FRAME_COLOUR_INDEX)
                bits |= static_cast<std::uint8_t>(0x80 >> column);
        }
        glyph.rows[row] = bits;
    }
    return glyph;
}

} // namespace

Result<FontSet> load_fonts_and_hud_art(rom::RomBytes rom)
{
    FontSet font;
    if (!rom::has_bytes(rom, FONT_MAP, GLYPH_COUNT))
        return fail("font map outside ROM");
    std::copy_n(rom.begin() + FONT_MAP, GLYPH_COUNT, font.font_map.begin());

    std::uint64_t first_code = TRY(rom::read_word(rom, FONT_ART));
    std::uint64_t last_glyph = TRY(rom::read_word(rom, FONT_ART + 2));
    std::uint64_t glyph_bytes = FONT_ART + 4;
    // Each glyph takes 8 bytes; last_glyph 95 needs 768 bytes after the header.
    if (!rom::has_bytes(rom, glyph_bytes, 8 * (last_glyph + 1)))
        return fail("font art truncated");
    // Glyphs for codes past the table are skipped without a message.
    for (std::uint64_t k = 0; k <= last_glyph && first_code + k < GLYPH_COUNT; ++k) {
        Glyph& glyph = font.glyphs[first_code + k];
        glyph.present = true;
        std::copy_n(rom.begin() + glyph_bytes + 8 * k, 8, glyph.rows.begin());
    }
    // Code 0 is never drawn, whatever the art holds.
    font.glyphs[0].present = false;

    std::int64_t first_tile = TRY(rom::read_word(rom, HUD_ART));
    std::int64_t last_tile = TRY(rom::read_word(rom, HUD_ART + 2));
    // The two words are read in place, but the stream of a JP image is taken as the JP release stores it.
    auto art = TRY(rom::unpack_flag_lz(rom, rom_regions::translate_jp_address(rom, HUD_ART) + 4, rom::UNPACK_LIMIT));
    if (art.bytes.size() < static_cast<std::uint64_t>(last_tile + 1) * TILE_BYTES)
        return fail("HUD art truncated");
    for (std::uint8_t code : FRAME_GLYPHS) {
        // A frame code is a tile number within the HUD art: first_tile 80 puts code 87 at tile 7,
        // byte 224.
        std::int64_t tile = std::int64_t { code } - first_tile;
        if (tile < 0 || tile > last_tile)
            return fail("frame tile outside HUD art");
        font.glyphs[code]
            = frame_glyph(std::span(art.bytes).subspan(static_cast<std::size_t>(tile) * TILE_BYTES, TILE_BYTES));
    }

    for (std::size_t i = 0; i < SYMBOL_COUNT; ++i)
        font.symbol_words[i] = TRY(rom::read_word(rom, SYMBOL_WORDS + 2 * i));
    for (std::size_t i = 0; i < font.colours.size(); ++i)
        font.colours[i] = render::lumora_color(TRY(rom::read_word(rom, TEXT_COLOUR_WORDS[i])));
    return font;
}

} // namespace quillon::text
