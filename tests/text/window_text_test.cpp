/*
 * Tests window_glyph, which maps a window text byte to a glyph word, and write_chars, which places
 * a string into a byte buffer. Codes up to 96 go through the font map. Above 96 the low three bits
 * pick a symbol word unless bit 3 is set, which picks word 8, so 0xF3 gives word 3 and 0x6F gives
 * word 8.
 */
#include "fixture/default_fixture.h"
#include "text/font.h"
#include "text/front_text.h"

#include <gtest/gtest.h>

namespace quillon::text {
namespace {

// Window texts (the pause panel, the game-over choice) draw codes above 96 as frame pieces.
TEST(WindowText, CodesAbove96AreFramePiecesAndTheRestCharacters)
{
    auto font = load_fonts_and_hud_art(fixture::default_fixture());
    ASSERT_TRUE(font) << font.error();
    struct Case {
        std::uint8_t code;
        std::uint32_t glyph;
    };
    Case const cases[] = {
        { 'A', font->font_map['A'] },    { 96, font->font_map[96] }, // still a character
        { 97, font->symbol_words[1] },   { 0x67, font->symbol_words[7] },
        { 0x68, font->symbol_words[8] }, // bit 3: the blank fill
        { 0x6F, font->symbol_words[8] }, { 0x70, font->symbol_words[0] },
        { 0xF3, font->symbol_words[3] },
    };
    for (auto const& c : cases)
        EXPECT_EQ(window_glyph(*font, c.code), c.glyph) << int(c.code);
}

TEST(WindowText, WritesGoInOnlyWhenTheyFitWhole)
{
    struct Case {
        char const* name;
        std::size_t at;
        std::string value;
        std::string after;
    };
    // A write lands only if at + size stays within the buffer; otherwise the buffer is left
    // untouched.
    Case const cases[] = {
        { "inside", 1, "XY", "aXYd" },           { "up to the end", 2, "XY", "abXY" },
        { "one past the end", 3, "XY", "abcd" }, { "far past the end", 99, "X", "abcd" },
        { "empty at the end", 4, "", "abcd" },
    };
    for (auto const& c : cases) {
        std::vector<std::uint8_t> text { 'a', 'b', 'c', 'd' };
        write_chars(text, c.at, c.value);
        EXPECT_EQ(std::string(text.begin(), text.end()), c.after) << c.name;
    }
}

} // namespace
} // namespace quillon::text
