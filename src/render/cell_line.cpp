#include "render/frame.h"

#include "render/rows.h"
#include "render/wide.h"

#include <algorithm>

namespace quillon::render {

namespace {

// A line's cells in batches of this many, decoded on the stack.
constexpr std::size_t BATCH = 64;

constexpr std::array<uint8_t, 32> BLANK {};

// Each cell's tile row in screen order (0 for a cell the filter refuses or a tile past the list) and the
// base of its slot's entries.
struct Decoded {
    std::array<uint32_t, BATCH> packed;
    std::array<uint32_t, BATCH> base;
};

void decode(CellLine const& line, std::span<uint16_t const> words, Decoded& out)
{
    std::array<uint32_t, 4> bases;
    for (std::size_t n = 0; n < bases.size(); ++n)
        bases[n] = line.slots[n].index * 16;
    // Locals, so that the loop keeps them in registers across its stores.
    auto const* const tiles = line.tiles.data();
    std::size_t const tile_count = line.tiles.size();
    uint8_t const filter = line.filter;
    uint32_t const row = line.row & 7;
    for (std::size_t k = 0; k < words.size(); ++k) {
        uint16_t const word = words[k];
        std::size_t const number = word & 0x7FF;
        bool const shown = (filter == 2 || (word >> 15) == filter) && number < tile_count;
        auto const& bytes = shown ? tiles[number] : BLANK;
        out.packed[k] = tile_row_indices(bytes, (word & 0x1000) ? 7 - row : row, (word & 0x0800) != 0);
        out.base[k] = bases[(word >> 13) & 3];
    }
}

#ifdef QUILLON_WIDE
// decode sixteen cells at a time: the tile rows gathered as 32-bit words, reversed byte by byte where a
// cell is flipped across and nibble by nibble where it is not. False when every row is transparent.
QUILLON_WIDE_TARGET bool decode_wide(CellLine const& line, std::span<uint16_t const> words, Decoded& out)
{
    __m512i any = _mm512_setzero_si512();
    __m512i const bases = _mm512_setr_epi32(int(line.slots[0].index * 16), int(line.slots[1].index * 16),
        int(line.slots[2].index * 16), int(line.slots[3].index * 16), 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0);
    __m512i const reverse_bytes = _mm512_set4_epi32(0x0C0D0E0F, 0x08090A0B, 0x04050607, 0x00010203);
    __m512i const low_nibbles = _mm512_set1_epi32(0x0F0F0F0F);
    __m512i const row = _mm512_set1_epi32(int(line.row & 7));
    __m512i const flipped_row = _mm512_set1_epi32(int(7 - (line.row & 7)));
    __m512i const tile_count = _mm512_set1_epi32(int(std::min<std::size_t>(line.tiles.size(), 0x800)));
    __m512i const filter = _mm512_set1_epi32(line.filter);
    for (std::size_t k = 0; k < words.size(); k += 16) {
        __mmask16 const present = __mmask16(words.size() - k >= 16 ? 0xFFFF : (1u << (words.size() - k)) - 1);
        __m512i const word = _mm512_cvtepu16_epi32(_mm256_maskz_loadu_epi16(present, words.data() + k));
        __m512i const number = _mm512_and_si512(word, _mm512_set1_epi32(0x7FF));
        __mmask16 shown = _mm512_mask_cmplt_epu32_mask(present, number, tile_count);
        if (line.filter != 2)
            shown &= _mm512_cmpeq_epi32_mask(_mm512_srli_epi32(word, 15), filter);
        __mmask16 const flip_y = _mm512_test_epi32_mask(word, _mm512_set1_epi32(0x1000));
        __mmask16 const flip_x = _mm512_test_epi32_mask(word, _mm512_set1_epi32(0x0800));
        __m512i const source_row = _mm512_mask_mov_epi32(row, flip_y, flipped_row);
        __m512i const offset = _mm512_add_epi32(_mm512_slli_epi32(number, 5), _mm512_slli_epi32(source_row, 2));
        __m512i const raw = _mm512_mask_i32gather_epi32(_mm512_setzero_si512(), shown, offset, line.tiles.data(), 1);
        __m512i const swapped = _mm512_or_si512(_mm512_slli_epi32(_mm512_and_si512(raw, low_nibbles), 4),
            _mm512_and_si512(_mm512_srli_epi32(raw, 4), low_nibbles));
        __m512i const packed = _mm512_mask_mov_epi32(swapped, flip_x, _mm512_shuffle_epi8(raw, reverse_bytes));
        __m512i const line_number = _mm512_and_si512(_mm512_srli_epi32(word, 13), _mm512_set1_epi32(3));
        any = _mm512_or_si512(any, packed);
        _mm512_mask_storeu_epi32(out.packed.data() + k, present, packed);
        _mm512_mask_storeu_epi32(out.base.data() + k, present, _mm512_permutexvar_epi32(line_number, bases));
    }
    return _mm512_test_epi32_mask(any, any) != 0;
}
#endif

// The part of cell k inside [lo, hi), the cells' first column being at `start`.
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
// Whole cells two at a time, 16 pixels in one write; cells cut by either end one at a time.
QUILLON_WIDE_TARGET void write_cells_wide(Decoded const& cells, std::size_t count, int64_t start, int64_t lo,
    int64_t hi, rows::HighRule rule, uint32_t* pixels, uint8_t* high)
{
    for (std::size_t k = 0; k < count;) {
        CellClip const clip(start, k, lo, hi);
        if (k + 1 < count && clip.at >= lo && clip.at + 16 <= hi) {
            uint64_t const packed = cells.packed[k] | uint64_t(cells.packed[k + 1]) << 32;
            __m512i const base = _mm512_inserti64x4(_mm512_castsi256_si512(_mm256_set1_epi32(int(cells.base[k]))),
                _mm256_set1_epi32(int(cells.base[k + 1])), 1);
            rows::write_row_pair_wide(packed, base, rule, pixels + clip.at, high + clip.at);
            k += 2;
            continue;
        }
        if (clip.from < clip.to)
            rows::write_row_wide(cells.packed[k] >> (4 * (clip.from - clip.at)), __mmask8((1u << (clip.to - clip.from)) - 1),
                _mm256_set1_epi32(int(cells.base[k])), rule, pixels + clip.from, high + clip.from);
        ++k;
    }
}
#endif

} // namespace

void Frame::cell_line(int32_t x, int32_t y, uint32_t width, CellLine const& line)
{
    if (y < 0 || uint32_t(y) >= HEIGHT)
        return;
    drop_images();
    uint32_t const first = std::min(line.first, 7u);
    int64_t const left = int64_t(x) + m_origin_x;
    int64_t const right = left + std::min<int64_t>(width, 8 * int64_t(line.words.size()) - first);
    int64_t const row = int64_t(y) * m_width;
#ifdef QUILLON_WIDE
    bool const fast = !m_hd && wide::enabled();
#endif
    Decoded cells;
    for (std::size_t batch = 0; batch < line.words.size(); batch += BATCH) {
        auto const words = line.words.subspan(batch, std::min(BATCH, line.words.size() - batch));
        int64_t const start = left - first + 8 * int64_t(batch);
        if (start >= right)
            break;
#ifdef QUILLON_WIDE
        if (fast) {
            if (!decode_wide(line, words, cells))
                continue;
            // The frame's edges and the clip line bound the cells as they bound index_runs.
            int64_t const lo = std::max<int64_t>(left, 0);
            int64_t const hi = std::min<int64_t>({right, m_width, int64_t(m_end) - row});
            write_cells_wide(cells, words.size(), start, lo, hi,
                rows::high_rule(m_marking, m_behind, m_high_marked), m_pixels.data() + row, m_high.data() + row);
            continue;
        }
#endif
        decode(line, words, cells);
        std::array<IndexRun, BATCH> runs;
        std::size_t count = 0;
        for (std::size_t k = 0; k < words.size(); ++k) {
            CellClip const clip(start, k, left, right);
            if (clip.from < clip.to)
                runs[count++] = {cells.packed[k] >> (4 * (clip.from - clip.at)), uint32_t(clip.to - clip.from),
                    Slot {cells.base[k] / 16}};
        }
        index_runs(int32_t(std::max(start, left) - m_origin_x), y, std::span(runs.data(), count));
    }
}

} // namespace quillon::render
