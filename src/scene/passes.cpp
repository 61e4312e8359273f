/*
 * Draws the stage's two background planes line by line into the frame. Each plane entry works out
 * per-line horizontal offsets and per-column vertical values, picks a cell source (name table,
 * event map or block layout) and hands them to Pass::draw_lines. draw_lines gathers consecutive
 * whole-offset lines that read one cell row into bands, and sends other lines through draw_line.
 * draw_line picks exact cell runs, a filtered strip, per-pixel bilinear sampling, or a native draw
 * plus HdLine texel sampling under an art pack in HD. The front plane also has a block shortcut
 * for when every line shares one offset and one column value.
 */
#include "scene/scene.h"

#include "core/fixed.h"
#include "render/frame.h"
#include "scene/cells.h"
#include "scene/hd_line.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <variant>

namespace quillon::scene {

namespace {

using Columns = std::array<float, stage::SCROLL_COLUMNS>;

// Tiles hold 4-bit indices, 4 bytes per row, with the even column in the high nibble; column 3 of
// row 2 is the low nibble of byte 9.
std::uint8_t tile_pixel(stage::TileBytes const& tile, std::uint32_t column, std::uint32_t row)
{
    std::uint8_t const byte = tile[(row & 7) * 4 + ((column & 7) >> 1)];
    return (column & 1) ? (byte & 0x0F) : (byte >> 4);
}

// The cell rows of one display line, handed to the frame a batch at a time.
class LineRuns {
public:
    using Buffer = std::array<render::IndexRun, 64>;

    // Runs are buffered in the caller's array and sent to the frame as it fills; the destructor
    // sends the rest, so the line is complete once the object leaves scope.
    LineRuns(render::Frame& frame, Buffer& runs, std::int64_t x, std::int32_t line)
        : m_frame(frame)
        , m_runs(runs)
        , m_x(x)
        , m_line(line)
    {
    }
    ~LineRuns() { flush(); }

    // The next `count` pixels; a packed row of 0 leaves them alone.
    void add(std::uint32_t packed, std::int64_t count, render::Slot slot)
    {
        if (m_size == m_runs.size())
            flush();
        m_runs[m_size++] = { packed, std::uint32_t(count), slot };
        m_width += count;
    }

private:
    // Each batch starts where the previous batch's pixels ended.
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

bool flat(Columns const& columns)
{
    return std::all_of(columns.begin(), columns.end(), [&](float c) { return c == columns[0]; });
}

// NaN offsets count as 0.
float nan_as_zero(float h) { return std::isnan(h) ? 0.0f : h; }

// Lines from `line` down, drawn the exact way at offset h, the first reading source line sy.
struct ExactRows {
    std::int32_t line = 0;
    std::int64_t h = 0, sy = 0;
    std::uint32_t rows = 0;

    // Whether `next` reads the next tile row of the same cells.
    bool continued_by(ExactRows const& next) const
    {
        // A band grows only by the very next line at the same offset reading the next source row,
        // and only while it stays inside one tile row. For example, sy = 13 (row 5) with 2 rows
        // can take a third, but not with 3 rows, and an empty band continues nothing.
        return rows != 0 && next.line == line + std::int32_t(rows) && next.h == h && next.sy == sy + rows
            && floor_mod(sy, 8) + rows < 8;
    }
};

struct Pass {
    StageScene const& scene;
    render::Frame& frame;
    std::array<render::Slot, 4> slots;
    std::uint8_t filter;
    // One line's cell rows at a time, kept across lines.
    mutable LineRuns::Buffer runs;
    mutable LineWords words;
    // The texel positions of the high-resolution way, sized at its first line.
    mutable HdLine hd_line;

    // Each of the four CRAM lines gets its frame slot once per pass.
    Pass(StageScene const& s, render::Frame& f, std::uint8_t filter_)
        : scene(s)
        , frame(f)
        , filter(filter_)
    {
        for (std::uint8_t n = 0; n < 4; ++n)
            slots[n] = frame.slot(render::PaletteRef::cram(n, scene.palettes[n]));
    }

