#pragma once

// Big-endian patches and reads on test images: broken variants of the fixture
// and hand-built data. A patch past the end is a fault in the test itself, so
// it throws rather than writing beyond the image.

#include <cstdint>
#include <span>
#include <stdexcept>

namespace quillon::test_support {

inline void put_byte(std::span<std::uint8_t> bytes, std::uint64_t at, std::uint8_t value)
{
    if (at >= bytes.size())
        throw std::out_of_range("test patch past the image");
    bytes[at] = value;
}
inline void put_word(std::span<std::uint8_t> bytes, std::uint64_t at, std::uint16_t value)
{
    put_byte(bytes, at, static_cast<std::uint8_t>(value >> 8));
    put_byte(bytes, at + 1, static_cast<std::uint8_t>(value));
}
inline void put_long(std::span<std::uint8_t> bytes, std::uint64_t at, std::uint32_t value)
{
    put_word(bytes, at, static_cast<std::uint16_t>(value >> 16));
    put_word(bytes, at + 2, static_cast<std::uint16_t>(value));
}

inline std::uint16_t word_at(std::span<std::uint8_t const> bytes, std::uint64_t at)
{
    return static_cast<std::uint16_t>(bytes[at] << 8 | bytes[at + 1]);
}
inline std::uint32_t long_at(std::span<std::uint8_t const> bytes, std::uint64_t at)
{
    return std::uint32_t { word_at(bytes, at) } << 16 | word_at(bytes, at + 2);
}

} // namespace quillon::test_support
