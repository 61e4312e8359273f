#pragma once

// Steps of a combat object shared by the object pass and the hit resolution.

#include "combat/hit_boxes.h"
#include "combat/objects.h"
#include "core/fixed.h"

#include <cstdint>
#include <optional>

namespace quillon::section_combat {

// Gravity of a rebounding or tumbling object, 16.16.
inline constexpr std::int32_t REBOUND_GRAVITY = 0x3400;
inline constexpr std::uint16_t ATTR_HFLIP = 0x0800;
inline constexpr std::uint16_t ATTR_VFLIP = 0x1000;
inline constexpr std::uint16_t ATTR_PRIORITY = 0x8000;

constexpr std::int32_t add_wrapping(std::int32_t a, std::int64_t b) { return wrap32(std::int64_t(a) + b); }

// -16 as a mask: the top edge of a terrain cell.
constexpr std::int32_t cell_top(std::int32_t y) { return y & ~15; }

// The horizontal speed with the whole-pixel step folded in, 16.16 in 32 bits.
constexpr std::int32_t full_speed_x(combat::CombatObject const& object)
{
    return wrap32(std::int64_t { object.x_step } * 65536 + object.vx);
}

// The pose a hostile object's box takes when nothing overrides it.
inline combat::ObjectPose current_pose(combat::CombatObject const& object)
{
    return { object.mapping, static_cast<std::uint8_t>(object.drawn_mirrored()),
             static_cast<std::uint8_t>((object.attr & ATTR_VFLIP) != 0) };
}

// The one-shot rebound off a wall or the player: the object turns back at a quarter of its speed, drops under
// gravity, stops hurting and ends 16 ticks later.
inline void start_rebound(combat::CombatObject& object)
{
    bool const was_moving_left = object.moving_left();
    auto const back = static_cast<std::int32_t>(wrap32(-std::int64_t { full_speed_x(object) }) >> 2);
    object.vx = back;
    object.x_step = 0;
    object.flip = static_cast<std::uint8_t>(((object.flip != 0) != was_moving_left) != (back < 0));
    object.rebounds = 0;
    object.mapping = static_cast<std::uint16_t>(object.mapping + 1);
    object.ay = REBOUND_GRAVITY;
    auto const end = std::uint32_t { object.age } + 16;
    object.lifetime = end > 0xFFFF ? combat::UNLIMITED_LIFETIME : static_cast<std::uint16_t>(end);
    object.power = 0;
    object.harmless = 1;
    object.deflected = 1;
    object.rebounded = 1;
}

} // namespace quillon::section_combat
