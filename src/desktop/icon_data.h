#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace quillon::desktop {

// The window icon as an uncompressed BMP: 54-byte header and 64 bottom-up rows.
constexpr size_t ICON_BMP_SIZE = 12342;
extern std::array<uint8_t, ICON_BMP_SIZE> const ICON_BMP;

} // namespace quillon::desktop
