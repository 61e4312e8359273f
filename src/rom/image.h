#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace quillon::rom {

// The cartridge image the entry owns for the whole run: 1 MiB for US and EU
// images, 2 MiB for the canonical form of a JP image.
using RomImage = std::vector<std::uint8_t>;

// The image as every reader sees it: read-only and shared.
using RomBytes = std::span<std::uint8_t const>;

// The size of one cartridge megabyte, the plain dump size.
inline constexpr std::uint64_t ROM_SIZE = 0x100000;

} // namespace quillon::rom
