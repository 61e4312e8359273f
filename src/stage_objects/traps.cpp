// Devices that hurt, push or crush the player: the riders' obstacles, fuse
// bombs, pushers and pistons.

#include "stage_objects/device_kinds.h"

#include <algorithm>
#include <cstdlib>

namespace quillon::stage_objects::device_kinds {

bool rider_obstacle(Pass& p, StageDevice& d)
{
    auto& c = p.context;
    // The timer drops first, so a device entering with timer 1 ends in this call and returns
    // false.
    d.timer -= 1;
    if (d.timer == 0)
        return false;
    // With 16.16 speed, as the pusher's step shows, this is 8 pixels a tick to the left, set again
    // every call.
    d.vx = -0x80000;
    std::int32_t h = d.x - 8;
    // A param below 256 is a hit-only obstacle. It sets rider_hit when the player is controllable,
    // within 15 pixels of x - 8, and has his y between 32 above the obstacle's y and that y.
    if (d.param < 256) {
        if (uncontrollable(c) || std::llabs(std::int64_t(h) - player_px(c)) > 15)
            return true;
        std::int32_t py = player_py(c);
        if (std::int64_t(d.y) - 32 <= py && py <= d.y)
            p.outcome.rider_hit = 1;
    } else if (state_of<ObstacleState>(d) == ObstacleState::Whole) {
        // A breakable obstacle breaks once, on the player's layer. It stops being solid and throws
        // six pieces rising at 6 down to 1 pixels a tick, drifting right half a pixel, under
        // gravity for 32 ticks.
        if (d.layer == player_layer(c) && boxes_overlap(body_box(c), device_box(d, h))) {
            set_state(d, ObstacleState::Broken);
            d.frame = 0;
            d.solid = 0;
            c.combat.hurt_kind = STAGE_EVENT_OBSTACLE;
            request_sound(p.objects.tables, p.outcome, SOUND_STOP);
            for (std::int32_t v = -6; v <= -1; ++v)
                p.objects.timed_effects.push_back(TimedEffect { .x = h,
                                                                .y = d.y,
                                                                .vx = 0x8000,
                                                                .vy = v * 65536,
                                                                .ax = 0,
                                                                .ay = 0x3400,
                                                                .timer = 32,
                                                                .frame = 245 });
        }
    }
    return true;
}

// Six bursts from the burst table, and the bomb jumps away.
static void explode(Pass& p, StageDevice& d)
{
    auto& objects = p.objects;
    request_sound(objects.tables, p.outcome, SOUND_EXPLODE);
    for (auto const& row : objects.tables.burst_table) {
        Burst b;
        // The offset is added as unsigned so a sum past the int32 range wraps instead of
        // overflowing.
        b.origin_x = b.x = std::int32_t(std::uint32_t(d.x) + std::uint32_t(row.dx));
        b.origin_y = b.y = d.y;
        b.start_vx = row.start_vx;
        b.start_vy = row.start_vy;
        b.repeats = row.repeats;
        b.period = row.period;
        objects.bursts.push_back(b);
    }
    // The spent bomb leaps up at 4 pixels a tick under gravity; counter 31 sets how long fuse_bomb
    // keeps it.
    d.vy = -0x40000;
    d.ay = 0x3400;
    set_state(d, FuseState::Exploded);
    d.counter = 31;
}

// A timer below 1 explodes the bomb in this call, with no sparkle. Otherwise each call spends one
// step and drops a sparkle 16 pixels below y.
static void burn_fuse(Pass& p, StageDevice& d, std::uint8_t contact)
{
    auto& c = p.context;
    if (d.timer < 1) {
        explode(p, d);
        return;
    }
    d.timer -= 1;
    std::uint16_t r = c.combat.random.step_slow();
    p.objects.sparkles.push_back(
        Sparkle { .frame_index = 0, .x = d.x + (std::int8_t(r & 0xFF) >> 2), .y = d.y + 16, .frame = 0 });
    if (contact && feet_below(c, d) <= 15)
        c.player.y = std::int32_t(std::uint32_t(d.y) << 8);
}

bool fuse_bomb(Pass& p, StageDevice& d)
{
    std::uint8_t contact = read_contact(d);
    switch (state_of<FuseState>(d)) {
    case FuseState::Unlit:
        if (!contact)
            return true;
        set_state(d, FuseState::Burning);
        d.frame = 248;
        // The first burning step runs in the same call that lights the fuse.
        [[fallthrough]];
    case FuseState::Burning: burn_fuse(p, d, contact); return true;
    // Counting down from 31, the 31st call after the blast returns false.
    case FuseState::Exploded: d.counter -= 1; return d.counter != 0;
    }
    return true;
}

bool pusher(Pass& p, StageDevice& d)
{
    auto& c = p.context;
    // base_y from the previous call is compared with 240, and the pusher moves 32 pixels toward
    // camera_y + 112 until it lies within 15 of it. The clamp keeps y inside y_min..y_max.
    std::int32_t g = d.base_y - 240;
    if (g < -15)
        d.y += 32;
    if (g >= 16)
        d.y -= 32;
    if (d.y > d.y_max)
        d.y = d.y_max;
    if (d.y < d.y_min)
        d.y = d.y_min;
    d.base_y = d.y - c.camera_y + 128;
    std::int64_t next = (std::int64_t(d.x) * 65536 + d.frac_x + d.vx) >> 16;
    // The next integer x is predicted so the pusher halts, with a sound, before stepping past
    // x_min or x_max.
    if ((d.vx < 0 && next < d.x_min) || (d.vx > 0 && next >= d.x_max)) {
        d.vx = 0;
        request_sound(p.objects.tables, p.outcome, SOUND_STOP);
    }
    auto body = body_box(c);
    if (d.layer == player_layer(c) && body.half_w > 0 && body.half_h > 0 && d.box.half_h > 0) {
        std::int64_t a = std::llabs(std::int64_t(d.x) + d.box.dx - body.x);
        std::int64_t b = std::llabs(std::int64_t(d.y) + d.box.dy - body.y);
        std::int64_t reach_h = std::int64_t(body.half_h) + d.box.half_h;
        auto crush_unless_held = [&] {
            if (!uncontrollable(c))
                crush(c, p.outcome);
            d.vx = 0;
        };
        // Within half_w + 8 the player is crushed, unless he is uncontrollable. From there to
        // half_w + 24 he is pushed unless wall-kicking. Within half_w + 18 he is also set 0x2100,
        // or 33 pixels in 8.8, left of the pusher, keeping his sub-pixel. Solid terrain 47 pixels
        // left of the pusher then crushes him.
        if (a < std::int64_t(body.half_w) + 8 && b < reach_h) {
            crush_unless_held();
        } else if (a < std::int64_t(body.half_w) + 24 && b < reach_h) {
            auto& pl = c.player;
            bool sliding = pl.animation.anim == Anim::WallKick && (pl.animation.anim_pos <= 256 || pl.vx <= 0);
            if (!sliding)
                p.outcome.wall_pushed = 1;
            if (a < std::int64_t(body.half_w) + 18) {
                pl.x = std::int32_t((std::uint32_t(d.x) << 8) + (std::uint32_t(pl.x) & 0xFF) - 0x2100u);
                if (c.terrain.is_solid_for(d.x - 47, player_py(c) - 16, false))
                    crush_unless_held();
            }
        }
    }
    d.contact = 0;
    return true;
}

bool piston(Pass& p, StageDevice& d)
{
    auto& c = p.context;
    std::int32_t speed = 0;
    // While the timer runs the piston rests.
    if (d.timer > 0) {
        d.timer -= 1;
        d.vy = 0;
    } else {
        // Param bit 0 chooses the direction. When clear, the fast stroke goes down at 6 pixels a
        // tick and the slow one up at 1. When set, both are reversed.
        bool up_first = d.param & 1;
        bool fast = state_of<PistonState>(d) == PistonState::FastStroke;
        d.vy = !up_first ? (fast ? 0x60000 : -0x10000) : (fast ? -0x60000 : 0x10000);
        bool down = d.vy > 0;
        std::int32_t limit = down ? d.y_max : d.y_min;
        // At the limit the stroke kind swaps and the piston rests 64 ticks; only the end of a fast
        // stroke sounds.
        if (down ? d.y >= limit : d.y <= limit) {
            d.y = limit;
            d.vy = 0;
            set_state(d, fast ? PistonState::SlowStroke : PistonState::FastStroke);
            d.timer = 64;
            if (fast)
                request_sound(p.objects.tables, p.outcome, SOUND_STOP);
        } else {
            speed = d.vy;
        }
    }
    // This holds only when feet_below is -65 or less.
    if (read_contact(d) && feet_below(c, d) + 80 <= 15)
        carry(c, d, speed, 80);
    // Only the fast stroke hurts, since the slow one moves exactly 0x10000. The maximum keeps the
    // strongest hazard reported this tick.
    if (d.layer == player_layer(c) && std::abs(speed) > 0x10000 && boxes_overlap(body_box(c), device_box(d, d.x)))
        c.combat.hazard_damage = std::max(c.combat.hazard_damage, PISTON_HIT_LEVEL);
    return true;
}

} // namespace quillon::stage_objects::device_kinds
