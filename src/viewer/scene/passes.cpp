/*
 * Draws a stage's two scroll planes, line by line, into a render::Frame. Cells come from one of
 * three lookups: a 64×64 name table, a 16-column event map, or the stage layout of 2×2 metatiles.
 * Each display line gets a horizontal offset h, and each 16-pixel column gets a vertical offset.
 * Pass::draw_line picks the way to draw. Whole-pixel offsets without a wave go through exact,
 * which batches packed rows with LineRuns. Fractional offsets use strip, or bilinear under a wave,
 * and with an art pack in HD, high_resolution also fills the HD plane through HdLine. The front
 * plane can skip per-line drawing and blit whole metatiles when every line shares one offset.
 */
#include "viewer/scene/scene.h"

#include "core/fixed.h"
#include "viewer/scene/hd_line.h"
#include "render/frame.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <variant>

namespace quillon::viewer::scene {

namespace {

using Columns = std::array<float, stage::SCROLL_COLUMNS>;

// A filter other than FILTER_ALL keeps only words whose top bit equals it, so only 0 and 1 can
// match anything; word 0x8123 passes filter 1 and fails filter 0.
bool admits(std::uint16_t word, std::uint8_t filter) { return filter == FILTER_ALL || (word >> 15) == filter; }

// A tile is 8 rows of 4 bytes, two pixels per byte with the even column in the high nibble; column
// 5 of row 2 reads byte 2·4 + 2 = 10 and takes its low nibble. Both coordinates are masked to
// 0..7.
std::uint8_t tile_pixel(stage::TileBytes const& tile, std::uint32_t column, std::uint32_t row)
{
    std::uint8_t const byte = tile[(row & 7) * 4 + ((column & 7) >> 1)];
    return (column & 1) ? (byte & 0x0F) : (byte >> 4);
}

// Cell lookups by kind of source; every cell a source lacks is the word 0.
struct NameTableCells {
    stage::NameTablePlane const& plane;
    std::uint16_t operator()(std::int64_t cx, std::int64_t cy) const
    {
        // The plane repeats every 512 pixels both ways (the masks are floor_mod by 64).
        std::size_t const index = std::size_t((cy & 63) * 64 + (cx & 63));
        return index < plane.cells.size() ? plane.cells[index].value_or(0) : 0;
    }
};

struct EventCells {
    std::vector<std::uint16_t> const& map;
    std::uint16_t operator()(std::int64_t cx, std::int64_t cy) const
    {
        // Rows repeat every 64 cells, but only rows 0..24 of each repeat carry map words; rows
        // 25..63 are blank.
        std::int64_t const row = floor_mod(cy, 64);
        if (row >= 25)
            return 0;
        // 16 columns: the map repeats every 128 pixels across.
        std::size_t const index = std::size_t(row * 16 + floor_mod(cx, 16));
        return index < map.size() ? map[index] : 0;
    }
};

struct LayoutCells {
    stage::StageData const& data;
    std::uint16_t operator()(std::int64_t cx, std::int64_t cy) const
    {
        // Cells pair up into 2×2 metatiles and the entry is (cx mod 2) + 2·(cy mod 2), so entries
        // 0 and 1 are the top row and 2 and 3 the bottom; cell (5, 2) is entry 1 of block (2, 1).
        std::int64_t const bx = floor_div(cx, 2), by = floor_div(cy, 2);
        auto const block = metatile(bx, by);
        if (!block)
            return 0;
        return (*block)[std::size_t(floor_mod(cx, 2) + 2 * floor_mod(cy, 2))];
    }
    // Finds block (bx, by). A vertical stage is 32 blocks wide and stored row by row, a horizontal
    // one 32 blocks tall and stored column by column. Null comes from negative coordinates, from
    // lying past the fixed dimension, from an index past the layout, or from a layout byte past
    // the metatile list.
    stage::Metatile const* metatile(std::int64_t bx, std::int64_t by) const
    {
        if (bx < 0 || by < 0)
            return nullptr;
        std::int64_t index;
        if (data.orientation == stage::Orientation::Vertical) {
            if (bx >= 32)
                return nullptr;
            index = by * 32 + bx;
        } else {
            if (by > 31)
                return nullptr;
            index = bx * 32 + by;
        }
        if (index < 0 || std::uint64_t(index) >= data.layout.size())
            return nullptr;
        std::uint8_t const number = data.layout[std::size_t(index)];
        return number < data.metatiles.size() ? &data.metatiles[number] : nullptr;
    }
};

// The cell rows of one display line, handed to the frame a batch at a time.
class LineRuns {
public:
    using Buffer = std::array<render::IndexRun, 64>;

