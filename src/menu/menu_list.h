#pragma once

// The vertical menu model of the title, practice and profile screens: a cursor
// over rows of which a window is visible. The list does not own its rows; every
// operation gets the current count, so a list may grow or shrink between calls.

#include <cstdint>
#include <optional>

namespace quillon::menu {

struct MenuList {
    uint32_t cursor = 0;
    uint32_t scroll = 0;     // first visible row
    uint32_t visible = 1;    // rows shown at once, at least 1
    int32_t top = 0;         // screen line of the first visible row
    int32_t row_height = 16; // never 0

    // Cursor = index, then the window follows it.
    void select(uint32_t index, uint32_t count);
    // Moves the cursor with wrap-around; nothing happens with no rows.
    void step(int32_t delta, uint32_t count);
    // Scrolls the window (the mouse wheel) and pulls the cursor into it.
    void scroll_by(int32_t delta, uint32_t count);
    // Brings the cursor into the window and the window inside the rows.
    void keep_visible(uint32_t count);
};

// The row under a pointer in the 320 × 224 picture, if any.
std::optional<uint32_t> list_row_at(MenuList const& list, int32_t x, int32_t y, uint32_t count);

} // namespace quillon::menu