    // The low 11 bits number the tile; a number past the image reads a zero tile, which is all
    // transparent.
    stage::TileBytes const& tile_of(std::uint16_t word) const
    {
        static stage::TileBytes const blank {};
        std::size_t const number = word & 0x7FF;
        return number < scene.assets.tiles.size() ? scene.assets.tiles[number] : blank;
    }
    // Bits 13 and 14 pick the palette line. Bit 15 is the priority admits tests, 0x0800 mirrors
    // columns and 0x1000 mirrors rows.
    render::Slot slot_of(std::uint16_t word) const { return slots[(word >> 13) & 3]; }

    // Eight samples of row r of a cell in screen order.
    void decode_cell_row(std::uint16_t word, std::int64_t r, std::optional<render::Sample>* out) const
    {
        // Every sample starts empty, so a rejected word or an index-0 pixel leaves a hole.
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
                out[i] = render::Sample { slot_of(word), index };
        }
    }

    // Row `row` of a cell's eight pixels in screen order, packed four bits each.
    std::uint32_t cell_row(std::uint16_t word, std::int64_t row) const
    {
        std::uint32_t const source_row = (word & 0x1000) ? std::uint32_t(7 - row) : std::uint32_t(row);
        return render::tile_row_indices(tile_of(word), source_row, (word & 0x0800) != 0);
    }

    // Lines of one cell row under a flat column value, drawn together: without a pack as the frame's cell
    // rows, batch by batch of the words a window holds; with one line by line through the art path.
    template <class Cells>
    void exact_rows(Cells const& cells, ExactRows const& band) const
    {
        // A band of no rows is the initial one that draw_lines flushes.
        if (band.rows == 0)
            return;
        std::int64_t const right = frame.view_right();
        std::int64_t const cy = floor_div(band.sy, 8), row = floor_mod(band.sy, 8);
        std::int64_t x = frame.view_left();
        // cx is the cell under the view's left edge at offset h, and first is the pixel within
        // that cell.
        std::int64_t cx = floor_div(x + band.h, 8);
        std::int64_t first = floor_mod(x + band.h, 8);
        // Under a pack each line goes cell by cell through art_run, the first cell from its inner
        // pixel and the rest whole.
        if (frame.art_pack()) {
            for (std::uint32_t r = 0; r < band.rows; ++r) {
                std::int64_t from = first;
                for (std::int64_t at = x, column = cx; at < right; ++column, from = 0) {
                    std::int64_t const n = std::min(right - at, 8 - from);
                    art_run(cells(column, cy), at, band.line + std::int32_t(r), from, row + r, n);
                    at += n;
                }
            }
            return;
        }
        while (x < right) {
            // Without a pack each batch covers at most one window of 64 cells; for example, first
            // = 3 with 600 pixels left gives 509 pixels over 64 cells.
            std::int64_t const pixels = std::min(right - x, 8 * LineWords::WINDOW - first);
            std::size_t const count = std::size_t((first + pixels + 7) / 8);
            auto const window = words.read(cells, cx, cy, count, filter);
            // A window with no admitted cell is skipped, but x and cx still advance.
            if (!window.empty())
                frame.cell_rows(
                    std::int32_t(x), band.line, std::uint32_t(pixels),
                    { window, scene.assets.tiles, slots, std::uint32_t(first), std::uint32_t(row), band.rows, filter });
            x += pixels;
            cx += std::int64_t(count);
            first = 0;
        }
    }

