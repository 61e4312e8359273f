/*
 * Reads the HUD from the ROM into one Hud value: art tiles, font glyphs, ninjutsu icons, palette,
 * health colours, digits, lives markers and the frame's cells. load_hud reads the art first,
 * because its first tile number bounds the font, so font glyphs never shadow art tiles. Overlay
 * tables are stamped onto a copy of the plain frame. resolve_tile later maps a cell's tile number
 * to an icon, font or art tile.
 */
#include "hud/data.h"

#include "rom/decompress.h"
#include "rom/reader.h"
#include "rom_regions/regions.h"
#include "text/font.h"

#include <fmt/format.h>

#include <algorithm>

namespace quillon::hud {
namespace {

// An 8x8 tile at four bits a pixel.
constexpr std::uint64_t TILE_BYTES = 32;

// The art must hold the tiles the frame, the health bar and the digits use.
constexpr std::uint32_t COVERED_FIRST = 0x40;
constexpr std::uint32_t COVERED_LAST = 0x71;

constexpr std::uint64_t ICON_POINTERS = 0x3C88A;
constexpr std::uint64_t PALETTE = 0x42122;
constexpr std::uint64_t HEALTH_COLOURS = 0x0A87E;
constexpr std::uint64_t DIGITS = 0x0AA2A;
constexpr std::uint64_t LIVES_BOX = 0x0A424;
constexpr std::uint64_t JP_LIVES_MARKER_WORDS[2] { 0x0A408, 0x0A418 };
constexpr std::uint64_t FRAME = 0x0A34E;
// Character codes from here on take a whole cell word from the symbol words.
constexpr std::uint8_t FIRST_WORD_CODE = 0x61;

// Where an overlay table lands in the frame and the size it must have; the element's numeric value
// is the byte stride between entries.
struct TablePlace {
    std::uint64_t address;
    unsigned column;
    unsigned row;
    unsigned width;
    unsigned height;
    Element element;
};
// Four 3x3 word tables on row 0 and two single-row byte tables on row 1.
constexpr TablePlace OVERLAY_TABLES[] {
    { 0x0A3CC, 1, 0, 3, 3, Element::Word },  { 0x0A3E8, 18, 0, 3, 3, Element::Word },
    { 0x0A404, 25, 0, 3, 3, Element::Word }, { 0x0A442, 21, 0, 3, 3, Element::Word },
    { 0x0A47C, 5, 1, 4, 1, Element::Byte },  { 0x0A48A, 37, 1, 3, 1, Element::Byte },
};

// Font glyphs are one bit a pixel: set bits draw in colour 11 on colour 9.
constexpr std::uint8_t GLYPH_INK = 11;
constexpr std::uint8_t GLYPH_PAPER = 9;

std::string outside_rom(std::uint64_t address) { return fmt::format("HUD data ${:05x}.. outside ROM", address); }

// The glyph's most significant bit is the leftmost pixel; two pixels fill a byte, the left one in
// the high nibble. Example: row 0x80 gives first byte 0xB9 and then 0x99, 0x99, 0x99.
render::Tile glyph_tile(rom::RomBytes glyph)
{
    render::Tile tile;
    for (unsigned row = 0; row < 8; ++row) {
        for (unsigned column = 0; column < 8; column += 2) {
            auto colour = [&](unsigned c) { return (glyph[row] >> (7 - c)) & 1 ? GLYPH_INK : GLYPH_PAPER; };
            tile.bytes[4 * row + column / 2] = static_cast<std::uint8_t>(colour(column) << 4 | colour(column + 1));
        }
    }
    return tile;
}

// The caller must have checked that bytes hold tiles.size() * 32 bytes.
template <std::size_t N>
void copy_tiles(std::vector<std::uint8_t> const& bytes, std::span<render::Tile, N> tiles)
{
    for (std::size_t t = 0; t < tiles.size(); ++t)
        std::copy_n(bytes.begin() + static_cast<std::ptrdiff_t>(t * TILE_BYTES), TILE_BYTES, tiles[t].bytes.begin());
}

struct Art {
    std::uint16_t first = 0;
    std::vector<render::Tile> tiles;
};

// The header gives the first tile and the count minus one; a count word 0x31 means 50 tiles. The
// check needs first <= 0x40 and first + count > 0x71. First 0x40 with 50 tiles reaches 0x72 and
// passes.
Result<Art> read_hud_art(rom::RomBytes rom)
{
    std::uint16_t first = TRY(rom::read_word(rom, text::HUD_ART));
    std::uint32_t count = std::uint32_t { TRY(rom::read_word(rom, text::HUD_ART + 2)) } + 1;
    // The two words are read in place; a JP image's stream is taken as the JP release stores it.
    std::uint64_t stream = rom_regions::translate_jp_address(rom, text::HUD_ART) + 4;
    auto unpacked = TRY(rom::unpack_flag_lz(rom, stream, rom::UNPACK_LIMIT));
    // Checked before copy_tiles, which reads count * 32 bytes without a bound of its own.
    if (unpacked.bytes.size() < count * TILE_BYTES)
        return fail("truncated HUD art");
    Art art { first, std::vector<render::Tile>(count) };
    copy_tiles(unpacked.bytes, std::span<render::Tile>(art.tiles));
    if (first > COVERED_FIRST || first + count <= COVERED_LAST)
        return fail(fmt::format("HUD art does not cover tiles ${:02x}..${:02x}", COVERED_FIRST, COVERED_LAST));
    return art;
}

Result<render::Palette> read_palette(rom::RomBytes rom)
{
    render::Palette palette;
    for (std::size_t i = 0; i < palette.size(); ++i)
        palette[i] = render::lumora_color(TRY(rom::read_word(rom, PALETTE + 2 * i)));
    return palette;
}

// Outside JP, the lives box must be 1x1, and each marker is the box's base plus the word at
// LIVES_BOX + 6 or + 8.
Result<std::array<Cell, 2>> read_lives_markers(rom::RomBytes rom)
{
    if (TRY(rom_regions::identify_region(rom)) == rom_regions::Region::Jp) {
        // The JP release keeps no lives box: both markers are one sum.
        Cell marker = static_cast<Cell>(TRY(rom::read_word(rom, JP_LIVES_MARKER_WORDS[0]))
                                        + TRY(rom::read_word(rom, JP_LIVES_MARKER_WORDS[1])));
        return std::array<Cell, 2> { marker, marker };
    }
    LivesBox box = TRY(read_lives_box(rom));
    if (box.width != 1 || box.height != 1)
        return fail("HUD lives box is not 1x1");
    return std::array<Cell, 2> {
        static_cast<Cell>(box.base + TRY(rom::read_word(rom, LIVES_BOX + 6))),
        static_cast<Cell>(box.base + TRY(rom::read_word(rom, LIVES_BOX + 8))),
    };
}

} // namespace

// Icon tiles come first, with the selection clamped to the last ninjutsu. Numbers below art_first
// come from the font, or give null where no glyph exists. The rest index the art, giving null past
// its end.
render::Tile const* resolve_tile(Hud const& hud, std::uint16_t tile_number, std::uint8_t selected_ninjutsu)
{
    if (tile_number >= ICON_FIRST_TILE && tile_number < ICON_FIRST_TILE + ICON_TILES)
        return &hud.ninjutsu_icons[std::min<unsigned>(selected_ninjutsu, NINJUTSU_COUNT - 1)]
                                  [tile_number - ICON_FIRST_TILE];
    if (tile_number < hud.art_first)
        return tile_number < hud.font.size() && hud.font[tile_number] ? &*hud.font[tile_number] : nullptr;
    std::size_t index = tile_number - hud.art_first;
    return index < hud.art.size() ? &hud.art[index] : nullptr;
}

// The table header holds the base at +4, the width and height minus one at +6 and +8, and the
// elements from +10. Each cell becomes base + element, wrapping in the Cell type.
Result<void> read_hud_table(rom::RomBytes rom, HudFrame& frame, std::uint64_t address, unsigned column, unsigned row,
                            unsigned width, unsigned height, Element element)
{
    Cell base = TRY(rom::read_word(rom, address + 4));
    std::uint32_t stored_width = std::uint32_t { TRY(rom::read_word(rom, address + 6)) } + 1;
    std::uint32_t stored_height = std::uint32_t { TRY(rom::read_word(rom, address + 8)) } + 1;
    if (stored_width != width || stored_height != height)
        return fail(fmt::format("HUD table ${:05x} is {}x{}, expected {}x{}", address, stored_width, stored_height,
                                width, height));
    std::uint64_t elements = address + 10;
    for (unsigned y = 0; y < height; ++y) {
        for (unsigned x = 0; x < width; ++x) {
            // Element y * width + x, times the stride of 1 or 2 bytes.
            std::uint64_t at = elements + std::uint64_t { y * width + x } * static_cast<unsigned>(element);
            std::uint16_t value
                = element == Element::Word ? TRY(rom::read_word(rom, at)) : TRY(rom::read_byte(rom, at));
            // The frame is row-major with COLUMNS cells a row; a cell past the frame or past the
            // row's end is skipped.
            std::size_t cell = std::size_t { row + y } * COLUMNS + column + x;
            // The callers' places keep every table inside the frame.
            if (cell < frame.size() && column + x < COLUMNS)
                frame[cell] = static_cast<Cell>(base + value);
        }
    }
    return {};
}

// The frame must be 40 by 3 cells, one code byte a cell. Codes below 0x61 map through the font
// map's bytes. Codes from 0x61 on index the symbol words, so code 0x63 reads the third word. The
// base is added to each.
Result<HudFrame> read_hud_frame(rom::RomBytes rom)
{
    Cell base = TRY(rom::read_word(rom, FRAME));
    std::uint32_t width = std::uint32_t { TRY(rom::read_word(rom, FRAME + 2)) } + 1;
    std::uint32_t height = std::uint32_t { TRY(rom::read_word(rom, FRAME + 4)) } + 1;
    if (width != COLUMNS || height != ROWS)
        return fail(fmt::format("HUD frame is {}x{}, expected 40x3", width, height));
    std::uint64_t codes = FRAME + 6;
    if (!rom::has_bytes(rom, codes, CELLS))
        return fail(outside_rom(codes));
    HudFrame frame;
    for (std::size_t i = 0; i < CELLS; ++i) {
        std::uint8_t code = rom[codes + i];
        std::uint16_t value = code < FIRST_WORD_CODE
            ? TRY(rom::read_byte(rom, text::FONT_MAP + code))
            : TRY(rom::read_word(
                rom, text::SYMBOL_WORDS + 2 * std::uint64_t { static_cast<std::uint8_t>(code - FIRST_WORD_CODE) }));
        frame[i] = static_cast<Cell>(base + value);
    }
    return frame;
}

// The vector has limit entries and an empty slot where no glyph lands.
Result<std::vector<std::optional<render::Tile>>> read_hud_font(rom::RomBytes rom, std::uint16_t limit)
{
    std::uint32_t first = TRY(rom::read_word(rom, text::FONT_ART));
    std::uint32_t count = std::uint32_t { TRY(rom::read_word(rom, text::FONT_ART + 2)) } + 1;
    std::uint64_t glyphs = text::FONT_ART + 4;
    if (!rom::has_bytes(rom, glyphs, std::uint64_t { count } * 8))
        return fail(outside_rom(glyphs));
    std::vector<std::optional<render::Tile>> font(limit);
    // Glyphs for tile 0 or for tiles the art covers are dropped.
    for (std::uint32_t j = 0; j < count; ++j) {
        std::uint32_t tile = first + j;
        if (tile != 0 && tile < limit)
            font[tile] = glyph_tile(rom.subspan(glyphs + 8 * j, 8));
    }
    return font;
}

// The pointer table has four bytes an icon. Each icon's header must name exactly the fixed icon
// tiles before its stream is unpacked.
Result<Icon> read_ninjutsu_icons(rom::RomBytes rom, unsigned index)
{
    std::uint64_t address = TRY(rom_regions::read_pointer(rom, ICON_POINTERS + 4 * std::uint64_t { index }));
    std::uint16_t first = TRY(rom::read_word(rom, address));
    std::uint32_t count = std::uint32_t { TRY(rom::read_word(rom, address + 2)) } + 1;
    if (first != ICON_FIRST_TILE || count != ICON_TILES)
        return fail(fmt::format("ninjutsu icon {} is tiles ${:02x}.., count {}", index, first, count));
    auto unpacked = TRY(rom::unpack_flag_lz(rom, address + 4, rom::UNPACK_LIMIT));
    if (unpacked.bytes.size() < ICON_TILES * TILE_BYTES)
        return fail("truncated ninjutsu icon");
    Icon icon;
    copy_tiles(unpacked.bytes, std::span<render::Tile, ICON_TILES>(icon));
    return icon;
}

// Three bytes a digit; load_hud steps four bytes from one digit to the next.
Result<std::array<std::uint8_t, 3>> read_hud_digit(rom::RomBytes rom, std::uint64_t address)
{
    if (!rom::has_bytes(rom, address, 3))
        return fail(outside_rom(address));
    return std::array<std::uint8_t, 3> { rom[address], rom[address + 1], rom[address + 2] };
}

// The size is not checked here; read_lives_markers requires 1x1.
Result<LivesBox> read_lives_box(rom::RomBytes rom)
{
    LivesBox box;
    box.base = TRY(rom::read_word(rom, LIVES_BOX));
    box.width = std::uint32_t { TRY(rom::read_word(rom, LIVES_BOX + 2)) } + 1;
    box.height = std::uint32_t { TRY(rom::read_word(rom, LIVES_BOX + 4)) } + 1;
    return box;
}

Result<Hud> load_hud(rom::RomBytes rom)
{
    Hud hud;
    Art art = TRY(read_hud_art(rom));
    hud.art_first = art.first;
    hud.art = std::move(art.tiles);
    // Passing art_first as the limit keeps the font to the tile numbers below the art.
    hud.font = TRY(read_hud_font(rom, hud.art_first));
    for (unsigned i = 0; i < NINJUTSU_COUNT; ++i)
        hud.ninjutsu_icons[i] = TRY(read_ninjutsu_icons(rom, i));
    hud.palette = TRY(read_palette(rom));
    for (std::size_t i = 0; i < hud.health_colours.size(); ++i)
        hud.health_colours[i] = TRY(rom::read_word(rom, HEALTH_COLOURS + 2 * i));
    for (std::size_t d = 0; d < hud.digits.size(); ++d)
        hud.digits[d] = TRY(read_hud_digit(rom, DIGITS + 4 * d));
    hud.lives_markers = TRY(read_lives_markers(rom));
    hud.plain_frame = TRY(read_hud_frame(rom));
    // plain_frame stays without overlays; only the copy in base_frame receives the tables.
    hud.base_frame = hud.plain_frame;
    for (auto const& table : OVERLAY_TABLES)
        TRY(read_hud_table(rom, hud.base_frame, table.address, table.column, table.row, table.width, table.height,
                           table.element));
    return hud;
}

} // namespace quillon::hud
