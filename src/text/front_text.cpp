/*
 * Paints text and simple strokes into a frame. Every glyph pixel becomes a filled square of the
 * style's scale. Positions are computed in 64 bits and painted only when they fit in int32. The
 * line drawers map bytes through the font map and feed draw_glyph; they handle "%" and "-"
 * themselves. The string helpers shape score and menu texts before drawing.
 */
#include "text/front_text.h"

#include "core/utf8.h"
#include "render/frame.h"

#include <fmt/format.h>

#include <algorithm>
#include <limits>
#include <utility>

namespace quillon::text {
namespace {

constexpr int64_t CELL = 8;
// 2^33 pixels, far past any frame from an int32 origin.
constexpr int64_t OFF_ANY_FRAME = int64_t { 1 } << 33;

bool fits_int32(int64_t value)
{
    return value >= std::numeric_limits<int32_t>::min() && value <= std::numeric_limits<int32_t>::max();
}

// A glyph cell placed past the signed 32-bit screen range is off every frame.
void draw_glyph_at(FontSet const& font, render::Frame& frame, uint32_t code, int64_t x, int64_t y,
                   GlyphStyle const& style)
{
    if (fits_int32(x) && fits_int32(y))
        draw_glyph(font, frame, code, static_cast<int32_t>(x), static_cast<int32_t>(y), style);
}

uint32_t glyph_of(FontSet const& font, uint8_t byte)
{
    // A byte past ASCII maps to the blank glyph 0.
    return byte < GLYPH_COUNT ? font.font_map[byte] : 0;
}

void pixel_at(render::Frame& frame, int64_t x, int64_t y, render::Color color)
{
    if (fits_int32(x) && fits_int32(y))
        frame.pixel(static_cast<int32_t>(x), static_cast<int32_t>(y), color);
}

// Two 2 × 2 dots and a seven-pixel diagonal, in the cell at (x, y).
void draw_percent(render::Frame& frame, int64_t x, int64_t y, render::Color color)
{
    // Dots at offsets (0,0) and (5,5), with k % 2 and k / 2 walking each 2 × 2 square; the
    // diagonal runs from (6,0) to (0,6).
    for (auto [dx, dy] : { std::pair { 0, 0 }, std::pair { 5, 5 } }) {
        for (int k = 0; k < 4; ++k)
            pixel_at(frame, x + dx + k % 2, y + dy + k / 2, color);
    }
    for (int k = 0; k <= 6; ++k)
        pixel_at(frame, x + 6 - k, y + k, color);
}

} // namespace

void draw_glyph(FontSet const& font, render::Frame& frame, uint32_t code, int32_t x, int32_t y, GlyphStyle const& style)
{
    uint32_t index = code & GLYPH_INDEX_MASK;
    if (index >= GLYPH_COUNT || !font.glyphs[index].present)
        return;
    // With scale 2 and x 10, column 3 lands at 16; mirrored it lands at 10 + 2 × 4 = 18.
    int64_t s = std::max(style.scale, 1);
    bool mirror_x = (code & MIRROR_LEFT_RIGHT) != 0;
    bool mirror_y = (code & MIRROR_TOP_BOTTOM) != 0;
    for (int row = 0; row < 8; ++row) {
        uint8_t bits = font.glyphs[index].rows[row];
        int64_t top = y + s * (mirror_y ? 7 - row : row);
        for (int column = 0; column < 8; ++column) {
            bool lit = (bits >> (7 - column)) & 1;
            // Unlit pixels are skipped unless a background colour is set.
            if (!lit && !style.background)
                continue;
            int64_t left = x + s * (mirror_x ? 7 - column : column);
            if (!fits_int32(left) || !fits_int32(top))
                continue;
            frame.rect(static_cast<int32_t>(left), static_cast<int32_t>(top), static_cast<int32_t>(s),
                       static_cast<int32_t>(s), lit ? style.color : *style.background);
        }
    }
}

void draw_text(render::Frame& frame, FontSet const& font, std::string_view text, int32_t x, int32_t y, uint32_t columns,
               GlyphStyle const& style)
{
    // With 10 columns, byte 23 lands in column 3, row 2.
    uint64_t wrap = std::max<uint32_t>(columns, 1);
    int64_t cell = CELL * std::max(style.scale, 1);
    for (std::size_t i = 0; i < text.size(); ++i) {
        auto column = static_cast<int64_t>(i % wrap);
        auto row = static_cast<int64_t>(i / wrap);
        // Past 2^33 pixels from an int32 origin every cell is off any frame; stop before the products overflow.
        if (column > OFF_ANY_FRAME / cell || row > OFF_ANY_FRAME / cell)
            continue;
        draw_glyph_at(font, frame, glyph_of(font, static_cast<uint8_t>(text[i])), x + column * cell, y + row * cell,
                      style);
    }
}

void draw_options_line(FontSet const& font, render::Frame& frame, int32_t x, int32_t y, std::string_view text,
                       render::Color color)
{
    GlyphStyle style { .color = color };
    for (std::size_t i = 0; i < text.size(); ++i) {
        int64_t left = x + CELL * static_cast<int64_t>(i);
        if (text[i] == '%')
            draw_percent(frame, left, y, color);
        else
            draw_glyph_at(font, frame, glyph_of(font, static_cast<uint8_t>(text[i])), left, y, style);
    }
}

void draw_practice_line(FontSet const& font, render::Frame& frame, int32_t x, int32_t y, std::string_view text,
                        render::Color color)
{
    GlyphStyle style { .color = color };
    int64_t left = x;
    // left advances one cell per character, and length is at least 1, so a malformed byte still
    // moves on.
    for (std::size_t i = 0; i < text.size(); left += CELL) {
        std::size_t length = std::max<std::size_t>(utf8_length_at(text, i), 1);
        if (text[i] == '-') {
            // The 64-bit check on y + 4 means the int32 sum passed below cannot overflow.
            if (fits_int32(left + 2) && fits_int32(int64_t { y } + 4))
                frame.rect(static_cast<int32_t>(left + 2), y + 4, 4, 1, color);
        } else if (length == 1) {
            draw_glyph_at(font, frame, glyph_of(font, static_cast<uint8_t>(text[i])), left, y, style);
        }
        i += length;
    }
}

std::string upper_ascii(std::string_view text)
{
    std::string out(text);
    for (char& c : out) {
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    }
    return out;
}

std::string fixed_digits(uint32_t value, std::size_t width)
{
    // The value is padded to width, then only the last width digits are kept. Value 1234567 with
    // width 4 gives "4567", and 42 with width 5 gives "   42". For 0, find_first_not_of finds
    // nothing, and the min turns every digit into a space.
    std::string digits = fmt::format("{:0{}}", value, width);
    std::string kept = digits.substr(digits.size() - width);
    std::size_t zeros = std::min(kept.find_first_not_of('0'), kept.size());
    std::fill_n(kept.begin(), zeros, ' ');
    return kept;
}

std::string take_chars(std::string_view text, std::size_t count)
{
    std::size_t end = 0;
    // Each character takes at least one byte, so the loop ends within text.size().
    for (std::size_t taken = 0; taken < count && end < text.size(); ++taken)
        end += std::max<std::size_t>(utf8_length_at(text, end), 1);
    return std::string(text.substr(0, end));
}

std::vector<std::string> wrap_words(std::string_view text, std::size_t width)
{
    std::vector<std::string> lines;
    if (width == 0)
        return lines;
    std::string line;
    auto is_space = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; };
    std::size_t i = 0;
    while (i < text.size()) {
        // Leading whitespace is skipped, so runs of spaces collapse and an empty word only appears
        // at the end.
        while (i < text.size() && is_space(text[i]))
            ++i;
        std::size_t end = i;
        while (end < text.size() && !is_space(text[end]))
            ++end;
        if (end == i)
            break;
        std::string_view word(text.data() + i, end - i);
        i = end;
        // Width 5 turns "ab cdefghijk" into "ab", "cdefg" and "hijk"; the piece left of a cut word
        // starts the next line.
        if (!line.empty() && line.size() + 1 + word.size() <= width) {
            line += ' ';
            line += word;
            continue;
        }
        if (!line.empty())
            lines.push_back(std::exchange(line, {}));
        while (word.size() > width) {
            lines.emplace_back(word.substr(0, width));
            word.remove_prefix(width);
        }
        line = word;
    }
    if (!line.empty())
        lines.push_back(line);
    return lines;
}

uint32_t window_glyph(FontSet const& font, uint8_t c)
{
    // Bit 3 selects word 8. Otherwise the low nibble indexes: 99 uses word 3, 104 uses word 8, and
    // 112 uses word 0.
    if (c > 96)
        return font.symbol_words[(c & 8) ? 8 : (c & 15)];
    return font.font_map[c];
}

void write_chars(std::vector<uint8_t>& text, std::size_t at, std::string_view value)
{
    // Testing at first keeps size - at from wrapping below zero.
    if (at <= text.size() && value.size() <= text.size() - at)
        std::copy(value.begin(), value.end(), text.begin() + static_cast<std::ptrdiff_t>(at));
}

} // namespace quillon::text
