#pragma once

// The frame's inner loops: up to eight packed colour indices (a tile row) written into one line, with the
// priority marks, and whole runs of entries. Internal to the video model.

#include "render/color.h"
#include "render/wide.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

namespace quillon::render::rows {

// How a write treats the priority marks: `test` skips pixels marked high, `store` gives written pixels the
// mark `marking`. Either is off where it could change nothing.
struct HighRule {
    bool test;
    bool store;
    uint8_t marking;
};

// Where no pixel is marked, testing finds nothing; writing leaves a mark unchanged where the pixel's mark
// is already `marking`: the unmarked pixels that `behind` lets through, or every pixel of an unmarked frame.
inline HighRule high_rule(bool marking, bool behind, bool marked)
{
    return { behind && marked, marking || (marked && !behind), uint8_t(marking) };
}

// Eight indices of `packed`, the first in the low bits, at `pixels` and `high`; the first `columns` are
// written, index 0 leaves its pixel alone.
inline void write_row_portable(uint32_t packed, unsigned columns, uint32_t base, HighRule rule, uint32_t* pixels,
                               uint8_t* high)
{
    // Selects instead of branches: transparent pixels fall in no pattern the predictor could learn.
    for (unsigned dx = 0; dx < columns; ++dx) {
        uint32_t const index = (packed >> (4 * dx)) & 15;
        bool const write = index != 0 && !(rule.test && high[dx]);
        pixels[dx] = write ? base + index : pixels[dx];
        if (rule.store)
            high[dx] = write ? rule.marking : high[dx];
    }
}

#ifdef QUILLON_WIDE
// write_row_portable for the columns whose bit is set in `visible`; `base` holds the slot entry base in
// every lane.
QUILLON_WIDE_TARGET inline void write_row_wide(uint32_t packed, __mmask8 visible, __m256i base, HighRule rule,
                                               uint32_t* pixels, uint8_t* high)
{
    __m256i const shifts = _mm256_setr_epi32(0, 4, 8, 12, 16, 20, 24, 28);
    __m256i const nibbles = _mm256_srlv_epi32(_mm256_set1_epi32(int(packed)), shifts);
    __m256i const indices = _mm256_and_si256(nibbles, _mm256_set1_epi32(15));
    __mmask8 write = _mm256_mask_test_epi32_mask(visible, indices, indices);
    if (rule.test) {
        __m128i const flags = _mm_maskz_loadu_epi8(visible, high);
        write &= __mmask8(~_mm_test_epi8_mask(flags, flags));
    }
    _mm256_mask_storeu_epi32(pixels, write, _mm256_add_epi32(indices, base));
    if (rule.store)
        _mm_mask_storeu_epi8(high, write, _mm_set1_epi8(char(rule.marking)));
}

// Byte 8r + c of a tile's screen pixels comes from tile byte TILE_BYTE_SOURCES[flips][8r + c]: even columns in
// the high nibble. Flips 1 is flipped across, 2 down.
inline constexpr std::array<std::array<uint8_t, 64>, 4> TILE_BYTE_SOURCES = [] {
    std::array<std::array<uint8_t, 64>, 4> sources {};
    for (unsigned flips = 0; flips < 4; ++flips) {
        for (unsigned r = 0; r < 8; ++r) {
            for (unsigned c = 0; c < 8; ++c) {
                unsigned const row = (flips & 2) ? 7 - r : r, column = (flips & 1) ? 7 - c : c;
                sources[flips][8 * r + c] = uint8_t(4 * row + column / 2);
            }
        }
    }
    return sources;
}();

// A tile's 64 colour indices in screen order, eight a row, with its flips applied.
QUILLON_WIDE_TARGET inline __m512i tile_indices_wide(std::array<uint8_t, 32> const& bytes, Flip flip)
{
    __m512i const order = _mm512_loadu_si512(TILE_BYTE_SOURCES[unsigned(flip.x) + 2 * unsigned(flip.y)].data());
    __m512i const tile = _mm512_castsi256_si512(_mm256_loadu_si256(reinterpret_cast<__m256i const*>(bytes.data())));
    __m512i const sources = _mm512_permutexvar_epi8(order, tile);
    // The screen columns that read their byte's high nibble: the even ones, the odd ones flipped across.
    __mmask64 const high_nibbles = flip.x ? 0xAAAA'AAAA'AAAA'AAAAull : 0x5555'5555'5555'5555ull;
    __m512i const nibbles = _mm512_mask_blend_epi8(high_nibbles, sources, _mm512_srli_epi16(sources, 4));
    return _mm512_and_si512(nibbles, _mm512_set1_epi8(15));
}

// Screen row `row` (0..7) of a tile's indices from column `skip` on, widened to entries from `base`.
QUILLON_WIDE_TARGET inline __m256i tile_row_entries_wide(__m512i indices, unsigned row, unsigned skip, __m256i base)
{
    __m128i const bytes = _mm512_castsi512_si128(_mm512_permutexvar_epi64(_mm512_set1_epi64(row), indices));
    return _mm256_add_epi32(_mm256_cvtepu8_epi32(_mm_srl_epi64(bytes, _mm_cvtsi32_si128(int(8 * skip)))), base);
}

// Eight entries at `pixels` where `write` is set (the opaque pixels among the `visible` ones), with the marks.
QUILLON_WIDE_TARGET inline void write_entries_wide(__m256i entries, __mmask8 write, __mmask8 visible, HighRule rule,
                                                   uint32_t* pixels, uint8_t* high)
{
    if (rule.test) {
        __m128i const flags = _mm_maskz_loadu_epi8(visible, high);
        write &= __mmask8(~_mm_test_epi8_mask(flags, flags));
    }
    _mm256_mask_storeu_epi32(pixels, write, entries);
    if (rule.store)
        _mm_mask_storeu_epi8(high, write, _mm_set1_epi8(char(rule.marking)));
}

// Slot entries of sixteen indices a step; the entries done, the rest left to the caller.
QUILLON_WIDE_TARGET inline std::size_t widen_indices_wide(std::span<uint8_t const> indices, uint32_t base,
                                                          uint32_t* pixels)
{
    __m512i const bases = _mm512_set1_epi32(int(base));
    __m512i const low_nibble = _mm512_set1_epi32(15);
    std::size_t i = 0;
    for (; i + 16 <= indices.size(); i += 16) {
        __m512i const wide
            = _mm512_cvtepu8_epi32(_mm_loadu_si128(reinterpret_cast<__m128i const*>(indices.data() + i)));
        _mm512_storeu_si512(pixels + i, _mm512_add_epi32(_mm512_and_si512(wide, low_nibble), bases));
    }
    return i;
}

// std::fill sixteen entries a store: the portable build's stores are four entries wide.
QUILLON_WIDE_TARGET inline void fill_wide(std::span<uint32_t> pixels, uint32_t entry)
{
    __m512i const value = _mm512_set1_epi32(int(entry));
    std::size_t i = 0;
    for (; i + 16 <= pixels.size(); i += 16)
        _mm512_storeu_si512(pixels.data() + i, value);
    _mm512_mask_storeu_epi32(pixels.data() + i, __mmask16((1u << (pixels.size() - i)) - 1), value);
}
#endif

} // namespace quillon::render::rows