    // Runs carry no position of their own: each batch starts where the previous one ended, so runs
    // must be added left to right and cover the line without gaps.
    LineRuns(render::Frame& frame, Buffer& runs, std::int64_t x, std::int32_t line)
        : m_frame(frame), m_runs(runs), m_x(x), m_line(line)
    {
    }
    // The last partial batch reaches the frame only here, when the object leaves scope.
    ~LineRuns() { flush(); }

    // The next `count` pixels; a packed row of 0 leaves them alone.
    void add(std::uint32_t packed, std::int64_t count, render::Slot slot)
    {
        // When all 64 slots are full they are sent first and m_x moves past their total width, so
        // the new run opens the next batch at the right place.
        if (m_size == m_runs.size())
            flush();
        m_runs[m_size++] = {packed, std::uint32_t(count), slot};
        m_width += count;
    }

private:
    void flush()
    {
        m_frame.index_runs(std::int32_t(m_x), m_line, std::span(m_runs.data(), m_size));
        m_x += m_width;
        m_width = 0;
        m_size = 0;
    }

    render::Frame& m_frame;
    Buffer& m_runs;
    std::int64_t m_x;
    std::int32_t m_line;
    std::int64_t m_width = 0;
    std::size_t m_size = 0;
};

// Holds one plane draw's settings: the scene, the target frame, the filter, and the four palette
// slots resolved once. Its scratch members are mutable so that one const Pass can draw every line.
struct Pass {
    StageScene const& scene;
    render::Frame& frame;
    std::array<render::Slot, 4> slots;
    std::uint8_t filter;
    // One line's cell rows at a time, kept across lines.
    mutable LineRuns::Buffer runs;
    // The texel positions of the high-resolution way, sized at its first line.
    mutable HdLine hd_line;

    // Each palette line gets a frame slot up front, and slot_of later picks one by bits 13–14 of a
    // cell word.
    Pass(StageScene const& s, render::Frame& f, std::uint8_t filter_) : scene(s), frame(f), filter(filter_)
    {
        for (std::uint8_t n = 0; n < 4; ++n)
            slots[n] = frame.slot(render::PaletteRef::cram(n, scene.palettes[n]));
    }

    stage::TileBytes const& tile_of(std::uint16_t word) const
    {
        static stage::TileBytes const blank {};
        // The low 11 bits are the tile number. A number past the loaded tiles reads a static
        // value-initialised tile, whose pixels are all index 0.
        std::size_t const number = word & 0x7FF;
        return number < scene.assets.tiles.size() ? scene.assets.tiles[number] : blank;
    }
    render::Slot slot_of(std::uint16_t word) const { return slots[(word >> 13) & 3]; }

    // Eight samples of row r of a cell in screen order.
    void decode_cell_row(std::uint16_t word, std::int64_t r, std::optional<render::Sample>* out) const
    {
        for (int i = 0; i < 8; ++i)
            out[i].reset();
        if (!admits(word, filter))
            return;
        auto const& tile = tile_of(word);
        std::uint32_t const row = (word & 0x1000) ? std::uint32_t(7 - r) : std::uint32_t(r);
        for (std::uint32_t i = 0; i < 8; ++i) {
            std::uint32_t const column = (word & 0x0800) ? 7 - i : i;
            std::uint8_t const index = tile_pixel(tile, column, row);
            if (index != 0)
                out[i] = render::Sample {slot_of(word), index};
        }
    }

