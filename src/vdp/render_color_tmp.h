#pragma once
#include <cstdint>
namespace quillon { struct Color { uint8_t r = 0, g = 0, b = 0; friend constexpr bool operator==(Color, Color) = default; }; }
