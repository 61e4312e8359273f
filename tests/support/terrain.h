/*
 * Provides a collision map test double in which every query reports open air: no solid, blocking
 * or floor cell, code 0 and no block. Derived doubles override only the queries their test
 * reaches. The two forwarding queries go through is_solid and cell_code, so overriding those also
 * changes is_solid_for and collision_code.
 */
#pragma once

// A terrain double: open air everywhere. Doubles that need ground derive from
// it and answer only the queries their code asks.

#include "assets/collision_map.h"

namespace quillon::test {

class OpenTerrain : public assets::CollisionMap {
public:
    std::uint32_t width_px() const override { return 4096; }
    std::uint32_t height_px() const override { return 512; }
    bool is_solid(std::int32_t, std::int32_t) const override { return false; }
    // The bool argument is ignored, so a double that overrides is_solid gets the same answer here.
    bool is_solid_for(std::int32_t x, std::int32_t y, bool) const override { return is_solid(x, y); }
    std::uint8_t cell_code(std::int32_t, std::int32_t) const override { return 0; }
    std::uint8_t collision_code(std::int32_t x, std::int32_t y) const override { return cell_code(x, y); }
    bool reserved_query(std::int32_t, std::int32_t) const override { return false; }
    bool is_blocking(std::int32_t, std::int32_t) const override { return false; }
    bool is_floor(std::int32_t, std::int32_t, std::int32_t) const override { return false; }
    bool wall_kind(std::int32_t, std::int32_t) const override { return false; }
    bool floor_kind(std::int32_t, std::int32_t, std::int32_t) const override { return false; }
    bool is_code5(std::int32_t, std::int32_t) const override { return false; }
    std::optional<std::uint8_t> block_at(std::int32_t, std::int32_t) const override { return std::nullopt; }
};

} // namespace quillon::test