    // A cell's run through the frame's art path, which draws a pack's replacement into the HD plane.
    void art_run(std::uint16_t word, std::int64_t x, std::int32_t line, std::int64_t first, std::int64_t row,
                 std::int64_t n) const
    {
        if (!admits(word, filter))
            return;
        render::Tile tile;
        tile.bytes = tile_of(word);
        frame.hd_tile_run(tile, slot_of(word), { std::int32_t(x), line }, std::uint32_t(first), std::uint32_t(row),
                          std::uint32_t(n), { (word & 0x0800) != 0, (word & 0x1000) != 0 });
    }

    template <class Cells>
    void exact(Cells const& cells, std::int32_t line, std::int64_t h, Columns const& columns) const
    {
        // Flat columns make the line a one-row band; otherwise the column value can change every
        // 16 pixels.
        if (flat(columns)) {
            exact_rows(cells, { line, h, line + std::int64_t(columns[0]), 1 });
            return;
        }
        std::int64_t const right = frame.view_right();
        LineRuns line_runs(frame, runs, frame.view_left(), line);
        bool const art = frame.art_pack() != nullptr;
        for (std::int64_t x = frame.view_left(); x < right;) {
            std::int64_t const c = std::clamp<std::int64_t>(floor_div(x, 16), 0, 19);
            std::int64_t const sy = line + std::int64_t(columns[std::size_t(c)]);
            std::int64_t const sx = x + h;
            // A segment ends at the next 16-pixel column or the next source cell, whichever comes
            // first, so it reads one word with one column value.
            std::int64_t const n = std::min({ right - x, 16 - floor_mod(x, 16), 8 - floor_mod(sx, 8) });
            std::uint16_t const word = cells(floor_div(sx, 8), floor_div(sy, 8));
            if (art) {
                art_run(word, x, line, floor_mod(sx, 8), floor_mod(sy, 8), n);
                x += n;
                continue;
            }
            // The shift drops the cell's pixels left of x, and a rejected word gives 0, which
            // leaves the pixels alone.
            std::uint32_t const row = admits(word, filter) ? cell_row(word, floor_mod(sy, 8)) : 0;
            line_runs.add(row >> (4 * floor_mod(sx, 8)), n, slot_of(word));
            x += n;
        }
    }

    template <class Cells>
    void strip(Cells const& cells, std::int32_t line, float h, Columns const& columns) const
    {
        std::int64_t const right = frame.view_right();
        std::array<std::optional<render::Sample>, 16> decoded;
        std::array<std::optional<render::Sample>, 9> samples;
        for (std::int64_t x = frame.view_left(); x < right;) {
            std::int64_t const c = std::clamp<std::int64_t>(floor_div(x, 16), 0, 19);
            std::int64_t const sy = line + std::int64_t(columns[std::size_t(c)]);
            // o is the source pixel under x; the segment stops at the 16-pixel column, the end of
            // cell b, or the view's right edge.
            std::int64_t const o = saturate<std::int64_t>(std::floor(double(x) + h));
            std::int64_t const b = floor_div(o, 8);
            std::int64_t n = std::min({ right - x, 16 - floor_mod(x, 16), 8 - floor_mod(o, 8) });
            // The last pixel's source must stay in cell b.
            if (n > 1 && floor_div(saturate<std::int64_t>(std::floor(double(x + n - 1) + h)), 8) != b)
                n -= 1;
            std::int64_t const cy = floor_div(sy, 8), row = floor_mod(sy, 8);
            decode_cell_row(cells(b, cy), row, decoded.data());
            decode_cell_row(cells(b + 1, cy), row, decoded.data() + 8);
            // Nine samples are kept: cell b and the first pixel of b + 1, which the last pixel
            // blends with.
            std::copy(decoded.begin(), decoded.begin() + 9, samples.begin());
            frame.filtered_horizontal_span({ std::int32_t(x), line }, h, std::int32_t(8 * b), samples,
                                           std::uint32_t(n));
            x += n;
        }
    }

