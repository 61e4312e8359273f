/*
 * Draws short strings in a 3×5 pixel font straight into a frame: draw_viewer_text walks the text
 * one code point at a time, glyph_rows finds that character's pattern in the table, and each set
 * pixel is plotted in the given colour. Every character, drawn or not, advances four pixels.
 */
#include "render/frame.h"
#include "viewer/viewer.h"

namespace quillon::viewer {

// Each glyph as five rows of left, middle and right pixels, # set.
static constexpr char const* ROWS[][2] = {
    { "$", ".## ##. .## ##. .#." }, { "-", "... ... ### ... ..." }, { "/", "..# ..# .#. #.. #.." },
    { "0", "### #.# #.# #.# ###" }, { "1", ".#. ##. .#. .#. ###" }, { "2", "##. ..# .#. #.. ###" },
    { "3", "##. ..# .#. ..# ##." }, { "4", "#.# #.# ### ..# ..#" }, { "5", "### #.. ##. ..# ##." },
    { "6", ".## #.. ### #.# ###" }, { "7", "### ..# .#. .#. .#." }, { "8", "### #.# ### #.# ###" },
    { "9", "### #.# ### ..# ##." }, { ":", "... .#. ... .#. ..." }, { "A", ".#. #.# ### #.# #.#" },
    { "B", "##. #.# ##. #.# ##." }, { "C", ".## #.. #.. #.. .##" }, { "D", "##. #.# #.# #.# ##." },
    { "E", "### #.. ##. #.. ###" }, { "F", "### #.. ##. #.. #.." }, { "G", ".## #.. #.# #.# .##" },
    { "H", "#.# #.# ### #.# #.#" }, { "I", "### .#. .#. .#. ###" }, { "J", "..# ..# ..# #.# .#." },
    { "K", "#.# #.# ##. #.# #.#" }, { "L", "#.. #.. #.. #.. ###" }, { "M", "#.# ### ### #.# #.#" },
    { "N", "#.# ### ### ### #.#" }, { "O", ".#. #.# #.# #.# .#." }, { "P", "##. #.# ##. #.. #.." },
    { "Q", ".#. #.# #.# .## ..#" }, { "R", "##. #.# ##. #.# #.#" }, { "S", ".## #.. .#. ..# ##." },
    { "T", "### .#. .#. .#. .#." }, { "U", "#.# #.# #.# #.# ###" }, { "V", "#.# #.# #.# #.# .#." },
    { "W", "#.# #.# ### ### #.#" }, { "X", "#.# #.# .#. #.# #.#" }, { "Y", "#.# #.# .#. .#. .#." },
    { "Z", "### ..# .#. #.. ###" },
};

// Linear search of the table by ASCII code; nullptr for anything without a glyph, such as lower
// case, space or U+FFFD.
static char const* glyph_rows(char32_t ch)
{
    for (auto const& row : ROWS)
        if (char32_t(static_cast<unsigned char>(row[0][0])) == ch)
            return row[1];
    return nullptr;
}

void draw_viewer_text(render::Frame& frame, std::int32_t x, std::int32_t y, std::string_view text, render::Color color)
{
    std::int64_t k = 0;
    for (std::size_t i = 0; i < text.size(); ++k) {
        // One Unicode code point per character; only ASCII has glyphs.
        unsigned char const lead = static_cast<unsigned char>(text[i]);
        // Length comes from the UTF-8 lead byte, and a stray continuation byte counts as one
        // character. Example: "é" (C3 A9) is one two-byte character.
        std::size_t length = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
        // Every non-ASCII code point becomes U+FFFD, which has no glyph, so it leaves a blank
        // cell.
        char32_t const ch = length == 1 ? char32_t(lead) : char32_t(0xFFFD);
        i += length;
        char const* rows = glyph_rows(ch);
        if (!rows)
            continue;
        std::int64_t const left = std::int64_t(x) + 4 * k;
        // Each row is three characters plus a separating space, hence 4 × r + c.
        for (int r = 0; r < 5; ++r)
            for (int c = 0; c < 3; ++c)
                if (rows[4 * r + c] == '#')
                    frame.pixel(std::int32_t(left + c), y + r, color);
    }
}

} // namespace quillon::viewer
