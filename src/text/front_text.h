#pragma once

// Text painted straight into the frame by the front-end screens: each lit
// pixel of a one-bit glyph becomes a filled square, so text scales by whole
// numbers and draws over anything. Also the two string helpers of score and
// menu texts.

#include "render/color.h"
#include "text/font.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quillon::render {
class Frame;
}

namespace quillon::text {

struct GlyphStyle {
    std::optional<render::Color> background; // when set, unlit pixels are painted too
    int32_t scale = 1;                       // below 1 paints as 1
    render::Color color { 255, 255, 255 };
};

// Glyph code bits above the index (bits 0..10), as in a name-table word.
inline constexpr uint32_t GLYPH_INDEX_MASK = 0x7FF;
inline constexpr uint32_t MIRROR_LEFT_RIGHT = 0x800;
inline constexpr uint32_t MIRROR_TOP_BOTTOM = 0x1000;

// One glyph with its top-left corner at (x, y) of the 320-wide screen. An index
// past the table or an absent glyph draws nothing, not even the background.
void draw_glyph(FontSet const& font, render::Frame& frame, uint32_t code, int32_t x, int32_t y,
                GlyphStyle const& style);

// Text byte by byte: byte i in cell (i mod columns, i div columns), cells 8 × scale
// pixels. Bytes of 128 or more keep their cell empty. Columns 0 counts as 1.
void draw_text(render::Frame& frame, FontSet const& font, std::string_view text, int32_t x, int32_t y, uint32_t columns,
               GlyphStyle const& style);

// One line of the options screen: scale 1, no background, "%" drawn as strokes.
void draw_options_line(FontSet const& font, render::Frame& frame, int32_t x, int32_t y, std::string_view text,
                       render::Color color);

// One line of the practice menu: one cell a character (not a byte), "-" drawn as a
// bar, characters beyond ASCII left empty.
void draw_practice_line(FontSet const& font, render::Frame& frame, int32_t x, int32_t y, std::string_view text,
                        render::Color color);

// A window text's character: codes above 96 are the window-frame pieces kept
// with the font (bit 3 set: the blank fill), any other its character-map entry.
uint32_t window_glyph(FontSet const& font, uint8_t c);

// `value` copied into `text` from `at` when it fits whole; otherwise nothing is written.
void write_chars(std::vector<uint8_t>& text, std::size_t at, std::string_view value);

// ASCII a..z made upper case, other bytes kept: the font has capitals only.
std::string upper_ascii(std::string_view text);

// The value as exactly `width` characters: the last `width` decimal digits with
// their leading zeros shown as spaces (all spaces for a kept 0). Width at most 65535.
std::string fixed_digits(uint32_t value, std::size_t width);

// The first `count` characters, never splitting an encoding; a byte that begins no
// well-formed character counts as one.
std::string take_chars(std::string_view text, std::size_t count);

// Words packed greedily into lines of at most `width` bytes; a longer word is cut into pieces of `width`.
std::vector<std::string> wrap_words(std::string_view text, std::size_t width);

} // namespace quillon::text