    template <class Cells>
    void bilinear(Cells const& cells, std::int32_t line, float h, Columns const& columns) const
    {
        std::int64_t const right = frame.view_right();
        for (std::int64_t x = frame.view_left(); x < right; ++x) {
            // The column value is interpolated between 16-pixel columns by x's place in its
            // column; i + 1 is capped at 19, where the fraction is 0.
            float const a = std::clamp(float(x) / 16.0f, 0.0f, 19.0f);
            std::size_t const i = std::size_t(std::floor(a));
            float const c0 = columns[i], c1 = columns[std::min<std::size_t>(i, 18) + 1];
            float const w = c0 + (a - std::trunc(a)) * (c1 - c0);
            float const ys = w + float(line), xs = float(x) + h;
            float const oxf = std::floor(xs), oyf = std::floor(ys);
            float const fx = xs - oxf, fy = ys - oyf;
            std::int64_t const ox = saturate<std::int64_t>(oxf), oy = saturate<std::int64_t>(oyf);
            // These are standard bilinear weights; fx = 0.25 and fy = 0 give 0.75, 0.25, 0, 0.
            std::array<float, 4> const weights { (1 - fx) * (1 - fy), fx * (1 - fy), (1 - fx) * fy, fx * fy };
            std::int64_t const cx = floor_div(ox, 8), cy = floor_div(oy, 8);
            // A neighbour tap reaches the next cell only from a cell's last pixel with a nonzero
            // fraction; otherwise it reuses the same word.
            bool const across = fx != 0 && floor_mod(ox, 8) == 7;
            bool const down = fy != 0 && floor_mod(oy, 8) == 7;
            std::uint16_t const wa = cells(cx, cy);
            std::uint16_t const wr = across ? cells(cx + 1, cy) : wa;
            std::uint16_t const wd = down ? cells(cx, cy + 1) : wa;
            std::uint16_t const wg = across && down ? cells(cx + 1, cy + 1) : down ? wd : across ? wr : wa;
            std::array<std::uint16_t, 4> const words { wa, wr, wd, wg };
            // A filtered pass skips the pixel unless one of the four words has the filter's
            // priority, even a zero-weight one.
            if (filter != FILTER_ALL
                && std::none_of(words.begin(), words.end(), [&](std::uint16_t word) { return (word >> 15) == filter; }))
                continue;
            std::int64_t const tx0 = floor_mod(ox, 8), ty0 = floor_mod(oy, 8);
            // Taps wrap within 0..7, landing at column or row 0 of the neighbouring cell.
            std::array<std::pair<std::int64_t, std::int64_t>, 4> const taps {
                std::pair { tx0, ty0 }, { (tx0 + 1) % 8, ty0 }, { tx0, (ty0 + 1) % 8 }, { (tx0 + 1) % 8, (ty0 + 1) % 8 }
            };
            std::array<std::optional<render::Sample>, 4> samples;
            for (std::size_t k = 0; k < 4; ++k) {
                std::uint16_t const word = words[k];
                // Zero-weight taps and rejected words give no sample.
                if (weights[k] == 0 || !admits(word, filter))
                    continue;
                auto [tx, ty] = taps[k];
                std::uint32_t const column = (word & 0x0800) ? std::uint32_t(7 - tx) : std::uint32_t(tx);
                std::uint32_t const row = (word & 0x1000) ? std::uint32_t(7 - ty) : std::uint32_t(ty);
                std::uint8_t const index = tile_pixel(tile_of(word), column, row);
                if (index != 0)
                    samples[k] = render::Sample { slot_of(word), index };
            }
            frame.filtered_pixel(std::int32_t(x), line, samples, weights);
        }
    }

