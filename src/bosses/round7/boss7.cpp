/*
 * Runs the round-7 boss. Each tick Boss7Handler::update keeps the boss inside its roam band and on
 * the ground, and tests body contact. It then applies any pending hit, reacts to the player's
 * special attack and pushes the player. Next it counts down the streak and cooldown counters, runs
 * the phase, then steps the effect, guard, orb and afterimage. In the first life slot.health is
 * refilled to HEALTH_SENSOR every tick, so a hit's damage is the drop from it; in the second life
 * slot.health holds the hit points plus one. An animation is a list of (ticks, box) frames chosen
 * by code / 4. start_animation only marks a restart, and step_animation shows the frames.
 */
#include "bosses/round7/boss7_fight.h"

#include "combat/health_palette.h"
#include "core/fixed.h"
#include "enemies/types/round7/effects.h"

#include <algorithm>
#include <cstdlib>
#include <utility>

namespace quillon::bosses {

namespace {

constexpr std::uint16_t HEALTH_SENSOR = 0x4000; // refilled every tick so that a hit's damage can be measured

} // namespace

namespace boss7 {

std::optional<std::uint16_t> frame_at(Boss7Animation const& animation, std::uint32_t u)
{
    // Frames are walked with a running tick sum. With frames of 3 and 5 ticks, u = 0..2 gives the
    // first box, 3..7 the second, and 8 or more no box.
    std::uint64_t sum = 0;
    for (auto const& frame : animation) {
        sum += frame.ticks;
        if (sum > u)
            return frame.box;
    }
    return std::nullopt;
}

std::uint32_t total_ticks(Boss7Animation const& animation)
{
    std::uint32_t sum = 0;
    for (auto const& frame : animation)
        sum += frame.ticks;
    return sum;
}

Boss7Animation const& Fight::animation(std::int32_t code) const
{
    static Boss7Animation const none;
    auto const index = (static_cast<std::uint32_t>(code) & 0xFF) / 4;
    // Code 8 selects animation 2. Codes past the table give a shared empty animation, which
    // step_animation marks done at once.
    return index < p.animations.size() ? p.animations[index] : none;
}

void Fight::step_animation()
{
    auto const& frames = animation(s.animation.code);
    std::uint32_t index = s.animation.frame;
    std::uint32_t left = s.animation.ticks_left;
    // On restart frame 0 is shown with its full tick count. A frame of 3 ticks then stays for
    // three calls, since left counts 3, 2, 1 before the next frame is taken.
    if (s.flags.restart_animation) {
        s.flags.restart_animation = false;
        s.flags.animation_done = false;
        index = 0;
        if (frames.empty()) {
            s.flags.animation_done = true;
        } else {
            slot.box_id = frames[0].box;
            left = frames[0].ticks;
        }
    } else if (animation_done()) {
        return;
    } else if (left <= 1) {
        ++index;
        if (index < frames.size()) {
            slot.box_id = frames[index].box;
            left = frames[index].ticks;
        } else {
            s.flags.animation_done = true;
            // Running off the last frame leaves left at 0 when it was 1, and 255 when it was 0.
            left = (left - 1) & 0xFF;
        }
    } else {
        --left;
        if (index < frames.size())
            slot.box_id = frames[index].box;
    }
    s.animation.frame = static_cast<std::uint8_t>(index);
    s.animation.ticks_left = static_cast<std::uint8_t>(left);
}

void Fight::start_animation(std::int32_t code)
{
    s.animation.code = static_cast<std::uint8_t>(code);
    s.flags.restart_animation = true;
}

// The landing of a pounce shows its first frame on the tick it starts.
void Fight::start_animation_now(std::int32_t code)
{
    s.flags.effect_done = false;
    start_animation(code);
    step_animation();
}

std::uint16_t Fight::pounce_windup_last_box() const
{
    auto const& frames = animation(p.pounce_windup_animation);
    // Returns 0 when the wind-up animation is empty.
    return frames.empty() ? 0 : frames.back().box;
}

void Fight::start_effect(Boss7Effect kind, bool facing_bit, std::int32_t ox, std::int32_t oy)
{
    s.effect_mapping = 0;
    // The offsets are stored truncated to 16 bits, and the effect's tick count restarts at 0.
    s.effect_x = static_cast<std::int16_t>(ox);
    s.effect_y = static_cast<std::int16_t>(oy);
    s.effect = kind;
    s.effect_facing = facing_bit;
    s.effect_ticks = 0;
}

bool Fight::player_casts() const { return player_is(41) || player_is(42) || player_is(43) || player_is(46); }

std::int32_t Fight::player_distance() const
{
    return saturate<std::int32_t>(std::llabs(std::int64_t { ctx.view().player_x } - slot.x));
}

void Fight::clamp_velocity()
{
    // A capped axis also loses its acceleration, so it stays at the cap instead of building up
    // further.
    auto cap = [](std::int32_t& v, std::int32_t& a) {
        if (v > SPEED_CAP || v < -SPEED_CAP) {
            v = v < 0 ? -SPEED_CAP : SPEED_CAP;
            a = 0;
        }
    };
    cap(slot.vx, slot.ax);
    cap(slot.vy, slot.ay);
}

// Jumps and dives cap the horizontal speed both ways but only the fall.
void Fight::clamp_falling()
{
    // Nothing is capped while the boss is still rising.
    if (slot.vy < 0)
        return;
    if (slot.vx > SPEED_CAP || slot.vx < -SPEED_CAP) {
        slot.vx = slot.vx < 0 ? -SPEED_CAP : SPEED_CAP;
        slot.ax = 0;
    }
    if (slot.vy > SPEED_CAP) {
        slot.vy = SPEED_CAP;
        slot.ay = 0;
    }
}

void Fight::go_idle()
{
    go(Phase::Idle);
    set_timer(p.idle_ticks);
    start_animation(0);
}

void Fight::knockback()
{
    face_player();
    go(Phase::Knockback);
    // When the player is at a smaller x the boss gets the positive knockback speed; otherwise it
    // gets the negated one.
    slot.vx = ctx.view().player_x < slot.x ? p.knockback_speed_x : wrap32(wrap_neg(p.knockback_speed_x));
    slot.vy = p.knockback_speed_y;
    slot.ay = p.jump_gravity;
    slot.ax = 0;
    set_timer(p.knockback_ticks);
}

void Fight::start_walk()
{
    start_animation(p.walk_animation);
    face_player();
    // Nearer than walk_stop_distance the boss plays the walk animation in place without moving.
    if (player_distance() >= p.walk_stop_distance) {
        slot.vx = ctx.view().player_x < slot.x ? p.walk_speed : wrap32(wrap_neg(p.walk_speed));
        slot.box_id = p.walk_box;
        s.flags.variant = true;
    }
    push_row_sound(p.walk_row_sound);
}

void Fight::start()
{
    if (!player_casts())
        ctx.requests().set_player_effect(5);
    // The player-effect check runs before the state is cleared. roam_left is fixed here from the
    // camera and later bounds every tick's x.
    s = {};
    s.roam_left = wrap32(std::int64_t { ctx.view().camera_x } + p.home_offset_x);
    slot.y = ctx.view().camera_y;
    slot.vx = slot.vy = slot.ax = 0;
    slot.ay = p.gravity;
    slot.x_frac = slot.y_frac = 0;
    s.animation.code = static_cast<std::uint8_t>(p.start_animation);
    s.flags.restart_animation = true;
    s.hit_points_left = p.hit_points;
    slot.box_id = p.start_box;
    // Health starts at the sensor value, ready for the first measured hit.
    slot.health = HEALTH_SENSOR;
    slot.stun = 0;
    slot.explicit_box.reset();
    go(Phase::FallIn);
    ctx.signals().push_back(game_types::signal::Palette { game_types::palette::SetLine { p.start_palette, 1 } });
}

void Fight::contact_test()
{
    bool const excluded = s.flags.final_fall || s.flags.anti_air;
    if (second_form() && phase() == Phase::Attack) {
        if (sub_state() == at::LAUNCH_OR_ANTI_AIR)
            return;
        // The pounce's last wind-up frames are a leap over the player, not a body to touch.
        auto const last = pounce_windup_last_box();
        // The last wind-up box and the one before it skip contact; when last is 0 the second
        // comparison wraps to 0xFFFF.
        if (slot.box_id == last || slot.box_id == static_cast<std::uint16_t>(last - 1) || excluded)
            return;
    } else if (phase() == Phase::Transform || excluded) {
        return;
    }
    if (!slot.live())
        return;
    auto const body = combat::object_hit_box(ctx.mappings(),
                                             { .x = slot.x,
                                               .y = slot.y,
                                               .facing = facing() ? combat::Facing::Left : combat::Facing::Right,
                                               .box_id = slot.box_id });
    // Contact is forced only once per tick, and only when the player has a box that overlaps the
    // body.
    if (ctx.requests().forced_contact() || !ctx.view().player_box || !combat::overlaps(*ctx.view().player_box, body))
        return;
    bool const heavy = slot.box_id == static_cast<std::uint16_t>(p.dash_end_box + 1)
        || slot.box_id == static_cast<std::uint16_t>(p.dash_end_box + 2);
    // The two boxes just after dash_end_box give contact level 2; every other box gives 1.
    ctx.requests().force_contact(heavy ? 2 : 1);
}

void Fight::pending_hit()
{
    // Taking the hit and clearing it in one step means each hit is handled once.
    auto const taken = std::exchange(slot.pending_hit, enemies::HIT_NONE);
    if (taken == enemies::HIT_NONE)
        return;
    if (slot.state == enemies::STATE_HURT)
        slot.state = enemies::STATE_ACTIVE;
    if (taken == enemies::HIT_DEFLECTED) {
        if (phase() == Phase::Idle)
            face_player();
        // The hit effect and the deflect sound come at most once per cooldown window, but the
        // deflect pose below still follows every deflected hit.
        if (deflect_cooldown() == 0) {
            set_deflect_cooldown(static_cast<std::uint32_t>(p.deflect_cooldown));
            enemies::spawn_hit_effect(ctx, slot, false);
            queue_sound(p.deflect_sound);
        }
        if ((phase() == Phase::Idle || phase() == Phase::Deflect) && !s.flags.counter_pose) {
            go(Phase::Deflect);
            face_player();
            s.push_ticks = 30;
            bool const grows
                = ctx.view().player_anim && (*ctx.view().player_anim == 20 || flagged(*ctx.view().player_anim, 1));
            set_deflect_streak(deflect_streak() + (grows ? 1 : 0));
            // The counter pose comes on the second deflect in a row made against a growing player
            // animation (id 20 or one flagged 1).
            if (deflect_streak() > 1) {
                start_animation(p.counter_animation);
                s.flags.counter_pose = true;
                push_row_sound(p.counter_row_sound);
            } else {
                // The guard pose meets the blow at the height of the nearest attack.
                auto const layer = ctx.instances().current_layer();
                // The nearest attack point on the boss's layer is found by x plus y distance, and
                // a tie keeps the earlier point. With no point, a spot 27 less than the player's y
                // is used.
                std::optional<enemies::AttackPoint> nearest;
                std::int64_t best = 0;
                for (auto const& point : ctx.view().player_attacks) {
                    if (point.layer != layer)
                        continue;
                    auto const d
                        = std::llabs(std::int64_t { point.x } - slot.x) + std::llabs(std::int64_t { point.y } - slot.y);
                    if (!nearest || d < best) {
                        nearest = point;
                        best = d;
                    }
                }
                auto const target_y = nearest ? nearest->y : wrap32(std::int64_t { ctx.view().player_y } - 27);
                auto const rise = static_cast<std::uint16_t>(slot.y - target_y);
                // rise is the boss's y minus the target's y cut to 16 bits. A boss at y 200
                // against a target at 190 gives 10, and a target further down wraps to a large
                // value that picks animations[1].
                start_animation(rise >= static_cast<std::uint32_t>(p.deflect_height) ? p.deflect_animations[1]
                                                                                     : p.deflect_animations[0]);
            }
        }
        return;
    }
    // A hurt or a defeat.
    std::int64_t const damage = s.flags.second_life ? std::int64_t { s.hit_points_left } - slot.health + 1
                                                    : std::int64_t { HEALTH_SENSOR } - slot.health;
    s.push_ticks = 15;
    slot.timer = slot.box_id == p.guard_box ? p.hurt_ticks_guarded : p.hurt_ticks;
    // While a transform is pending, hits set the hurt timers but cost no hit points.
    if (s.flags.transform_pending)
        return;
    if (s.flags.second_life)
        s.hit_points_left = std::int32_t { slot.health } - 1;
    else
        s.hit_points_left = wrap32(std::int64_t { s.hit_points_left } - std::max<std::int64_t>(damage, 0));
    if (s.hit_points_left >= 0) {
        // Hits count up while streak_ticks is running, to at most 15. Knockback comes only when
        // the count reaches knockback_hits, or when hit points fall below zero.
        auto const n = streak_ticks() != 0 ? hit_streak() + 1 : 1;
        set_hit_streak(std::min<std::uint32_t>(n, 15));
        set_streak_ticks(static_cast<std::uint32_t>(p.hit_streak_ticks));
        if (static_cast<std::int32_t>(n) < p.knockback_hits)
            return;
    }
    knockback();
}

void Fight::special_attack_reaction()
{
    if (phase() != Phase::Idle && phase() != Phase::Attack && phase() != Phase::Deflect)
        return;
    if (s.flags.transform_pending || !ctx.view().player_anim)
        return;
    auto const id = *ctx.view().player_anim;
    // Only player animation 65, or ids of 67 and above, count as the special attack.
    if (id != 65 && id < 67)
        return;
    if (terrain.is_solid_for(slot.x, slot.y, slot.layer != 0)) {
        // Standing on ground the screen attack cannot reach: it vanishes and comes back beside the player.
        go(Phase::Reappear);
        set_sub_state(0);
        start_animation(16);
        slot.box_id = 0;
        return;
    }
    // Off the ground, the special attack costs 8 hit points and always knocks the boss back.
    s.hit_points_left = wrap32(std::int64_t { s.hit_points_left } - 8);
    knockback();
}

void Fight::push_player()
{
    auto const id = player_id_or_one();
    bool const flagged_id = flagged(id, 1);
    auto const d = player_distance();
    auto push_ticks = s.push_ticks;
    bool probe = false;
    bool then_flagged = true;
    // push_ticks runs down only while the slot timer is 0. For id 29 it is held at 1 within 128
    // pixels, probing within 111, and is cleared beyond that.
    if (push_ticks > 0 && slot.timer == 0) {
        if (id == 29) {
            if (d >= 128) {
                push_ticks = 0;
            } else {
                push_ticks = 1;
                probe = d <= 111;
                then_flagged = false;
            }
        } else {
            --push_ticks;
        }
        s.push_ticks = push_ticks;
    }
    if (then_flagged && flagged_id && d <= 111)
        probe = true;
    if (!probe)
        return;
    // A player_facing of 1 gives a push of 2 and 0 gives -2. The probe point is that far beyond
    // the player's half width, 15 when the player has no box, and the push is sent only if that
    // point is not solid.
    std::int32_t const w = ctx.view().player_facing * 4 - 2;
    std::int32_t const h = ctx.view().player_box ? ctx.view().player_box->half_w : 15;
    auto const probe_x = wrap32(std::int64_t { ctx.view().player_x } + w + (w > 0 ? h : -std::int64_t { h }));
    if (!terrain.is_solid_for(probe_x, wrap32(std::int64_t { ctx.view().player_y } - 1),
                              ctx.instances().current_layer() != 0))
        ctx.signals().push_back(game_types::signal::PushPlayer { w });
}

void Fight::fall_in()
{
    if (!player_casts())
        ctx.requests().set_player_effect(5);
    clamp_velocity();
    // The intro begins only after the boss has landed, with vy at 0, and its fall-in animation has
    // finished.
    if (slot.vy != 0)
        return;
    if (!animation_done())
        step_animation();
    if (!animation_done())
        return;
    go(Phase::Intro);
    set_timer(0);
    set_sub_state(0);
    slot.stun = 0;
    s.scroll_height = 0;
    s.swinging_back = false;
    s.volley_shots = 0;
    queue_sound(p.intro_end_sound);
}

void Fight::idle()
{
    step_animation();
    if (player_casts()) {
        face_player();
        go(Phase::Frozen);
        stop();
        slot.box_id = FROZEN_BOX;
        return;
    }
    auto const d = player_distance();
    if (second_form() && d < p.anti_air_distance && airborne_player()) {
        anti_air_start(false);
        return;
    }
    // In the second form the timer falls by 3 a tick instead of 1. From 60 the attack starts on
    // tick 61 in the first form and on tick 21 in the second.
    set_timer(wrap32(std::int64_t { timer() } - (second_form() ? 3 : 1)));
    if (timer() >= 0)
        return;
    go(Phase::Attack);
    s.flags.effect_done = false;
    if (d < p.near_distance) {
        set_sub_state(at::WALK_STRIKE);
        start_walk();
    } else if (!second_form()) {
        set_sub_state(at::LAUNCH_OR_ANTI_AIR);
        start_animation(p.launch_animation);
    } else {
        // The low bit of the random word chooses between summoning and dashing.
        auto const r = ctx.random().word();
        ctx.random().step_slow();
        if ((r & 1) == 0) {
            set_sub_state(at::SUMMON);
            start_animation(p.summon_animation);
            set_step(0);
        } else {
            set_sub_state(at::DASH_OR_COUNTER);
            start_animation(p.dash_windup_animation);
            s.flags.variant = true;
        }
    }
}

void Fight::deflect()
{
    step_animation();
    auto const finish = [&] {
        if (!animation_done())
            return;
        set_deflect_streak(0);
        go_idle();
        s.flags.counter_pose = false;
    };
    // vx counts as still only when it lies in 0 to 0xFFFF; a negative vx reads as a large unsigned
    // value and takes the lower path.
    if (static_cast<std::uint32_t>(slot.vx) < 0x10000) {
        if (s.flags.counter_pose && !animation_done()) {
            if (slot.box_id == p.deflect_box) {
                if (frame_countdown() == 1)
                    push_row_sound(p.deflect_row_sound);
            } else if (frame_countdown() == 10 && !ctx.requests().forced_contact()) {
                // The counter swing: a touch that throws the player without hurting.
                ctx.requests().force_contact(0);
            }
        } else {
            finish();
        }
        return;
    }
    // A sliding deflect keeps its speed while the player shows animation 29.
    if (player_is(29))
        return;
    slot.vx = 0;
    finish();
}

void Fight::knockback_phase()
{
    if (timer() != 0) {
        set_timer(timer() - 1);
        return;
    }
    slot.box_id = p.knockback_box;
    clamp_velocity();
    // The boss waits until it has landed, which the ground snap in update marks by clearing vy and
    // ay.
    if (slot.vy != 0 || slot.ay != 0)
        return;
    set_sub_state(0);
    set_step(0);
    set_deflect_streak(0);
    s.flags.counter_pose = s.flags.landing = s.flags.effect_done = s.flags.variant = false;
    s.flags.transform_pending = s.flags.final_fall = s.flags.transform_jumped = false;
    stop();
    face_player();
    auto const left = s.hit_points_left;
    // Below zero in the first life the boss transforms with a fresh hit-point count; below zero in
    // the second life it starts the final fall.
    if (!s.flags.second_life) {
        if (left >= 0) {
            go_idle();
            return;
        }
        go(Phase::Transform);
        s.flags.transform_pending = true;
        s.flags.second_life = true;
        s.hit_points_left = p.second_hit_points;
        // Setting health one above the hit points makes pending_hit's second-life damage the drop
        // in health.
        slot.health = static_cast<std::uint16_t>(p.second_hit_points + 1);
        slot.box_id = p.box_base;
        return;
    }
    if (left >= 0) {
        go_idle();
        return;
    }
    go(Phase::Attack);
    set_sub_state(at::RISE_VOLLEY);
    start_animation(p.fall_animation);
    s.flags.final_fall = true;
}

} // namespace boss7

void Boss7Handler::update(enemies::EnemyCtx& ctx, enemies::EnemySlot& slot, combat::SpawnRecord const&,
                          assets::CollisionMap const& terrain) const
{
    using boss7::Fight;
    using Phase = Boss7Phase;
    // A finished fight stays finished even if it is stepped again.
    if (slot.state == enemies::STATE_DEFEATED && slot.defeat_running == 0)
        return;
    Fight f { { m_params, ctx, slot, terrain } };
    enemies::types::round7::remove_children_kind2(ctx, ctx.instances().current_index());
    if (f.phase() == Phase::Start) {
        f.start();
        return;
    }
    auto const left_edge = f.s.roam_left;
    auto const right_edge = wrap32(std::int64_t { left_edge } + m_params.roam_width);
    if (slot.x < left_edge || slot.x > right_edge) {
        // std::max keeps the upper bound from falling below the lower one, which std::clamp
        // requires.
        slot.x = std::clamp(slot.x, left_edge, std::max(left_edge, right_edge));
        slot.vx = slot.ax = 0;
    }
    if (terrain.is_solid(slot.x, slot.y)) {
        // Inside solid terrain y is rounded down to a multiple of 8 and vertical motion stops.
        slot.y = static_cast<std::int32_t>(static_cast<std::uint32_t>(slot.y) & ~7u);
        slot.vy = slot.ay = 0;
    }
    f.contact_test();
    f.pending_hit();
    f.special_attack_reaction();
    f.push_player();
    if (f.streak_ticks() != 0)
        f.set_streak_ticks(f.streak_ticks() - 1);
    if (f.deflect_cooldown() != 0)
        f.set_deflect_cooldown(f.deflect_cooldown() - 1);

    switch (f.phase()) {
    case Phase::FallIn: f.fall_in(); break;
    case Phase::Intro: f.intro(); break;
    case Phase::Idle: f.idle(); break;
    case Phase::Attack: f.attack(); break;
    case Phase::Deflect: f.deflect(); break;
    case Phase::Transform: f.transformation(); break;
    case Phase::Reappear: f.reappearance(); break;
    case Phase::Knockback: f.knockback_phase(); break;
    case Phase::Defeat: f.defeat(); break;
    case Phase::Frozen: f.frozen(); break;
    default:
        // A false result from end() skips the effect steps and the sensor refill for this tick.
        if (!f.end())
            return;
        break;
    }

    f.effect_step();
    f.guard_step();
    f.orb_step();
    f.afterimage_step();

    // The sensor is refilled only in the first life, so a hit taken this tick shows as a drop next
    // tick.
    if (!f.s.flags.second_life && slot.live())
        slot.health = HEALTH_SENSOR;
}

std::uint8_t Boss7Handler::hit_class(enemies::EnemySlot const& slot, std::uint16_t, std::uint8_t) const
{
    using Phase = Boss7Phase;
    // Class 0 is returned during the final fall, during anti-air, and in any phase not listed.
    // Idle, Deflect and the guard boxes give 2. The rest of Attack gives 3, or 1 while a transform
    // is pending.
    auto const& flags = slot.type_state.read<Boss7State>().flags;
    if (flags.final_fall || flags.anti_air)
        return 0;
    switch (phase_of<Phase>(slot)) {
    case Phase::Idle:
    case Phase::Deflect: return 2;
    case Phase::Attack:
        if (slot.box_id == m_params.guard_box || slot.box_id == m_params.guard_box_2)
            return 2;
        return flags.transform_pending ? 1 : 3;
    default: return 0;
    }
}

} // namespace quillon::bosses
