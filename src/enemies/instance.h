#pragma once

// One live instance of a spawn record, the extra instance a handler queues,
// and the attack an attack pass hands to an instance. Plain values: the
// combat context copies them whole for save states.

#include "combat/hit_boxes.h"
#include "combat/spawn_list.h"
#include "core/tagged_state.h"

#include <array>
#include <cstdint>
#include <optional>

namespace quillon::enemies {

// A type's own state: a plain struct of named members that only its type
// reads as its own, all zero when the instance starts.
using TypeState = TaggedState<80>;

enum class AttackKind : std::uint32_t {
    Plain = 0,
    Serial = 1, // carries hit_serial: dropped when its attacker has gone
    None = 2,
};

struct Attack {
    AttackKind kind = AttackKind::Plain;
    std::uint32_t hit_serial = 0;
    std::int32_t from_x = 0;
    std::int32_t from_y = 0;
    std::uint64_t source_id = 0; // 0: none
    std::uint8_t thrown = 0;
    std::uint8_t special = 0;
    std::uint8_t weapon = 0;
    std::uint8_t power = 0;
    std::uint8_t sound = 0;

    bool operator==(Attack const&) const = default;
};

// Instance states.
inline constexpr std::uint8_t STATE_DORMANT = 0;
inline constexpr std::uint8_t STATE_ACTIVE = 2;
inline constexpr std::uint8_t STATE_HURT = 6;
inline constexpr std::uint8_t STATE_DEFEATED = 7;

// Where every type's phases begin when its instance wakes.
inline constexpr std::uint16_t START_PHASE = 0;

// What the last hit did, until the handler takes it.
inline constexpr std::uint8_t HIT_HURT = 0;
inline constexpr std::uint8_t HIT_DEFEATED = 1;
inline constexpr std::uint8_t HIT_DEFLECTED = 2;
inline constexpr std::uint8_t HIT_NONE = 255;

inline constexpr std::uint8_t HIT_FROM_HURT = 0;
inline constexpr std::uint8_t HIT_FROM_DEFEAT = 1;
inline constexpr std::uint8_t HIT_FROM_NONE = 2;

inline constexpr std::uint64_t NO_SPAWN_INDEX = ~std::uint64_t { 0 };

struct EnemySlot {
    std::optional<std::uint64_t> parent; // spawn index of the instance that queued it
    std::optional<Attack> pending_attack;
    std::uint64_t spawn_index = NO_SPAWN_INDEX;
    std::uint64_t age = 0;
    std::uint64_t last_hit_source = 0;
    TypeState type_state;
    std::uint64_t activation_serial = 0;
    std::optional<combat::BoxOffset> explicit_box;
    std::optional<std::uint16_t> attr_override; // bit 15 decides the layer, bit 12 turns the box over
    std::int32_t hit_from_x = 0;
    std::int32_t hit_from_y = 0;
    std::uint8_t hit_from_kind = HIT_FROM_NONE;
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::int32_t vx = 0; // 16.16
    std::int32_t vy = 0;
    std::int32_t ax = 0;
    std::int32_t ay = 0;
    std::uint16_t x_frac = 0;
    std::uint16_t y_frac = 0;
    std::int32_t home_x = 0;
    std::int32_t home_y = 0;
    std::uint32_t pending_score = 0;
    std::uint16_t box_id = 0;
    std::uint16_t health = 0;
    std::uint16_t stun = 0;
    std::uint16_t timer = 0; // hit flash while not 0
    std::uint16_t damage_taken = 0;
    std::uint16_t phase = 0;
    std::uint16_t prev_phase = 0;
    std::uint16_t hurt_phase = 0;
    std::uint16_t defeat_phase = 0;
    std::uint8_t facing_left = 0;
    std::uint8_t layer = 0;
    std::uint8_t hit_this_tick = 0;
    std::uint8_t defeat_running = 0;
    std::uint8_t hit_from_set = 0;
    std::uint8_t defeat_effect = 1;
    std::uint8_t off_screen = 0;
    std::uint8_t drawn_in_front = 0; // 1: the front pass draws it
    std::uint8_t pending_hit = HIT_NONE;
    std::uint8_t state = STATE_DORMANT;

    // Stepped and hittable: active or hurt, or defeated while its defeat still runs.
    bool live() const
    {
        if (state == STATE_DEFEATED)
            return defeat_running != 0;
        return state != STATE_DORMANT;
    }
    // A free slot may be taken by a new extra instance.
    bool free() const { return !live(); }
    // Active or hurt: what attacks and contact look at.
    bool fighting() const { return state >= STATE_ACTIVE && state <= STATE_HURT; }

    bool operator==(EnemySlot const&) const = default;
};

// An instance a handler asked for during a tick, live already; the step
// turns it into a spawn record and a slot.
struct SpawnedEnemy {
    EnemySlot slot;
    std::uint16_t type = 0;

    bool operator==(SpawnedEnemy const&) const = default;
};

} // namespace quillon::enemies
