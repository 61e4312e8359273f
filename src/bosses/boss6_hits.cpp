// The round-6 boss's hits: the decoy panels, the hits it takes and its touch.

#include "bosses/boss6_fight.h"

#include "bosses/object_marks.h"

#include <cstdlib>

namespace quillon::bosses::boss6 {

// Runs at the start of each tick. A decoy is found by its DECOY_LIFETIME tag and its owner. If
// none is still active, last tick's decoy was open and a second door is still set, the drop
// countdown starts. Every owned decoy is then erased, because hit_box_and_decoy pushes a fresh one
// at the end of each tick.
void Fight::check_decoy()
{
    bool const standing = std::any_of(ctx.combat_objects.begin(), ctx.combat_objects.end(), [&](CombatObject const& o) {
        return marks::owned_by_current(ctx, o) && o.lifetime == DECOY_LIFETIME && o.active == 1;
    });
    // A decoy struck down last tick is gone from the list: it is dropped after a blink.
    if (!standing && get<sc::DECOY_OPEN>() != 0 && get<sc::SECOND_DOOR>() >= 0)
        set<sc::DECOY_COUNTDOWN>(DECOY_DROP_TICKS);
    set<sc::DECOY_OPEN>(0);
    std::erase_if(ctx.combat_objects, [&](CombatObject const& o) {
        return marks::owned_by_current(ctx, o) && o.lifetime == DECOY_LIFETIME;
    });
}

// Acts only on a hurt or defeat result met in the matching HURT or DEFEAT phase, which phase_start
// registers as the slot's hurt and defeat phases. The second form gets 20 ticks of invulnerability
// and carries on through resume. The first form always loses its decoy door. Once defeated, or
// down to form_health, it blinks toward the form change; otherwise it recoils with 25 ticks of
// invulnerability.
void Fight::take_hits()
{
    auto const taken = enemies::take_pending_hit(ctx, slot);
    if (taken != enemies::HIT_HURT && taken != enemies::HIT_DEFEATED) return;
    set<sc::FLASH_STATE, std::uint32_t>(p.flash_length);
    if (slot.phase == ph::DEFEAT && taken == enemies::HIT_DEFEATED) {
        set<sc::DEFEATED>(1);
        set<sc::INVULNERABLE>(20);
        if (!first_form()) return resume();
        set<sc::SECOND_DOOR>(-1);
        go(ph::BLINK);
    } else if (slot.phase == ph::HURT && taken == enemies::HIT_HURT) {
        if (!first_form()) {
            set<sc::INVULNERABLE>(20);
            return resume();
        }
        set<sc::SECOND_DOOR>(-1);
        // The first form gives way to the second once its own share of health is spent.
        if (slot.health > p.form_health) {
            set<sc::INVULNERABLE>(25);
            go(ph::RECOIL);
        } else {
            go(ph::BLINK);
        }
    }
}

// n is TIMER after this tick's increment. The box centre negates dx when facing left and turns dy
// - 16 into 16 - dy under a vertical flip: with x 100, dx 4 and facing left, cx is 96. The overlap
// test is strict on both axes, and a leap adds 16 to the vertical reach. Nothing happens if forced
// contact is already set.
void Fight::contact(std::int32_t n)
{
    bool test = false;
    switch (slot.phase) {
    case ph::STAND: test = n < 32; break;
    case ph::BURST: test = first_form() && get<sc::INVULNERABLE>() == 0; break;
    case ph::THROW: test = !first_form() && get<sc::INVULNERABLE>() == 0; break;
    case ph::LEAP:
    case ph::RECOVER: test = !first_form(); break;
    default: break;
    }
    if (!test) return;
    auto const box = box_entry();
    if (!box || ctx.forced_contact != 0 || !ctx.player_box) return;
    bool const turned_over = slot.attr_override && (*slot.attr_override & combat::ATTR_VERTICAL_FLIP) != 0;
    auto const cx = std::int64_t { slot.x } + (facing() ? -box->dx : box->dx);
    auto const cy = std::int64_t { slot.y } + (turned_over ? 16 - box->dy : box->dy - 16);
    auto const extra = slot.phase == ph::LEAP ? 16 : 0;
    auto const& player = *ctx.player_box;
    if (std::llabs(player.x - cx) < std::int64_t { box->half_w } + player.half_w
        && std::llabs(player.y - cy) < std::int64_t { box->half_h } + player.half_h + extra) {
        ctx.forced_contact = 1;
        ctx.forced_contact_damage = 1;
    }
}

// Runs after step, so the boss's explicit box and the decoy both use the frame just chosen. No
// decoy is pushed in the second form, without a second door, while blinking or while box_id is 0,
// and the countdown does not advance on those ticks.
void Fight::hit_box_and_decoy()
{
    auto const box = box_entry();
    auto const extra = slot.phase == ph::LEAP ? 16 : 0;
    if (box) slot.explicit_box = combat::BoxOffset { box->dx, box->dy - 16, box->half_w, box->half_h + extra };
    else slot.explicit_box.reset();

    auto const second = get<sc::SECOND_DOOR>();
    if (!first_form() || second < 0 || slot.phase == ph::BLINK) return;
    auto const k2 = std::min(second, 5);
    auto y = door_y(k2);
    auto const timer = get<sc::TIMER>();
    // The decoy rises with the boss, a pixel a tick.
    if (slot.phase == ph::RISE && timer <= p.rise_time) y = wrap32(std::int64_t { y } + p.rise_time - timer);
    if (slot.box_id == 0) return;
    auto const countdown = get<sc::DECOY_COUNTDOWN>();
    bool vulnerable = false;
    // From 20, the decoy is shown on even counts and hidden on odd ones. At a count of 1 the door
    // is cleared instead of pushing a decoy. Only at 0 is the decoy open, and then only in STAND
    // or BURST.
    if (countdown > 0) {
        set<sc::DECOY_COUNTDOWN>(countdown - 1);
        if (countdown - 1 == 0) {
            set<sc::SECOND_DOOR>(-1);
            return;
        }
    } else if (countdown == 0) {
        vulnerable = slot.phase == ph::STAND || slot.phase == ph::BURST;
    }
    set<sc::DECOY_OPEN>(vulnerable ? 1 : 0);
    push_decoy(k2, y, box, vulnerable, countdown > 0 && countdown % 2 == 1);
}

// The decoy holds the boss's current frame in all four cycle frames and is mirrored by
// SECOND_FACING, not by the boss's facing.
void Fight::push_decoy(std::int32_t k2, std::int32_t y, std::optional<combat::BoxOffset> const& box, bool vulnerable,
                       bool blink)
{
    auto const mirrored = static_cast<std::uint8_t>(get<sc::SECOND_FACING>() != 0 ? 1 : 0);
    CombatObject decoy;
    decoy.parent = ctx.current_index;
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
        decoy.box_dx = mirrored != 0 ? -box->dx : box->dx;
        decoy.box_dy = box->dy - 16;
        decoy.box_half_w = box->half_w;
        decoy.box_half_h = box->half_h + (slot.phase == ph::LEAP ? 16 : 0);
    }
    decoy.attr = 0x2000;
    decoy.lifetime = DECOY_LIFETIME;
    decoy.power = 1;
    decoy.deflected = 1; // never stopped by the terrain
    decoy.body_contact = 1;
    decoy.hidden = blink ? 1 : 0;
    // Open, the player's weapons break it; closed, they pass through and it cannot hurt.
    if (vulnerable) decoy.break_effect.effect_kind = combat::BreakKind::Debris;
    else decoy.harmless = 1;
    enemies::push_combat_object(ctx, std::move(decoy));
}

} // namespace quillon::bosses::boss6