    // Row `row` of a cell's eight pixels in screen order, packed four bits each.
    std::uint32_t cell_row(std::uint16_t word, std::int64_t row) const
    {
        // Pixel 0 lands in the lowest four bits, which is why callers shift right by 4·first to
        // start partway into a cell.
        std::uint32_t const source_row = (word & 0x1000) ? std::uint32_t(7 - row) : std::uint32_t(row);
        return render::tile_row_indices(tile_of(word), source_row, (word & 0x0800) != 0);
    }

    // Without a column wave the whole line reads one row of cells: a run per cell.
    template <class Cells>
    void exact_flat(Cells const& cells, std::int32_t line, std::int64_t h, std::int64_t sy) const
    {
        std::int64_t const right = frame.view_right();
        // sy is the source line: cy is its cell row and row the pixel row within that cell. With x
        // = 0 and h = 13, the first run is cell 1 from pixel 5, three pixels long. Each later run
        // is a whole cell until the view's right edge cuts the last one.
        std::int64_t const cy = floor_div(sy, 8), row = floor_mod(sy, 8);
        std::int64_t x = frame.view_left();
        std::int64_t cx = floor_div(x + h, 8);
        std::int64_t first = floor_mod(x + h, 8);
        // Under an art pack, each cell goes through art_run so its replacement reaches the HD
        // plane, and nothing is batched.
        if (frame.art_pack()) {
            for (; x < right; ++cx, first = 0) {
                std::int64_t const n = std::min(right - x, 8 - first);
                art_run(cells(cx, cy), x, line, first, row, n);
                x += n;
            }
            return;
        }
        LineRuns line_runs(frame, runs, x, line);
        for (; x < right; ++cx, first = 0) {
            std::int64_t const n = std::min(right - x, 8 - first);
            std::uint16_t const word = cells(cx, cy);
            // A cell the filter rejects still adds a run of packed 0, so its pixels keep what lies
            // under them and the later runs stay in place.
            line_runs.add(admits(word, filter) ? cell_row(word, row) >> (4 * first) : 0, n, slot_of(word));
            x += n;
        }
    }

    // A cell's run through the frame's art path, which draws a pack's replacement into the HD plane.
    void art_run(std::uint16_t word, std::int64_t x, std::int32_t line, std::int64_t first, std::int64_t row, std::int64_t n) const
    {
        if (!admits(word, filter))
            return;
        render::Tile tile;
        tile.bytes = tile_of(word);
        frame.hd_tile_run(tile, slot_of(word), {std::int32_t(x), line}, std::uint32_t(first), std::uint32_t(row),
            std::uint32_t(n), {(word & 0x0800) != 0, (word & 0x1000) != 0});
    }

    // Whole-pixel drawing. Equal columns fall to exact_flat. Otherwise each piece ends at the
    // first of three limits: the right edge, a 16-pixel column boundary, or an 8-pixel cell
    // boundary. This way one piece reads one cell at one column offset; x = 30 with h = 5 gives a
    // two-pixel piece. Column values are truncated to whole lines. Pixels left of 0 in a wide view
    // use column 0, and those past 319 use column 19.
    template <class Cells>
    void exact(Cells const& cells, std::int32_t line, std::int64_t h, Columns const& columns) const
    {
        if (std::all_of(columns.begin(), columns.end(), [&](float c) { return c == columns[0]; })) {
            exact_flat(cells, line, h, line + std::int64_t(columns[0]));
            return;
        }
        std::int64_t const right = frame.view_right();
        LineRuns line_runs(frame, runs, frame.view_left(), line);
        bool const art = frame.art_pack() != nullptr;
        for (std::int64_t x = frame.view_left(); x < right;) {
            std::int64_t const c = std::clamp<std::int64_t>(floor_div(x, 16), 0, 19);
            std::int64_t const sy = line + std::int64_t(columns[std::size_t(c)]);
            std::int64_t const sx = x + h;
            std::int64_t const n = std::min({right - x, 16 - floor_mod(x, 16), 8 - floor_mod(sx, 8)});
            std::uint16_t const word = cells(floor_div(sx, 8), floor_div(sy, 8));
            if (art) {
                art_run(word, x, line, floor_mod(sx, 8), floor_mod(sy, 8), n);
                x += n;
                continue;
            }
            std::uint32_t const row = admits(word, filter) ? cell_row(word, floor_mod(sy, 8)) : 0;
            line_runs.add(row >> (4 * floor_mod(sx, 8)), n, slot_of(word));
            x += n;
        }
    }

