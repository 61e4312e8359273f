/*
 * Tests load_fonts_and_hud_art on the default fixture and on Variant copies with header words
 * poked or the image cut short. The tests check the glyph table built from the font art, frame
 * glyphs 87 to 89 taken from the HUD art, the symbol words and the two colours. They also check
 * the exact error text of each failure, which error_of reports as "(no error)" on success. The
 * last test covers an image of twice the size marked 'J' at $1F0.
 */
#include "text/font.h"

#include "fixture/text_data.h"
#include "variant.h"

#include <gtest/gtest.h>

namespace font_cases {

using namespace quillon;
using namespace quillon::text;
using namespace quillon::text::testing;
namespace data = quillon::fixture::text_data;

namespace {

using Rows = std::array<std::uint8_t, 8>;
constexpr Rows BLANK {};

// The font art's glyph k, as the fixture stores it.
Rows art_glyph(std::size_t k) { return data::glyph_rows(data::FONT_CHARACTERS.at(k)); }

} // namespace

TEST(Font, LoadsTheFixtureFont)
{
    auto font = load_fonts_and_hud_art(fixture::default_fixture());
    ASSERT_TRUE(font.has_value()) << font.error();

    for (char c : data::FONT_CHARACTERS) {
        auto const& glyph = font->glyphs.at(font->font_map[static_cast<std::uint8_t>(c)]);
        EXPECT_TRUE(glyph.present) << c;
        EXPECT_EQ(glyph.rows, data::glyph_rows(c)) << c;
    }
    // Space maps to glyph 0, which the loader leaves absent.
    EXPECT_EQ(font->font_map['A'], 11);
    EXPECT_EQ(font->font_map[' '], 0);
    EXPECT_FALSE(font->glyphs[0].present);
    // Every table entry after the fixture's font art is absent except the three frame glyphs 87 to
    // 89, which come from the HUD art.
    for (unsigned tile = data::FONT_FIRST_TILE + data::FONT_CHARACTERS.size(); tile < GLYPH_COUNT; ++tile) {
        if (tile < 87 || tile > 89) {
            EXPECT_FALSE(font->glyphs[tile].present) << tile;
        }
    }
    // Colour 11 pixels of the frame tiles become set bits; the colour-10 shade inside stays clear.
    EXPECT_EQ(font->glyphs[87], (Glyph { true, data::FRAME_CORNER_ROWS }));
    EXPECT_EQ(font->glyphs[88], (Glyph { true, data::FRAME_EDGE_ROWS }));
    EXPECT_EQ(font->glyphs[89], (Glyph { true, data::FRAME_SIDE_ROWS }));
    EXPECT_EQ(font->symbol_words, data::SYMBOL_WORDS);
    EXPECT_EQ(font->colours[0], (render::Color { 36, 36, 72 }));
    EXPECT_EQ(font->colours[1], (render::Color { 255, 255, 255 }));
}

TEST(Font, GlyphRangesOfTheFontArt)
{
    struct Case {
        char const* name;
        std::uint16_t first_code;
        std::uint16_t last_glyph;
        unsigned first_present; // 0: none
        unsigned last_present;
    };
    // Each case writes the first code at $3A000 and the last glyph index at $3A002. So 120 and 15
    // describe 16 glyphs for codes 120 to 135, of which only 120 to 127 land in the table.
    Case const cases[] = {
        { "glyphs past code 127 are skipped without a message", 120, 15, 120, 127 },
        { "entry 0 is absent even when the art starts at code 0", 0, 9, 1, 9 },
        { "a single glyph", 64, 0, 64, 64 },
        { "a first code past the table places nothing", 300, 3, 0, 0 },
        { "the frame glyphs replace the art under them", 80, 15, 80, 95 },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        Variant rom;
        rom.word(0x3A000, c.first_code).word(0x3A002, c.last_glyph);
        auto font = load_fonts_and_hud_art(rom);
        ASSERT_TRUE(font.has_value()) << font.error();
        for (unsigned code = 0; code < GLYPH_COUNT; ++code) {
            if (code >= 87 && code <= 89) {
                EXPECT_TRUE(font->glyphs[code].present);
                continue;
            }
            bool expected = c.first_present != 0 && code >= c.first_present && code <= c.last_present;
            EXPECT_EQ(font->glyphs[code].present, expected) << code;
            if (expected) {
                // Code c shows art glyph c - first_code. In the frame case, codes 80 to 86 and 90
                // to 95 still show art glyphs 0 to 6 and 10 to 15.
                EXPECT_EQ(font->glyphs[code].rows, art_glyph(code - c.first_code)) << code;
            }
        }
    }
}

TEST(Font, FrameTilesAtTheEdgesOfTheHudArt)
{
    struct Case {
        char const* name;
        std::uint16_t first_tile;
        std::uint16_t last_tile;
        std::string error;
        Rows glyph_87;
        Rows glyph_89;
    };
    // The first HUD tile word at $3BFFA and the last tile index at $3BFFC decide where frame code
    // c lands: HUD tile c - first_tile, which must lie in 0..last. With first 0x40, code 89 is
    // tile 25, so last 25 loads and last 24 fails. First 88 puts code 87 below tile 0.
    Case const cases[] = {
        { "code 87 is HUD tile 0 (a plain panel tile)",
          87,
          2,
          "(no error)",
          BLANK,
          { 0x00, 0xFF, 0x00, 0x00, 0x00, 0x00, 0xFF, 0x00 } }, // a health bar segment
        { "code 89 is the last HUD tile", 0x40, 25, "(no error)", data::FRAME_CORNER_ROWS, data::FRAME_SIDE_ROWS },
        { "code 89 one past the last HUD tile", 0x40, 24, "frame tile outside HUD art" },
        { "first HUD tile 88 leaves code 87 before the art", 88, 49, "frame tile outside HUD art" },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        Variant rom;
        rom.word(0x3BFFA, c.first_tile).word(0x3BFFC, c.last_tile);
        auto font = load_fonts_and_hud_art(rom);
        ASSERT_EQ(error_of(font), c.error);
        if (font) {
            EXPECT_EQ(font->glyphs[87].rows, c.glyph_87);
            EXPECT_EQ(font->glyphs[89].rows, c.glyph_89);
        }
    }
}

TEST(Font, Errors)
{
    struct Case {
        char const* name;
        Change change;
        std::string error;
    };
    // The cases are ordered by the address where each load stage fails: font map, font art header
    // and glyphs, HUD words, HUD stream, tile count, frame tiles, colour words. The glyph cut
    // stops one byte short of the 4-byte header plus 46 eight-byte glyphs.
    Case const cases[] = {
        { "image ends inside the font map", [](Variant& r) { r.cut(0x4961); }, "font map outside ROM" },
        { "font map ends at the image end", [](Variant& r) { r.cut(0x4962); }, "truncated ROM word at $03a000" },
        { "image ends inside the font art header", [](Variant& r) { r.cut(0x3A003); },
          "truncated ROM word at $03a002" },
        { "image ends inside the last glyph", [](Variant& r) { r.cut(0x3A004 + 8 * 46 - 1); }, "font art truncated" },
        { "glyph count past the image", [](Variant& r) { r.word(0x3A002, 0xFFFF).cut(0x80000); },
          "font art truncated" },
        { "image ends before the HUD art", [](Variant& r) { r.cut(0x3BFFB); }, "truncated ROM word at $03bffa" },
        { "HUD stream cut off by the end of the image", [](Variant& r) { r.cut(0x3C100); },
          "truncated data at $03c100" },
        { "HUD stream starting with a back-reference", [](Variant& r) { r.byte(0x3C000, r.bytes[0x3C000] | 0x80); },
          "back-reference precedes decoded data" },
        { "more HUD tiles counted than decoded", [](Variant& r) { r.word(0x3BFFC, 50); }, "HUD art truncated" },
        { "first HUD tile 88 leaves code 87 before the art", [](Variant& r) { r.word(0x3BFFA, 88); },
          "frame tile outside HUD art" },
        { "image ends inside the colour words", [](Variant& r) { r.cut(0x42136); }, "truncated ROM word at $042138" },
    };
    for (auto const& c : cases) {
        Variant rom;
        c.change(rom);
        EXPECT_EQ(error_of(load_fonts_and_hud_art(rom)), c.error) << c.name;
    }
}

TEST(Font, ColourWordsConvertLevelByLevel)
{
    struct Case {
        std::uint16_t word;
        render::Color colour;
    };
    // The word holds red in bits 1-3, green in bits 5-7 and blue in bits 9-11. Each 3-bit level v
    // becomes v * 255 / 7 rounded down, so 0x0A60 gives green 3 -> 109 and blue 5 -> 182.
    Case const cases[] = {
        { 0x0EEE, { 255, 255, 255 } }, { 0x0222, { 36, 36, 36 } }, { 0x000E, { 255, 0, 0 } },
        { 0x0A60, { 0, 109, 182 } },   { 0xF111, { 0, 0, 0 } }, // bit 0 of each level and the top nibble are not colour
    };
    for (auto const& c : cases) {
        Variant rom;
        rom.word(0x42134, c.word);
        auto font = load_fonts_and_hud_art(rom);
        ASSERT_TRUE(font.has_value()) << font.error();
        EXPECT_EQ(font->colours[0], c.colour) << std::hex << c.word;
        EXPECT_EQ(font->colours[1], (render::Color { 255, 255, 255 }));
    }
}

TEST(Font, CanonicalJpImageTakesTheHudStreamFromTheJpHalf)
{
    // The JP half holds the stream where the JP release has it; $3BFFA lies in no relocated stretch.
    Variant rom;
    rom::RomImage jp_half = rom.bytes;
    rom.bytes.insert(rom.bytes.end(), jp_half.begin(), jp_half.end());
    rom.byte(0x1F0, 'J');
    // Writing 88 into the second half's first-tile word would fail the frame tiles if it were
    // read, so success shows the header words still come from the first half.
    rom.word(0x100000 + 0x3BFFA, 88); // the JP half's words are not read
    // A leading back-reference breaks only the first half's stream, so the 'J' image loads only by
    // decoding the second half's copy.
    rom.byte(0x3C000, rom.bytes[0x3C000] | 0x80);

    auto font = load_fonts_and_hud_art(rom);
    ASSERT_TRUE(font.has_value()) << font.error();
    EXPECT_EQ(font->glyphs[89].rows, data::FRAME_SIDE_ROWS);

    rom.byte(0x1F0, 'U');
    EXPECT_EQ(error_of(load_fonts_and_hud_art(rom)), "back-reference precedes decoded data")
        << "any other image decodes the stream in place";
}

} // namespace font_cases
