#pragma once

// The colours of the front-end menus drawn straight into the frame: the
// options, practice and profile screens and the host's achievement toast.

#include "render/color.h"

namespace quillon::text {

inline constexpr render::Color MENU_PANEL { 8, 12, 24 };
inline constexpr render::Color MENU_FILL { 40, 50, 76 };
inline constexpr render::Color MENU_GOLD { 255, 210, 100 };
inline constexpr render::Color MENU_TEXT { 220, 224, 232 };
inline constexpr render::Color MENU_DIM { 164, 176, 196 };

} // namespace quillon::text