    // Fractional offset without a wave: pixel x takes its source from floor(x + h), and each piece
    // stays within one cell and one column. The frame receives nine samples, cell b's eight plus
    // pixel 0 of cell b + 1, because a source at 7.x blends pixel 7 with the next cell's first
    // pixel. With h = 2.5 at x = 0 the piece is six pixels long, covering sources 2.5 to 7.5.
    template <class Cells>
    void strip(Cells const& cells, std::int32_t line, float h, Columns const& columns) const
    {
        std::int64_t const right = frame.view_right();
        std::array<std::optional<render::Sample>, 16> decoded;
        std::array<std::optional<render::Sample>, 9> samples;
        for (std::int64_t x = frame.view_left(); x < right;) {
            std::int64_t const c = std::clamp<std::int64_t>(floor_div(x, 16), 0, 19);
            std::int64_t const sy = line + std::int64_t(columns[std::size_t(c)]);
            // saturate keeps a very large offset within the 64-bit range before the cell
            // arithmetic.
            std::int64_t const o = saturate<std::int64_t>(std::floor(double(x) + h));
            std::int64_t const b = floor_div(o, 8);
            std::int64_t n = std::min({right - x, 16 - floor_mod(x, 16), 8 - floor_mod(o, 8)});
            // The last pixel's source must stay in cell b.
            if (n > 1 && floor_div(saturate<std::int64_t>(std::floor(double(x + n - 1) + h)), 8) != b)
                n -= 1;
            std::int64_t const cy = floor_div(sy, 8), row = floor_mod(sy, 8);
            decode_cell_row(cells(b, cy), row, decoded.data());
            decode_cell_row(cells(b + 1, cy), row, decoded.data() + 8);
            std::copy(decoded.begin(), decoded.begin() + 9, samples.begin());
            frame.filtered_horizontal_span({std::int32_t(x), line}, h, std::int32_t(8 * b), samples, std::uint32_t(n));
            x += n;
        }
    }

