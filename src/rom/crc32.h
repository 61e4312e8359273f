#pragma once

#include <cstdint>
#include <span>

namespace quillon::rom {

// The standard reflected CRC-32 of ZIP and PNG (polynomial $EDB88320,
// initial and final XOR $FFFFFFFF). Serves ROM identification and save files.
std::uint32_t crc32(std::span<std::uint8_t const> bytes);

// Continues a CRC over more bytes: crc32_update(crc32(a), b) == crc32(a + b).
std::uint32_t crc32_update(std::uint32_t crc, std::span<std::uint8_t const> bytes);

} // namespace quillon::rom
