#include "render/checksum.h"

#include <array>
#include <cstddef>

#include "render/wide.h"

namespace quillon::render {

uint64_t fnv1a64_bytewise(std::span<uint8_t const> bytes, uint64_t hash)
{
    for (uint8_t byte : bytes) {
        hash ^= byte;
        hash *= FNV_PRIME;
    }
    return hash;
}

namespace {

// base^exponent modulo 2^64.
constexpr uint64_t power(uint64_t base, uint64_t exponent)
{
    uint64_t result = 1;
    while (exponent) {
        if (exponent & 1)
            result *= base;
        base *= base;
        exponent >>= 1;
    }
    return result;
}

#ifdef QUILLON_WIDE

// GCC 12's AVX-512 headers start some results from an undefined register and warn about it.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

// The byte-serial chain h' = (h ^ b) * P costs a multiply's latency per byte. It splits in two:
// - Only the low byte l of h meets the XOR, so h ^ b = h + (x - l) with x = l ^ b, and
//   h' = h * P + (x - l) * P is linear in h once the low bytes are known: the bytes fold in independent lanes.
// - The low bytes form their own chain l' = (l ^ b) * P mod 256, in which bit k of l' is bit k of x XOR a function
//   of x's lower bits. Bit plane by bit plane, each plane of l is then a prefix XOR (a carry-less multiply).
constexpr std::size_t GROUP = 64;

struct WideState {
    __m512i products_low;  // (v * P) mod 256 for v in 0..63
    __m512i products_high; // ... and for v in 64..127
    __m512i lane_step;     // P^64
    __m512i sums[8];       // lane (i, j) holds the terms of bytes 64g + 8i + j, by Horner's rule with P^64
    uint64_t low[8];       // per bit plane: the low byte's bit at the start of the next group, as 0 or all ones
};

// `Q` consecutive groups of 64 bytes, interleaved so that their bit-plane chains overlap.
template <unsigned Q>
QUILLON_WIDE_TARGET inline void fold_groups(WideState& state, uint8_t const* data)
{
    __m512i b[Q];
    __m512i x[Q];
    for (unsigned q = 0; q < Q; ++q) {
        b[q] = _mm512_loadu_si512(data + q * GROUP);
        x[q] = _mm512_setzero_si512();
    }
    for (unsigned k = 0; k < 8; ++k) {
        __m512i const bit = _mm512_set1_epi8(char(1u << k));
        for (unsigned q = 0; q < Q; ++q) {
            // Bit k of the next low byte: bit k of x, flipped by the product of x's lower bits.
            __m512i const known = _mm512_permutex2var_epi8(state.products_low, x[q], state.products_high);
            uint64_t const steps = _mm512_test_epi8_mask(_mm512_xor_si512(known, b[q]), bit);
            uint64_t const inclusive = uint64_t(
                _mm_cvtsi128_si64(_mm_clmulepi64_si128(_mm_cvtsi64_si128(int64_t(steps)), _mm_set1_epi64x(-1), 0)));
            uint64_t const low_bits = (inclusive << 1) ^ state.low[k];
            state.low[k] ^= uint64_t(0) - uint64_t(__builtin_parityll(steps));
            uint64_t const x_bits = low_bits ^ _mm512_test_epi8_mask(b[q], bit);
            x[q] = _mm512_mask_add_epi8(x[q], x_bits, x[q], bit);
        }
    }
    for (unsigned q = 0; q < Q; ++q) {
        __m512i const l = _mm512_xor_si512(x[q], b[q]);
        for (unsigned half = 0; half < 2; ++half) {
            __m256i const x_half = half ? _mm512_extracti64x4_epi64(x[q], 1) : _mm512_castsi512_si256(x[q]);
            __m256i const l_half = half ? _mm512_extracti64x4_epi64(l, 1) : _mm512_castsi512_si256(l);
            __m512i const d = _mm512_sub_epi16(_mm512_cvtepu8_epi16(x_half), _mm512_cvtepu8_epi16(l_half));
            __m128i const parts[4] = { _mm512_extracti32x4_epi32(d, 0), _mm512_extracti32x4_epi32(d, 1),
                                       _mm512_extracti32x4_epi32(d, 2), _mm512_extracti32x4_epi32(d, 3) };
            for (unsigned chunk = 0; chunk < 4; ++chunk) {
                __m512i& sum = state.sums[half * 4 + chunk];
                sum = _mm512_add_epi64(_mm512_mullo_epi64(sum, state.lane_step), _mm512_cvtepi16_epi64(parts[chunk]));
            }
        }
    }
}

// The byte-serial chain h' = (h ^ b) * P costs a multiply's latency per byte. It splits in two:
// - Only the low byte l of h meets the XOR, so h ^ b = h + (x - l) with x = l ^ b, and
//   h' = h * P + (x - l) * P is linear in h once the low bytes are known: the bytes fold in independent lanes.
// - The low bytes form their own chain l' = (l ^ b) * P mod 256, in which bit k of l' is bit k of x XOR a function
//   of x's lower bits. Bit plane by bit plane, each plane of l is then a prefix XOR (a carry-less multiply).
// `count` is a multiple of 64.
QUILLON_WIDE_TARGET uint64_t fnv1a64_wide(uint8_t const* data, std::size_t count, uint64_t hash)
{
    alignas(64) std::array<uint8_t, 128> low_products;
    for (unsigned v = 0; v < low_products.size(); ++v)
        low_products[v] = uint8_t(v * FNV_PRIME);
    WideState state;
    state.products_low = _mm512_load_si512(low_products.data());
    state.products_high = _mm512_load_si512(low_products.data() + 64);
    state.lane_step = _mm512_set1_epi64(int64_t(power(FNV_PRIME, GROUP)));
    for (auto& sum : state.sums)
        sum = _mm512_setzero_si512();
    for (unsigned k = 0; k < 8; ++k)
        state.low[k] = ((hash >> k) & 1) ? ~uint64_t(0) : 0;

    std::size_t at = 0;
    for (; at + 8 * GROUP <= count; at += 8 * GROUP)
        fold_groups<8>(state, data + at);
    for (; at < count; at += GROUP)
        fold_groups<1>(state, data + at);

    // h_M = h_0 * P^M + the sum over bytes n of (x_n - l_n) * P^(M - n).
    uint64_t result = hash * power(FNV_PRIME, count);
    for (unsigned i = 0; i < 8; ++i) {
        alignas(64) std::array<uint64_t, 8> lanes;
        _mm512_store_si512(lanes.data(), state.sums[i]);
        for (unsigned j = 0; j < 8; ++j)
            result += lanes[j] * power(FNV_PRIME, GROUP - (8 * i + j));
    }
    return result;
}

#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif

#endif

} // namespace

namespace wide {

namespace {

bool processor_has_them()
{
#ifdef QUILLON_WIDE
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") && __builtin_cpu_supports("avx512dq")
        && __builtin_cpu_supports("avx512vl") && __builtin_cpu_supports("avx512vbmi")
        && __builtin_cpu_supports("pclmul");
#else
    return false;
#endif
}

bool g_enabled = processor_has_them();

} // namespace

bool enabled() { return g_enabled; }
void set_enabled(bool on) { g_enabled = on && processor_has_them(); }

} // namespace wide

uint64_t fnv1a64(std::span<uint8_t const> bytes)
{
    uint64_t hash = FNV_OFFSET_BASIS;
#ifdef QUILLON_WIDE
    std::size_t const whole = bytes.size() / 64 * 64;
    if (whole >= 1024 && wide::enabled()) {
        hash = fnv1a64_wide(bytes.data(), whole, hash);
        bytes = bytes.subspan(whole);
    }
#endif
    return fnv1a64_bytewise(bytes, hash);
}

} // namespace quillon::render
