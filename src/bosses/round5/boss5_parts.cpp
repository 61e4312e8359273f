/*
 * Runs the boss's two attached parts, each an Enemy7C slot that finds its core through slot.parent
 * and is defeated as soon as that core is gone, not live or on layer 2. The core talks to the
 * parts only through an upper and a lower command word. see_command notices each new word,
 * restarts command_ticks and latches the core's facing, and the word's low four bits pick the
 * action. The upper part plays attack frames, sweeps a firing point from side to side, fires shots
 * along it and steers them until they reach the floor. The lower part spawns balls that wait at
 * their homes, launch at the player and burst on terrain. Their effects are gathered in BallEvents
 * and shown only after every ball has moved.
 */
#include "bosses/round5/boss5.h"

#include "bosses/kit/owned_objects.h"
#include "core/fixed.h"
#include "enemies/ctx.h"
#include "enemies/spawners.h"

#include <algorithm>
#include <cstdlib>

namespace quillon::bosses {

using combat::AmbientKind;

namespace {

using enemies::EnemyCtx;
using enemies::EnemySlot;
using enemies::ParentSnapshot;

// Cap passed to the spawn helper for both shots and balls on their layer.
constexpr std::size_t OBJECT_LIMIT = 16;
// Shots at or below this y end with a splash.
constexpr std::int32_t SHOT_FLOOR = 456;
// Flying balls at or right of this x burst as if they had hit terrain.
constexpr std::int32_t BALL_RIGHT_EDGE = 448;
constexpr std::uint16_t TRAIL_MAPPING = 872;
constexpr std::size_t BURST_SOUND = 18;

struct Point32 {
    std::int32_t x = 0;
    std::int32_t y = 0;
};

// What the balls did this tick, shown once they have all moved.
struct BallEvents {
    // trail_fractions runs parallel to trails, one entry per trail.
    std::vector<Point32> points, trails, bursts;
    std::vector<std::pair<std::uint16_t, std::uint16_t>> trail_fractions;
    // show plays one launch sound for each ball launched this tick.
    unsigned launches = 0;
};

struct Part : BossTick<Enemy7C> {
    // The core's snapshot for this tick; the part only reads it.
    ParentSnapshot const& core;
    Boss5PartState& s = slot.type_state.as<Boss5PartState>();

    // True when the command word changed this tick.
    bool see_command(std::uint32_t c)
    {
        // The core raises the bits above the low four on every issue, so a repeated command still
        // reads as new.
        if (c == s.command_seen)
            return false;
        s.command_seen = c;
        // The sweep's direction comes from this latched facing, even if the core turns later.
        s.command_facing_left = core.facing_left != 0;
        s.command_ticks = 0;
        return true;
    }

