#pragma once

// What the final boss's object passes share: the objects it owns all start
// alike, and its guard objects and orbs are told apart by these marks.

#include "bosses/round7/boss7_fight.h"
#include "core/fixed.h"

#include <array>
#include <cstdint>
#include <utility>

namespace quillon::bosses::boss7::kit {

using combat::AmbientObject;
using combat::CombatObject;

inline constexpr std::uint16_t ATTR = 0x2000;
inline constexpr std::uint16_t DIVE_GUARD_ATTR = 0x3000;
inline constexpr std::int32_t ONE = 0x10000;
inline constexpr std::uint64_t LAST_VOLLEY_ROW = 8;

inline std::int32_t shifted(std::int64_t value, std::uint32_t shift)
{
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(value) << (shift & 31));
}
inline std::int32_t neg(std::int32_t v) { return wrap32(wrap_neg(v)); }
inline std::int32_t add(std::int32_t a, std::int64_t b) { return wrap32(std::int64_t { a } + b); }

// What a guard object keeps: which guard it is.
struct GuardMark {
    GuardKind kind;

    bool operator==(GuardMark const&) const = default;
};
inline bool is_guard(CombatObject const& o, GuardKind kind)
{
    auto const* mark = o.kind_state.find<GuardMark>();
    return mark != nullptr && mark->kind == kind;
}
inline void mark_guard(CombatObject& o, GuardKind kind) { o.kind_state.start(GuardMark { kind }); }

// Marks the summoned shot that drags the player.
struct SummonShotMark {
    bool operator==(SummonShotMark const&) const = default;
};

// An orb of a column: it rises to its height, stacks the next one on itself,
// and waits there until it is released to rise away.
enum class OrbStep : std::uint8_t { Start, Rising, Arrived, Waiting, Leaving };
struct OrbState {
    OrbStep step;
    bool foot;           // the column's first orb: it does not rise
    bool released;       // rise on and vanish
    std::uint16_t level; // 0 at the foot, one more for each orb stacked on it

    bool operator==(OrbState const&) const = default;
};

// What every object the boss owns starts from.
inline CombatObject owned(std::uint64_t owner)
{
    CombatObject object;
    object.parent = owner;
    object.lifetime = combat::UNLIMITED_LIFETIME;
    object.hostile = 1;
    object.active = 1;
    object.attr = ATTR;
    return object;
}

inline std::array<combat::CycleFrame, 4> cycle(std::uint16_t a, std::uint16_t b, std::uint8_t flip)
{
    return { combat::CycleFrame { a, flip }, { b, flip }, { a, flip }, { b, flip } };
}

inline bool mine(CombatObject const& object, std::uint64_t owner) { return object.parent == owner; }

inline void remove_object(EnemyCtx& ctx, std::size_t index)
{
    auto const& object = ctx.combat_objects()[index];
    if (object.holds_free_id != 0)
        ctx.free_ids().push_back(object.spin);
    ctx.combat_objects().erase(ctx.combat_objects().begin() + static_cast<std::ptrdiff_t>(index));
}

} // namespace quillon::bosses::boss7::kit
