#pragma once

// The player asks the terrain about single pixels: the collision map's cell
// codes, and the live platform devices lying over empty cells.

#include "assets/collision_map.h"

#include <cstdint>
#include <span>

namespace quillon::player {

// What the probes read of a live stage device; the stage objects fill these.
struct TerrainDevice {
    std::int32_t x = 0, y = 0;
    std::int32_t dx = 0, dy = 0, half_w = 0, half_h = 0;
    std::uint8_t record = 0;
    std::uint8_t kind = 0;
    std::uint8_t cell = 0;
    std::uint8_t layer = 0;
    std::uint8_t solid = 0;
    std::uint8_t contact = 0;
};

struct TerrainQuery {
    assets::CollisionMap const* map = nullptr;
    bool vertical = false;
    std::span<TerrainDevice const> devices;
    std::uint8_t layer = 0;
    std::uint32_t touched = 0; // device record bits the probes landed on

    std::uint8_t cell(std::int32_t x, std::int32_t y) const { return map ? map->cell_code(x, y) : 0; }
    // Whether a map pixel of column x, rows top to bottom, has a code in `codes`.
    bool column_has(std::int32_t x, std::int32_t top, std::int32_t bottom, assets::CodeSet codes) const
    {
        if (map)
            return map->column_has(x, top, bottom, codes);
        return top <= bottom && codes.contains(0);
    }
    std::uint32_t width_px() const { return map ? map->width_px() : 0; }
    std::uint8_t code_at(std::int32_t x, std::int32_t y);
    bool platform_at(std::int32_t x, std::int32_t y) const;
};

struct GroundProbe {
    bool found = false;
    std::int32_t found_x = 0;
    std::uint8_t code = 0;
};

GroundProbe probe_ground(TerrainQuery& query, std::int32_t x, std::int32_t y);

} // namespace quillon::player
