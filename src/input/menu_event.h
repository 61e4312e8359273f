#pragma once

#include <cstdint>
#include <variant>

namespace quillon::input {

// Pointer and wheel input for menus, in game coordinates. The window loop
// produces them; the mode host hands them to menus and journals them.
struct MenuHover {
    int32_t x, y;
    bool operator==(MenuHover const&) const = default;
};
struct MenuClick {
    int32_t x, y;
    bool alternate; // the right mouse button
    bool operator==(MenuClick const&) const = default;
};
struct MenuScroll {
    int32_t delta;
    bool operator==(MenuScroll const&) const = default;
};
struct MenuBack {
    bool operator==(MenuBack const&) const = default;
};
using MenuEvent = std::variant<MenuHover, MenuClick, MenuScroll, MenuBack>;

} // namespace quillon::input
