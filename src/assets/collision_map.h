#pragma once

// The terrain queries of a stage part, in the order of the interface's
// dispatch table. Coordinates are signed stage pixels; pixels outside the
// map answer false, 0 or none.

#include <cstdint>
#include <optional>

namespace quillon::assets {

class CollisionMap {
public:
    virtual ~CollisionMap() = default;

    virtual std::uint32_t width_px() const = 0;
    virtual std::uint32_t height_px() const = 0;
    virtual bool is_solid(std::int32_t x, std::int32_t y) const = 0;
    virtual bool is_solid_for(std::int32_t x, std::int32_t y, bool flag) const = 0;
    virtual std::uint8_t cell_code(std::int32_t x, std::int32_t y) const = 0;
    virtual std::uint8_t collision_code(std::int32_t x, std::int32_t y) const = 0;
    // No caller uses it; every implementor answers false.
    virtual bool reserved_query(std::int32_t x, std::int32_t y) const = 0;
    virtual bool is_blocking(std::int32_t x, std::int32_t y) const = 0;
    virtual bool is_floor(std::int32_t x, std::int32_t y, std::int32_t direction) const = 0;
    virtual bool wall_kind(std::int32_t x, std::int32_t y) const = 0;
    virtual bool floor_kind(std::int32_t x, std::int32_t y, std::int32_t direction) const = 0;
    virtual bool is_code5(std::int32_t x, std::int32_t y) const = 0;
    virtual std::optional<std::uint8_t> block_at(std::int32_t x, std::int32_t y) const = 0;
};

// Sets of collision codes, one bit a code.
inline constexpr std::uint16_t SOLID_CODES = 0x55BE;
inline constexpr std::uint16_t SOLID_FLAG_CODES = 0x5ABE;
inline constexpr std::uint16_t BLOCKING_CODES = 0x5DBE;
inline constexpr std::uint16_t FLOOR_CODES = 0x013A;
inline constexpr std::uint16_t WALL_CODES = 0x4C7E;
inline constexpr std::uint16_t WALL_CODES_RAW = 0x3FBB;

inline bool code_in(std::uint16_t mask, std::uint8_t code) { return (mask >> (code & 15)) & 1; }

} // namespace quillon::assets