    void upper(std::uint32_t c);
    void sweep(std::int32_t t, std::int32_t n);
    void fire_shot(std::int32_t point);
    void steer_shots();
    void lower(std::uint32_t c);
    void spawn_balls();
    BallEvents move_balls();
    void show(BallEvents const& events);
    Point32 ball_home(std::size_t i) const
    {
        // The index is clamped to the last ball, so p.balls must not be empty. Facing left shifts
        // the home 2 pixels right; facing right shifts it 2 pixels left.
        auto const& ball = p.balls[std::min<std::size_t>(i, p.balls.size() - 1)];
        return { wrap32(std::int64_t { slot.x } + 4 * slot.facing_left - 2 + ball.dx),
                 wrap32(std::int64_t { slot.y } + ball.dy) };
    }
    void launch(combat::CombatObject& ball, std::int32_t age);
};

void Part::upper(std::uint32_t c)
{
    slot.y = core.y;
    see_command(c);
    // t is the count before this tick, so a command's first tick sees 0.
    auto const t = s.command_ticks;
    auto const k = c & 15;
    // From tick 61, a sweep still running stays on this path, which leaves facing to sweep; stage
    // 3 marks it finished and sends the part back to the switch.
    if (k == 2 && t > 60 && s.sweep_stage < 3) {
        s.command_ticks = t + 1;
        sweep(t, t - 59);
        steer_shots();
        return;
    }
    slot.facing_left = core.facing_left;
    s.command_ticks = t + 1;
    switch (k) {
    case 1:
        slot.box_id = t < 60 ? frame_for(p.attack_frames, static_cast<std::uint32_t>(t)).value_or(p.idle_box_id)
                             : p.idle_box_id;
        break;
    case 2:
        if (t < 59) {
            slot.box_id = frame_for(p.attack_frames, static_cast<std::uint32_t>(t)).value_or(p.idle_box_id);
        } else {
            // Tick 59 is the first sweep tick: it centres the point, clears the stage and plays
            // the sweep sound. Tick 60 also comes through here before the early branch takes over.
            if (t == 59) {
                s.sweep_point = 256;
                s.sweep_stage = 0;
                ctx.sounds().push_back(p.sweep_sound);
            }
            sweep(t, t - 59);
        }
        break;
    case 3:
        if (t == 0) {
            ctx.sounds().push_back(p.command3_sound);
            // An empty frame list shows box 0 on the first tick.
            slot.box_id = p.command3_frames.empty() ? 0 : p.command3_frames.front().second;
        } else {
            slot.box_id = frame_for(p.command3_frames, static_cast<std::uint32_t>(t)).value_or(0);
        }
        break;
    default: slot.box_id = p.idle_box_id; break;
    }
    steer_shots();
}

// A point swept out to one side, across to the other and back toward the middle, 4 pixels a tick.
void Part::sweep(std::int32_t t, std::int32_t n)
{
    // From tick 250 the sweep ends whether or not the walk got home.
    if (t > 249) {
        s.sweep_stage = 3;
        slot.box_id = p.idle_box_id;
        return;
    }
    // The walk is rebuilt from its step count n + 1 on each tick, so no position carries over.
    auto const walk = sweep_walk(s.command_facing_left, n + 1);
    auto const point = walk.point;
    if (walk.home) {
        s.sweep_point = point;
        s.sweep_stage = 3;
        slot.box_id = p.idle_box_id;
        return;
    }
    s.sweep_point = point;
    // Stages 0 and 1 are stored as 0 and stage 2 as 2; 3 is kept for a finished sweep.
    s.sweep_stage = walk.stage & ~1;
    slot.box_id = p.idle_box_id;
    // Takes the first frame whose limit is at or above the point; past every limit, the idle box
    // stays.
    for (auto const& [limit, mapping] : p.sweep_frames) {
        if (limit >= point) {
            slot.box_id = mapping;
            break;
        }
    }
    slot.facing_left = point < 256 ? 1 : 0;
    // Only the outward and crossing legs fire.
    if (walk.stage >= 2)
        return;
    // The counter persists across ticks and sweeps, so only every fourth firing step shoots.
    if (s.shot_counter++ % 4 == 0)
        fire_shot(point);
}

void Part::fire_shot(std::int32_t point)
{
    // Inside this method, s names this sine value and hides the part state. The point serves as an
    // angle, and c reads the table 256 further on.
    auto const s = sine(static_cast<std::uint32_t>(point));
    auto const c = sine(static_cast<std::uint32_t>(point) + 256);
    auto shot = owned::object(ctx, core.x, wrap32(std::int64_t { core.y } - 32));
    // vx comes to about 21.25 times c: 20c plus 5 times c shifted right by 2.
    shot.vx = 5 * (4 * c + (c >> 2));
    shot.vy = 15 * s;
    shot.attr = 0x4000;
    shot.lifetime = 46;
    shot.power = p.shot_damage;
    shot.kind_state.start(Boss5ShotState {});
    enemies::spawn_combat_object_on_layer(ctx, shot, p.shot_layer_word, OBJECT_LIMIT);
}

void Part::steer_shots()
{
    std::vector<Point32> splashes;
    // Filters only by owner and active flag, not by kind state.
    for (auto& o : ctx.combat_objects()) {
        if (!owned::by_current(ctx, o) || o.active == 0)
            continue;
        auto const frame = frame_for(p.shot_frames, o.age);
        // Once age runs past shot_frames, the shot just vanishes.
        if (!frame) {
            o.active = 0;
            continue;
        }
        o.mapping = *frame;
        if (o.y >= SHOT_FLOOR) {
            o.active = 0;
            splashes.push_back({ o.x, wrap32(std::int64_t { o.y } + 8) });
        }
    }
    // Splashes are pushed only after the pass over combat objects ends.
    for (auto const& at : splashes) {
        combat::AmbientObject splash;
        splash.kind = AmbientKind::TimedSpark;
        splash.x = at.x;
        splash.y = at.y;
        splash.vy = -0x4000;
        splash.timer = 4;
        splash.attr = 0x8000;
        splash.counted = 1;
        enemies::push_ambient_object(ctx, splash);
    }
}

void Part::launch(combat::CombatObject& ball, std::int32_t age)
{
    auto const tx = ctx.view().player_x;
    auto const ty = wrap32(std::int64_t { ctx.view().player_y } - 16);
    // Distances are absolute and cut to 16 bits; quadrant_angle restores the direction from which
    // side the target is on.
    auto const dx = static_cast<std::uint16_t>(std::llabs(std::int64_t { tx } - ball.x));
    auto const dy = static_cast<std::uint16_t>(std::llabs(std::int64_t { ty } - ball.y));
    auto angle = slope_angle(p.angle_table, 16u * dy, dx, dy);
    angle = quadrant_angle(angle, ty < ball.y, tx < ball.x);
    // The low six bits index the vector table. Bit 64 flips both axes, and vy is negated once more
    // than vx.
    auto const [vx, vy] = p.direction_vectors[angle & 63];
    std::int32_t const sx = (angle & 64) != 0 ? -1 : 1;
    ball.vx = wrap32(std::int64_t { sx } * vx * 16 * 4);
    ball.vy = wrap32(-std::int64_t { sx } * vy * 16 * 4);
    // The flight starts from whole pixels with no acceleration.
    ball.ax = ball.ay = 0;
    ball.x_frac = ball.y_frac = 0;
    ball.power = p.ball_damage;
    // A waiting ball is harmless; it deals damage only from launch on.
    ball.harmless = 0;
    auto& flight = ball.kind_state.as<Boss5BallState>();
    // launch_age sets the trail timing in move_balls.
    flight.launch_age = age;
    flight.flying = true;
}

void Part::spawn_balls()
{
    // One ball per entry of p.balls, each keeping its index for its home and its wait.
    for (std::uint8_t i = 0; i < p.balls.size(); ++i) {
        auto const home = ball_home(i);
        auto ball = owned::object(ctx, home.x, home.y);
        ball.mapping = p.ball_mappings[0];
        ball.attr = 0x4000;
        ball.harmless = 1;
        ball.kind_state.start(Boss5BallState { .index = i });
        enemies::spawn_combat_object_on_layer(ctx, ball, p.ball_layer_word, OBJECT_LIMIT);
    }
}

// Waiting balls sit at their homes until their wait is up; flying ones leave trails and burst on the ground.
BallEvents Part::move_balls()
{
    enemies::TerrainView const view(terrain, ctx.instances().current_layer());
    BallEvents events;
    for (auto& o : ctx.combat_objects()) {
        if (!owned::by_current(ctx, o) || o.active == 0)
            continue;
        auto const* ball = o.kind_state.find<Boss5BallState>();
        if (ball == nullptr)
            continue;
        std::int32_t const age = o.age;
        // Frame 1 shows on ages 2, 5, 8 and so on, and frame 0 otherwise.
        o.mapping = p.ball_mappings[age % 3 == 2 ? 1 : 0];
        if (!ball->flying) {
            auto const i = std::min<std::size_t>(ball->index, p.balls.size() - 1);
            auto const home = ball_home(i);
            // Waiting balls are pinned to their home each tick, so they follow the part.
            o.x = home.x;
            o.y = home.y;
            auto const wait = std::int32_t { p.balls[i].wait };
            // A point marks every eighth tick counted back from the wait; wait 40 gives points at
            // ages 0, 8, 16, 24 and 32.
            if ((wait - age) % 8 == 0)
                events.points.push_back(home);
            // The ball launches at age wait - 1 (39 for wait 40) and falls through to flight on
            // the same tick.
            if (age + 1 < wait)
                continue;
            launch(o, age);
            ++events.launches;
        }
        // Trails start 3 ticks after launch and come every 4: a launch at 39 gives trails at 42,
        // 46 and so on.
        if ((age - ball->launch_age) % 4 == 3) {
            events.trails.push_back({ o.x, o.y });
            events.trail_fractions.emplace_back(o.x_frac, o.y_frac);
        }
        if (o.x >= BALL_RIGHT_EDGE || view.is_solid(o.x, o.y)) {
            o.active = 0;
            events.bursts.push_back({ o.x, o.y });
        }
    }
    return events;
}

void Part::show(BallEvents const& events)
{
    for (unsigned i = 0; i < events.launches; ++i)
        ctx.sounds().push_back(p.launch_sound);
    // A point becomes a TimedSpark only if the scatter helper actually added a particle.
    for (auto const& at : events.points) {
        auto const before = ctx.ambient().size();
        enemies::spawn_scatter_particle(ctx, at.x, at.y, 0);
        if (ctx.ambient().size() > before) {
            ctx.ambient().back().kind = AmbientKind::TimedSpark;
            ctx.ambient().back().step = 1;
            ctx.ambient().back().counted = 1;
        }
    }
    for (std::size_t i = 0; i < events.trails.size(); ++i) {
        combat::AmbientObject trail;
        trail.kind = AmbientKind::TimedSpark;
        trail.x = events.trails[i].x;
        trail.y = events.trails[i].y;
        trail.x_frac = events.trail_fractions[i].first;
        trail.y_frac = events.trail_fractions[i].second;
        trail.mapping = TRAIL_MAPPING;
        trail.attr = 0x8000;
        trail.step = 1;
        trail.counted = 1;
        enemies::push_ambient_object(ctx, trail);
    }
    for (auto const& at : events.bursts) {
        // The burst sound plays only near the camera; sparks spawn regardless.
        if (enemies::near_camera(at.x, at.y, ctx.view().camera_x, ctx.view().camera_y))
            enemies::queue_table_sound(ctx, BURST_SOUND);
        spawn_boss5_sparks(ctx, at.x, at.y, 4);
    }
}

void Part::lower(std::uint32_t c)
{
    // The lower part sits 56 pixels below the core and shows no box of its own.
    slot.y = wrap32(std::int64_t { core.y } + 56);
    slot.box_id = 0;
    slot.facing_left = core.facing_left;
    // Only a fresh command of kind 1 spawns balls; balls already out keep moving regardless.
    if (see_command(c) && (c & 15) == 1)
        spawn_balls();
    show(move_balls());

    // Each tick sends a PinDevice signal with two points at y - 8, reach and back pixels out to
    // the facing side (negative when facing left).
    auto const [reach, back] = p.arm_offsets;
    auto const y = wrap32(std::int64_t { slot.y } - 8);
    auto const side = slot.facing_left != 0 ? -1 : 1;
    ctx.signals().push_back(game_types::signal::PinDevice { 1, wrap32(std::int64_t { slot.x } + side * reach), y,
                                                            wrap32(std::int64_t { slot.x } + side * back), y });
}

} // namespace

void Enemy7CHandler::update(EnemyCtx& ctx, EnemySlot& slot, combat::SpawnRecord const&,
                            assets::CollisionMap const& terrain) const
{
    // A part lives only as long as its core.
    ParentSnapshot const* core = nullptr;
    // A parent index past the snapshot list counts as no core.
    if (slot.parent && *slot.parent < ctx.instances().parents().size())
        core = &ctx.instances().parents()[*slot.parent];
    auto const* commands = core ? core->type_state.find<Boss5State>() : nullptr;
    if (!commands || core->live == 0 || core->layer == 2) {
        slot.state = enemies::STATE_DEFEATED;
        slot.defeat_running = 0;
        slot.box_id = 0;
        slot.vx = slot.vy = slot.ax = slot.ay = 0;
        return;
    }
    // Phases at or above Lower run the lower part; all others run the upper.
    bool const lower = slot.phase >= static_cast<std::uint16_t>(Boss5PartPhase::Lower);
    slot.attr_override = lower ? m_params.lower_attribute : m_params.upper_attribute;
    // x always tracks the core; each part sets its own y.
    slot.x = core->x;
    Part part { { m_params, ctx, slot, terrain }, *core };
    if (lower)
        part.lower(commands->lower_command);
    else
        part.upper(commands->upper_command);
}

} // namespace quillon::bosses
