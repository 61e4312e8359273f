#pragma once

// The effects round 7's types lay down: debris pairs and animations played
// along a motion path, with the small slot helpers they share.

#include "enemies/ctx.h"
#include "enemies/types/round2/shared.h"
#include "enemies/types/round7/params.h"
#include "enemies/types/round7/states.h"

#include <cstdint>

namespace quillon::enemies::types::round7 {

inline constexpr std::size_t OBJECT_LIMIT = 8;

struct Motion {
    std::int32_t vx = 0; // 16.16
    std::int32_t vy = 0;
    std::int32_t ax = 0;
    std::int32_t ay = 0;
    std::uint16_t x_frac = 0;
    std::uint16_t y_frac = 0;
};

// An enemy shell as the round-7 guns make them: its hit box pose starts unset (flip 2).
combat::CombatObject gun_shell(std::int32_t x, std::int32_t y, std::uint16_t mapping, std::uint8_t power,
                               bool deflected = false, std::uint16_t lifetime = combat::UNLIMITED_LIFETIME);

// The guns' hurt: entering it starts the count, which runs down into the
// interrupted phase; hurt_time + 1 updates in all.
template <class Phase>
void hurt_step(EnemySlot& slot, std::int32_t& count, std::uint32_t hurt_time)
{
    if (phase_of<Phase>(slot) == Phase::Hurt) {
        set_phase(slot, Phase::HurtWait);
        count = as_i32(hurt_time);
    }
    if (step_down(count) < 0)
        slot.phase = slot.prev_phase;
}

void spawn_debris_pair(EnemyCtx& ctx, EnemySlot const& slot, std::int32_t dx, std::int32_t dy);
// One object per frame, each appearing where the path is when its predecessor ends.
void spawn_motion_frames(EnemyCtx& ctx, std::int32_t x, std::int32_t y, Motion motion, std::uint16_t attr,
                         std::uint16_t start_delay, Timeline const& frames, std::uint8_t flag);
void spawn_debris_burst_on_layer(EnemyCtx& ctx, std::int32_t x, std::int32_t y);
void spawn_table_puff(EnemyCtx& ctx, std::int32_t x, std::int32_t y, bool rightward, int which);

} // namespace quillon::enemies::types::round7

namespace quillon::enemies::types::round7 {

// Takes away the parent's objects of lifetime 2 (the beam of the tick before), giving back their ids.
void remove_children_kind2(EnemyCtx& ctx, std::uint64_t parent);

} // namespace quillon::enemies::types::round7