    // Column wave, with every pixel filtered on its own. The column value is blended between
    // columns i and i + 1 by the pixel's place within its 16-pixel column; column 19 pairs with
    // itself. The sample point (x + h, line + w) splits into a whole part and fractions fx and fy.
    // These weight four taps: the pixel itself, the one to the right, the one below and the
    // diagonal.
    template <class Cells>
    void bilinear(Cells const& cells, std::int32_t line, float h, Columns const& columns) const
    {
        std::int64_t const right = frame.view_right();
        for (std::int64_t x = frame.view_left(); x < right; ++x) {
            float const a = std::clamp(float(x) / 16.0f, 0.0f, 19.0f);
            std::size_t const i = std::size_t(std::floor(a));
            float const c0 = columns[i], c1 = columns[std::min<std::size_t>(i, 18) + 1];
            float const w = c0 + (a - std::trunc(a)) * (c1 - c0);
            float const ys = w + float(line), xs = float(x) + h;
            float const oxf = std::floor(xs), oyf = std::floor(ys);
            float const fx = xs - oxf, fy = ys - oyf;
            std::int64_t const ox = saturate<std::int64_t>(oxf), oy = saturate<std::int64_t>(oyf);
            std::array<float, 4> const weights {(1 - fx) * (1 - fy), fx * (1 - fy), (1 - fx) * fy, fx * fy};
            std::int64_t const cx = floor_div(ox, 8), cy = floor_div(oy, 8);
            // A neighbouring cell is read only when a tap with weight falls past pixel 7.
            // Otherwise the tap stays in the same cell, and a wrapped tap has weight 0. Source
            // (13.25, 7.5) gives tx0 = 5 and ty0 = 7, so only the lower taps cross, reading row 0
            // of the cell below. Its weights are 0.375, 0.125, 0.375 and 0.125.
            bool const across = fx != 0 && floor_mod(ox, 8) == 7;
            bool const down = fy != 0 && floor_mod(oy, 8) == 7;
            std::uint16_t const wa = cells(cx, cy);
            std::uint16_t const wr = across ? cells(cx + 1, cy) : wa;
            std::uint16_t const wd = down ? cells(cx, cy + 1) : wa;
            std::uint16_t const wg = across && down ? cells(cx + 1, cy + 1) : down ? wd : across ? wr : wa;
            std::array<std::uint16_t, 4> const words {wa, wr, wd, wg};
            // With a filter set, a pixel none of whose four cells pass it is skipped and the frame
            // stays untouched there. In other pixels, rejected taps and index 0 stay empty samples
            // for the frame to blend.
            if (filter != FILTER_ALL && std::none_of(words.begin(), words.end(), [&](std::uint16_t word) { return (word >> 15) == filter; }))
                continue;
            std::int64_t const tx0 = floor_mod(ox, 8), ty0 = floor_mod(oy, 8);
            std::array<std::pair<std::int64_t, std::int64_t>, 4> const taps {
                std::pair {tx0, ty0}, {(tx0 + 1) % 8, ty0}, {tx0, (ty0 + 1) % 8}, {(tx0 + 1) % 8, (ty0 + 1) % 8}};
            std::array<std::optional<render::Sample>, 4> samples;
            for (std::size_t k = 0; k < 4; ++k) {
                std::uint16_t const word = words[k];
                if (weights[k] == 0 || !admits(word, filter))
                    continue;
                auto [tx, ty] = taps[k];
                std::uint32_t const column = (word & 0x0800) ? std::uint32_t(7 - tx) : std::uint32_t(tx);
                std::uint32_t const row = (word & 0x1000) ? std::uint32_t(7 - ty) : std::uint32_t(ty);
                std::uint8_t const index = tile_pixel(tile_of(word), column, row);
                if (index != 0)
                    samples[k] = render::Sample {slot_of(word), index};
            }
            frame.filtered_pixel(std::int32_t(x), line, samples, weights);
        }
    }

    // Under an art pack the native plane gets what it gets without one, and the HD plane the line texel by texel.
    template <class Cells>
    void high_resolution(Cells const& cells, std::int32_t line, float h, Columns const& columns, bool wave) const
    {
        // native_only(true) confines the bilinear or strip draw to the native plane, and it is
        // reset before HdLine writes the HD plane.
        frame.native_only(true);
        if (wave)
            bilinear(cells, line, h, columns);
        else
            strip(cells, line, h, columns);
        frame.native_only(false);
        // The span callback draws each run that HdLine finds with hd_tile_span, at texel
        // coordinates clamped to 32 bits and with the cell's flip bits.
        hd_line.draw(frame, cells, line, h, columns, wave, [&](std::uint16_t word) { return admits(word, filter); },
            [&](std::uint16_t word, std::int64_t x, std::int64_t y, std::span<render::TileSample const> samples) {
                render::Tile tile;
                tile.bytes = tile_of(word);
                frame.hd_tile_span(tile, slot_of(word), {saturate<std::int32_t>(x), saturate<std::int32_t>(y)}, samples,
                    {(word & 0x0800) != 0, (word & 0x1000) != 0});
            });
    }

