#include "vdp/compose.h"

namespace quillon::vdp_detail {

namespace {

// One tile row as eight nibbles, leftmost pixel in bits 28-31. A row is four
// bytes at tile × 32 + row × 4, a multiple of 4, so it never straddles the
// 16-bit wrap.
uint32_t tile_row(Vdp const& vdp, uint32_t tile, unsigned row)
{
    unsigned address = (tile * 32u + row * 4u) & 0xFFFCu;
    return uint32_t { vdp.vram[address] } << 24 | uint32_t { vdp.vram[address + 1] } << 16
        | uint32_t { vdp.vram[address + 2] } << 8 | vdp.vram[address + 3];
}

// Pixel p (0 = leftmost on screen) of a tile row, mirrored when flipped.
inline unsigned row_pixel(uint32_t bits, unsigned p, bool flip_h)
{
    return flip_h ? (bits >> (p * 4)) & 0xFu : (bits >> (28 - p * 4)) & 0xFu;
}

// A level L (bits 1-3 of a nibble) becomes one 8-bit channel.
template<typename Scale>
Color word_color(uint16_t word, Scale scale)
{
    return Color {
        static_cast<uint8_t>(scale((word >> 1) & 7u)),
        static_cast<uint8_t>(scale((word >> 5) & 7u)),
        static_cast<uint8_t>(scale((word >> 9) & 7u)),
    };
}

} // namespace

uint16_t fade_cram_word(uint16_t word, FadeDirection direction, unsigned step)
{
    uint16_t faded = 0;
    for (unsigned shift = 0; shift < 12; shift += 4) {
        unsigned nibble = (word >> shift) & 0xFu;
        unsigned result = direction == FadeDirection::Out ? (nibble > step ? nibble - step : 0u)
                                                          : (nibble < step ? nibble : step);
        faded = static_cast<uint16_t>(faded | result << shift);
    }
    return faded;
}

Color shadow_color(uint16_t word)
{
    return word_color(word, [](unsigned level) { return level * 255u / 14u; });
}

Color normal_color(uint16_t word)
{
    return word_color(word, [](unsigned level) { return level * 255u / 7u; });
}

Color highlight_color(uint16_t word)
{
    // Highlight is half way from the shadow level up to full: (L × 255 + 7 × 255) / 14.
    return word_color(word, [](unsigned level) { return (level * 255u + 1785u) / 14u; });
}

ColorTable color_table(std::span<uint16_t const, Vdp::CRAM_SIZE> cram, FadeDirection direction, unsigned step)
{
    ColorTable table;
    for (unsigned i = 0; i < Vdp::CRAM_SIZE; ++i) {
        uint16_t word = fade_cram_word(cram[i], direction, step);
        table.at[SHADOW][i] = shadow_color(word);
        table.at[NORMAL][i] = normal_color(word);
        table.at[HIGHLIGHT][i] = highlight_color(word);
    }
    return table;
}

SpriteWalk walk_sprites(Vdp const& vdp)
{
    SpriteWalk walk;
    unsigned entry = 0;
    // A chain that loops is cut after the table's 80 entries.
    while (walk.count < Vdp::SPRITE_COUNT) {
        walk.entries[walk.count++] = static_cast<uint8_t>(entry);
        unsigned link = vdp.sat[entry][1] & 0x7Fu;
        if (link == 0 || link >= Vdp::SPRITE_COUNT)
            break;
        entry = link;
    }
    return walk;
}

void fetch_sprite_line(Vdp const& vdp, SpriteWalk const& walk, int line, SpriteLine& out)
{
    out.fill(0);
    bool met_one = false;
    unsigned previous_x = 0;
    for (unsigned n = 0; n < walk.count; ++n) {
        auto const& entry = vdp.sat[walk.entries[n]];
        int top = static_cast<int>(entry[0] & 0x1FFu) - 128;
        unsigned height = ((entry[1] >> 8) & 3u) + 1u;
        unsigned width = ((entry[1] >> 10) & 3u) + 1u;
        if (line < top || line >= top + static_cast<int>(height * 8))
            continue;
        unsigned x_value = entry[3] & 0x1FFu;
        // A sprite at x = −128 after one elsewhere on the line masks the rest of that line.
        if (x_value == 0 && met_one && previous_x != 0)
            break;
        met_one = true;
        previous_x = x_value;

        uint16_t attribute = entry[2];
        bool priority = (attribute & 0x8000u) != 0;
        unsigned palette = (attribute >> 13) & 3u;
        bool flip_v = (attribute & 0x1000u) != 0;
        bool flip_h = (attribute & 0x0800u) != 0;
        unsigned first_tile = attribute & 0x7FFu;
        unsigned row = static_cast<unsigned>(line - top);
        if (flip_v)
            row = height * 8 - 1 - row;
        int left = static_cast<int>(x_value) - 128;
        unsigned span = width * 8;
        uint8_t attribute_bits = static_cast<uint8_t>((priority ? 0x80u : 0u) | palette * 16u);
        for (unsigned m = 0; m < span;) {
            int x = left + static_cast<int>(m);
            if (x >= Vdp::SCREEN_WIDTH)
                break;
            if (x + 8 <= 0) {
                m += 8;
                continue;
            }
            // One cell's row at a time; cells run column by column.
            unsigned column = flip_h ? span - 1 - m : m;
            uint32_t bits = tile_row(vdp, first_tile + (column / 8) * height + row / 8, row & 7u);
            for (unsigned p = 0; p < 8; ++p, ++x) {
                if (x < 0 || x >= Vdp::SCREEN_WIDTH || out[x] != 0)
                    continue;
                unsigned value = row_pixel(bits, p, flip_h);
                if (value != 0)
                    out[x] = static_cast<uint8_t>(attribute_bits | value);
            }
            m += 8;
        }
    }
}

void fetch_plane_packed(Vdp const& vdp, uint16_t plane_base, Plane plane, int line, PackedLine& out)
{
    // A plane size of 0 is never set by a screen; it reads as one cell rather than dividing by zero.
    uint32_t cells_wide = vdp.plane_width ? vdp.plane_width : 1u;
    int64_t width_px = int64_t { cells_wide } * 8;
    int64_t height_px = int64_t { vdp.plane_height ? vdp.plane_height : 1u } * 8;
    unsigned index = plane == Plane::A ? 0 : 1;

    int64_t v = (int64_t { line } + vdp.vertical_scroll[index]) % height_px;
    if (v < 0)
        v += height_px;
    uint32_t cell_row = static_cast<uint32_t>(v / 8);
    unsigned row_in_cell = static_cast<unsigned>(v % 8);

    int h = 0;
    if (line >= 0 && line < Vdp::SCREEN_HEIGHT)
        h = plane == Plane::A ? vdp.line_scroll[line].plane_a : vdp.line_scroll[line].plane_b;
    int64_t column = (-int64_t { h }) % width_px;
    if (column < 0)
        column += width_px;

    uint32_t row_start = cell_row * cells_wide;
    int x = 0;
    // The first cell may start part-way in; every later one starts at its pixel 0.
    unsigned first = static_cast<unsigned>(column & 7);
    column -= first;
    while (x < Vdp::SCREEN_WIDTH) {
        uint16_t word = vdp.read_word(static_cast<uint16_t>(plane_base + (row_start + static_cast<uint32_t>(column / 8)) * 2u));
        unsigned row = (word & 0x1000u) ? 7u - row_in_cell : row_in_cell;
        uint32_t bits = tile_row(vdp, word & 0x7FFu, row);
        bool flip_h = (word & 0x0800u) != 0;
        uint8_t attribute_bits = static_cast<uint8_t>((word & 0x8000u ? 0x80u : 0u) | ((word >> 13) & 3u) * 16u);
        for (unsigned p = first; p < 8 && x < Vdp::SCREEN_WIDTH; ++p)
            out[x++] = static_cast<uint8_t>(attribute_bits | row_pixel(bits, p, flip_h));
        first = 0;
        column += 8;
        if (column >= width_px)
            column = 0;
    }
}

void fetch_plane_line(Vdp const& vdp, uint16_t plane_base, Plane plane, int line,
    std::span<PlanePixel, Vdp::SCREEN_WIDTH> out)
{
    PackedLine packed;
    fetch_plane_packed(vdp, plane_base, plane, line, packed);
    for (int x = 0; x < Vdp::SCREEN_WIDTH; ++x)
        out[x] = PlanePixel { (packed[x] & 0x80u) != 0, static_cast<uint8_t>(packed[x] & 0x3Fu) };
}

void compose_line(Vdp const& vdp, SpriteWalk const& walk, ColorTable const& colors, int line,
    std::span<Color, Vdp::SCREEN_WIDTH> out)
{
    SpriteLine sprites;
    fetch_sprite_line(vdp, walk, line, sprites);
    PackedLine plane_b;
    PackedLine plane_a;
    fetch_plane_packed(vdp, vdp.plane_b_base, Plane::B, line, plane_b);
    fetch_plane_packed(vdp, vdp.plane_a_base, Plane::A, line, plane_a);

    uint8_t backdrop = vdp.backdrop & 63u;
    auto const& normal = colors.at[NORMAL];
    for (int x = 0; x < Vdp::SCREEN_WIDTH; ++x) {
        uint8_t a = plane_a[x];
        uint8_t b = plane_b[x];
        bool a_priority = (a & 0x80u) != 0;
        bool b_priority = (b & 0x80u) != 0;
        bool a_opaque = (a & 15u) != 0;
        // Plane A wins unless only plane B has priority; a transparent winner shows the other plane.
        bool take_b = (!a_priority && b_priority) ? (b & 15u) != 0 : !a_opaque;
        uint8_t chosen = take_b ? b : a;
        bool opaque = (chosen & 15u) != 0;
        uint8_t plane_color = opaque ? (chosen & 0x3Fu) : 0;
        bool plane_in_front = opaque && (chosen & 0x80u);

        uint8_t sprite = sprites[x];
        bool sprite_priority = (sprite & 0x80u) != 0;
        uint8_t sprite_color = sprite & 0x3Fu;

        if (!vdp.shadow_highlight) {
            bool plane_shows = sprite == 0 || (!sprite_priority && plane_in_front);
            uint8_t color = plane_shows ? plane_color : sprite_color;
            out[x] = normal[(color & 15u) ? color : backdrop];
            continue;
        }

        unsigned base = (a_priority || b_priority) ? NORMAL : SHADOW;
        uint8_t color;
        unsigned intensity;
        if (sprite == 0 || (!sprite_priority && plane_in_front)) {
            color = plane_color;
            intensity = base;
        } else if (sprite_color == 62) {
            // Colours 62 and 63 are operators: highlight and shadow what lies beneath.
            color = plane_color;
            intensity = base + 1;
        } else if (sprite_color == 63) {
            color = plane_color;
            intensity = SHADOW;
        } else if (sprite_priority || sprite_color == 14 || sprite_color == 30 || sprite_color == 46) {
            color = sprite_color;
            intensity = NORMAL;
        } else {
            color = sprite_color;
            intensity = base;
        }
        out[x] = colors.at[intensity][(color & 15u) ? color : backdrop];
    }
}

} // namespace quillon::vdp_detail
