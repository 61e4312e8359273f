#include "hud/draw.h"

#include "render/frame.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <span>

namespace quillon::hud {
namespace {

constexpr Cell DIGIT_BASE = 0x8000;

// Health bar: row 1, columns 9..16, two half units a cell.
constexpr unsigned BAR_FIRST_COLUMN = 9;
constexpr unsigned BAR_CELLS = 8;
constexpr Cell BAR_BLANK = 0x802E;
constexpr Cell BAR_EMPTY = 0x806D;
constexpr Cell BAR_EMPTY_HALF = 0x8071;
constexpr Cell BAR_FULL = 0x806F;
constexpr Cell BAR_HALF_OF_FULL_CELL = 0x806E;
constexpr Cell BAR_HALF_OF_HALF_CELL = 0x8070;

constexpr unsigned LIVES_MARKER_COLUMN = 3;
constexpr unsigned LIVES_COLUMN = 4;
constexpr unsigned SHURIKEN_AREA_FIRST = 18;
constexpr unsigned SHURIKEN_AREA_LAST = 24;
constexpr unsigned SHURIKEN_COLUMN = 21;
constexpr unsigned NINJUTSU_COLUMN = 28;
constexpr unsigned SCORE_COLUMN = 30;
constexpr unsigned SCORE_DIGITS = 7;

constexpr unsigned SOURCE_WIDTH = COLUMNS * 8;
constexpr unsigned SOURCE_LINES = ROWS * 8;
// Wider frames repeat tile column 17 (pixels 136..143) from frame column 144 on.
constexpr unsigned STRETCH_AT = 144;
constexpr unsigned STRETCH_COLUMN = 136;
// The colour whose pixels never count as a change: the panel behind the digits.
constexpr unsigned PANEL_COLOUR = 9;
constexpr unsigned HEALTH_COLOUR = 15;

std::size_t at(unsigned row, unsigned column) { return std::size_t { row } * COLUMNS + column; }

// The frame's pixels as colour indices, line by line.
using SourceImage = std::array<std::array<std::uint8_t, SOURCE_WIDTH>, SOURCE_LINES>;

// Eight pixels of a tile row, the leftmost in the lowest byte; a mirrored row comes out reversed.
std::uint64_t row_pixels(std::uint8_t const* bytes, bool mirrored)
{
    static_assert(std::endian::native == std::endian::little, "rows are loaded and stored as little-endian words");
    std::uint32_t packed;
    std::memcpy(&packed, bytes, 4);
    // Byte i of the row to 16-bit lane i, then its high nibble (the left pixel) to the lane's low byte.
    std::uint64_t lanes = packed;
    lanes = (lanes | lanes << 16) & 0x0000'FFFF'0000'FFFFull;
    lanes = (lanes | lanes << 8) & 0x00FF'00FF'00FF'00FFull;
    std::uint64_t pixels = (lanes >> 4 & 0x000F'000F'000F'000Full) | (lanes & 0x000F'000F'000F'000Full) << 8;
    return mirrored ? __builtin_bswap64(pixels) : pixels;
}

void render_cell(Hud const& hud, Cell cell, std::uint8_t ninjutsu, SourceImage& image, unsigned row, unsigned column)
{
    render::Tile const* tile = resolve_tile(hud, cell & TILE_MASK, ninjutsu);
    for (unsigned y = 0; y < 8; ++y) {
        std::uint8_t* out = &image[row * 8 + y][column * 8];
        std::uint64_t pixels = tile ? row_pixels(&tile->bytes[4 * (cell & MIRROR_Y ? 7 - y : y)], cell & MIRROR_X) : 0;
        std::memcpy(out, &pixels, 8);
    }
}

void render_cells(Hud const& hud, HudFrame const& cells, std::uint8_t ninjutsu, SourceImage& image)
{
    for (unsigned row = 0; row < ROWS; ++row)
        for (unsigned column = 0; column < COLUMNS; ++column)
            render_cell(hud, cells[at(row, column)], ninjutsu, image, row, column);
}

// As render_cells, copying the cells that equal those of an image already rendered.
void render_changed_cells(Hud const& hud, HudFrame const& cells, std::uint8_t ninjutsu, HudFrame const& rendered_cells,
                          SourceImage const& rendered, SourceImage& image)
{
    image = rendered;
    for (unsigned row = 0; row < ROWS; ++row) {
        for (unsigned column = 0; column < COLUMNS; ++column) {
            if (cells[at(row, column)] != rendered_cells[at(row, column)])
                render_cell(hud, cells[at(row, column)], ninjutsu, image, row, column);
        }
    }
}

void write_digit(Hud const& hud, HudFrame& cells, unsigned column, unsigned digit)
{
    for (unsigned row = 0; row < ROWS; ++row)
        cells[at(row, column)] = static_cast<Cell>(DIGIT_BASE + hud.digits[digit][row]);
}

void compose_shurikens(Hud const& hud, HudFrame& cells, HudValues const& values)
{
    if (values.melee_only) {
        for (unsigned row = 0; row < ROWS; ++row) {
            for (unsigned column = SHURIKEN_AREA_FIRST; column <= SHURIKEN_AREA_LAST; ++column)
                cells[at(row, column)] = hud.plain_frame[at(row, column)];
        }
        return;
    }
    unsigned count = values.infinite ? 999 : std::min<unsigned>(values.shuriken_count, 999);
    unsigned digits = count >= 100 ? 3 : count >= 10 ? 2 : 1;
    // Left-aligned: the columns after the last digit keep the base frame.
    for (unsigned i = 0, place = digits == 3 ? 100 : digits == 2 ? 10 : 1; i < digits; ++i, place /= 10)
        write_digit(hud, cells, SHURIKEN_COLUMN + i, count / place % 10);
}

void compose_score(Hud const& hud, HudFrame& cells, std::uint32_t score)
{
    std::uint32_t shown = std::min<std::uint32_t>(score, 9'999'999);
    std::uint32_t place = 1'000'000;
    bool seen = false;
    for (unsigned i = 0; i < SCORE_DIGITS; ++i, place /= 10) {
        unsigned digit = shown / place % 10;
        seen = seen || digit != 0;
        // Leading zeros are left out, but the tens and units always show.
        if (seen || i >= SCORE_DIGITS - 2)
            write_digit(hud, cells, SCORE_COLUMN + i, digit);
    }
}

void compose_health(HudFrame& cells, HudValues const& values)
{
    Cell* bar = &cells[at(1, BAR_FIRST_COLUMN)];
    std::fill_n(bar, BAR_CELLS, BAR_BLANK);
    unsigned most = std::min<unsigned>(values.max_health, HEALTH_LIMIT);
    std::fill_n(bar, most / 2, BAR_EMPTY);
    if (most % 2)
        bar[most / 2] = BAR_EMPTY_HALF;
    unsigned health = std::min<unsigned>(values.health, most);
    std::fill_n(bar, health / 2, BAR_FULL);
    if (health % 2)
        bar[health / 2]
            = (bar[health / 2] & TILE_MASK) == (BAR_EMPTY & TILE_MASK) ? BAR_HALF_OF_FULL_CELL : BAR_HALF_OF_HALF_CELL;
}

// The frame column of a source pixel column of a field: the right part moves by the stretch.
unsigned field_column(unsigned source_x, unsigned stretch)
{
    return source_x < STRETCH_AT ? source_x : source_x + stretch;
}

// Writes opaque runs of colour indices at frame columns counted from the frame's left edge, whatever
// its origin.
class Painter {
public:
    Painter(render::Frame& frame, render::Slot slot)
        : m_frame(frame)
        , m_slot(slot)
    {
        m_frame.drop_images();
    }

