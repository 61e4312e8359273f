#include "vdp/compose.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace quillon::vdp::detail {

namespace {

// The byte order of the eight-pixel words below: pixel 0 is the lowest byte.
static_assert(std::endian::native == std::endian::little);

constexpr uint64_t EVERY_BYTE = 0x0101010101010101u;

// A tile byte's two pixels as two bytes, left pixel first; or right pixel first for a flipped row.
constexpr auto SPLIT = [] {
    std::array<std::array<uint16_t, 256>, 2> table {};
    for (unsigned byte = 0; byte < 256; ++byte) {
        table[0][byte] = static_cast<uint16_t>((byte >> 4) | (byte & 15u) << 8);
        table[1][byte] = static_cast<uint16_t>((byte & 15u) | (byte >> 4) << 8);
    }
    return table;
}();

// The eight pixel values of one tile row, one a byte, leftmost on screen in the lowest byte.
inline uint64_t row_pixels(Vdp const& vdp, uint32_t tile, unsigned row, bool flip_h)
{
    // A row is four bytes at tile × 32 + row × 4, a multiple of 4, so it never straddles the 16-bit wrap.
    uint8_t const* bytes = vdp.vram.data() + ((tile * 32u + row * 4u) & 0xFFFCu);
    auto const& split = SPLIT[flip_h ? 1 : 0];
    if (flip_h)
        return uint64_t { split[bytes[3]] } | uint64_t { split[bytes[2]] } << 16 | uint64_t { split[bytes[1]] } << 32
            | uint64_t { split[bytes[0]] } << 48;
    return uint64_t { split[bytes[0]] } | uint64_t { split[bytes[1]] } << 16 | uint64_t { split[bytes[2]] } << 32
        | uint64_t { split[bytes[3]] } << 48;
}

// 0x80 in every byte that is not zero (for bytes up to $7F).
constexpr uint64_t nonzero_bytes(uint64_t bytes) { return ((bytes + 0x7F * EVERY_BYTE) | bytes) & (0x80 * EVERY_BYTE); }

// A level L (bits 1-3 of a nibble) becomes one 8-bit channel.
template <typename Scale>
render::Color word_color(uint16_t word, Scale scale)
{
    return render::Color {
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
        unsigned result
            = direction == FadeDirection::Out ? (nibble > step ? nibble - step : 0u) : (nibble < step ? nibble : step);
        faded = static_cast<uint16_t>(faded | result << shift);
    }
    return faded;
}

render::Color shadow_color(uint16_t word)
{
    return word_color(word, [](unsigned level) { return level * 255u / 14u; });
}

render::Color normal_color(uint16_t word)
{
    return word_color(word, [](unsigned level) { return level * 255u / 7u; });
}

render::Color highlight_color(uint16_t word)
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
    // Sprites reach from x = −128 to 383 + 32; margins on both sides spare the pixel loop its range checks.
    constexpr int MARGIN = 128;
    std::array<uint8_t, MARGIN + Vdp::SCREEN_WIDTH + MARGIN> padded;
    padded.fill(0);
    bool met_one = false;
    unsigned previous_x = 0;
    for (unsigned n = 0; n < walk.count; ++n) {
        auto const& entry = vdp.sat[walk.entries[n]];
        int top = static_cast<int>(entry[0] & 0x1FFu) - 128;
        unsigned height = ((entry[1] >> 8) & 3u) + 1u;
        if (line < top || line >= top + static_cast<int>(height * 8))
            continue;
        unsigned x_value = entry[3] & 0x1FFu;
        // A sprite at x = −128 after one elsewhere on the line masks the rest of that line.
        if (x_value == 0 && met_one && previous_x != 0)
            break;
        met_one = true;
        previous_x = x_value;

        unsigned width = ((entry[1] >> 10) & 3u) + 1u;
        int left = static_cast<int>(x_value) - 128;
        if (left >= Vdp::SCREEN_WIDTH || left + static_cast<int>(width * 8) <= 0)
            continue;
        uint16_t attribute = entry[2];
        bool flip_h = (attribute & 0x0800u) != 0;
        unsigned first_tile = attribute & 0x7FFu;
        unsigned row = static_cast<unsigned>(line - top);
        if (attribute & 0x1000u)
            row = height * 8 - 1 - row;
        uint8_t attribute_bits
            = static_cast<uint8_t>((attribute & 0x8000u ? PACKED_PRIORITY : 0u) | ((attribute >> 13) & 3u) * 16u);
        uint8_t* at = padded.data() + MARGIN + left;
        for (unsigned cell = 0; cell < width; ++cell, at += 8) {
            // Cells run column by column; a flipped sprite takes its columns from the right.
            unsigned column = flip_h ? width - 1 - cell : cell;
            uint64_t values = row_pixels(vdp, first_tile + column * height + row / 8, row & 7u, flip_h);
            if (values == 0)
                continue;
            // Opaque pixels land only where the line is still empty: earlier entries cover later ones.
            uint64_t existing;
            std::memcpy(&existing, at, 8);
            uint64_t take = nonzero_bytes(values) & ~nonzero_bytes(existing);
            existing |= (values | attribute_bits * EVERY_BYTE) & ((take >> 7) * 0xFF);
            std::memcpy(at, &existing, 8);
        }
    }
    std::copy_n(padded.begin() + MARGIN, Vdp::SCREEN_WIDTH, out.begin());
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
    // Whole cells go into a buffer one cell longer than the line; the line starts at the first cell's offset.
    std::array<uint8_t, Vdp::SCREEN_WIDTH + 8> cells;
    unsigned first = static_cast<unsigned>(column & 7);
    column -= first;
    for (unsigned x = 0; x < cells.size(); x += 8) {
        uint16_t word
            = vdp.read_word(static_cast<uint16_t>(plane_base + (row_start + static_cast<uint32_t>(column / 8)) * 2u));
        unsigned row = (word & 0x1000u) ? 7u - row_in_cell : row_in_cell;
        uint64_t values = row_pixels(vdp, word & 0x7FFu, row, (word & 0x0800u) != 0);
        auto attribute_bits = static_cast<uint8_t>((word & 0x8000u ? PACKED_PRIORITY : 0u) | ((word >> 13) & 3u) * 16u);
        uint64_t packed = values | attribute_bits * EVERY_BYTE;
        std::memcpy(cells.data() + x, &packed, 8);
        column += 8;
        if (column >= width_px)
            column = 0;
    }
    std::copy_n(cells.begin() + first, Vdp::SCREEN_WIDTH, out.begin());
}

