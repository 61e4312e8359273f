// The round-4 boss's tick: the order of its steps, the tail that runs
// after the phase step, and the handler's answers to the combat code.

#include "bosses/round4/boss4_fight.h"
#include "enemies/spawners.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <fmt/format.h>

namespace quillon::bosses {

namespace boss4 {

using combat::AmbientKind;
using combat::AmbientObject;
namespace signal = game_types::signal;

// The fight counts as over once the slot is defeated with no defeat running, or dormant with
// defeat_running anything but 1; tick checks this right after the phase step, so the tick on which
// finish() runs already takes the removal branch.
bool Fight::defeat_completed() const
{
    return (slot.state == enemies::STATE_DEFEATED && slot.defeat_running == 0)
        || (slot.state == enemies::STATE_DORMANT && slot.defeat_running != 1);
}

void Fight::tick()
{
    install_palette();
    // Each tick in the start phase resets health and the attribute override, so damage taken there
    // never carries into the fight.
    if (phase() == Phase::Start) {
        slot.health = SENSOR_HEALTH;
        slot.attr_override = std::uint16_t { 0 };
    }
    // A hurt leaves the phase running.
    slot.hurt_phase = slot.phase;
    slot.defeat_phase = phase_number(Phase::Sinking);
    take_hits();
    ++s.ticks;
    hull_contact();
    step_own_objects();
    // The phase step runs before tail, so tail sees the timer after this tick's phase has moved
    // it: core_surge decrements to 145 and calls release_surge on the same tick that tail sees t
    // == 145.
    phase_step();
    if (defeat_completed())
        remove_kinds({ AmbientKind::OrbitingSpark, AmbientKind::Ember, AmbientKind::BossPart });
    else
        tail();
    // A hurt lasts exactly one tick: everything above sees STATE_HURT, and the next tick starts
    // active again.
    if (slot.state == enemies::STATE_HURT)
        slot.state = enemies::STATE_ACTIVE;
}

void Fight::tail()
{
    // When a hit flash on the hull or core runs out, its palette is restored; flashes on other
    // targets simply end.
    if (flash() > 0) {
        set_flash(flash() - 1);
        if (flash() == 0 && (hit_target() == Target::Hull || hit_target() == Target::Core))
            restore_hull_palette();
    }
    motion();
    // A pickup drops every 512 ticks, and its height cycles through four entries: tick 512 uses
    // ys[1], 1024 ys[2], 1536 ys[3], 2048 ys[0].
    if ((ticks() & 0x1FF) == 0)
        signal(signal::SpawnPickup { p.wake_pickup.x, p.wake_pickup.ys[(ticks() >> 9) & 3], p.parts.debris.pickup_value,
                                     p.wake_pickup.kind, 0 });

    auto const& spray = p.wake_spray;
    // Reading y as unsigned 16 bits turns a negative slot.y into a large value, which falls
    // outside the spray band.
    auto const y16 = static_cast<std::int32_t>(static_cast<std::uint16_t>(slot.y));
    if (spray.min_y <= y16 && y16 < spray.max_y && (ticks() & spray.period_mask) == 0) {
        AmbientObject drop;
        drop.kind = AmbientKind::FallingDrop;
        // The drop's x offset grows with the low tick bits: a mask of 3 and a shift of 2 give
        // offsets 0, 4, 8, 12 on successive spray ticks.
        drop.x = slot.x + static_cast<std::uint16_t>((ticks() & spray.x_step_mask) << (spray.x_step_shift & 15));
        drop.y = (slot.y & spray.y_mask) + spray.y_add;
        drop.vx = drift_vx();
        drop.timer = spray.life;
        drop.counted = (ticks() & spray.front_bit) != 0 ? 1 : 0;
        enemies::push_ambient_object(ctx, drop);
    }

    auto const ex = slot.x - 64;
    auto const ey = slot.y + 16;
    auto const t = timer();
    // The surge window 146..256 is the span in which core_surge's decremented timer is still above
    // the release tick 145; on the release tick itself, embers are neither pinned nor aged.
    bool const surging = phase() == Phase::CoreSurge && t >= 146 && t <= 256;
    bool const released = phase() == Phase::CoreSurge && t == 145;
    for (auto& o : ctx.ambient()) {
        if (o.kind == AmbientKind::OrbitingSpark) {
            o.origin_x = ex;
            o.origin_y = ey;
        } else if (o.kind == AmbientKind::Ember && o.live != 0 && o.timer > 0 && !released) {
            if (surging) {
                o.x = ex;
                o.y = ey;
                auto const life = t - 145;
                o.timer = life;
                // Example: life 9 gives 1 | (1 & ~1) = 1, and life 20 gives 0 | (2 & ~1) = 2; the
                // index is clamped to the last mapping.
                auto const i = static_cast<std::size_t>((life & 1) | ((life >> 3) & ~1));
                o.mapping = p.ember_mappings[std::min(i, p.ember_mappings.size() - 1)];
            } else if (--o.timer <= 0) {
                o.live = 0;
            }
        }
    }

    // The scroll offsets depend on whether the hull or the wreck is the target, so one scroll
    // signal places either plane relative to the camera.
    auto const [ox, oy] = hit_target() == Target::Hull ? p.hull_scroll_offset : p.wreck_scroll_offset;
    signal::ColumnScroll::Rows rows {};
    signal::ColumnScroll::Columns columns {};
    rows.fill(static_cast<std::int16_t>(slot.x - ctx.view().camera_x - ox));
    columns.fill(static_cast<std::int16_t>(ctx.view().camera_y - slot.y + oy));
    signal(signal::ColumnScroll { 0, rows, columns });

    carry_bow_wave();
    step_parts();
    hit_box();
    // The boss counts as near while it lies within 96 pixels beyond either view edge and within
    // 256 of the camera's y plus 112.
    bool const near = ctx.view().camera_x + ctx.view().view_left - 96 < slot.x
        && slot.x < ctx.view().camera_x + ctx.view().view_right + 96
        && std::abs(ctx.view().camera_y - slot.y + 112) < 256;
    slot.off_screen = near ? 0 : 1;
}

} // namespace boss4

// The routine constant is printed as five uppercase hex digits after the dollar sign.
std::string Boss4Handler::name() const { return fmt::format("Boss4 ${:05X}", BOSS4_ROUTINE); }

void Boss4Handler::update(enemies::EnemyCtx& ctx, enemies::EnemySlot& slot, combat::SpawnRecord const&,
                          assets::CollisionMap const&) const
{
    // Fight is built for each call and keeps nothing itself; all fight state lives in the slot, so
    // the handler stays const.
    boss4::Fight { m_params, ctx, slot }.tick();
}

std::uint8_t Boss4Handler::hit_class(enemies::EnemySlot const& slot, std::uint16_t, std::uint8_t) const
{
    using boss4::Target;
    // The checks run in order: quiet phases 0, a part target without the part's box 2, an active
    // flash 1, the rising wreck while not aiming at a part 2, and otherwise 3.
    auto const phase = phase_of<Boss4Phase>(slot);
    if (boss4::quiet(phase))
        return 0;
    auto const& s = slot.type_state.read<Boss4State>();
    bool const on_part = s.hit_target == Target::Gun || s.hit_target == Target::Claw;
    if (on_part && s.box_is_part == 0)
        return 2;
    if (s.flash > 0)
        return 1;
    if (phase == Boss4Phase::WreckRise && !on_part)
        return 2;
    return 3;
}

} // namespace quillon::bosses
