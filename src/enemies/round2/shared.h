#pragma once

// What several round-2 types do alike: throwing with a puff, entering from
// beside a wide view, the layer's attribute word, the kite that circles over
// the screen, and breaking into pieces. Also the small slot helpers.

#include "combat/objects.h"
#include "enemies/ctx.h"
#include "enemies/forest/forest.h"
#include "enemies/instance.h"
#include "enemies/round2/params.h"

#include <cstdint>
#include <initializer_list>

namespace quillon::enemies::round2 {

// Scratch word N of a slot: a signed 32-bit value at bytes 4N..4N+3.
template <std::size_t N>
struct Word {
    static std::int32_t get(EnemySlot const& slot) { return slot.scratch.get<4 * N, std::int32_t>(); }
    static std::int32_t get(Scratch const& scratch) { return scratch.get<4 * N, std::int32_t>(); }
    static void set(EnemySlot& slot, std::int32_t value) { slot.scratch.set<4 * N>(value); }
    // Lowers the word by 1 (wrapping) and returns the new value.
    static std::int32_t lower(EnemySlot& slot)
    {
        auto const value = static_cast<std::int32_t>(static_cast<std::uint32_t>(get(slot)) - 1u);
        set(slot, value);
        return value;
    }
    static std::int32_t raise(EnemySlot& slot)
    {
        auto const value = static_cast<std::int32_t>(static_cast<std::uint32_t>(get(slot)) + 1u);
        set(slot, value);
        return value;
    }
};

inline std::int32_t as_i32(std::uint32_t value) { return static_cast<std::int32_t>(value); }
inline std::int32_t add32(std::int32_t a, std::int64_t b) { return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) + static_cast<std::uint32_t>(b)); }
inline std::int32_t neg32(std::int32_t a) { return static_cast<std::int32_t>(0u - static_cast<std::uint32_t>(a)); }
// The 16.16 value of a whole-pixel signed word.
inline std::int32_t whole(std::int32_t pixels) { return static_cast<std::int32_t>(static_cast<std::uint32_t>(pixels) << 16); }
// Replaces the upper 16 bits, keeping the fraction.
inline std::int32_t with_upper(std::int32_t value, std::int32_t upper)
{
    return static_cast<std::int32_t>((static_cast<std::uint32_t>(upper) << 16) | (static_cast<std::uint32_t>(value) & 0xFFFFu));
}
// Rising while the velocity and the acceleration have different signs.
inline bool signs_differ(std::int32_t v, std::int32_t a) { return (v < 0) != (a < 0); }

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

// An ambient object as the round-2 types push them: live, pass 1, the rest as given.
combat::AmbientObject ambient(std::uint8_t kind, std::int32_t x, std::int32_t y, std::uint16_t mapping);
// The first hit-spark frame, or 0 without one.
std::uint16_t hit_spark_mapping(combat::CombatRomTables const& tables);
// The entry of the sine table at angle & 1023 (0 past a short table).
std::int32_t sine_at(combat::CombatRomTables const& tables, std::uint32_t angle);
// The art entry of a type unchanged (bit 15 kept), or $2300 without one.
using forest::object_art_base;

inline constexpr std::uint16_t TYPE_04 = 0x04;
inline constexpr std::uint16_t TYPE_08 = 0x08;
inline constexpr std::uint16_t TYPE_0C = 0x0C;
inline constexpr std::uint16_t TYPE_1C = 0x1C;
inline constexpr std::uint16_t TYPE_2C = 0x2C;
inline constexpr std::uint16_t TYPE_40 = 0x40;
inline constexpr std::uint16_t TYPE_94 = 0x94;
inline constexpr std::uint16_t TYPE_B0 = 0xB0;
inline constexpr std::uint16_t TYPE_E0 = 0xE0;

inline constexpr std::uint8_t KIND_SPARK = 5;
inline constexpr std::uint8_t KIND_PIECE = 12;
inline constexpr std::uint8_t KIND_MUZZLE_FLASH = 17;
inline constexpr std::uint8_t KIND_FLASHING = 29;
inline constexpr std::size_t OBJECT_LIMIT = 8;

// An enemy's object: hostile and active, at (x, y); deflected ones ignore the terrain.
combat::CombatObject hostile_object(std::int32_t x, std::int32_t y, std::uint16_t mapping, std::uint8_t power,
                                    bool deflected, std::uint16_t lifetime = combat::UNLIMITED_LIFETIME);

bool throw_object(ThrowRecipe const& recipe, EnemyCtx& ctx, EnemySlot& slot, int variant);
std::int32_t offscreen_spawn_x(EnemyCtx const& ctx, std::int32_t screen_x, std::initializer_list<std::uint16_t> mappings,
                               bool mirrored);
std::uint16_t type_attr_word(EnemyCtx const& ctx, std::uint16_t type);

// The carrier's state in scratch words 3 to 6.
using CarrierPhase = Word<3>;
using CarrierCount = Word<4>;
using CarrierAngle = Word<5>;
using CarrierDx = Word<6>;
inline constexpr std::int32_t CARRIER_ENTERING = 20;
inline constexpr std::int32_t CARRIER_FIRST_CIRCLE = 24;
inline constexpr std::int32_t CARRIER_CIRCLING = 28;
inline constexpr std::int32_t CARRIER_RELEASED = 32;
inline constexpr int CARRIER_CIRCLE_ENDED = 1;
inline constexpr int CARRIER_LEFT = 2;

// Sends a carrier in from beside the screen: entering for `count` ticks, drawn in front.
void start_carrier(CarrierParams const& params, EnemyCtx const& ctx, EnemySlot& slot, std::int32_t count);
int carrier_step(CarrierParams const& params, EnemyCtx& ctx, EnemySlot& slot, bool held);
void burst_pieces(BreakPieces const& pieces, EnemyCtx& ctx, EnemySlot const& slot, std::uint16_t type);

} // namespace quillon::enemies::round2
