/*
 * Tests that load_hud reads the HUD's art, font, ninjutsu icons, palette and frame tables from the
 * fixture image, and that each malformed or truncated piece gives its own error. Variant edits a
 * copy of the fixture, and forged() makes the edited image still identify as a supported release.
 * The helpers repack or rebuild the bytes the loader should read. Later tests call single readers
 * on short images, show how table elements add to a base, and check the order in which
 * resolve_tile looks up icons, font and art.
 */
#include "hud/data.h"

#include "fixture/default_fixture.h"
#include "fixture/hud_data.h"
#include "fixture/lz_encode.h"
#include "fixture/text_data.h"
#include "fixture/variant.h"
#include "rom/reader.h"
#include "rom_regions/regions.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace quillon::hud {
namespace {

namespace data = fixture::hud_data;

using fixture::Variant;

// Reads the long at 0x3C88A + 4 × index, which gives where an icon's words begin; the error cases
// write its first tile at +0 and its count at +2.
std::uint64_t icon_address(Variant const& rom, unsigned index)
{
    return *rom::read_long(rom.bytes, 0x3C88A + 4 * index);
}

template <typename T>
std::string error_of(Result<T> const& result)
{
    return result.has_value() ? std::string("(no error)") : result.error();
}

std::vector<std::uint8_t> packed(std::span<std::uint8_t const> data)
{
    // Tries the four encoder modes in order and keeps the first that can encode the data; if none
    // can, the failure is recorded and an empty stream is returned.
    for (unsigned mode = 0; mode < 4; ++mode) {
        if (auto stream = fixture::encode_flag_lz(data, mode))
            return *stream;
    }
    ADD_FAILURE() << "no flag-LZ split for " << data.size() << " bytes";
    return {};
}

// The fixture's HUD art repeated to `tiles` tiles, cut to `size` bytes when given.
std::vector<std::uint8_t> art_bytes(std::size_t tiles, std::size_t size = SIZE_MAX)
{
    auto const art = data::hud_art();
    std::vector<std::uint8_t> bytes;
    for (std::size_t t = 0; t < tiles; ++t)
        bytes.insert(bytes.end(), art[t % art.size()].begin(), art[t % art.size()].end());
    // Cutting to fewer bytes than the whole tiles leaves the stream short of its count by part of
    // a tile.
    bytes.resize(std::min(size, bytes.size()));
    return bytes;
}

render::Tile tile_of(data::TileBytes const& bytes) { return render::Tile { bytes }; }

// Builds the 4-bit tile the loader should make from a font glyph: each set bit of a row becomes
// colour 11 and each clear bit colour 9, two pixels per byte with the left pixel in the high
// nibble.
render::Tile glyph(char character)
{
    auto rows = fixture::text_data::glyph_rows(character);
    render::Tile tile;
    for (unsigned y = 0; y < 8; ++y) {
        for (unsigned x = 0; x < 8; ++x) {
            std::uint8_t colour = (rows[y] >> (7 - x)) & 1 ? 11 : 9;
            tile.bytes[4 * y + x / 2] |= static_cast<std::uint8_t>(x % 2 ? colour : colour << 4);
        }
    }
    return tile;
}

TEST(LoadHud, ReadsTheFixture)
{
    auto hud = load_hud(fixture::default_fixture());
    ASSERT_TRUE(hud.has_value()) << hud.error();

    // The art starts at tile 0x40, and its 50 tiles cover 0x40..0x71, the range the error cases
    // require.
    EXPECT_EQ(hud->art_first, 0x40);
    auto const art = data::hud_art();
    ASSERT_EQ(hud->art.size(), art.size());
    for (std::size_t t = 0; t < art.size(); ++t)
        EXPECT_EQ(hud->art[t], tile_of(art[t])) << "art tile " << t;

    // The font's glyphs are tiles 1 up; nothing else below the art.
    ASSERT_EQ(hud->font.size(), 0x40u);
    auto const characters = fixture::text_data::FONT_CHARACTERS;
    // Tile 0 and every tile past the last character stay empty; tile n holds character n − 1.
    for (std::size_t n = 0; n < hud->font.size(); ++n) {
        bool glyph_tile = n >= 1 && n <= characters.size();
        ASSERT_EQ(hud->font[n].has_value(), glyph_tile) << "font tile " << n;
        if (glyph_tile) {
            EXPECT_EQ(*hud->font[n], glyph(characters[n - 1])) << "font tile " << n;
        }
    }

    for (unsigned i = 0; i < NINJUTSU_COUNT; ++i) {
        for (unsigned t = 0; t < ICON_TILES; ++t)
            EXPECT_EQ(hud->ninjutsu_icons[i][t], tile_of(data::icon_tile(i, t))) << "icon " << i << " tile " << t;
    }
    for (std::size_t i = 0; i < 16; ++i)
        EXPECT_EQ(hud->palette[i], render::lumora_color(data::PALETTE_WORDS[i])) << "colour " << i;
    EXPECT_EQ(hud->health_colours, data::HEALTH_COLOUR_WORDS);
    EXPECT_EQ(hud->digits, data::digit_tiles());
    EXPECT_EQ(hud->lives_markers, data::LIVES_MARKERS);

    // The frame's character codes go through the font map.
    auto cell_of = [](char code) -> Cell {
        switch (code) {
        case '@': return data::CELL_BASE + data::PANEL_TILE;
        case '=': return data::CELL_BASE + data::BAR_TILE;
        case '/': return data::CELL_BASE + data::SLASH_TILE;
        }
        ADD_FAILURE() << "code " << code;
        return 0;
    };
    HudFrame base;
    for (unsigned row = 0; row < ROWS; ++row) {
        for (unsigned column = 0; column < COLUMNS; ++column) {
            Cell cell = cell_of(data::FRAME_ROWS[row][column]);
            EXPECT_EQ(hud->plain_frame[row * COLUMNS + column], cell) << "plain row " << row << " column " << column;
            base[row * COLUMNS + column] = cell;
        }
    }
    // The base frame is the plain frame with each table's elements, each added to CELL_BASE,
    // written over the table's rectangle at table.row and table.column.
    for (auto const& table : data::TABLES) {
        for (unsigned y = 0; y < table.height; ++y) {
            for (unsigned x = 0; x < table.width; ++x)
                base[(table.row + y) * COLUMNS + table.column + x]
                    = data::CELL_BASE + table.elements[y * table.width + x];
        }
    }
    for (std::size_t i = 0; i < CELLS; ++i)
        EXPECT_EQ(hud->base_frame[i], base[i]) << "base row " << i / COLUMNS << " column " << i % COLUMNS;
}

TEST(LoadHud, Errors)
{
    // Each case edits a fresh Variant and gives the exact message load_hud must return.
    struct Case {
        char const* name;
        std::function<void(Variant&)> change;
        std::string error;
    };
    // Sizes are stored minus one: a count word of 50 means 51 art tiles against a 50-tile stream,
    // 0x30 means 49 tiles ending at $70, and 0xFFFF means 65536. A table keeps its width and
    // height at +6 and +8. cut(n) ends the image at n, so a word at n − 1 is truncated. Icon 1's
    // case writes the two words of its address, giving $200000.
    Case const cases[] = {
        { "image ends inside the art's first tile word", [](Variant& r) { r.cut(0x3BFFB); },
          "truncated ROM word at $03bffa" },
        { "image ends inside the art's count word", [](Variant& r) { r.cut(0x3BFFD); },
          "truncated ROM word at $03bffc" },
        { "art stream cut off by the end of the image", [](Variant& r) { r.cut(0x3C100); },
          "truncated data at $03c100" },
        { "art count one past the stream", [](Variant& r) { r.word(0x3BFFC, 50).forged(); }, "truncated HUD art" },
        { "art stream one byte short of the count",
          [](Variant& r) { r.write(0x3BFFE, packed(art_bytes(50, 50 * 32 - 1))).forged(); }, "truncated HUD art" },
        { "art starting at $41", [](Variant& r) { r.word(0x3BFFA, 0x41).forged(); },
          "HUD art does not cover tiles $40..$71" },
        { "art ending at $70", [](Variant& r) { r.word(0x3BFFC, 0x30).forged(); },
          "HUD art does not cover tiles $40..$71" },
        { "icon 0 counting 5 tiles", [](Variant& r) { r.word(icon_address(r, 0) + 2, 4).forged(); },
          "ninjutsu icon 0 is tiles $72.., count 5" },
        { "icon 3 starting at tile $71", [](Variant& r) { r.word(icon_address(r, 3), 0x71).forged(); },
          "ninjutsu icon 3 is tiles $71.., count 6" },
        { "icon 1 pointing past the image",
          [](Variant& r) { r.word(0x3C88A + 4, 0x0020).word(0x3C88A + 6, 0x0000).forged(); },
          "truncated ROM word at $200000" },
        { "icon 2 unpacking to 23 tiles' bytes short",
          [](Variant& r) { r.write(icon_address(r, 2) + 4, packed(art_bytes(6, 184))).forged(); },
          "truncated ninjutsu icon" },
        { "lives box 2 wide", [](Variant& r) { r.word(0x0A426, 1).forged(); }, "HUD lives box is not 1x1" },
        { "lives box 2 high", [](Variant& r) { r.word(0x0A428, 1).forged(); }, "HUD lives box is not 1x1" },
        { "frame 41 wide", [](Variant& r) { r.word(0x0A350, 40).forged(); }, "HUD frame is 41x3, expected 40x3" },
        { "frame 4 high", [](Variant& r) { r.word(0x0A352, 3).forged(); }, "HUD frame is 40x4, expected 40x3" },
        { "lives table 4 wide", [](Variant& r) { r.word(0x0A3CC + 6, 3).forged(); },
          "HUD table $0a3cc is 4x3, expected 3x3" },
        { "shuriken table 3 x 1", [](Variant& r) { r.word(0x0A3E8 + 8, 0).forged(); },
          "HUD table $0a3e8 is 3x1, expected 3x3" },
        { "ninjutsu table 1 x 3", [](Variant& r) { r.word(0x0A404 + 6, 0).forged(); },
          "HUD table $0a404 is 1x3, expected 3x3" },
        { "shuriken digit table 3 x 2", [](Variant& r) { r.word(0x0A442 + 8, 1).forged(); },
          "HUD table $0a442 is 3x2, expected 3x3" },
        { "row 1 table at column 5 3 wide", [](Variant& r) { r.word(0x0A47C + 6, 2).forged(); },
          "HUD table $0a47c is 3x1, expected 4x1" },
        { "row 1 table at column 37 65536 wide", [](Variant& r) { r.word(0x0A48A + 6, 0xFFFF).forged(); },
          "HUD table $0a48a is 65536x1, expected 3x1" },
    };
    // A fresh Variant for each case keeps each edit alone in its image.
    for (auto const& c : cases) {
        Variant rom;
        c.change(rom);
        EXPECT_EQ(error_of(load_hud(rom.bytes)), c.error) << c.name;
    }
}

TEST(LoadHud, ChangedBytesMustStillIdentifyAsASupportedRelease)
{
    Variant rom;
    rom.bytes[0x0A354] ^= 1; // a frame code, without forging the CRC again
    // Without forged() the edited image fails the CRC check, and load_hud returns
    // identify_region's message unchanged.
    EXPECT_EQ(error_of(load_hud(rom.bytes)), error_of(rom_regions::identify_region(rom.bytes)));
    EXPECT_TRUE(error_of(load_hud(rom.bytes)).starts_with("Unsupported ROM (CRC32 "));
}

TEST(LoadHud, LongerArtIsCutToItsCount)
{
    Variant rom;
    // A 51-tile stream with the fixture's count word still loads, and the tile past the count is
    // dropped.
    rom.write(0x3BFFE, packed(art_bytes(51))).forged();
    auto hud = load_hud(rom.bytes);
    ASSERT_TRUE(hud.has_value()) << hud.error();
    EXPECT_EQ(hud->art.size(), 50u);
}

TEST(LoadHud, FontGlyphsOutsideTheFontRangeAreDropped)
{
    struct Case {
        char const* name;
        std::uint16_t first_glyph_tile;
        std::uint16_t first_present;
        std::uint16_t last_present;
    };
    // Glyph k goes to tile first_glyph_tile + k, and only tiles 1..0x3F can hold a glyph: a start
    // of 0 loses glyph 0, a start of 0x30 keeps 16 glyphs, and a start of 0x40 keeps none, since
    // first_present 1 is above last_present 0.
    Case const cases[] = {
        { "glyph 0 would be tile 0", 0, 1, std::uint16_t(fixture::text_data::FONT_CHARACTERS.size() - 1) },
        { "glyphs from tile $30 run into the art", 0x30, 0x30, 0x3F },
        { "glyphs from tile $40 are all art", 0x40, 1, 0 },
    };
    for (auto const& c : cases) {
        Variant rom;
        // The word at 0x3A000, the font header, gives the tile of the first glyph.
        rom.word(0x3A000, c.first_glyph_tile).forged();
        auto hud = load_hud(rom.bytes);
        ASSERT_TRUE(hud.has_value()) << hud.error();
        for (std::uint16_t n = 0; n < hud->font.size(); ++n) {
            bool present = n >= c.first_present && n <= c.last_present;
            ASSERT_EQ(hud->font[n].has_value(), present) << c.name << ": tile " << n;
            if (present) {
                EXPECT_EQ(*hud->font[n], glyph(fixture::text_data::FONT_CHARACTERS[n - c.first_glyph_tile])) << c.name;
            }
        }
    }
}

// A canonical JP image: the lower half in the US layout, the JP release as supplied above it.
rom::RomImage canonical_jp(Variant const& lower)
{
    // load_hud reads this image's marker sum from the lower half and its art from the appended
    // half, as the next test shows.
    rom::RomImage image = lower.bytes;
    image[rom_regions::REGION_BYTE_AT] = 'J';
    auto jp = fixture::build_default_fixture(rom_regions::JP_CRC);
    image.insert(image.end(), jp->begin(), jp->end());
    return image;
}

TEST(LoadHud, JpImageTakesBothMarkersFromOneSumAndTheArtFromItsHalf)
{
    Variant lower;
    lower.word(0x0A426, 5).word(0x0A408, 0x1000); // no lives box is read; the sum's first word changes
    lower.bytes[0x3C000] |= 0x80;                 // the lower half's art stream is not read
    auto hud = load_hud(canonical_jp(lower));
    ASSERT_TRUE(hud.has_value()) << hud.error();
    // Both markers are the changed first word 0x1000 plus TIMES_TILE, so one sum feeds both, and
    // the lives box width written above is never checked.
    Cell marker = static_cast<Cell>(0x1000 + data::TIMES_TILE);
    EXPECT_EQ(hud->lives_markers, (std::array<Cell, 2> { marker, marker }));
    // The art matches the fixture despite the flipped byte at 0x3C000, so it is read from the
    // appended half.
    EXPECT_EQ(hud->art[0], tile_of(data::hud_art()[0]));
}

// Messages a 1 MiB image can only reach through the readers themselves.
TEST(HudReaders, ErrorsOfShortImages)
{
    struct Case {
        char const* name;
        std::size_t size;
        std::function<std::string(rom::RomBytes)> read;
        std::string error;
    };
    // Each reader gets an image cut to the case's size; the table reader writes into a scratch
    // frame at row 0, column 0.
    auto font = [](rom::RomBytes rom) { return error_of(read_hud_font(rom, 0x40)); };
    auto frame = [](rom::RomBytes rom) { return error_of(read_hud_frame(rom)); };
    auto digit = [](rom::RomBytes rom) { return error_of(read_hud_digit(rom, 0x0AA2A)); };
    auto lives = [](rom::RomBytes rom) { return error_of(read_lives_box(rom)); };
    auto table = [](std::uint64_t address, unsigned width, unsigned height, Element element) {
        return [=](rom::RomBytes rom) {
            HudFrame frame {};
            return error_of(read_hud_table(rom, frame, address, 0, 0, width, height, element));
        };
    };
    // Each size puts the end one or two bytes inside the named item: 46 glyphs of 8 bytes from
    // 0x3A004, 120 frame codes (40 × 3) from 0x0A354, and a table's base word at +4 with its
    // elements from +10, so 3 × 3 words end at 0x0A3E6 and 3 bytes at 0x0A496.
    Case const cases[] = {
        { "font header", 0x3A001, font, "truncated ROM word at $03a000" },
        { "font count", 0x3A003, font, "truncated ROM word at $03a002" },
        { "last glyph one byte short", 0x3A004 + 46 * 8 - 1, font, "HUD data $3a004.. outside ROM" },
        { "frame base word", 0x0A34F, frame, "truncated ROM word at $00a34e" },
        { "frame codes one byte short", 0x0A354 + 119, frame, "HUD data $0a354.. outside ROM" },
        { "digit 0 two bytes long", 0x0AA2C, digit, "HUD data $0aa2a.. outside ROM" },
        { "lives box height", 0x0A429, lives, "truncated ROM word at $00a428" },
        { "table base word", 0x0A3D1, table(0x0A3CC, 3, 3, Element::Word), "truncated ROM word at $00a3d0" },
        { "word table's last element", 0x0A3E7, table(0x0A3CC, 3, 3, Element::Word), "truncated ROM word at $00a3e6" },
        { "byte table's last element", 0x0A496, table(0x0A48A, 3, 1, Element::Byte), "truncated ROM byte at $00a496" },
    };
    for (auto const& c : cases) {
        // The image is a prefix of the fixture, so every byte before the cut is the same as in
        // ReadsTheFixture.
        rom::RomImage rom(fixture::default_fixture().begin(),
                          fixture::default_fixture().begin() + static_cast<std::ptrdiff_t>(c.size));
        EXPECT_EQ(c.read(rom), c.error) << c.name;
    }
}

TEST(HudReaders, TableElementsAddToTheBaseWithWrapAround)
{
    Variant rom;
    // The table's base word at +4 becomes 0xFFF0, so adding an element overflows 16 bits.
    rom.word(0x0A3CC + 4, 0xFFF0);
    HudFrame frame {};
    // Placed at column 1, row 0: the table's top-left element lands in frame[1], and the third
    // element of its second row in frame[COLUMNS + 3].
    auto read = read_hud_table(rom.bytes, frame, 0x0A3CC, 1, 0, 3, 3, Element::Word);
    ASSERT_TRUE(read.has_value()) << read.error();
    EXPECT_EQ(frame[1], static_cast<Cell>(0xFFF0 + data::FACE_TILE)); // $0039: the sum wraps
    EXPECT_EQ(frame[COLUMNS + 3], static_cast<Cell>(0xFFF0 + data::TIMES_TILE));
    EXPECT_EQ(frame[0], 0) << "column 0 is left alone";
}

TEST(ResolveTile, IconsThenFontThenArt)
{
    auto hud = load_hud(fixture::default_fixture());
    ASSERT_TRUE(hud.has_value()) << hud.error();
    struct Case {
        char const* name;
        std::uint16_t tile;
        std::uint8_t ninjutsu;
        render::Tile const* expected;
    };
    // Tiles 0x72..0x77 are the six tiles of the selected icon, with any ninjutsu above 3 read as
    // 3. Below 0x40 the font answers and 0x40..0x71 is the art. Any other tile, or an empty font
    // slot, gives nullptr.
    Case const cases[] = {
        { "tile 0 has no glyph", 0, 0, nullptr },
        { "font tile 1", 1, 0, &*hud->font[1] },
        { "font range without a glyph", 0x3F, 0, nullptr },
        { "first art tile", 0x40, 0, &hud->art[0] },
        { "last art tile", 0x71, 0, &hud->art[49] },
        { "icon tile of ninjutsu 1", 0x72, 1, &hud->ninjutsu_icons[1][0] },
        { "last icon tile", 0x77, 2, &hud->ninjutsu_icons[2][5] },
        { "ninjutsu above 3 shows the fourth icon", 0x73, 200, &hud->ninjutsu_icons[3][1] },
        { "past the art", 0x78, 0, nullptr },
        { "largest tile number", 0x7FF, 0, nullptr },
    };
    for (auto const& c : cases)
        EXPECT_EQ(resolve_tile(*hud, c.tile, c.ninjutsu), c.expected) << c.name;
}

} // namespace
} // namespace quillon::hud