    // Under an art pack the native plane gets what it gets without one, and the HD plane the line texel by texel.
    template <class Cells>
    void high_resolution(Cells const& cells, std::int32_t line, float h, Columns const& columns, bool wave) const
    {
        // The native plane is drawn as it would be without a pack, then the HD plane texel by
        // texel through HdLine.
        frame.native_only(true);
        if (wave)
            bilinear(cells, line, h, columns);
        else
            strip(cells, line, h, columns);
        frame.native_only(false);
        hd_line.draw(
            frame, cells, line, h, columns, wave, [&](std::uint16_t word) { return admits(word, filter); },
            [&](std::uint16_t word, std::int64_t x, std::int64_t y, std::span<render::TileSample const> samples) {
                render::Tile tile;
                tile.bytes = tile_of(word);
                frame.hd_tile_span(tile, slot_of(word), { saturate<std::int32_t>(x), saturate<std::int32_t>(y) },
                                   samples, { (word & 0x0800) != 0, (word & 0x1000) != 0 });
            });
    }

    // One display line by the way its offset and the column wave call for.
    template <class Cells>
    void draw_line(Cells const& cells, std::int32_t line, float h, Columns const& columns, bool wave) const
    {
        // A whole offset without the wave reads whole pixels. Fractional offsets or the wave need
        // filtering, done through HdLine under a pack in HD.
        h = nan_as_zero(h);
        if (!wave && std::floor(h) == h)
            exact(cells, line, saturate<std::int64_t>(h), columns);
        else if (frame.art_pack() && frame.hd())
            high_resolution(cells, line, h, columns, wave);
        else if (wave)
            bilinear(cells, line, h, columns);
        else
            strip(cells, line, h, columns);
    }

