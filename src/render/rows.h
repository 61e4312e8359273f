#pragma once

// The frame's inner loops: up to eight packed colour indices (a tile row) written into one line, with the
// priority marks. Internal to the video model.

#include "render/wide.h"

#include <cstdint>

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
    return {behind && marked, marking || (marked && !behind), uint8_t(marking)};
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

// Two whole rows side by side: `packed` holds the left row in its low half and the right in its high half,
// `base` the left base in lanes 0-7 and the right in lanes 8-15.
QUILLON_WIDE_TARGET inline void write_row_pair_wide(uint64_t packed, __m512i base, HighRule rule, uint32_t* pixels,
    uint8_t* high)
{
    // Lanes 0-7 take the low word, lanes 8-15 the high one, each shifted to its nibble.
    __m512i const words = _mm512_permutexvar_epi32(
        _mm512_setr_epi32(0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 1, 1, 1, 1), _mm512_castsi128_si512(_mm_cvtsi64_si128(int64_t(packed))));
    __m512i const shifts = _mm512_setr_epi32(0, 4, 8, 12, 16, 20, 24, 28, 0, 4, 8, 12, 16, 20, 24, 28);
    __m512i const indices = _mm512_and_si512(_mm512_srlv_epi32(words, shifts), _mm512_set1_epi32(15));
    __mmask16 write = _mm512_test_epi32_mask(indices, indices);
    if (rule.test) {
        __m128i const flags = _mm_loadu_si128(reinterpret_cast<__m128i const*>(high));
        write &= __mmask16(~_mm_test_epi8_mask(flags, flags));
    }
    _mm512_mask_storeu_epi32(pixels, write, _mm512_add_epi32(indices, base));
    if (rule.store)
        _mm_mask_storeu_epi8(high, write, _mm_set1_epi8(char(rule.marking)));
}
#endif

} // namespace quillon::render::rows
