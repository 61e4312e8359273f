#pragma once

// The terrain queries of a stage part, in the order of the interface's
// dispatch table. Coordinates are signed stage pixels; pixels outside the
// map answer false, 0 or none.

#include <cstdint>
#include <optional>

namespace quillon::assets {

// A set of collision codes 0..15, bit c standing for code c.
struct CodeSet {
    std::uint16_t mask;

    constexpr bool contains(std::uint8_t code) const { return (mask >> (code & 15)) & 1; }
};

constexpr CodeSet only_code(std::uint8_t code) { return { static_cast<std::uint16_t>(1u << (code & 15)) }; }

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

    // Whether a pixel of column x, rows top to bottom, has a code in `codes`:
    // the player asks it of his whole height, pixel by pixel unless a map knows better.
    virtual bool column_has(std::int32_t x, std::int32_t top, std::int32_t bottom, CodeSet codes) const
    {
        for (std::int64_t y = top; y <= bottom; ++y) {
            if (codes.contains(cell_code(x, static_cast<std::int32_t>(y))))
                return true;
        }
        return false;
    }
};

inline constexpr CodeSet FLOOR_CODES { 0x5DBE };
inline constexpr CodeSet CEILING_CODES { 0x4C7E };
inline constexpr CodeSet THIN_CODES { 0x4044 };  // a ceiling one passes through, a floor one stands on
inline constexpr CodeSet SOLID_CODES { 0x013A }; // block movement both ways
inline constexpr CodeSet WALL_CODES { 0xA33A };
inline constexpr CodeSet HEAD_CODES { 0xAF3A };
inline constexpr CodeSet THIN_GROUND_CODES { 0x503B };
// What is solid on each of the two collision layers.
inline constexpr CodeSet LAYER0_SOLID_CODES { 0x55BE };
inline constexpr CodeSet LAYER1_SOLID_CODES { 0x5ABE };
// The cells a thrown star strikes and falls from: 1, 3, 4 and 14.
inline constexpr CodeSet STAR_WALL_CODES { 0x401A };
// What stops an enemy's walk (1 2 3 4 5 7 8 12 14), and the walls it turns at (1 3 4 5); it stands on SOLID_CODES.
inline constexpr CodeSet ENEMY_BLOCKING_CODES { 0x51BE };
inline constexpr CodeSet ENEMY_WALL_CODES { 0x003A };

// Codes with a rule of their own.
inline constexpr std::uint8_t CONVEYOR_RIGHT_CODE = 3; // carries 1 px a tick, the other way under a hanging player
inline constexpr std::uint8_t CONVEYOR_LEFT_CODE = 4;
inline constexpr std::uint8_t RIGHT_STOP_CODE = 9; // stops only a move to the right
inline constexpr std::uint8_t SINK_CODE = 12;      // a weak floor: sinks the player and halves his speed
inline constexpr std::uint8_t LEFT_STOP_CODE = 13; // stops only a move to the left
inline constexpr std::uint8_t WATER_CODE = 15;

// Codes 10 and 11 read as empty for the movement tests.
constexpr std::uint8_t fold_code(std::uint8_t code) { return code == 10 || code == 11 ? 0 : code; }

// A block that is floor and ceiling, not thin, and solid: 1, 3, 4 or 5.
constexpr bool is_solid_block_code(std::uint8_t code)
{
    std::uint8_t c = fold_code(code);
    return FLOOR_CODES.contains(c) && CEILING_CODES.contains(c) && !THIN_CODES.contains(c) && SOLID_CODES.contains(c);
}

// Solid codes stop a move either way, the one-way codes only one way.
constexpr CodeSet move_blocking_codes(std::int32_t direction)
{
    std::uint16_t const one_way = direction > 0 ? 1u << RIGHT_STOP_CODE : direction < 0 ? 1u << LEFT_STOP_CODE : 0u;
    return { static_cast<std::uint16_t>(SOLID_CODES.mask | one_way) };
}

constexpr bool blocks_move(std::uint8_t code, std::int32_t direction)
{
    return move_blocking_codes(direction).contains(code);
}

} // namespace quillon::assets
