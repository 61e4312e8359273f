#pragma once

// Whether the hot loops may use AVX-512 (F, BW, DQ, VL, VBMI) and carry-less multiplies. The portable loops
// compute the same bytes; tests switch the wide ones off to compare.

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
// GCC 12 takes the intrinsics' own undefined vectors for uninitialised reads.
#if !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wuninitialized"
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
#include <immintrin.h>
#if !defined(__clang__)
#pragma GCC diagnostic pop
#endif
#define QUILLON_WIDE 1
#define QUILLON_WIDE_TARGET __attribute__((target("avx512f,avx512bw,avx512dq,avx512vl,avx512vbmi,pclmul")))
#endif

namespace quillon::render::wide {

// True when the processor has the instructions and they have not been switched off.
bool enabled();
// Switches the wide loops off (or back on, where the processor has them).
void set_enabled(bool on);

} // namespace quillon::render::wide