    // Lines first .. last - 1, each offset by offset(line): runs of lines drawn the exact way that read one
    // cell row one tile row after another are drawn together.
    template <class Cells, class Offset>
    void draw_lines(Cells const& cells, std::uint32_t first, std::uint32_t last, Offset const& offset,
                    Columns const& columns, bool wave) const
    {
        // Bands need a flat column value and no wave; lines with a fractional offset are still
        // drawn alone.
        bool const exact_way = !wave && flat(columns);
        // Without a pack and a column wave a line draws only cells of its cell row, whichever way.
        bool const by_rows = exact_way && !frame.art_pack();
        // The word cache may still hold another source's rows.
        words.forget();
        ExactRows band;
        for (std::uint32_t line = first; line < last; ++line) {
            // Lines whose cell row has no admitted cell are skipped before their offset is
            // computed; for the layout source row_admits is always true.
            if (by_rows && !words.row_admits(cells, floor_div(line + std::int64_t(columns[0]), 8), filter))
                continue;
            float const h = nan_as_zero(offset(line));
            if (!exact_way || std::floor(h) != h) {
                draw_line(cells, std::int32_t(line), h, columns, wave);
                continue;
            }
            ExactRows const next { std::int32_t(line), saturate<std::int64_t>(h), line + std::int64_t(columns[0]), 1 };
            // A line that doesn't continue the band flushes it and starts the next one, and the
            // last band is flushed after the loop.
            if (band.continued_by(next)) {
                ++band.rows;
                continue;
            }
            exact_rows(cells, band);
            band = next;
        }
        exact_rows(cells, band);
    }
};

Columns to_float(std::array<std::int32_t, stage::SCROLL_COLUMNS> const& values)
{
    Columns columns {};
    for (std::size_t i = 0; i < columns.size(); ++i)
        columns[i] = float(values[i]);
    return columns;
}

bool override_kind_7(StageScene const& scene)
{
    return scene.scroll.scroll_override.active && scene.scroll.scroll_override.kind == 7;
}

std::array<std::int32_t, stage::SCROLL_COLUMNS> plane_a_columns(StageScene const& scene)
{
    std::array<std::int32_t, stage::SCROLL_COLUMNS> values {};
    if (override_kind_7(scene)) {
        // The override holds both planes' columns, plane A's first.
        auto both = stage::override_columns(scene.scroll.override_counter, scene.assets.effects.sine);
        std::copy(both.begin(), both.begin() + stage::SCROLL_COLUMNS, values.begin());
        return values;
    }
    // A scene column override replaces the rule's plane A columns, but not the kind 7 override's.
    if (scene.column_override)
        return *scene.column_override;
    return stage::evaluate_column_term(scene.assets.data.scroll_rule.plane_a_columns,
                                       stage::scroll_inputs(scene.scroll));
}

std::array<std::int32_t, stage::SCROLL_COLUMNS> plane_b_columns(StageScene const& scene)
{
    std::array<std::int32_t, stage::SCROLL_COLUMNS> values {};
    if (override_kind_7(scene)) {
        auto both = stage::override_columns(scene.scroll.override_counter, scene.assets.effects.sine);
        std::copy(both.begin() + stage::SCROLL_COLUMNS, both.end(), values.begin());
        return values;
    }
    return stage::evaluate_column_term(scene.assets.data.scroll_rule.plane_b_columns,
                                       stage::scroll_inputs(scene.scroll));
}

// The smooth sine columns of the override's column wave.
Columns sine_columns(StageScene const& scene)
{
    Columns columns {};
    // Columns are 128 apart in phase and the phase grows by 64 per count, so column i at count c
    // matches column i + 1 at count c - 2. The wave thus moves one column per two counts, centred
    // on 4.
    float const phase = float((64u * scene.scroll.override_counter) % 65536u);
    for (std::size_t i = 0; i < columns.size(); ++i)
        columns[i] = stage::smooth_sine(scene.assets.effects.sine, 128.0f * float(i) + phase) / 4096.0f + 4.0f;
    return columns;
}

bool mech_planes(StageScene const& scene)
{
    auto const& planes = scene.assets.data.boss_planes;
    // True only when boss planes exist and hold the mech kind.
    return planes && std::holds_alternative<stage::MechPlanes>(*planes);
}

// One block as four tiles through the frame's tile path, which draws a pack's replacement art.
void draw_block_tiles(Pass const& pass, stage::Metatile const& block, std::int64_t x, std::int64_t y)
{
    // k = 0..3 is top-left, top-right, bottom-left, bottom-right.
    for (std::size_t k = 0; k < 4; ++k) {
        std::uint16_t const word = block[k];
        if (!admits(word, pass.filter))
            continue;
        render::Tile tile;
        tile.bytes = pass.tile_of(word);
        pass.frame.tile_slot(tile, pass.slot_of(word), std::int32_t(x + 8 * (k & 1)), std::int32_t(y + 8 * (k >> 1)),
                             { (word & 0x0800) != 0, (word & 0x1000) != 0 });
    }
}

// The blocks of layout row `by` from bx to `last` at line y, as the tiles the frame's tile path would draw:
// each run of blocks the layout holds as two strips of cell rows, eight lines each.
void draw_block_runs(Pass const& pass, LayoutCells const& cells, std::int64_t bx, std::int64_t last, std::int64_t by,
                     std::int64_t camera_x, std::int64_t y)
{
    std::array<std::uint16_t, LineWords::WINDOW> upper, lower;
    while (bx <= last) {
        std::int64_t const start = bx;
        std::size_t n = 0;
        bool admitted = false;
        // A run gathers up to 32 blocks, two words per block per tile row, and a missing block
        // ends the run.
        for (; bx <= last && n < upper.size(); ++bx, n += 2) {
            auto const* block = cells.metatile(bx, by);
            if (!block)
                break;
            upper[n] = (*block)[0], upper[n + 1] = (*block)[1];
            lower[n] = (*block)[2], lower[n + 1] = (*block)[3];
            admitted = admitted
                || std::any_of(block->begin(), block->end(), [&](auto word) { return admits(word, pass.filter); });
        }
        // When the first block is missing nothing was gathered, so that block is stepped over.
        if (n == 0)
            ++bx;
        // A run without any admitted word is not drawn.
        if (!admitted)
            continue;
        auto const x = std::int32_t(16 * start - camera_x);
        // Upper tile rows draw at y and lower ones at y + 8, each as eight lines from row 0.
        for (auto const& [words, dy] :
             { std::pair { std::span(upper.data(), n), 0 }, { std::span(lower.data(), n), 8 } })
            pass.frame.cell_rows(x, std::int32_t(y + dy), std::uint32_t(8 * n),
                                 { words, pass.scene.assets.tiles, pass.slots, 0, 0, 8, pass.filter });
    }
}

void draw_layout_shortcut(Pass const& pass, std::uint32_t first, std::uint32_t count)
{
    auto const& scene = pass.scene;
    auto const& data = scene.assets.data;
    // v is the vertical camera; when plane A's columns follow the camera y offset, the vertical
    // offset and the bob's whole part are added to it.
    std::int64_t v = scene.scroll.camera_y;
    if (data.scroll_rule.plane_a_columns.kind == stage::ColumnKind::CameraYOffset)
        v += std::int64_t(scene.scroll.vertical_offset) + (scene.scroll.bob >> 16);
    std::int64_t const camera_x = scene.scroll.camera_x;
    LayoutCells const cells { data };
    // Block columns run from the view's left edge, never below 0, to its last pixel.
    std::int64_t const bx0 = std::max<std::int64_t>(floor_div(pass.frame.view_left() + camera_x, 16), 0);
    std::int64_t const bx1 = floor_div(std::int64_t(pass.frame.view_right()) - 1 + camera_x, 16);
    std::int64_t const by0 = floor_div(v, 16);
    // These are the block rows spanning the count lines; v = 20 and count 224 give rows 1..15,
    // with row 1 at y = -4 when first is 0.
    std::int64_t const by1 = floor_div(v + std::int64_t(count) - 1, 16);
    for (std::int64_t by = std::max<std::int64_t>(by0, 0); by <= by1; ++by) {
        std::int64_t const y = 16 * by + std::int64_t(first) - v;
        // Without a pack the runs go through cell rows; with one, each block's tiles go through
        // the tile path.
        if (!pass.frame.art_pack()) {
            draw_block_runs(pass, cells, bx0, bx1, by, camera_x, y);
            continue;
        }
        for (std::int64_t bx = bx0; bx <= bx1; ++bx) {
            if (auto const* block = cells.metatile(bx, by))
                draw_block_tiles(pass, *block, 16 * bx - camera_x, y);
        }
    }
}

} // namespace

void draw_name_table_plane(StageScene const& scene, render::Frame& frame, std::uint32_t first, std::uint32_t count,
                           stage::BackgroundPlane const& plane, std::uint8_t filter)
{
    Pass const pass(scene, frame, filter);
    bool const smooth = frame.smooth_wave_effects;
    // The wave needs a column mode and the frame's smooth wave effects.
    bool const wave = plane.column_mode != 0 && smooth;
    float const d = float(frame.world_camera_delta());
    Columns columns {};
    for (std::size_t i = 0; i < columns.size(); ++i) {
        // Column mode 1 takes each column's scroll; otherwise every column takes camera_y -
        // plane.y. Mech boss planes add the vertical offset.
        std::int64_t value = plane.column_mode == 1 ? std::int64_t(plane.column_scroll[i])
                                                    : std::int64_t(scene.scroll.camera_y) - plane.y;
        if (mech_planes(scene))
            value += scene.scroll.vertical_offset;
        columns[i] = float(value);
    }
    if (wave && override_kind_7(scene))
        columns = sine_columns(scene);
    auto offset = [&](std::uint32_t line) {
        if (wave) {
            float const g = float(line) / 8.0f;
            std::size_t const m = std::size_t(std::max(0.0f, std::floor(g)));
            float const o = plane.row_scroll[std::min<std::size_t>(m, 27)];
            float const t = plane.row_scroll[std::min<std::size_t>(m, 26) + 1];
            return -(o + (g - std::trunc(g)) * (t - o)) - d;
        }
        // A column mode without smoothing takes its 8-line row's scroll whole.
        if (plane.column_mode != 0)
            return -float(plane.row_scroll[std::min<std::size_t>(line / 8, 27)]) - d;
        // Otherwise each of the first 224 lines has its own scroll, and later lines use 0.
        float const scroll = line < 224 ? float(plane.line_scroll[line]) : 0.0f;
        return float(std::int64_t(scene.scroll.camera_x) - std::int64_t(scroll) - plane.x);
    };
    pass.draw_lines(NameTableCells { plane.plane }, first, std::min<std::uint32_t>(first + count, render::HEIGHT),
                    offset, columns, wave);
}

void draw_plane_front(StageScene const& scene, render::Frame& frame, std::uint32_t first, std::uint32_t count,
                      std::uint8_t filter)
{
    // A background's own plane A replaces the stage's.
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
        // The overlay uses sine columns only under the kind 7 override with smoothing. Its offsets
        // are taken at the camera moved by the world delta, with that delta then subtracted.
        bool const wave = override_kind_7(scene) && smooth;
        Columns const columns = wave ? sine_columns(scene) : to_float(integer_columns);
        std::int32_t const d = frame.world_camera_delta();
        auto offset = [&](std::uint32_t line) {
            return stage::plane_a_line_offset_smooth(view, line,
                                                     std::int32_t(std::uint32_t(camera_x) + std::uint32_t(d)), smooth)
                - float(d);
        };
        pass.draw_lines(NameTableCells { *data.plane_a_overlay }, first, last, offset, columns, wave);
        return;
    }
    // The block shortcut needs one column value, no smoothed special scroll routine or wobble, and
    // the same offset on every line; the check stops at the first differing line.
    bool shortcut = std::all_of(integer_columns.begin(), integer_columns.end(),
                                [&](std::int32_t v) { return v == integer_columns[0]; })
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
    auto offset = [&](std::uint32_t line) { return stage::plane_a_line_offset_smooth(view, line, camera_x, smooth); };
    // Otherwise the layout is drawn line by line at smoothed offsets, never under the wave.
    pass.draw_lines(LayoutCells { data }, first, last, offset, to_float(integer_columns), false);
}

