// The round-4 boss's claws: the hull's claw on its chain and the wreck's claws,
// reaching out toward a point, holding and reeling back in.

#include "bosses/round4/boss4_fight.h"

#include <algorithm>

namespace quillon::bosses::boss4 {

namespace {

using combat::AmbientObject;

// Easing a 16.16 position toward a point by 1 / 2^shift.
void ease(AmbientObject& o, std::int64_t tx, std::int64_t ty, int shift)
{
    // Each call closes 1/2^shift of the remaining distance in 16.16 fixed point; with shift 4, a
    // claw 160 pixels away moves 10 on its first step.
    set_fixed(o.x, o.x_frac, fixed(o.x, o.x_frac) + ((tx - fixed(o.x, o.x_frac)) >> shift));
    set_fixed(o.y, o.y_frac, fixed(o.y, o.y_frac) + ((ty - fixed(o.y, o.y_frac)) >> shift));
}

// A countdown of 0 from the cartridge ends on its first step.
bool count_down(std::int32_t& value) { return value-- <= 1; }

} // namespace

// Phases before Falling count as an intact claw. Only an intact claw is checked for negative
// health and makes contact; a broken one drops its links, is destroyed and starts falling, doing
// nothing else that tick.
void Fight::step_claw(std::size_t i)
{
    bool const whole = part_phase<ClawPhase>(ctx.ambient()[i]) < ClawPhase::Falling;
    if (whole && part_of(ctx.ambient()[i]).health < 0) {
        drop_links();
        destroy_part(i, false);
        set_part_phase(ctx.ambient()[i], ClawPhase::Falling);
        return;
    }
    auto& o = ctx.ambient()[i];
    if (whole)
        claw_contact(o);
    if (part_destroyed(1))
        part_hit_flash(o);
    switch (part_phase<ClawPhase>(o)) {
    case ClawPhase::Thrown: throw_hull_claw(i); break;
    case ClawPhase::Reaching: reach_out(i); break;
    case ClawPhase::Reeling: reel_in(i); break;
    case ClawPhase::Falling:
        if (sink_part(o))
            set_part_phase(o, ClawPhase::Sunk);
        break;
    // The remaining phases keep the claw attached to the boss.
    default: follow(o); break;
    }
}

// The claw leaves with a splash, its chain paid out behind it.
void Fight::throw_hull_claw(std::size_t i)
{
    auto& o = ctx.ambient()[i];
    // The hull claw's hold count lives in the shared s.claw_count. The target is fixed at throw
    // time, relative to where the claw is, and the wreck's claws also reach for it.
    s.claw_count = p.parts.claw_hold;
    s.claw_target_x = o.x + p.parts.claw_reach.first;
    s.claw_target_y = o.y + p.parts.claw_reach.second;
    AmbientObject splash;
    splash.kind = combat::AmbientKind::ImpactSpark;
    splash.x = o.x + p.parts.claw_splash_offset.first;
    splash.y = o.y + p.parts.claw_splash_offset.second;
    splash.mapping = ctx.tables().sparkle_frames.empty() ? 0 : ctx.tables().sparkle_frames.front();
    splash.attr = o.attr;
    splash.flip = static_cast<std::uint8_t>(o.flip | bit(o.attr, 11));
    splash.flicker = 1;
    splash.counted = 1;
    splash.late = bit(o.attr, 15);
    // Reaching starts in the same tick as the throw, so the claw moves at once.
    set_part_phase(o, ClawPhase::Reaching);
    add_links(i);
    ctx.ambient().push_back(splash);
    reach_out(i);
}

void Fight::reach_out(std::size_t i)
{
    auto& o = ctx.ambient()[i];
    ease(o, fixed(s.claw_target_x, 0), fixed(s.claw_target_y, 0), 4);
    lay_chain(o, from_boss(p.parts.chain_anchor.first, p.parts.chain_anchor.second));
    // count_down is true when the value was 1 or less before the decrement, so a hold of N gives N
    // steps. The count is reset for reeling, which begins the same tick.
    if (count_down(s.claw_count)) {
        s.claw_count = p.parts.claw_hold;
        set_part_phase(ctx.ambient()[i], ClawPhase::Reeling);
        reel_in(i);
    }
}

void Fight::reel_in(std::size_t i)
{
    auto& o = ctx.ambient()[i];
    auto const [tx, ty] = from_boss(p.parts.claw_return_x_16, 0);
    // Reeling eases by 1/32 per tick, half the reaching rate.
    ease(o, tx, ty, 5);
    lay_chain(o, from_boss(p.parts.chain_anchor.first, p.parts.chain_anchor.second));
    if (count_down(s.claw_count)) {
        home_again(ctx.ambient()[i]);
        set_part_phase(ctx.ambient()[i], ClawPhase::Attached);
    }
}

void Fight::step_wreck_claw(std::size_t i)
{
    auto& o = ctx.ambient()[i];
    switch (part_phase<WreckClawPhase>(o)) {
    case WreckClawPhase::Attached: follow(o); break;
    case WreckClawPhase::Thrown:
        o.mapping = p.parts.claw_open_tile;
        o.vx = o.vy = o.ax = o.ay = 0;
        o.x_frac = o.y_frac = 0;
        // Each wreck claw keeps its own hold count in its part record, unlike the hull claw.
        part_of(o).hold = p.parts.claw_hold;
        set_part_phase(o, WreckClawPhase::Reaching);
        add_links(i);
        wreck_reach_out(i);
        break;
    case WreckClawPhase::Reaching: wreck_reach_out(i); break;
    default: wreck_reel_in(i); break;
    }
}

void Fight::wreck_reach_out(std::size_t i)
{
    claw_spray(ctx.ambient()[i]);
    auto& o = ctx.ambient()[i];
    ease(o, fixed(s.claw_target_x, 0), fixed(s.claw_target_y, 0), 4);
    lay_chain(o, from_boss(p.parts.claw_return_x, 0));
    if (count_down(part_of(o).hold)) {
        o.mapping = static_cast<std::uint16_t>(s.claw_count);
        part_of(o).hold = p.parts.claw_hold;
        set_part_phase(o, WreckClawPhase::Reeling);
        wreck_reel_in(i);
    }
}

void Fight::wreck_reel_in(std::size_t i)
{
    claw_spray(ctx.ambient()[i]);
    auto& o = ctx.ambient()[i];
    auto const target = from_boss(p.parts.claw_return_x, 0);
    ease(o, target.first, target.second, 4);
    lay_chain(o, target);
    if (count_down(part_of(o).hold)) {
        home_again(o);
        set_part_phase(o, WreckClawPhase::Attached);
    }
}

// A wreck's claw in the spray band throws up a drop.
void Fight::claw_spray(AmbientObject const& o)
{
    auto const y16 = static_cast<std::int32_t>(static_cast<std::uint16_t>(o.y));
    if (y16 < p.parts.spray_band.top || y16 >= p.parts.spray_band.bottom)
        return;
    AmbientObject drop;
    drop.kind = combat::AmbientKind::FallingDrop;
    // The low two bits of y shift the drop 0, 16, 32 or 48 to the right; y = 5 gives 16.
    drop.x = o.x + ((o.y << 4) & 0x30);
    drop.y = p.parts.spray_y_life.y;
    drop.vx = drift_vx();
    drop.timer = p.parts.spray_y_life.life;
    drop.counted = 1;
    ctx.ambient().push_back(drop);
}

} // namespace quillon::bosses::boss4
