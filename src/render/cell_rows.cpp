#include "render/frame.h"

#include "render/rows.h"
#include "render/wide.h"

#include <algorithm>

namespace quillon::render {

namespace {

constexpr std::array<uint8_t, 32> BLANK_TILE {};

// What a cell word draws: its tile (none where the filter refuses the cell or the number is past the tiles),
// its flips and the base of its slot's entries.
struct CellTile {
    std::array<uint8_t, 32> const* bytes;
    Flip flip;
    uint32_t base;

    CellTile(CellRows const& cells, uint16_t word)
        : bytes(nullptr)
        , flip { (word & 0x0800) != 0, (word & 0x1000) != 0 }
        , base(cells.slots[(word >> 13) & 3].index * 16)
    {
        std::size_t const number = word & 0x7FF;
        bool const admitted = cells.filter == 2 || (word >> 15) == cells.filter;
        if (admitted && number < cells.tiles.size())
            bytes = &cells.tiles[number];
    }
};

// Cell k's columns [from, to) inside [lo, hi), the first cell's column 0 being at `start`.
struct CellClip {
    int64_t at, from, to;
    CellClip(int64_t start, std::size_t k, int64_t lo, int64_t hi)
        : at(start + 8 * int64_t(k))
        , from(std::max(at, lo))
        , to(std::min(at + 8, hi))
    {
    }
};

#ifdef QUILLON_WIDE
// Tile rows first_row .. last_row - 1 of a cell inside the lines, two rows a step; `pixels` and `high` at
// the cell's first column on the first row's line.
QUILLON_WIDE_TARGET void draw_whole_cell_wide(__m512i indices, uint64_t opaque, __m256i base, unsigned first_row,
                                              unsigned last_row, rows::HighRule rule, uint32_t* pixels, uint8_t* high,
                                              std::size_t stride)
{
    __m512i const next_row = _mm512_setr_epi64(0, 1, 0, 0, 0, 0, 0, 0);
    __m512i const bases = _mm512_broadcast_i64x4(base);
    for (unsigned row = first_row; row < last_row; row += 2, pixels += 2 * stride, high += 2 * stride) {
        __m512i const pair = _mm512_permutexvar_epi64(_mm512_add_epi64(_mm512_set1_epi64(row), next_row), indices);
        __m512i const entries = _mm512_add_epi32(_mm512_cvtepu8_epi32(_mm512_castsi512_si128(pair)), bases);
        rows::write_entries_wide(_mm512_castsi512_si256(entries), __mmask8(opaque >> (8 * row)), 0xFF, rule, pixels,
                                 high);
        if (row + 1 < last_row)
            rows::write_entries_wide(_mm512_extracti64x4_epi64(entries, 1), __mmask8(opaque >> (8 * row + 8)), 0xFF,
                                     rule, pixels + stride, high + stride);
    }
}

// Cell by cell, each tile expanded once for all its rows; `pixels` and `high` point at the first line's
// column 0.
QUILLON_WIDE_TARGET void draw_cell_rows_wide(CellRows const& cells, int64_t start, int64_t lo, int64_t hi,
                                             rows::HighRule rule, uint32_t* pixels, uint8_t* high, std::size_t stride)
{
    unsigned const first_row = cells.row, last_row = cells.row + cells.rows;
    for (std::size_t k = 0; k < cells.words.size(); ++k) {
        CellClip const clip(start, k, lo, hi);
        if (clip.at >= hi)
            break;
        CellTile const tile(cells, cells.words[k]);
        if (clip.from >= clip.to || !tile.bytes)
            continue;
        __m512i const indices = rows::tile_indices_wide(*tile.bytes, tile.flip);
        uint64_t const opaque = _mm512_test_epi8_mask(indices, indices);
        // Blank tiles (often tile 0 of an empty cell) write nothing.
        if ((opaque >> (8 * first_row)) == 0)
            continue;
        __m256i const base = _mm256_set1_epi32(int(tile.base));
        if (clip.to - clip.from == 8) {
            draw_whole_cell_wide(indices, opaque, base, first_row, last_row, rule, pixels + clip.from, high + clip.from,
                                 stride);
            continue;
        }
        // A cell cut by either end: its columns shifted to the first one shown.
        unsigned const skip = unsigned(clip.from - clip.at);
        __mmask8 const visible = __mmask8((1u << (clip.to - clip.from)) - 1);
        for (unsigned row = first_row; row < last_row; ++row) {
            std::size_t const at = (row - first_row) * stride + std::size_t(clip.from);
            rows::write_entries_wide(rows::tile_row_entries_wide(indices, row, skip, base),
                                     __mmask8(opaque >> (8 * row + skip)) & visible, visible, rule, pixels + at,
                                     high + at);
        }
    }
}
#endif

} // namespace

void Frame::cell_rows(int32_t x, int32_t y, uint32_t width, CellRows const& cells)
{
    uint32_t const first = std::min(cells.first, 7u);
    CellRows strip = cells;
    strip.row = std::min(cells.row, 7u);
    strip.rows = std::min(cells.rows, 8 - strip.row);
    // The lines inside the frame and above the clip line.
    int64_t const clip_line = m_end / m_width;
    unsigned const first_line = unsigned(std::clamp<int64_t>(-int64_t(y), 0, strip.rows));
    unsigned const last_line = unsigned(std::clamp<int64_t>(clip_line - int64_t(y), 0, strip.rows));
    if (first_line >= last_line)
        return;
    drop_images();
    int64_t const left = int64_t(x) + m_origin_x;
    int64_t const right = left + std::min<int64_t>(width, 8 * int64_t(cells.words.size()) - first);
    int64_t const start = left - first;
#ifdef QUILLON_WIDE
    if (!m_hd && wide::enabled()) {
        std::size_t const top = std::size_t(y + int64_t(first_line)) * m_width;
        strip.row += first_line;
        strip.rows = last_line - first_line;
        draw_cell_rows_wide(strip, start, std::max<int64_t>(left, 0), std::min<int64_t>(right, m_width),
                            rows::high_rule(m_marking, m_behind, m_high_marked), m_pixels.data() + top,
                            m_high.data() + top, m_width);
        return;
    }
#endif
    // Elsewhere a line at a time as index runs, which also fill the HD plane.
    for (unsigned line = first_line; line < last_line; ++line) {
        uint32_t const row = strip.row + line;
        std::array<IndexRun, 64> runs;
        std::size_t count = 0;
        int64_t run_x = std::max(start, left);
        for (std::size_t k = 0; k < cells.words.size(); ++k) {
            CellClip const clip(start, k, left, right);
            if (clip.from >= clip.to)
                continue;
            CellTile const tile(cells, cells.words[k]);
            uint32_t const source_row = tile.flip.y ? 7 - row : row;
            uint32_t const packed = tile_row_indices(tile.bytes ? *tile.bytes : BLANK_TILE, source_row, tile.flip.x);
            runs[count++]
                = { packed >> (4 * (clip.from - clip.at)), uint32_t(clip.to - clip.from), Slot { tile.base / 16 } };
            if (count == runs.size()) {
                index_runs(int32_t(run_x - m_origin_x), y + int32_t(line), std::span(runs.data(), count));
                run_x = clip.to;
                count = 0;
            }
        }
        if (count != 0)
            index_runs(int32_t(run_x - m_origin_x), y + int32_t(line), std::span(runs.data(), count));
    }
}

} // namespace quillon::render