    // One display line by the way its offset and the column wave call for.
    template <class Cells>
    void draw_line(Cells const& cells, std::int32_t line, float h, Columns const& columns, bool wave) const
    {
        // A NaN offset draws as offset 0.
        if (std::isnan(h))
            h = 0;
        // Only a whole offset with no wave draws exactly, and exact still handles unequal integer
        // columns. Fractional or waved lines take the HD path when the frame has an art pack and
        // is in HD, and the filtered native ways otherwise.
        if (!wave && std::floor(h) == h)
            exact(cells, line, saturate<std::int64_t>(h), columns);
        else if (frame.art_pack() && frame.hd())
            high_resolution(cells, line, h, columns, wave);
        else if (wave)
            bilinear(cells, line, h, columns);
        else
            strip(cells, line, h, columns);
    }
};

Columns to_float(std::array<std::int32_t, stage::SCROLL_COLUMNS> const& values)
{
    Columns columns {};
    for (std::size_t i = 0; i < columns.size(); ++i)
        columns[i] = float(values[i]);
    return columns;
}

// True while the scroll override of kind 7 is active; that override then supplies the columns of
// both planes.
bool override_kind_7(StageScene const& scene)
{
    return scene.scroll.scroll_override.active && scene.scroll.scroll_override.kind == 7;
}

// Plane A's integer column offsets, in this order of precedence: the active kind-7 override (its
// first SCROLL_COLUMNS values), then scene.column_override, then the stage's scroll rule.
std::array<std::int32_t, stage::SCROLL_COLUMNS> plane_a_columns(StageScene const& scene)
{
    std::array<std::int32_t, stage::SCROLL_COLUMNS> values {};
    if (override_kind_7(scene)) {
        auto both = stage::override_columns(scene.scroll.override_counter, scene.assets.effects.sine);
        std::copy(both.begin(), both.begin() + stage::SCROLL_COLUMNS, values.begin());
        return values;
    }
    if (scene.column_override)
        return *scene.column_override;
    return stage::evaluate_column_term(scene.assets.data.scroll_rule.plane_a_columns, stage::scroll_inputs(scene.scroll));
}

// Plane B takes the second SCROLL_COLUMNS values of the same override, or else the scroll rule; no
// scene override applies to it.
std::array<std::int32_t, stage::SCROLL_COLUMNS> plane_b_columns(StageScene const& scene)
{
    std::array<std::int32_t, stage::SCROLL_COLUMNS> values {};
    if (override_kind_7(scene)) {
        auto both = stage::override_columns(scene.scroll.override_counter, scene.assets.effects.sine);
        std::copy(both.begin() + stage::SCROLL_COLUMNS, both.end(), values.begin());
        return values;
    }
    return stage::evaluate_column_term(scene.assets.data.scroll_rule.plane_b_columns, stage::scroll_inputs(scene.scroll));
}

// The smooth sine columns of the override's column wave.
Columns sine_columns(StageScene const& scene)
{
    Columns columns {};
    // The phase advances 64 per counter step and wraps at 65536, and since 65536 divides any
    // unsigned range, wrapping of the product leaves the remainder unchanged. Column i reads the
    // sine 128 further along, divided by 4096 and raised by 4. With counter 3 the phase is 192 and
    // column 1 reads at 320.
    float const phase = float((64u * scene.scroll.override_counter) % 65536u);
    for (std::size_t i = 0; i < columns.size(); ++i)
        columns[i] = stage::smooth_sine(scene.assets.effects.sine, 128.0f * float(i) + phase) / 4096.0f + 4.0f;
    return columns;
}

// True when the stage's boss planes hold the MechPlanes kind; name-table planes then shift their
// columns by vertical_offset.
bool mech_planes(StageScene const& scene)
{
    auto const& planes = scene.assets.data.boss_planes;
    return planes && std::holds_alternative<stage::MechPlanes>(*planes);
}

// Draws plane A straight from the layout as 8×8 tiles of 16×16 metatiles, not line by line. v is
// the plane row shown at line first, and the CameraYOffset rule adds vertical_offset and the bits
// of bob above 16. Block (bx, by) lands at x = 16·bx − camera_x and y = 16·by + first − v. Entry k
// sits at (8·(k & 1), 8·(k >> 1)) within it. Blocks below index 0 are never visited.
void draw_layout_shortcut(Pass const& pass, std::uint32_t first, std::uint32_t count)
{
    auto const& scene = pass.scene;
    auto const& data = scene.assets.data;
    std::int64_t v = scene.scroll.camera_y;
    if (data.scroll_rule.plane_a_columns.kind == stage::ColumnKind::CameraYOffset)
        v += std::int64_t(scene.scroll.vertical_offset) + (scene.scroll.bob >> 16);
    std::int64_t const camera_x = scene.scroll.camera_x;
    LayoutCells const cells {data};
    std::int64_t const bx0 = floor_div(pass.frame.view_left() + camera_x, 16);
    std::int64_t const bx1 = floor_div(std::int64_t(pass.frame.view_right()) - 1 + camera_x, 16);
    std::int64_t const by0 = floor_div(v, 16);
    std::int64_t const by1 = floor_div(v + std::int64_t(count) - 1, 16);
    for (std::int64_t by = std::max<std::int64_t>(by0, 0); by <= by1; ++by) {
        for (std::int64_t bx = std::max<std::int64_t>(bx0, 0); bx <= bx1; ++bx) {
            auto const* block = cells.metatile(bx, by);
            if (!block)
                continue;
            std::int64_t const x = 16 * bx - camera_x;
            std::int64_t const y = 16 * by + std::int64_t(first) - v;
            for (std::size_t k = 0; k < 4; ++k) {
                std::uint16_t const word = (*block)[k];
                if (!admits(word, pass.filter))
                    continue;
                render::Tile tile;
                tile.bytes = pass.tile_of(word);
                pass.frame.tile_slot(tile, pass.slot_of(word), std::int32_t(x + 8 * (k & 1)), std::int32_t(y + 8 * (k >> 1)),
                    {(word & 0x0800) != 0, (word & 0x1000) != 0});
            }
        }
    }
}

} // namespace

// Draws a name-table plane that the scene supplies. In column mode 1 its columns are the plane's
// own column_scroll; in any other mode every column is camera_y − plane.y. Each column rises by
// vertical_offset on MechPlanes stages. A smooth wave under the kind-7 override swaps in the sine
// columns. Lines stop at render::HEIGHT.
void draw_name_table_plane(StageScene const& scene, render::Frame& frame, std::uint32_t first, std::uint32_t count,
    stage::BackgroundPlane const& plane, std::uint8_t filter)
{
    Pass const pass(scene, frame, filter);
    bool const smooth = frame.smooth_wave_effects;
    bool const wave = plane.column_mode != 0 && smooth;
    float const d = float(frame.world_camera_delta());
    Columns columns {};
    for (std::size_t i = 0; i < columns.size(); ++i) {
        std::int64_t value = plane.column_mode == 1 ? std::int64_t(plane.column_scroll[i])
                                                    : std::int64_t(scene.scroll.camera_y) - plane.y;
        if (mech_planes(scene))
            value += scene.scroll.vertical_offset;
        columns[i] = float(value);
    }
    if (wave && override_kind_7(scene))
        columns = sine_columns(scene);
    NameTableCells const cells {plane.plane};
    for (std::uint32_t line = first; line < first + count && line < render::HEIGHT; ++line) {
        float h;
        if (wave) {
            float const g = float(line) / 8.0f;
            std::size_t const m = std::size_t(std::max(0.0f, std::floor(g)));
            float const o = plane.row_scroll[std::min<std::size_t>(m, 27)];
            float const t = plane.row_scroll[std::min<std::size_t>(m, 26) + 1];
            h = -(o + (g - std::trunc(g)) * (t - o)) - d;
        } else if (plane.column_mode != 0) {
            h = -float(plane.row_scroll[std::min<std::size_t>(line / 8, 27)]) - d;
        } else {
            // Otherwise each of the first 224 lines has its own line_scroll and later lines use 0;
            // this offset is not reduced by d.
            float const scroll = line < 224 ? float(plane.line_scroll[line]) : 0.0f;
            h = float(std::int64_t(scene.scroll.camera_x) - std::int64_t(scroll) - plane.x);
        }
        pass.draw_line(cells, std::int32_t(line), h, columns, wave);
    }
}

// Draws plane A from a scene name-table plane if present, else the stage's overlay name table,
// else the layout. The layout uses the metatile shortcut only when three things hold. All columns
// are equal. Smooth waves are not on together with routine 0x207C or a wobble. Every line in the
// range gets one offset from plane_a_line_offset. Any line that differs sends every line through
// draw_line.
void draw_plane_front(StageScene const& scene, render::Frame& frame, std::uint32_t first, std::uint32_t count, std::uint8_t filter)
{
    if (scene.background && scene.background->plane_a) {
        draw_name_table_plane(scene, frame, first, count, *scene.background->plane_a, filter);
        return;
    }
    Pass const pass(scene, frame, filter);
    auto const& data = scene.assets.data;
    auto const view = scene.scroll_view();
    bool const smooth = frame.smooth_wave_effects;
    std::int32_t const camera_x = scene.scroll.camera_x;
    auto const integer_columns = plane_a_columns(scene);
    std::uint32_t const last = std::min<std::uint32_t>(first + count, render::HEIGHT);
    if (data.plane_a_overlay) {
        // The overlay is the only front source that can wave, and only under the kind-7 override
        // with smooth waves on.
        bool const wave = override_kind_7(scene) && smooth;
        Columns const columns = wave ? sine_columns(scene) : to_float(integer_columns);
        std::int32_t const d = frame.world_camera_delta();
        NameTableCells const cells {*data.plane_a_overlay};
        for (std::uint32_t line = first; line < last; ++line) {
            // camera_x + d is added as unsigned so that it wraps rather than overflowing a signed
            // int.
            float const h = stage::plane_a_line_offset_smooth(view, line, std::int32_t(std::uint32_t(camera_x) + std::uint32_t(d)), smooth) - float(d);
            pass.draw_line(cells, std::int32_t(line), h, columns, wave);
        }
        return;
    }
    bool shortcut = std::all_of(integer_columns.begin(), integer_columns.end(), [&](std::int32_t v) { return v == integer_columns[0]; })
        && !(smooth && (data.scroll_rule.routine == 0x207C || scene.scroll.wobble.present));
    if (shortcut && first < last) {
        std::int32_t const offset = stage::plane_a_line_offset(view, first, camera_x);
        for (std::uint32_t line = first + 1; line < last && shortcut; ++line)
            shortcut = stage::plane_a_line_offset(view, line, camera_x) == offset;
    }
    if (shortcut) {
        draw_layout_shortcut(pass, first, count);
        return;
    }
    Columns const columns = to_float(integer_columns);
    LayoutCells const cells {data};
    for (std::uint32_t line = first; line < last; ++line)
        pass.draw_line(cells, std::int32_t(line), stage::plane_a_line_offset_smooth(view, line, camera_x, smooth), columns, false);
}

// Draws plane B, never with a wave, from a scene name-table plane, the event background or the
// stage's plane B name table. A line's offset comes from the scroll override when that override
// governs the line. Otherwise it comes from plane_b_line_offset at camera_x + d, added as unsigned
// so it wraps. d is then subtracted in both cases.
void draw_plane_back(StageScene const& scene, render::Frame& frame, std::uint32_t first, std::uint32_t count, std::uint8_t filter)
{
    if (scene.background && scene.background->plane_b) {
        draw_name_table_plane(scene, frame, first, count, *scene.background->plane_b, filter);
        return;
    }
    Pass const pass(scene, frame, filter);
    auto const view = scene.scroll_view();
    bool const smooth = frame.smooth_wave_effects;
    std::int32_t const d = frame.world_camera_delta();
    std::int32_t const base = std::int32_t(std::uint32_t(scene.scroll.camera_x) + std::uint32_t(d));
    Columns const columns = to_float(plane_b_columns(scene));
    std::uint32_t const last = std::min<std::uint32_t>(first + count, render::HEIGHT);
    auto offset = [&](std::uint32_t line) {
        auto [governs, value] = stage::override_line_offset(view, line, false, smooth);
        float const h = governs ? value : float(stage::plane_b_line_offset(view, line, base));
        return h - float(d);
    };
    auto const& event = scene.assets.effects.event_background;
    // The event background shows only while event_ticks holds a value above 1; an empty optional
    // counts as 0.
    if (event && scene.scroll.event_ticks.value_or(0) > 1) {
        EventCells const cells {event->map};
        for (std::uint32_t line = first; line < last; ++line)
            pass.draw_line(cells, std::int32_t(line), offset(line), columns, false);
        return;
    }
    NameTableCells const cells {scene.assets.data.plane_b};
    for (std::uint32_t line = first; line < last; ++line)
        pass.draw_line(cells, std::int32_t(line), offset(line), columns, false);
}

} // namespace quillon::viewer::scene