void draw_plane_back(StageScene const& scene, render::Frame& frame, std::uint32_t first, std::uint32_t count,
                     std::uint8_t filter)
{
    if (scene.background && scene.background->plane_b) {
        draw_name_table_plane(scene, frame, first, count, *scene.background->plane_b, filter);
        return;
    }
    Pass const pass(scene, frame, filter);
    auto const view = scene.scroll_view();
    bool const smooth = frame.smooth_wave_effects;
    std::int32_t const d = frame.world_camera_delta();
    // Offsets are taken at the camera moved by the world delta, wrapping in 32 bits, with the
    // delta subtracted again.
    std::int32_t const base = std::int32_t(std::uint32_t(scene.scroll.camera_x) + std::uint32_t(d));
    Columns const columns = to_float(plane_b_columns(scene));
    std::uint32_t const last = std::min<std::uint32_t>(first + count, render::HEIGHT);
    auto offset = [&](std::uint32_t line) {
        // A governing override gives the line's offset; otherwise the back plane's rule does.
        auto [governs, value] = stage::override_line_offset(view, line, false, smooth);
        float const h = governs ? value : float(stage::plane_b_line_offset(view, line, base));
        return h - float(d);
    };
    auto const& event = scene.assets.effects.event_background;
    // After the event has run more than one tick, the event map replaces the name table.
    if (event && scene.scroll.event_ticks.value_or(0) > 1) {
        pass.draw_lines(EventCells { event->map }, first, last, offset, columns, false);
        return;
    }
    pass.draw_lines(NameTableCells { scene.assets.data.plane_b }, first, last, offset, columns, false);
}

} // namespace quillon::scene
