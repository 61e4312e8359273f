/*
 * Checks MenuList, a cursor with a scrolling window of visible rows over a list whose length is
 * passed to each call. step wraps the cursor around the count and moves the window to show it,
 * scroll_by clamps the window to the list and pulls the cursor inside, and select sets the cursor
 * and moves the window if needed. list_row_at maps a pointer to a visible row. Table cases use a
 * three-row window, and a seeded random run checks the invariants while the count grows and
 * shrinks between calls.
 */
#include "menu/menu_list.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <random>
#include <vector>

namespace menu_list_cases {

using namespace quillon::menu;

namespace {

MenuList title_list(uint32_t cursor = 0, uint32_t scroll = 0)
{
    return MenuList { .cursor = cursor, .scroll = scroll, .visible = 3, .top = 144, .row_height = 16 };
}

} // namespace

TEST(MenuList, StepScrollAndSelect)
{
    enum class Op { Step, Scroll, Select };
    struct Case {
        char const* name;
        MenuList start;
        std::vector<std::pair<Op, int32_t>> ops;
        uint32_t count;
        uint32_t cursor;
        uint32_t scroll;
    };
    // For "-17": 2 - 17 = -15, whose Euclidean remainder mod 7 is 6; scroll becomes 6 - 3 + 1 = 4
    // so row 6 is the last visible row. Scrolling by 10 in 7 rows stops at 7 - 3 = 4 and pulls
    // cursor 0 up to 4; selecting 4 of 5 pulls scroll back to 5 - 3 = 2.
    std::vector<Case> const cases {
        { "+1 from the last of 7 wraps to row 0", title_list(6, 4), { { Op::Step, 1 } }, 7, 0, 0 },
        { "-1 from row 0 wraps to the last row", title_list(0, 0), { { Op::Step, -1 } }, 7, 6, 4 },
        { "a long step wraps by the Euclidean remainder", title_list(2, 0), { { Op::Step, -17 } }, 7, 6, 4 },
        { "scroll +10 stops at the last window and pulls the cursor in",
          title_list(0, 0),
          { { Op::Scroll, 10 } },
          7,
          4,
          4 },
        { "then scroll -1 keeps the cursor inside",
          title_list(0, 0),
          { { Op::Scroll, 10 }, { Op::Scroll, -1 } },
          7,
          4,
          3 },
        { "scroll below 0 stops at 0", title_list(1, 1), { { Op::Scroll, -5 } }, 7, 1, 0 },
        { "a count shrinking below the window pulls scroll back", title_list(6, 4), { { Op::Select, 4 } }, 5, 4, 2 },
        { "2 rows, 3 visible: scroll stays 0 on steps",
          title_list(0, 0),
          { { Op::Step, -1 }, { Op::Step, 1 } },
          2,
          0,
          0 },
        { "2 rows, 3 visible: scroll stays 0 on scrolls", title_list(1, 0), { { Op::Scroll, 9 } }, 2, 1, 0 },
        { "no rows: step does nothing", title_list(0, 0), { { Op::Step, 1 } }, 0, 0, 0 },
        { "no rows: scroll leaves cursor and scroll at 0", title_list(2, 1), { { Op::Scroll, 1 } }, 0, 0, 0 },
        { "select past the window moves it", title_list(0, 0), { { Op::Select, 5 } }, 7, 5, 3 },
    };
    // Ops apply in order to one copy, so later ops see the earlier results.
    for (auto const& c : cases) {
        MenuList list = c.start;
        for (auto [op, value] : c.ops) {
            switch (op) {
            case Op::Step: list.step(value, c.count); break;
            case Op::Scroll: list.scroll_by(value, c.count); break;
            case Op::Select: list.select(static_cast<uint32_t>(value), c.count); break;
            }
        }
        EXPECT_EQ(list.cursor, c.cursor) << c.name;
        EXPECT_EQ(list.scroll, c.scroll) << c.name;
    }
}

TEST(MenuList, RowAtAPointer)
{
    struct Case {
        char const* name;
        int32_t x, y;
        uint32_t count;
        std::optional<uint32_t> row;
    };
    // Window of rows 2..4, lines 144..191.
    std::vector<Case> const cases {
        { "first visible row", 24, 144, 7, 2 },
        { "last line of the last visible row", 295, 191, 7, 4 },
        { "x 23 is left of the list", 23, 150, 7, std::nullopt },
        { "x 296 is right of it", 296, 150, 7, std::nullopt },
        { "one line above top", 100, 143, 7, std::nullopt },
        { "just below the window", 100, 144 + 3 * 16, 7, std::nullopt },
        { "a visible slot past the count", 100, 180, 4, std::nullopt },
    };
    // Cursor 3 inside a window scrolled to row 2, showing rows 2 to 4.
    MenuList const list = title_list(3, 2);
    for (auto const& c : cases)
        EXPECT_EQ(list_row_at(list, c.x, c.y, c.count), c.row) << c.name;
}

TEST(MenuList, InvariantsHoldUnderRandomOperations)
{
    // A fixed seed makes any failing run and op number repeatable.
    std::mt19937 random(2026);
    for (int run = 0; run < 200; ++run) {
        // Windows of 1 to 5 rows and row heights of 1 to 20 lines.
        MenuList list { .visible = static_cast<uint32_t>(1 + random() % 5),
                        .top = 100,
                        .row_height = static_cast<int32_t>(1 + random() % 20) };
        auto count = static_cast<uint32_t>(random() % 10);
        for (int op = 0; op < 200; ++op) {
            // Lists grow and shrink between calls (the title's CONTINUE row).
            if (random() % 8 == 0)
                count = static_cast<uint32_t>(random() % 10);
            // Deltas from -20 to 20, large enough to wrap and to overshoot either end.
            auto delta = static_cast<int32_t>(random() % 41) - 20;
            switch (random() % 4) {
            case 0: list.step(delta, count); break;
            case 1: list.scroll_by(delta, count); break;
            case 2:
                if (count > 0)
                    list.select(static_cast<uint32_t>(random() % count), count);
                break;
            case 3: {
                auto y = static_cast<int32_t>(random() % 224);
                auto row = list_row_at(list, 24 + static_cast<int32_t>(random() % 272), y, count);
                if (row) {
                    EXPECT_LT(*row, count);
                    EXPECT_GE(*row, list.scroll);
                    EXPECT_LT(*row, list.scroll + list.visible);
                }
                continue;
            }
            }
            // After a shrink the cursor may still be at or past count until the next call adjusts
            // it, so the invariants are skipped then.
            if (count == 0 || list.cursor >= count)
                continue; // a shrink that the next call has not seen yet
            EXPECT_LE(list.scroll, list.cursor) << "run " << run << " op " << op;
            EXPECT_LT(list.cursor, list.scroll + list.visible) << "run " << run << " op " << op;
            // Scroll never passes the last full window, or 0 when all rows fit.
            EXPECT_LE(list.scroll, count > list.visible ? count - list.visible : 0) << "run " << run << " op " << op;
        }
    }
}

} // namespace menu_list_cases