    void run(unsigned x, unsigned line, std::span<std::uint8_t const> indices)
    {
        if (line >= render::HEIGHT || x >= m_frame.width())
            return;
        indices = indices.first(std::min<std::size_t>(indices.size(), m_frame.width() - x));
        if (m_frame.hd()) {
            // Replacement art keeps its own plane: index_pixel writes both.
            for (std::size_t i = 0; i < indices.size(); ++i)
                m_frame.index_pixel(static_cast<std::int32_t>(x + i) - m_frame.origin_x(),
                                    static_cast<std::int32_t>(line), m_slot, indices[i]);
            return;
        }
        m_frame.write_native_indices(line * m_frame.width() + x, m_slot, indices);
    }

private:
    render::Frame& m_frame;
    render::Slot m_slot;
};

void draw_background(Painter& painter, SourceImage const& plain, unsigned width)
{
    unsigned stretch = width - render::WIDTH;
    for (unsigned line = 0; line < LINES; ++line) {
        // The bar is one line taller than its cells: source line 22 shows twice.
        auto const& source = plain[line <= 22 ? line : line - 1];
        painter.run(0, line, std::span(source).first(STRETCH_AT));
        for (unsigned x = STRETCH_AT; x < STRETCH_AT + stretch; x += 8) {
            unsigned count = std::min(8u, STRETCH_AT + stretch - x);
            painter.run(x, line, std::span(source).subspan(STRETCH_COLUMN + x % 8, count));
        }
        painter.run(STRETCH_AT + stretch, line, std::span(source).subspan(STRETCH_AT));
    }
}

void draw_field(Painter& painter, HudField field, SourceImage const& now, SourceImage const& plain,
                std::array<bool, 16> const& counts, unsigned stretch)
{
    unsigned left = field.first_column * 8u, right = field.last_column * 8u + 8;
    auto differs = [&](unsigned line) {
        // Most lines match the plain frame outright: one compare instead of a lookup a pixel.
        if (std::memcmp(&now[line][left], &plain[line][left], right - left) == 0)
            return false;
        for (unsigned x = left; x < right; ++x) {
            std::uint8_t p = now[line][x];
            if (counts[p] && plain[line][x] != p)
                return true;
        }
        return false;
    };
    unsigned first = 0;
    while (first < SOURCE_LINES && !differs(first))
        ++first;
    if (first == SOURCE_LINES)
        return;
    unsigned last = SOURCE_LINES - 1;
    while (!differs(last))
        --last;
    // The changed lines sit centred in the 25-line bar.
    unsigned n = last - first + 1;
    unsigned top = (LINES - n + 1) / 2 + (field.lowered() ? 1 : 0);
    // A field never straddles the stretched column, so its pixels stay side by side.
    for (unsigned k = 0; k < n; ++k)
        painter.run(field_column(left, stretch), top + k, std::span(now[first + k]).subspan(left, right - left));
}

} // namespace

HudFrame compose_hud_frame(Hud const& hud, HudValues const& values)
{
    HudFrame cells = hud.base_frame;
    cells[at(1, LIVES_MARKER_COLUMN)] = hud.lives_markers[values.lives <= 9 ? 0 : 1];
    write_digit(hud, cells, LIVES_COLUMN, std::min<unsigned>(values.lives, 9));
    compose_shurikens(hud, cells, values);
    write_digit(hud, cells, NINJUTSU_COLUMN, std::min<unsigned>(values.ninjutsu_count, 9));
    compose_score(hud, cells, values.score);
    compose_health(cells, values);
    return cells;
}

void draw_hud(Hud const& hud, render::Frame& frame, HudValues const& values)
{
    HudFrame cells = compose_hud_frame(hud, values);

    render::Palette palette = hud.palette;
    palette[HEALTH_COLOUR] = render::lumora_color(hud.health_colours[std::min<unsigned>(values.health, HEALTH_LIMIT)]);
    Painter painter(frame, frame.slot(render::PaletteRef::fixed(palette)));

    SourceImage plain, now;
    render_cells(hud, hud.plain_frame, values.selected_ninjutsu, plain);
    render_changed_cells(hud, cells, values.selected_ninjutsu, hud.plain_frame, plain, now);

    draw_background(painter, plain, frame.width());

    std::array<bool, 16> counts {};
    for (unsigned i = 1; i < counts.size(); ++i)
        counts[i] = palette[i] != palette[PANEL_COLOUR];
    for (auto field : HUD_FIELDS)
        draw_field(painter, field, now, plain, counts, frame.width() - render::WIDTH);
}

void window_masks(render::Frame& frame)
{
    // 1 x 4 cells from line -7 reach line 24. Recorded last, they link first: each X 1 entry arms the
    // line's mask and the X 0 entry after it hides every game sprite that follows.
    constexpr std::int32_t XS[6] { -128, -127, -128, -127, -128, -127 };
    for (std::int32_t x : XS)
        frame.sprite(render::HwSprite { .x = x, .y = -7, .width = 1, .height = 4, .writer = render::SatWriter::Exact },
                     render::PaletteRef::fixed(render::Palette {}), {});
}

} // namespace quillon::hud
