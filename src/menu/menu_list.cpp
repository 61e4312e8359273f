/*
 * Keeps a menu's cursor and window consistent with the row count given on each call: every move
 * ends by clamping the cursor into the window and the window into the rows, and a pointer maps
 * through the window back to a row.
 */
#include "menu/menu_list.h"

#include <algorithm>

namespace quillon::menu {
namespace {

// A window of at least one row; a list built with 0 behaves as 1.
uint32_t window(MenuList const& list) { return std::max<uint32_t>(list.visible, 1); }

// Ten rows in a window of four give a last scroll of 6; three rows give 0.
uint32_t last_scroll(MenuList const& list, uint32_t count) { return count > window(list) ? count - window(list) : 0; }

} // namespace

void MenuList::keep_visible(uint32_t count)
{
    // The window moves up to a cursor above it, or down until the cursor is its last row: cursor 7
    // in a window of 4 gives scroll 4.
    uint32_t s = std::min(scroll, cursor);
    if (cursor - s >= window(*this))
        s = cursor - window(*this) + 1;
    scroll = std::min(s, last_scroll(*this, count));
}

void MenuList::select(uint32_t index, uint32_t count)
{
    cursor = index;
    keep_visible(count);
}

void MenuList::step(int32_t delta, uint32_t count)
{
    if (count == 0)
        return;
    // Wide arithmetic: the cursor and the delta may each be near their range's end.
    int64_t wrapped = (int64_t { cursor } + delta) % int64_t { count };
    // The remainder keeps the sign of its left side: cursor 0 stepping -1 over 5 rows gives -1,
    // lifted to 4.
    if (wrapped < 0)
        wrapped += count;
    cursor = static_cast<uint32_t>(wrapped);
    keep_visible(count);
}

void MenuList::scroll_by(int32_t delta, uint32_t count)
{
    int64_t v = int64_t { scroll } + delta;
    scroll = v < 0 ? 0 : static_cast<uint32_t>(std::min<int64_t>(v, last_scroll(*this, count)));
    int64_t last = std::max<int64_t>(std::min<int64_t>(count, int64_t { scroll } + window(*this)) - 1, 0);
    cursor = static_cast<uint32_t>(std::clamp<int64_t>(cursor, std::min<int64_t>(scroll, last), last));
}

std::optional<uint32_t> list_row_at(MenuList const& list, int32_t x, int32_t y, uint32_t count)
{
    if (x < 24 || x > 295 || y < list.top || list.row_height <= 0)
        return std::nullopt;
    int64_t row = (int64_t { y } - list.top) / list.row_height;
    if (row >= window(list))
        return std::nullopt;
    int64_t index = int64_t { list.scroll } + row;
    if (index >= count)
        return std::nullopt;
    return static_cast<uint32_t>(index);
}

} // namespace quillon::menu
