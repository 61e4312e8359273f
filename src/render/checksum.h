#pragma once

// FNV-1a (64-bit), the frame checksum.

#include <cstdint>
#include <span>

namespace quillon::render {

inline constexpr uint64_t FNV_OFFSET_BASIS = 0xcbf29ce484222325ull;
inline constexpr uint64_t FNV_PRIME = 0x100000001b3ull;

// Byte by byte, as defined: for each byte, XOR it in, then multiply by the prime modulo 2^64.
uint64_t fnv1a64_bytewise(std::span<uint8_t const> bytes, uint64_t hash = FNV_OFFSET_BASIS);

// The same value, computed with wide vector instructions where the processor has them.
uint64_t fnv1a64(std::span<uint8_t const> bytes);

} // namespace quillon::render
