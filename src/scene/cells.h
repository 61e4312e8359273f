#pragma once

// The cell words the plane passes read: lookups by kind of source, and the window of one cell row that a
// band of lines hands to the frame. Internal to the passes.

#include "core/fixed.h"
#include "stage/data.h"
#include "stage/planes.h"
#include "scene/scene.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace quillon::scene {

inline bool admits(std::uint16_t word, std::uint8_t filter) { return filter == FILTER_ALL || (word >> 15) == filter; }

// Cell lookups by kind of source; every cell a source lacks is the word 0.
struct NameTableCells {
    // Cells across before a row repeats.
    static constexpr std::int64_t PERIOD = 64;
    stage::NameTablePlane const& plane;
    std::uint16_t operator()(std::int64_t cx, std::int64_t cy) const
    {
        // The plane repeats every 512 pixels both ways (the masks are floor_mod by 64).
        std::size_t const index = std::size_t((cy & 63) * 64 + (cx & 63));
        // A copy, so that choosing the word needs no branch on whether the cell was written.
        std::optional<std::uint16_t> const cell = index < plane.cells.size() ? plane.cells[index] : std::nullopt;
        return cell ? *cell : 0;
    }
};

struct EventCells {
    static constexpr std::int64_t PERIOD = 16;
    std::vector<std::uint16_t> const& map;
    std::uint16_t operator()(std::int64_t cx, std::int64_t cy) const
    {
        std::int64_t const row = floor_mod(cy, 64);
        if (row >= 25)
            return 0;
        // 16 columns: the map repeats every 128 pixels across.
        std::size_t const index = std::size_t(row * 16 + floor_mod(cx, 16));
        return index < map.size() ? map[index] : 0;
    }
};

struct LayoutCells {
    static constexpr std::int64_t PERIOD = 0; // rows never repeat
    stage::StageData const& data;
    std::uint16_t operator()(std::int64_t cx, std::int64_t cy) const
    {
        std::int64_t const bx = floor_div(cx, 2), by = floor_div(cy, 2);
        auto const block = metatile(bx, by);
        if (!block)
            return 0;
        return (*block)[std::size_t(floor_mod(cx, 2) + 2 * floor_mod(cy, 2))];
    }
    stage::Metatile const* metatile(std::int64_t bx, std::int64_t by) const
    {
        if (bx < 0 || by < 0)
            return nullptr;
        std::int64_t index;
        if (data.orientation == stage::Orientation::Vertical) {
            if (bx >= 32)
                return nullptr;
            index = by * 32 + bx;
        } else {
            if (by > 31)
                return nullptr;
            index = bx * 32 + by;
        }
        if (index < 0 || std::uint64_t(index) >= data.layout.size())
            return nullptr;
        std::uint8_t const number = data.layout[std::size_t(index)];
        return number < data.metatiles.size() ? &data.metatiles[number] : nullptr;
    }
};

// The cell words a line reads, contiguous from its first cell, at most WINDOW of them. A source that repeats
// across has its row laid out twice over, once per cell row, so that every window starting inside the first
// period is contiguous; others are read again for each new window.
class LineWords {
public:
    static constexpr std::int64_t WINDOW = 64;

    // The `count` words from cell (cx, cy); none when the filter admits no word read with them, so that a
    // high-priority pass passes over rows without a high cell.
    template <class Cells>
    std::span<std::uint16_t const> read(Cells const& cells, std::int64_t cx, std::int64_t cy, std::size_t count,
                                        std::uint8_t filter)
    {
        static_assert(Cells::PERIOD <= WINDOW);
        std::int64_t const from = Cells::PERIOD != 0 ? 0 : cx;
        // A repeating source keeps two rows, by parity: a band is drawn after the next line's row was checked.
        Row& row = m_rows[Cells::PERIOD != 0 ? std::size_t(cy & 1) : 0];
        if (row.cy != cy || row.cx != from || row.count < count) {
            std::size_t const fill = Cells::PERIOD != 0 ? std::size_t(Cells::PERIOD) : count;
            for (std::size_t i = 0; i < fill; ++i)
                row.words[i] = cells(from + std::int64_t(i), cy);
            row.admitted = std::any_of(row.words.begin(), row.words.begin() + std::ptrdiff_t(fill),
                                       [&](std::uint16_t word) { return admits(word, filter); });
            for (std::size_t i = fill; Cells::PERIOD != 0 && i < row.words.size(); ++i)
                row.words[i] = row.words[i - fill];
            row.cy = cy;
            row.cx = from;
            row.count = Cells::PERIOD != 0 ? row.words.size() : count;
        }
        if (!row.admitted)
            return {};
        std::size_t const at = Cells::PERIOD != 0 ? std::size_t(floor_mod(cx, Cells::PERIOD)) : 0;
        return { row.words.data() + at, count };
    }

    // Whether the filter may admit a cell of row cy: for a repeating source whether it admits one of the row's
    // cells, for others always.
    template <class Cells>
    bool row_admits(Cells const& cells, std::int64_t cy, std::uint8_t filter)
    {
        if constexpr (Cells::PERIOD == 0)
            return true;
        return !read(cells, 0, cy, 1, filter).empty();
    }

    // A new band of lines, maybe of another source.
    void forget()
    {
        for (Row& row : m_rows)
            row.count = 0;
    }

private:
    struct Row {
        std::array<std::uint16_t, 2 * WINDOW> words {};
        std::int64_t cy = 0, cx = 0;
        std::size_t count = 0;
        bool admitted = false;
    };
    std::array<Row, 2> m_rows;
};

} // namespace quillon::scene
