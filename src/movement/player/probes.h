#pragma once

// The player asks the terrain about single pixels: the collision map's cell
// codes, and the live platform devices lying over empty cells.

#include "assets/collision_map.h"

#include <cstdint>
#include <span>

namespace quillon::movement::player {

// Sets of collision codes, bit c for code c.
inline constexpr std::uint16_t FLOOR = 0x5DBE;
inline constexpr std::uint16_t CEILING = 0x4C7E;
inline constexpr std::uint16_t THIN = 0x4044;
inline constexpr std::uint16_t SOLID = 0x013A;
inline constexpr std::uint16_t WALL = 0xA33A;
inline constexpr std::uint16_t HEAD = 0xAF3A;
inline constexpr std::uint16_t THIN_GROUND = 0x503B;
inline constexpr std::uint16_t LAYER0_SOLID = 0x55BE;
inline constexpr std::uint16_t LAYER1_SOLID = 0x5ABE;

inline bool in_set(std::uint16_t set, std::uint8_t code) { return (set >> (code & 15)) & 1; }
// Codes 10 and 11 read as empty for most tests.
inline std::uint8_t fold(std::uint8_t code) { return code == 10 || code == 11 ? 0 : code; }
// A block that is floor and ceiling, not thin, and solid: 1, 3, 4 or 5.
bool is_solid_block_code(std::uint8_t code);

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

} // namespace quillon::movement::player
