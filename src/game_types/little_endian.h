/*
 * Writes and reads 16- and 32-bit values low byte first at a byte offset in a span. A 32-bit value
 * is two 16-bit halves with the low half at the lower offset, so put_u32 of 0x12345678 at 0 gives
 * the bytes 78 56 34 12, and get_u32 reads them back.
 */
#pragma once

// Little-endian fields inside the module's byte records (not a public API).

#include <cstddef>
#include <cstdint>
#include <span>

namespace quillon::game_types {

inline void put_u16(std::span<std::uint8_t> bytes, std::size_t at, std::uint16_t value)
{
    bytes[at] = static_cast<std::uint8_t>(value);
    bytes[at + 1] = static_cast<std::uint8_t>(value >> 8);
}

inline void put_u32(std::span<std::uint8_t> bytes, std::size_t at, std::uint32_t value)
{
    put_u16(bytes, at, static_cast<std::uint16_t>(value));
    put_u16(bytes, at + 2, static_cast<std::uint16_t>(value >> 16));
}

inline std::uint16_t get_u16(std::span<std::uint8_t const> bytes, std::size_t at)
{
    return static_cast<std::uint16_t>(bytes[at] | bytes[at + 1] << 8);
}

inline std::uint32_t get_u32(std::span<std::uint8_t const> bytes, std::size_t at)
{
    return get_u16(bytes, at) | std::uint32_t { get_u16(bytes, at + 2) } << 16;
}

} // namespace quillon::game_types
