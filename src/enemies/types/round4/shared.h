#pragma once

// What round 4's types share: the enemy-object template, the projectiles that
// land on the surface line, the drifting spray effect, the sine steps, and
// the small slot helpers of round 2.

#include "combat/objects.h"
#include "enemies/ctx.h"
#include "enemies/handler.h"
#include "enemies/types/forest/common.h"
#include "enemies/types/round2/shared.h"
#include "enemies/types/round4/params.h"
#include "enemies/types/round4/states.h"

#include <cstdint>

namespace quillon::enemies::types::round4 {

inline constexpr std::size_t OBJECT_LIMIT = 8;

// An enemy object of this round at (x, y): hostile and active, the rest of the blank template.
combat::CombatObject round4_object(std::int32_t x, std::int32_t y, std::uint16_t mapping, std::uint8_t power);
// The same, launched by the instance being dispatched.
combat::CombatObject child_object(EnemyCtx const& ctx, std::int32_t x, std::int32_t y, std::uint16_t mapping,
                                  std::uint8_t power);
// A shot that lands on the surface line: it passes through the terrain, lives off screen and explodes on impact.
combat::CombatObject landing_shot(EnemyCtx const& ctx, std::int32_t x, std::int32_t y, LandingParams const& landing);

// A short-lived effect that drifts left at (x, y).
void push_spray(EnemyCtx& ctx, std::int32_t x, std::int32_t y, std::uint32_t timer);
// Projectiles at or below the surface line stop and drift left, each with a landing effect.
void settle_landed_projectiles(EnemyCtx& ctx, LandingParams const& landing);
void push_landing_effect(EnemyCtx& ctx, LandingParams const& landing, std::int32_t x, std::int32_t y);

std::int32_t sine(EnemyCtx const& ctx, std::uint32_t angle);
inline std::int32_t cosine(EnemyCtx const& ctx, std::uint32_t angle) { return sine(ctx, angle + 256u); }
// 4.25 c and 2.125 c as the cartridge shifted them.
inline std::int32_t times_4_25(std::int32_t c) { return (c >> 2) + 4 * c; }
inline std::int32_t times_2_125(std::int32_t c) { return ((c >> 2) + 4 * c) >> 1; }
// The low 16 bits of a 16.16 value.
inline std::int32_t fraction_only(std::int32_t v)
{
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(v) & 0xFFFFu);
}
inline std::int32_t minus_one_plus_fraction(std::int32_t v)
{
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(v) | 0xFFFF0000u);
}
// Lowers or raises a counter by 1, wrapping as the cartridge's registers did, and returns the new value.
inline std::int32_t lower(std::int32_t& value) { return value = add32(value, -1); }
inline std::int32_t raise(std::int32_t& value) { return value = add32(value, 1); }
// The type's art with the part's layer bits moved up, as the attribute of an instance it sends.
std::uint16_t art_with_layer(EnemyCtx const& ctx, std::uint16_t type);
// A handler that wakes its instance active with the spawn record's flags (bit 15 set) in its state's FLAGS.
template <class State, std::int32_t State::*FLAGS>
class KeepsSpawnFlags : public EnemyHandler {
public:
    void activate(EnemyCtx&, EnemySlot& slot, combat::SpawnRecord const& record) const override
    {
        slot.state = STATE_ACTIVE;
        auto& state = slot.type_state.as<State>();
        state.*FLAGS = record.flags | 0x8000;
    }
};

// Untouchable until its first update has set it up; the registry turns the 3 of some types into 4.
inline std::uint8_t immune_until_started(EnemySlot const& slot)
{
    return slot.phase == 0 ? CLASS_IMMUNE : CLASS_DAMAGE;
}

} // namespace quillon::enemies::types::round4
