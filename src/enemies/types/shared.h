#pragma once

// What the rounds' types share: the 32-bit register arithmetic of the
// cartridge's fixed-point values, the small slot steps, and the objects and
// tables most types reach for.

#include "combat/objects.h"
#include "combat/rom_tables.h"
#include "core/fixed.h"
#include "enemies/ctx.h"
#include "enemies/instance.h"

#include <cstdint>

namespace quillon::enemies::types {

inline std::int32_t as_i32(std::uint32_t value) { return static_cast<std::int32_t>(value); }
inline std::int32_t add32(std::int32_t a, std::int64_t b)
{
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) + static_cast<std::uint32_t>(b));
}
inline std::int32_t neg32(std::int32_t a) { return static_cast<std::int32_t>(0u - static_cast<std::uint32_t>(a)); }
// The sum of a position and a distance read as one value, wrapped to 32 bits as the cartridge's registers did.
inline std::int32_t offset(std::int32_t base, std::int64_t by)
{
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(base + by));
}
// The 16.16 value of a whole-pixel signed word.
inline std::int32_t whole(std::int32_t pixels)
{
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(pixels) << 16);
}
// The upper half of a 16.16 value: whole pixels, signed.
inline std::int32_t whole_pixels(std::uint32_t value) { return static_cast<std::int16_t>(value >> 16); }
// Replaces the upper 16 bits, keeping the fraction.
inline std::int32_t with_upper(std::int32_t value, std::int32_t upper)
{
    return static_cast<std::int32_t>((static_cast<std::uint32_t>(upper) << 16)
                                     | (static_cast<std::uint32_t>(value) & 0xFFFFu));
}
// Rising while the velocity and the acceleration have different signs.
inline bool signs_differ(std::int32_t v, std::int32_t a) { return (v < 0) != (a < 0); }
// Adds a 16.16 velocity to a whole-pixel position and its fraction.
inline void advance(std::int32_t& position, std::uint16_t& fraction, std::int32_t velocity)
{
    advance_axis(position, fraction, velocity);
}
// Decreases the value unless it is 0; true when it has run out (it was 0 or 1).
inline bool count_down(std::uint16_t& value)
{
    auto const before = value;
    if (value != 0)
        --value;
    return before <= 1;
}

inline void raise_stun(EnemySlot& slot) { slot.stun = static_cast<std::uint16_t>(slot.stun + 1u); }
inline void stop(EnemySlot& slot) { slot.vx = slot.vy = slot.ax = slot.ay = 0; }
// The instance leaves the game.
inline void finish(EnemySlot& slot)
{
    slot.state = STATE_DEFEATED;
    slot.defeat_running = 0;
    slot.box_id = 0;
    stop(slot);
}
// A hurt or a defeat was taken.
inline bool hurt_or_defeat(std::uint8_t taken) { return taken == HIT_HURT || taken == HIT_DEFEATED; }

// An ambient object as the types push them: live, pass 1, the rest as given.
combat::AmbientObject ambient(combat::AmbientKind kind, std::int32_t x, std::int32_t y, std::uint16_t mapping);
// An enemy's object: hostile and active, at (x, y); deflected ones ignore the terrain.
combat::CombatObject hostile_object(std::int32_t x, std::int32_t y, std::uint16_t mapping, std::uint8_t power,
                                    bool deflected, std::uint16_t lifetime = combat::UNLIMITED_LIFETIME);
// The first hit-spark frame, or 0 without one.
std::uint16_t hit_spark_mapping(combat::CombatRomTables const& tables);
// The entry of the sine table at angle & 1023 (0 past a short table).
std::int32_t sine_at(combat::CombatRomTables const& tables, std::uint32_t angle);
// The art entry of a type unchanged (bit 15 kept), or $2300 without one.
std::uint16_t object_art_base(EnemyCtx const& ctx, std::uint16_t type);

} // namespace quillon::enemies::types
