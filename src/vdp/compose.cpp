#include "vdp/compose.h"

namespace quillon::vdp_detail {

namespace {

uint8_t nibble_at(Vdp const& vdp, uint32_t tile, unsigned row, unsigned column)
{
    // A tile row is four bytes, two pixels a byte, high nibble first; addresses wrap at 16 bits.
    uint8_t byte = vdp.vram[(tile * 32u + row * 4u + column / 2u) & 0xFFFFu];
    return (column & 1u) ? (byte & 0x0F) : (byte >> 4);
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
        for (unsigned m = 0; m < span; ++m) {
            int x = left + static_cast<int>(m);
            if (x < 0 || x >= Vdp::SCREEN_WIDTH || out[x] != 0)
                continue;
            unsigned column = flip_h ? span - 1 - m : m;
            // Sprite cells run column by column.
            uint32_t tile = first_tile + (column / 8) * height + row / 8;
            uint8_t value = nibble_at(vdp, tile, row & 7u, column & 7u);
            if (value != 0)
                out[x] = static_cast<uint8_t>((priority ? 0x80u : 0u) | (palette * 16u + value));
        }
    }
}

void fetch_plane_line(Vdp const& vdp, uint16_t plane_base, Plane plane, int line,
    std::span<PlanePixel, Vdp::SCREEN_WIDTH> out)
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
    uint16_t word = 0;
    for (int x = 0; x < Vdp::SCREEN_WIDTH; ++x) {
        if (x == 0 || (column & 7) == 0)
            word = vdp.read_word(static_cast<uint16_t>(plane_base + (row_start + static_cast<uint32_t>(column / 8)) * 2u));
        unsigned row = (word & 0x1000u) ? 7u - row_in_cell : row_in_cell;
        unsigned pixel = static_cast<unsigned>(column & 7);
        if (word & 0x0800u)
            pixel = 7u - pixel;
        uint8_t value = nibble_at(vdp, word & 0x7FFu, row, pixel);
        out[x] = PlanePixel { (word & 0x8000u) != 0, static_cast<uint8_t>(((word >> 13) & 3u) * 16u + value) };
        if (++column == width_px)
            column = 0;
    }
}

void compose_line(Vdp const& vdp, SpriteWalk const& walk, ColorTable const& colors, int line,
    std::span<Color, Vdp::SCREEN_WIDTH> out)
{
    SpriteLine sprites;
    fetch_sprite_line(vdp, walk, line, sprites);
    std::array<PlanePixel, Vdp::SCREEN_WIDTH> plane_b;
    std::array<PlanePixel, Vdp::SCREEN_WIDTH> plane_a;
    fetch_plane_line(vdp, vdp.plane_b_base, Plane::B, line, plane_b);
    fetch_plane_line(vdp, vdp.plane_a_base, Plane::A, line, plane_a);

    uint8_t backdrop = vdp.backdrop & 63u;
    for (int x = 0; x < Vdp::SCREEN_WIDTH; ++x) {
        PlanePixel a = plane_a[x];
        PlanePixel b = plane_b[x];
        bool a_opaque = (a.color & 15u) != 0;
        bool b_opaque = (b.color & 15u) != 0;

        // Plane A wins unless only plane B has priority; a transparent winner shows the other plane.
        PlanePixel chosen;
        if (a.priority)
            chosen = a_opaque ? a : b;
        else if (b.priority)
            chosen = b_opaque ? b : a;
        else
            chosen = a_opaque ? a : b;
        bool opaque = (chosen.color & 15u) != 0;
        uint8_t plane_color = opaque ? chosen.color : 0;
        bool plane_in_front = opaque && chosen.priority;
        unsigned base = (a.priority || b.priority) ? NORMAL : SHADOW;

        uint8_t sprite = sprites[x];
        bool has_sprite = sprite != 0;
        bool sprite_priority = (sprite & 0x80u) != 0;
        uint8_t sprite_color = sprite & 0x3Fu;

        uint8_t color;
        unsigned intensity;
        if (!vdp.shadow_highlight) {
            bool plane_shows = !has_sprite || (!sprite_priority && plane_in_front);
            color = plane_shows ? plane_color : sprite_color;
            intensity = NORMAL;
        } else if (!has_sprite) {
            color = plane_color;
            intensity = base;
        } else if (sprite_priority || !plane_in_front) {
            // Colours 62 and 63 are operators: highlight and shadow what lies beneath.
            if (sprite_color == 62) {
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
        } else {
            color = plane_color;
            intensity = base;
        }
        if ((color & 15u) == 0)
            color = backdrop;
        out[x] = colors.at[intensity][color & 63u];
    }
}

} // namespace quillon::vdp_detail
