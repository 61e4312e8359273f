/*
 * Builds the short-lived objects that round 7's enemies leave behind: a gun shell with a fixed
 * pose, randomly placed debris pairs, puffs taken from a table, and chains of frames laid along a
 * motion path. A position on the path is whole pixels plus a 16-bit fraction. On each tick,
 * saturating acceleration goes into velocity first, and then velocity goes into position.
 * spawn_motion_frames runs that path ahead of time on local copies, so each object it pushes
 * already carries the position, fraction and velocity of the moment it appears.
 */
#include "enemies/types/round7/effects.h"

#include "enemies/types/round3/shared.h"

#include <limits>

namespace quillon::enemies::types::round7 {

using combat::AmbientKind;

namespace {

// Adds in 64 bits and clamps to the int32 range instead of wrapping, so INT32_MAX + 1 gives
// INT32_MAX.
std::int32_t add_saturating(std::int32_t a, std::int32_t b)
{
    auto const sum = std::int64_t { a } + b;
    if (sum > std::numeric_limits<std::int32_t>::max())
        return std::numeric_limits<std::int32_t>::max();
    if (sum < std::numeric_limits<std::int32_t>::min())
        return std::numeric_limits<std::int32_t>::min();
    return static_cast<std::int32_t>(sum);
}

// One tick of a 16.16 axis: the fraction carries into the whole pixels.
void advance_axis(std::int32_t& pos, std::uint16_t& frac, std::int32_t v)
{
    // The low 16 bits of the sum become the new fraction and the rest carries into pos. With frac
    // 0xC000 and v 0x8000 the sum is 0x14000: one pixel is added and frac becomes 0x4000. With v
    // -0x8000 and frac 0x4000 the sum is -0x4000: pos drops by one and frac becomes 0xC000.
    auto const sum = std::int64_t { frac } + v;
    pos = add32(pos, sum >> 16);
    frac = static_cast<std::uint16_t>(sum & 0xFFFF);
}

void advance(std::int32_t& x, std::int32_t& y, Motion& m)
{
    m.vx = add_saturating(m.vx, m.ax);
    m.vy = add_saturating(m.vy, m.ay);
    advance_axis(x, m.x_frac, m.vx);
    advance_axis(y, m.y_frac, m.vy);
}

} // namespace

combat::CombatObject gun_shell(std::int32_t x, std::int32_t y, std::uint16_t mapping, std::uint8_t power,
                               bool deflected, std::uint16_t lifetime)
{
    auto shell = types::hostile_object(x, y, mapping, power, deflected, lifetime);
    shell.pose_override = combat::ObjectPose { .mapping = 0, .flip = 2, .vflip = 0 };
    shell.pose = shell.pose_override;
    return shell;
}

void spawn_debris_pair(EnemyCtx& ctx, EnemySlot const& slot, std::int32_t dx, std::int32_t dy)
{
    // Each piece draws word, step_debris and step_slow in that order, and r0 feeds both position
    // offsets.
    for (int piece = 0; piece < 2; ++piece) {
        auto const r0 = ctx.random().word();
        auto const r1 = ctx.random().step_debris();
        // a keeps bits 5 to 9 of r1, so it is a multiple of 32. ca is 256 further on, wrapped into
        // the same range: a 0x3A0 gives ca 0x0A0. The first piece also sets bit 1, and the 0x3E2
        // mask keeps that bit in ca.
        std::uint32_t a = r1 & 0x3E0u;
        std::uint32_t ca = (a + 256) & 0x3E0u;
        if (piece == 0) {
            a |= 2;
            ca = (a + 256) & 0x3E2u;
        }
        auto const r2 = ctx.random().step_slow();
        auto const s = sine_at(ctx.tables(), a);
        auto const c = sine_at(ctx.tables(), ca);
        combat::AmbientObject o;
        o.x = add32(slot.x, std::int64_t { dx } - 31 + (combat::Random::slow(r0) & 63));
        o.y = add32(slot.y, std::int64_t { dy } + (combat::Random::dust(r0) & 31));
        // The result is about 8.5 times c: c 100 gives 800 + 50 = 850.
        o.vx = as_i32(8u * static_cast<std::uint32_t>(c) + 2u * static_cast<std::uint32_t>(c >> 2));
        o.vy = as_i32(8u * static_cast<std::uint32_t>(s));
        o.attr = 0x8000;
        o.frame_div = static_cast<std::uint16_t>((r2 & 1u) | 2u);
        o.kind = AmbientKind::Debris;
        o.layer = 1;
        push_ambient_object(ctx, o);
    }
}

void spawn_motion_frames(EnemyCtx& ctx, std::int32_t x, std::int32_t y, Motion motion, std::uint16_t attr,
                         std::uint16_t start_delay, Timeline const& frames, std::uint8_t flag)
{
    // The path runs through the start delay first, so the first object starts where the motion is
    // after start_delay ticks.
    for (std::uint16_t t = 0; t < start_delay; ++t)
        advance(x, y, motion);
    std::uint32_t t = start_delay;
    for (auto const& frame : frames) {
        if (frame.duration == 0)
            continue;
        combat::AmbientObject o;
        o.x = x;
        o.y = y;
        o.x_frac = motion.x_frac;
        o.y_frac = motion.y_frac;
        o.vx = motion.vx;
        o.vy = motion.vy;
        o.ax = motion.ax;
        o.ay = motion.ay;
        o.timer = frame.duration;
        o.mapping = frame.mapping;
        o.attr = attr;
        // Each delay is one more than the ticks already covered: start_delay 3 with durations 4
        // and 4 gives delays 4 and 8.
        o.delay = static_cast<std::uint16_t>(1 + t);
        o.kind = AmbientKind::BouncingPiece;
        o.flicker = flag;
        push_ambient_object(ctx, o);
        for (std::uint16_t k = 0; k < frame.duration; ++k)
            advance(x, y, motion);
        t += frame.duration;
    }
}

void spawn_debris_burst_on_layer(EnemyCtx& ctx, std::int32_t x, std::int32_t y)
{
    round3::layered_debris_burst(ctx, x, y);
}

void spawn_table_puff(EnemyCtx& ctx, std::int32_t x, std::int32_t y, bool rightward, int which)
{
    // which 0 takes puff_a and any other value takes puff_b. rightward keeps the table's vx;
    // otherwise vx is negated.
    auto const& puff = which == 0 ? ctx.tables().puff_a : ctx.tables().puff_b;
    combat::AmbientObject o;
    o.x = x;
    o.y = y;
    o.vx = rightward ? puff.vx : neg32(puff.vx);
    o.vy = puff.vy;
    o.ay = puff.ay;
    o.timer = as_i32(puff.param);
    o.mapping = puff.mapping;
    o.kind = AmbientKind::BouncingPiece;
    push_ambient_object(ctx, o);
}

} // namespace quillon::enemies::types::round7
