// The round-6 boss's hits: the decoy panels, the hits it takes and its touch.

#include "bosses/round6/boss6_fight.h"

#include "bosses/kit/owned_objects.h"

#include <cstdlib>

namespace quillon::bosses::boss6 {

// Looks for this instance's still-active decoy, the one pushed by hit_box_and_decoy. It then
// erases every decoy the instance owns, so the next push is the only one in the list.
void Fight::check_decoy()
{
    bool const standing
        = std::any_of(ctx.combat_objects().begin(), ctx.combat_objects().end(), [&](CombatObject const& o) {
              return owned::by_current(ctx, o) && is_boss6_decoy(o) && o.active == 1;
          });
    // A decoy struck down last tick is gone from the list: it is dropped after a blink.
    if (!standing && s.decoy_open != 0 && s.second_door >= 0)
        s.decoy_countdown = DECOY_DROP_TICKS;
    // Cleared on every call. Only hit_box_and_decoy sets it again, when it pushes an open decoy.
    s.decoy_open = 0;
    std::erase_if(ctx.combat_objects(),
                  [&](CombatObject const& o) { return owned::by_current(ctx, o) && is_boss6_decoy(o); });
}

// Only hurt or defeated hits change the fight, and each one restarts the palette flash. A result
// that does not match its phase, such as a defeated hit while in Hurt, does nothing beyond the
// flash.
void Fight::take_hits()
{
    auto const taken = enemies::take_pending_hit(ctx, slot);
    if (taken != enemies::HIT_HURT && taken != enemies::HIT_DEFEATED)
        return;
    s.flash = p.flash_length;
    if (phase() == Phase::Defeat && taken == enemies::HIT_DEFEATED) {
        s.defeated = 1;
        // A defeated second form resumes with 20 invulnerable ticks. A defeated first form drops
        // its decoy and blinks.
        s.invulnerable = 20;
        if (!first_form())
            return resume();
        s.second_door = -1;
        go(Phase::Blink);
    } else if (phase() == Phase::Hurt && taken == enemies::HIT_HURT) {
        if (!first_form()) {
            s.invulnerable = 20;
            return resume();
        }
        // A hurt first form drops its decoy. With form_health 16, health 20 recoils with 25
        // invulnerable ticks, while health 16 goes to Blink.
        s.second_door = -1;
        // The first form gives way to the second once its own share of health is spent.
        if (slot.health > p.form_health) {
            s.invulnerable = 25;
            go(Phase::Recoil);
        } else {
            go(Phase::Blink);
        }
    }
}

// Touch is tested only in certain phases. In Stand it needs n below 32. In Burst it needs the
// first form, and in Throw the second form, both when not invulnerable. In Leap and Recover it
// needs the second form.
void Fight::contact(std::int32_t n)
{
    bool test = false;
    switch (phase()) {
    case Phase::Stand: test = n < 32; break;
    case Phase::Burst: test = first_form() && s.invulnerable == 0; break;
    case Phase::Throw: test = !first_form() && s.invulnerable == 0; break;
    case Phase::Leap:
    case Phase::Recover: test = !first_form(); break;
    default: break;
    }
    if (!test)
        return;
    auto const box = box_entry();
    // Nothing is tested without a boss box or a player box, or once contact is already forced.
    if (!box || ctx.requests().forced_contact() || !ctx.view().player_box)
        return;
    bool const turned_over = slot.attr_override && (*slot.attr_override & combat::ATTR_VERTICAL_FLIP) != 0;
    // The box centre mirrors dx when the boss faces left. Its dy is measured 16 pixels up from y,
    // and the sign is inverted when the boss is flipped vertically.
    auto const cx = std::int64_t { slot.x } + (facing() ? -box->dx : box->dx);
    auto const cy = std::int64_t { slot.y } + (turned_over ? 16 - box->dy : box->dy - 16);
    auto const extra = phase() == Phase::Leap ? 16 : 0;
    auto const& player = *ctx.view().player_box;
    // Overlap is strict: with half widths 12 and 8 the centres must be under 20 apart. Leap
    // reaches 16 further vertically.
    if (std::llabs(player.x - cx) < std::int64_t { box->half_w } + player.half_w
        && std::llabs(player.y - cy) < std::int64_t { box->half_h } + player.half_h + extra) {
        ctx.requests().force_contact(1);
    }
}

// Sets the boss's explicit hit box from its mapping, raised 16 pixels and 16 taller during Leap,
// or clears it when there is no mapping. Then, in the first form, it places the decoy at the
// second door.
void Fight::hit_box_and_decoy()
{
    auto const box = box_entry();
    auto const extra = phase() == Phase::Leap ? 16 : 0;
    if (box)
        slot.explicit_box = combat::BoxOffset { box->dx, box->dy - 16, box->half_w, box->half_h + extra };
    else
        slot.explicit_box.reset();

    auto const second = s.second_door;
    if (!first_form() || second < 0 || phase() == Phase::Blink)
        return;
    auto const k2 = std::min(second, 5);
    auto y = door_y(k2);
    // During Rise the decoy sits rise_time - timer pixels below its door: with rise_time 40 and
    // timer 10 it is 30 below, and it is level at timer 40.
    auto const timer = s.timer;
    // The decoy rises with the boss, a pixel a tick.
    if (phase() == Phase::Rise && timer <= p.rise_time)
        y = wrap32(std::int64_t { y } + p.rise_time - timer);
    if (slot.box_id == 0)
        return;
    auto const countdown = s.decoy_countdown;
    bool vulnerable = false;
    // A running countdown ticks down and the decoy is hidden on odd counts. When the count reaches
    // 0 the second door is dropped and no decoy is pushed. A countdown of 0 leaves the decoy open
    // in Stand and Burst, and a negative one leaves it closed.
    if (countdown > 0) {
        s.decoy_countdown = countdown - 1;
        if (countdown - 1 == 0) {
            s.second_door = -1;
            return;
        }
    } else if (countdown == 0) {
        vulnerable = phase() == Phase::Stand || phase() == Phase::Burst;
    }
    s.decoy_open = vulnerable ? 1 : 0;
    push_decoy(k2, y, box, vulnerable, countdown > 0 && countdown % 2 == 1);
}

// Builds a hostile decoy owned by the current instance. It is drawn with the boss's own box
// mapping on all four cycle frames and mirrored by second_facing.
void Fight::push_decoy(std::int32_t k2, std::int32_t y, std::optional<combat::BoxOffset> const& box, bool vulnerable,
                       bool blink)
{
    auto const mirrored = static_cast<std::uint8_t>(s.second_facing != 0 ? 1 : 0);
    CombatObject decoy;
    decoy.parent = ctx.instances().current_index();
    decoy.hostile = 1;
    decoy.active = 1;
    decoy.x = door_x(k2);
    decoy.y = y;
    decoy.mapping = slot.box_id;
    decoy.flip = mirrored;
    decoy.frame_cycle = std::array<combat::CycleFrame, 4> {};
    for (auto& frame : *decoy.frame_cycle)
        frame = { slot.box_id, mirrored };
    decoy.box_mode = combat::BoxMode::Explicit;
    if (box) {
        // The box offset mirrors with the sprite, so the decoy's box matches the boss's.
        decoy.box_dx = mirrored != 0 ? -box->dx : box->dx;
        decoy.box_dy = box->dy - 16;
        decoy.box_half_w = box->half_w;
        decoy.box_half_h = box->half_h + (phase() == Phase::Leap ? 16 : 0);
    }
    decoy.attr = 0x2000;
    decoy.lifetime = DECOY_LIFETIME;
    decoy.kind_state.start(Boss6Object { .kind = Boss6ObjectKind::Decoy });
    decoy.power = 1;
    decoy.deflected = 1; // never stopped by the terrain
    decoy.body_contact = 1;
    decoy.hidden = blink ? 1 : 0;
    // Open, the player's weapons break it; closed, they pass through and it cannot hurt.
    if (vulnerable)
        decoy.break_effect.effect_kind = combat::BreakKind::Debris;
    else
        decoy.harmless = 1;
    enemies::push_combat_object(ctx, std::move(decoy));
}

} // namespace quillon::bosses::boss6