void fetch_plane_line(Vdp const& vdp, uint16_t plane_base, Plane plane, int line,
                      std::span<PlanePixel, Vdp::SCREEN_WIDTH> out)
{
    PackedLine packed;
    fetch_plane_packed(vdp, plane_base, plane, line, packed);
    for (int x = 0; x < Vdp::SCREEN_WIDTH; ++x)
        out[x] = PlanePixel { (packed[x] & PACKED_PRIORITY) != 0, static_cast<uint8_t>(packed[x] & 0x3Fu) };
}

namespace {

// The composition rules as two lookups, built once: the planes' pair of
// pixels gives the plane result, and the plane result with the sprite pixel
// gives the final colour and intensity.
struct MergeTables {
    // [a << 7 | b] -> plane colour | in front << 6 | base intensity normal << 7
    std::array<uint8_t, 128 * 128> planes {};
    // [shadow/highlight][sprite << 8 | plane result] -> intensity << 6 | colour
    std::array<std::array<uint8_t, 128 * 256>, 2> sprites {};
};

uint8_t merge_planes(unsigned a, unsigned b)
{
    bool a_priority = (a & PACKED_PRIORITY) != 0;
    bool b_priority = (b & PACKED_PRIORITY) != 0;
    // Plane A wins unless only plane B has priority; a transparent winner shows the other plane.
    unsigned chosen;
    if (a_priority)
        chosen = (a & 15u) ? a : b;
    else if (b_priority)
        chosen = (b & 15u) ? b : a;
    else
        chosen = (a & 15u) ? a : b;
    bool opaque = (chosen & 15u) != 0;
    unsigned color = opaque ? (chosen & 0x3Fu) : 0u;
    bool in_front = opaque && (chosen & PACKED_PRIORITY);
    bool normal = a_priority || b_priority;
    return static_cast<uint8_t>(color | (in_front ? 0x40u : 0u) | (normal ? 0x80u : 0u));
}

uint8_t merge_sprite(bool shadow_highlight, unsigned sprite, unsigned planes)
{
    unsigned plane_color = planes & 0x3Fu;
    bool plane_in_front = (planes & 0x40u) != 0;
    unsigned base = (planes & 0x80u) ? NORMAL : SHADOW;
    bool sprite_priority = (sprite & PACKED_PRIORITY) != 0;
    unsigned sprite_color = sprite & 0x3Fu;
    bool plane_shows = sprite == 0 || (!sprite_priority && plane_in_front);

    unsigned color;
    unsigned intensity;
    if (!shadow_highlight) {
        color = plane_shows ? plane_color : sprite_color;
        intensity = NORMAL;
    } else if (plane_shows) {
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
    return static_cast<uint8_t>(intensity << 6 | color);
}

MergeTables const& merge_tables()
{
    static MergeTables const tables = [] {
        MergeTables built;
        for (unsigned a = 0; a < 128; ++a)
            for (unsigned b = 0; b < 128; ++b)
                built.planes[a << 7 | b] = merge_planes(a, b);
        for (unsigned mode = 0; mode < 2; ++mode)
            for (unsigned sprite = 0; sprite < 128; ++sprite)
                for (unsigned planes = 0; planes < 256; ++planes)
                    built.sprites[mode][sprite << 8 | planes] = merge_sprite(mode != 0, sprite, planes);
        return built;
    }();
    return tables;
}

} // namespace

void compose_indices(Vdp const& vdp, SpriteWalk const& walk, int line, ResolvedLine& out)
{
    SpriteLine sprites;
    fetch_sprite_line(vdp, walk, line, sprites);
    PackedLine plane_b;
    PackedLine plane_a;
    fetch_plane_packed(vdp, vdp.plane_b_base, Plane::B, line, plane_b);
    fetch_plane_packed(vdp, vdp.plane_a_base, Plane::A, line, plane_a);

    MergeTables const& tables = merge_tables();
    auto const& merge = tables.sprites[vdp.shadow_highlight ? 1 : 0];
    for (int x = 0; x < Vdp::SCREEN_WIDTH; ++x) {
        uint8_t planes = tables.planes[unsigned { plane_a[x] } << 7 | plane_b[x]];
        out[x] = merge[unsigned { sprites[x] } << 8 | planes];
    }
}

void compose_line(Vdp const& vdp, SpriteWalk const& walk, ColorTable const& colors, int line,
                  std::span<render::Color, Vdp::SCREEN_WIDTH> out)
{
    ResolvedLine resolved;
    compose_indices(vdp, walk, line, resolved);
    uint8_t backdrop = vdp.backdrop & 63u;
    for (int x = 0; x < Vdp::SCREEN_WIDTH; ++x) {
        // A colour whose pixel value is 0 shows the backdrop, at the same intensity.
        unsigned color = resolved[x] & 0x3Fu;
        out[x] = colors.at[resolved[x] >> 6][(color & 15u) ? color : backdrop];
    }
}

} // namespace quillon::vdp::detail
