/*
 * Runs the round-2 boss for one tick. Hits and player contact are read before the fight steps, and
 * then bobbing, colour cycling and animation follow. The multi-image flag that the step leaves
 * decides whether the slot gets an explicit box. A contact noticed at the start spawns its damage
 * object last, after the child pass.
 */
#include "bosses/round2/boss2.h"

#include "bosses/round2/boss2_fight.h"
#include "core/fixed.h"
#include "enemies/ctx.h"

#include <algorithm>

namespace quillon::bosses {

using enemies::EnemyCtx;
using enemies::EnemySlot;

void Boss2Handler::update(EnemyCtx& ctx, EnemySlot& slot, combat::SpawnRecord const&, assets::CollisionMap const&) const
{
    using boss2::STATE_HIDDEN;
    boss2::Fight f { m_params, ctx, slot };
    ++f.s.tick;
    if (slot.state == STATE_HIDDEN)
        slot.state = enemies::STATE_ACTIVE;
    f.take_hit();
    bool const contact = f.touches_player();

    // Stun counts down and stops at zero; a value with bit 15 set reads as negative and drops
    // straight to zero.
    slot.stun = static_cast<std::uint16_t>(std::max<std::int32_t>(static_cast<std::int16_t>(slot.stun) - 1, 0));
    bool const multi_image_before = f.s.multi_image;
    f.s.skip_cycling = f.s.multi_image = false;

    bool const bobs = f.step();
    // Once a defeated slot's defeat run has stopped, nothing after the step runs.
    if (slot.state == enemies::STATE_DEFEATED && slot.defeat_running == 0)
        return;
    if (bobs)
        f.bob();
    if (!f.s.skip_cycling)
        boss2::cycle_colours(m_params, ctx.signals(), f.tick());
    f.animate();

    boss2::follow_orbits(m_params, ctx, slot.x, slot.y);
    if (f.s.multi_image) {
        auto const found = ctx.mappings().find(slot.box_id);
        auto const box = found == ctx.mappings().end() ? combat::BoxOffset {} : combat::mapping_box(found->second);
        slot.explicit_box = combat::BoxOffset { box.dx, box.dy, m_params.image_half_width, m_params.image_half_height };
    } else {
        slot.explicit_box.reset();
    }
    boss2::child_pass(m_params, ctx, f.phase());

    if (contact) {
        // Damage follows the multi-image flag as it stood before this tick cleared it, so the
        // image count from the previous tick decides the hit.
        auto const damage = m_params.contact_damage[multi_image_before ? 1 : 0];
        enemies::spawn_child_object(ctx, damage, false, slot.x);
    }
}

} // namespace quillon::bosses
