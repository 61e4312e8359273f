/*
 * Tests the front-screen text drawing on a small hand-built FontSet and a cleared frame,
 * collecting the pixels of one colour and comparing them with expected sets. draw_glyph is checked
 * for mirroring, scaling, backgrounds and absent glyphs, and draw_text for byte cells and
 * wrapping. The options and practice lines are checked for their special characters. The string
 * helpers fixed_digits, take_chars and upper_ascii are checked for width and character boundaries.
 */
#include "text/front_text.h"

#include "render/frame.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <utility>
#include <vector>

namespace front_text_cases {

using namespace quillon;
using namespace quillon::text;

namespace {

using Pixels = std::set<std::pair<int, int>>;

constexpr render::Color INK { 255, 210, 100 };
constexpr render::Color PAPER { 40, 50, 76 };

// Glyph 1 is an L of three pixels in the top-left corner, so every mirror lands somewhere else;
// glyph 2 has rows but no present flag. 'A' draws glyph 1, ' ' the absent glyph 2, and '%'
// glyph 1 too, so that drawing it as a glyph instead of strokes shows.
FontSet small_font()
{
    FontSet font;
    font.glyphs[1] = Glyph { .present = true, .rows = { 0xC0, 0x80, 0, 0, 0, 0, 0, 0 } };
    font.glyphs[2] = Glyph { .present = false, .rows = { 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF } };
    for (char c : { 'A', '2', '5', '%' })
        font.font_map[static_cast<uint8_t>(c)] = 1;
    font.font_map[' '] = 2;
    return font;
}

// Scans the 320 x 224 frame as packed RGB, three bytes per pixel row by row, and returns every
// pixel that exactly matches the colour.
Pixels painted(render::Frame& frame, render::Color colour)
{
    Pixels out;
    auto rgb = frame.rgb();
    for (int y = 0; y < 224; ++y) {
        for (int x = 0; x < 320; ++x) {
            auto at = static_cast<std::size_t>(3 * (y * 320 + x));
            if (render::Color { rgb[at], rgb[at + 1], rgb[at + 2] } == colour)
                out.insert({ x, y });
        }
    }
    return out;
}

// Glyph 1 at (x, y), scale s, not mirrored.
Pixels ell(int x, int y, int s = 1)
{
    Pixels out;
    // Each lit cell of the L becomes an s x s square at x + s*column, y + s*row; with s = 2 at
    // (100, 50) the top row covers x 100 to 103.
    for (auto [column, row] : { std::pair { 0, 0 }, { 1, 0 }, { 0, 1 } }) {
        for (int dy = 0; dy < s; ++dy) {
            for (int dx = 0; dx < s; ++dx)
                out.insert({ x + s * column + dx, y + s * row + dy });
        }
    }
    return out;
}

// Set union, so expected drawings of several glyphs can be added up.
Pixels operator+(Pixels a, Pixels const& b)
{
    a.insert(b.begin(), b.end());
    return a;
}

} // namespace

TEST(FrontText, DrawGlyphMirrorsScalesAndSkipsAbsentGlyphs)
{
    struct Case {
        char const* name;
        uint32_t code;
        int32_t scale;
        bool background;
        Pixels ink;
        std::size_t paper;
    };
    // Bit 7 of a row is the leftmost pixel, so row 0xC0 lights columns 0 and 1. A 3-pixel glyph
    // leaves 61 of its 64 cells to the background, and scale 2 turns each of them into 4 pixels.
    std::vector<Case> const cases {
        { "glyph 1 as stored", 1, 1, false, ell(100, 50), 0 },
        { "$800 mirrors left to right: bit 7 lands in the rightmost column",
          0x801,
          1,
          false,
          { { 107, 50 }, { 106, 50 }, { 107, 51 } },
          0 },
        { "$1000 mirrors top to bottom", 0x1001, 1, false, { { 100, 57 }, { 101, 57 }, { 100, 56 } }, 0 },
        { "both mirrors", 0x1801, 1, false, { { 107, 57 }, { 106, 57 }, { 107, 56 } }, 0 },
        { "bits above 12 are ignored", 0x2001, 1, false, ell(100, 50), 0 },
        { "scale 3 paints 3 x 3 squares", 1, 3, false, ell(100, 50, 3), 0 },
        { "scale 0 paints as 1", 1, 0, false, ell(100, 50), 0 },
        { "a negative scale paints as 1", 1, -5, false, ell(100, 50), 0 },
        { "a background fills the unlit pixels", 1, 1, true, ell(100, 50), 61 },
        { "a scaled background", 1, 2, true, ell(100, 50, 2), 61 * 4 },
        { "an absent glyph paints nothing, not even its background", 2, 1, true, {}, 0 },
        { "an index past the table paints nothing", 128, 1, true, {}, 0 },
    };
    FontSet const font = small_font();
    for (auto const& c : cases) {
        render::Frame frame;
        frame.clear(render::BLACK);
        GlyphStyle style { .scale = c.scale, .color = INK };
        if (c.background)
            style.background = PAPER;
        draw_glyph(font, frame, c.code, 100, 50, style);
        EXPECT_EQ(painted(frame, INK), c.ink) << c.name;
        EXPECT_EQ(painted(frame, PAPER).size(), c.paper) << c.name;
    }
}

TEST(FrontText, DrawTextPlacesBytesInCellsAndWraps)
{
    std::string thirty(30, ' ');
    thirty[0] = 'A';
    thirty[26] = 'A';
    thirty[29] = 'A';
    struct Case {
        char const* name;
        std::string text;
        uint32_t columns;
        int32_t scale;
        Pixels ink;
    };
    // Cells are 8 * scale pixels wide and tall. In the thirty-byte case, bytes 26 to 29 wrap to a
    // row 16 pixels lower, and byte 29 is column 3 of it, 48 pixels right of x. Each byte takes
    // its own cell, so the two bytes of É leave two empty cells and the last A sits at 10 + 24.
    std::vector<Case> const cases {
        { "one line", "AA", 2, 1, ell(10, 20) + ell(18, 20) },
        { "columns 26: bytes 26..29 go to a second row 8 x scale lower, from x again", thirty, 26, 2,
          ell(10, 20, 2) + ell(10, 36, 2) + ell(10 + 3 * 16, 36, 2) },
        { "a byte of 128 or more keeps an empty cell",
          "A\xC3\x89"
          "A",
          4, 1, ell(10, 20) + ell(34, 20) },
        { "columns 0 acts as 1", "AA", 0, 1, ell(10, 20) + ell(10, 28) },
        { "an empty text draws nothing", "", 1, 1, {} },
    };
    FontSet const font = small_font();
    for (auto const& c : cases) {
        render::Frame frame;
        frame.clear(render::BLACK);
        draw_text(frame, font, c.text, 10, 20, c.columns,
                  GlyphStyle { .background = PAPER, .scale = c.scale, .color = INK });
        EXPECT_EQ(painted(frame, INK), c.ink) << c.name;
    }
}

TEST(FrontText, OptionsLineDrawsPercentAsStrokes)
{
    FontSet const font = small_font();
    render::Frame frame;
    frame.clear(render::BLACK);
    draw_options_line(font, frame, 100, 50, "25%", INK);

    // '2' and '5' take the cells at 100 and 108. The percent sign fills the cell at 116 with two 2
    // x 2 dots and a seven-pixel diagonal from (122, 50) down to (116, 56).
    Pixels percent { { 116, 50 }, { 117, 50 }, { 116, 51 }, { 117, 51 },
                     { 121, 55 }, { 122, 55 }, { 121, 56 }, { 122, 56 } };
    for (int k = 0; k <= 6; ++k)
        percent.insert({ 122 - k, 50 + k });
    EXPECT_EQ(painted(frame, INK), ell(100, 50) + ell(108, 50) + percent);

    // Strokes below line 223 are dropped, the ones above it kept.
    frame.clear(render::BLACK);
    // At y 220 only stroke rows 220 to 223 can survive, and the kept set moves each expected pixel
    // by the offset from (116, 50) to (0, 220).
    draw_options_line(font, frame, 0, 220, "%", INK);
    Pixels kept;
    for (auto [x, y] : percent) {
        if (y - 50 + 220 <= 223)
            kept.insert({ x - 116, y - 50 + 220 });
    }
    EXPECT_EQ(painted(frame, INK), kept);
}

TEST(FrontText, PracticeLineWalksCharactersAndDrawsDashAsABar)
{
    FontSet const font = small_font();
    render::Frame frame;
    frame.clear(render::BLACK);
    // A, dash, a two-byte character (one empty cell), the absent space, A.
    draw_practice_line(font, frame, 40, 60, "A-\xC3\x89 A", INK);
    // Unlike draw_text, this walks characters rather than bytes. É takes one cell at 56 and the
    // absent space one at 64, so the second A lands at 72. The dash is a 4-pixel bar on row 4 of
    // its cell at 48, from x 50 to 53.
    Pixels bar { { 50, 64 }, { 51, 64 }, { 52, 64 }, { 53, 64 } };
    EXPECT_EQ(painted(frame, INK), ell(40, 60) + bar + ell(72, 60));
}

TEST(FrontText, FixedDigits)
{
    struct Case {
        uint32_t value;
        std::size_t width;
        std::string expected;
    };
    // The lowest width digits are kept and the leading zeros of what is kept are blanked. For
    // example, 123456789 in 8 keeps 23456789, and 3000 in 3 keeps 000, which is all blanked.
    std::vector<Case> const cases {
        { 0, 8, "        " },
        { 5, 4, "   5" },
        { 1200, 4, "1200" },
        { 1005, 4, "1005" }, // only leading zeros become spaces
        { 123456789, 8, "23456789" },
        { 3000, 3, "   " }, // the kept digits are all 0
        { 4294967295u, 12, "  4294967295" },
        { 7, 0, "" },
    };
    for (auto const& c : cases)
        EXPECT_EQ(fixed_digits(c.value, c.width), c.expected) << c.value << " width " << c.width;
}

TEST(FrontText, TakeCharsKeepsWholeCharacters)
{
    std::string notice;
    for (int i = 0; i < 40; ++i)
        notice += static_cast<char>('A' + i % 26);
    struct Case {
        char const* name;
        std::string text;
        std::size_t count;
        std::string expected;
    };
    // Characters are counted from UTF-8 lead bytes. A byte that leads nothing counts alone, and an
    // incomplete sequence at the end counts byte by byte. So A plus two bytes of a three-byte
    // character, cut to 2, keeps A and one byte.
    std::vector<Case> const cases {
        { "a 40-character notice cut to 36", notice, 36, notice.substr(0, 36) },
        { "a shorter text whole", "SAVED", 36, "SAVED" },
        { "two-byte characters are not split",
          "\xC3\x89"
          "COLE",
          1, "\xC3\x89" },
        { "three-byte characters count once", "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E", 2, "\xE6\x97\xA5\xE6\x9C\xAC" },
        { "four-byte characters count once", "\xF0\x9F\x8E\xAE!", 1, "\xF0\x9F\x8E\xAE" },
        { "a stray byte counts as one character",
          "\xFF"
          "AB",
          2,
          "\xFF"
          "A" },
        { "a cut-off encoding at the end is kept byte by byte", "A\xE6\x97", 2, "A\xE6" },
        { "count 0", "ABC", 0, "" },
    };
    for (auto const& c : cases)
        EXPECT_EQ(take_chars(c.text, c.count), c.expected) << c.name;

    EXPECT_EQ(upper_ascii("Run 1-2 \xC3\xA9t\xC3\xA9"), "RUN 1-2 \xC3\xA9T\xC3\xA9") << "bytes past ASCII stay";
}

} // namespace front_text_cases
