// The samurai ($B4) and the samurai leader ($B8), the round's mid-boss. Both
// raise fire while they get ready, swing a sword that sends a wave, and can
// be hurt only after a swing. The leader waits beside the screen while the
// player stands back, walks to and fro while it fights, and when beaten holds
// the camera until the player has passed its decorations.

#include "enemies/types/forest/common.h"
#include "enemies/spawners.h"

#include <algorithm>
#include <optional>
#include <utility>

namespace quillon::enemies::types::forest {

using combat::AmbientKind;

namespace samurai {
namespace {

namespace palette = game_types::palette;
namespace signal = game_types::signal;

constexpr std::uint8_t STATE_RESTING = STATE_CROUCHING;

// The game takes this as the arena's camera lock for the tick.
constexpr std::uint8_t CAMERA_LOCK = 3;

// Event sounds of the combat tables.
constexpr std::size_t SOUND_SWORD = 21;
constexpr std::size_t SOUND_LEADER_ENTERS = 22;
constexpr std::size_t SOUND_LEADER_DEFEATED = 23;

// The palette line the sword fighters are drawn with; the flash whitens its first eight colours.
constexpr std::uint8_t PALETTE_LINE = 1;
constexpr std::uint8_t FLASH_COLOURS = 8;
constexpr std::uint8_t HEALTH_PALETTES = 6;

void queue_event_sound(EnemyCtx& ctx, std::size_t event) { ctx.sounds().push_back(ctx.tables().event_sounds[event]); }

// The half palette that shows how much health is left: one per health 1 to 6 and above.
void push_health_palette_signal(EnemyCtx& ctx, std::uint16_t health)
{
    auto const index = std::min<std::uint16_t>(std::max<std::uint16_t>(health, 1) - 1, HEALTH_PALETTES - 1);
    push_palette_signal(ctx, palette::SetEntries { ctx.tables().samurai_health_palettes[index], PALETTE_LINE, 0 });
}

void push_flash_signal(EnemyCtx& ctx)
{
    push_palette_signal(ctx, palette::FillFirst { ctx.tables().flash_colour, PALETTE_LINE, FLASH_COLOURS });
}

// The box the player is pushed back from while it overlaps.
void push_body_box_signal(EnemyCtx& ctx, EnemySlot const& slot)
{
    auto const found = ctx.mappings().find(slot.box_id);
    if (found == ctx.mappings().end()) {
        ctx.signals().push_back(signal::ShoveBox { 0, 0, 0, 0 });
        return;
    }
    auto const box = combat::mapping_box(found->second);
    auto const flipped = slot.attr_override && (*slot.attr_override & combat::ATTR_VERTICAL_FLIP) != 0;
    auto const x = offset(slot.x, slot.facing_left != 0 ? -std::int64_t { box.dx } : box.dx);
    auto const y = offset(slot.y, flipped ? -std::int64_t { box.dy } : box.dy);
    ctx.signals().push_back(signal::ShoveBox { x, y, box.half_w, box.half_h });
}

std::optional<std::size_t> frame_at(std::vector<FrameStep> const& frames, std::uint16_t tick)
{
    auto const found
        = std::find_if(frames.begin(), frames.end(), [&](FrameStep const& step) { return step.end >= tick; });
    if (found == frames.end())
        return std::nullopt;
    return static_cast<std::size_t>(found - frames.begin());
}

// Fire rises from the ground beside the sword, `spread` pixels around `reach`.
void spawn_fire(EnemyCtx& ctx, EnemySlot const& slot, std::int32_t reach, std::uint16_t spread_mask, std::int32_t rise,
                std::int32_t q_rise_shift)
{
    auto const r = ctx.random().step_slow();
    auto const q = static_cast<std::int32_t>(r & spread_mask);
    auto const dx = slot.facing_left != 0 ? reach - q : -(reach - q);
    spawn_scatter_particle(ctx, offset(slot.x, dx), offset(slot.y, -std::int64_t { q >> q_rise_shift } - rise), 0);
}

void stand(SamuraiParams const& p, EnemyCtx& ctx, EnemySlot& slot, State& state)
{
    slot.state = STATE_ACTIVE;
    slot.stun = p.idle_time;
    state.animation_tick = 0;
    state.swung = false;
    slot.box_id = p.stand_pose;
    push_health_palette_signal(ctx, slot.health);
}

void enter(EnemyCtx& ctx, EnemySlot& slot, State& state)
{
    set_phase(slot, LeaderPhase::Entering);
    state.walking_right = false;
    queue_event_sound(ctx, SOUND_LEADER_ENTERS);
    push_health_palette_signal(ctx, slot.health);
}

// The leader's decorations: falling blocks at its pairs, launchers at its steps.
void place_decorations(EnemyCtx& ctx)
{
    auto const& record = ctx.tables().leader_decorations;
    for (auto const& [x, y] : record.block_spots) {
        combat::AmbientObject block;
        block.x = static_cast<std::int32_t>(x + record.block_dx);
        block.y = static_cast<std::int32_t>(y);
        block.timer = static_cast<std::int32_t>(record.block_delay);
        block.mapping = record.block_mapping;
        block.attr = record.decoration_attr;
        block.kind = AmbientKind::FallingBlock;
        push_ambient_object(ctx, block);
    }
    for (std::size_t i = 0; i < record.launcher_spots.size(); ++i) {
        combat::AmbientObject launcher;
        launcher.x = static_cast<std::int32_t>(record.launcher_spots[i].x + record.launcher_dx);
        launcher.y = static_cast<std::int32_t>(record.launcher_spots[i].y);
        launcher.timer = static_cast<std::int32_t>(record.launcher_delay);
        launcher.mapping = record.launcher_mapping;
        launcher.attr = record.decoration_attr;
        launcher.phase_word = static_cast<std::uint16_t>(i);
        launcher.kind = AmbientKind::Launcher;
        push_ambient_object(ctx, launcher);
    }
}

// The x of the rightmost launcher, which the player must reach before the stage clears.
std::int64_t clear_line(EnemyCtx const& ctx)
{
    auto const& record = ctx.tables().leader_decorations;
    if (record.launcher_spots.empty())
        return std::int64_t { ctx.view().camera_x } + 320;
    std::int64_t line = 0;
    for (std::size_t i = 0; i < record.launcher_spots.size(); ++i) {
        auto const x = std::int64_t { static_cast<std::int32_t>(record.launcher_spots[i].x + record.launcher_dx) };
        line = i == 0 ? x : std::max(line, x);
    }
    return line;
}

void walk_animation(SamuraiParams const& p, EnemySlot& slot, State& state)
{
    if (auto const i = frame_at(p.leader_walk_frames, state.animation_tick)) {
        slot.box_id = p.leader_walk_frames[*i].mapping;
        ++state.animation_tick;
    } else {
        state.animation_tick = 0;
    }
}

// To and fro between two screen positions; answers the screen position before the step.
std::int64_t walk(SamuraiParams const& p, EnemyCtx const& ctx, EnemySlot& slot, State& state)
{
    auto const screen = std::int64_t { slot.x } - ctx.view().camera_x + 128;
    auto const speed = static_cast<std::int32_t>(p.leader_walk_speed);
    if (state.walking_right) {
        advance_axis(slot.x, slot.x_frac, speed);
        if (screen >= std::int64_t { p.leader_walk_max })
            state.walking_right = false;
    } else {
        advance_axis(slot.x, slot.x_frac, static_cast<std::int32_t>(0u - static_cast<std::uint32_t>(speed)));
        if (screen < std::int64_t { p.leader_walk_min })
            state.walking_right = true;
    }
    return screen;
}

void idle(SamuraiParams const& p, EnemyCtx& ctx, EnemySlot& slot, State& state)
{
    if (slot.stun < p.fire_time)
        spawn_fire(ctx, slot, 40, 31, 44, 1);
    if (!count_down(slot.stun))
        return;
    slot.state = STATE_THROWING;
    state.animation_tick = 0;
}

void send_sword_wave(SamuraiParams const& p, EnemyCtx& ctx, EnemySlot const& slot, std::uint16_t type)
{
    auto wave = thrown_object();
    wave.y = offset(slot.y, -1);
    wave.mapping = p.sword_mapping;
    wave.attr = object_art_base(ctx, SAMURAI); // the leader draws its wave from the samurai's art
    wave.power = p.sword_power;
    wave.flip = 1;
    if (type == SAMURAI) {
        auto const dx = slot.facing_left != 0 ? -std::int64_t { p.sword_dx } : std::int64_t { p.sword_dx };
        wave.x = offset(slot.x, std::int64_t { p.sword_base_dx } + dx);
        auto const step = whole_pixels(p.sword_step);
        wave.x_step = slot.facing_left != 0 ? -step : step;
        wave.lifetime = combat::UNLIMITED_LIFETIME;
    } else {
        wave.x = offset(slot.x, p.leader_wave_dx);
        wave.vx = static_cast<std::int32_t>(p.leader_wave_vx);
        wave.ax = static_cast<std::int32_t>(p.leader_wave_ax);
        wave.lifetime = p.leader_wave_lifetime;
    }
    if (spawn_combat_object(ctx, wave, HOSTILE_OBJECT_LIMIT))
        queue_event_sound(ctx, SOUND_SWORD);
}

void attack(SamuraiParams const& p, EnemyCtx& ctx, EnemySlot& slot, State& state, std::uint16_t type)
{
    auto const i = frame_at(p.attack_frames, state.animation_tick);
    if (!i) {
        slot.state = STATE_RESTING;
        slot.stun = p.rest_time;
        return;
    }
    auto const& step = p.attack_frames[*i];
    slot.box_id = step.mapping;
    if (*i < 2)
        spawn_fire(ctx, slot, 16, 7, 64, 0);
    if (state.animation_tick == step.end && *i == p.strike_frame) {
        send_sword_wave(p, ctx, slot, type);
        state.swung = true; // open to damage from now on
    }
    ++state.animation_tick;
}

void leader_standing(SamuraiParams const& p, EnemyCtx& ctx, EnemySlot& slot, State& state)
{
    switch (phase_of<LeaderPhase>(slot)) {
    case LeaderPhase::Waiting:
        if (std::int64_t { ctx.view().player_x } <= std::int64_t { slot.x } - p.leader_trigger_distance)
            ctx.requests().set_player_effect(CAMERA_LOCK);
        else
            enter(ctx, slot, state);
        return;
    case LeaderPhase::Entering:
        walk_animation(p, slot, state);
        if (walk(p, ctx, slot, state) < std::int64_t { p.leader_fight_line }) {
            set_phase(slot, LeaderPhase::Fighting);
            state.animation_tick = 0;
            slot.stun = p.idle_time;
            push_health_palette_signal(ctx, slot.health);
        }
        return;
    default:
        walk_animation(p, slot, state);
        walk(p, ctx, slot, state);
        idle(p, ctx, slot, state);
        return;
    }
}

// Before the defeat has started, the cartridge's one flag for the walk and the defeat makes a leader that walks
// right count as waiting.
DefeatStep defeat_step(State const& state)
{
    if (state.defeat_step != DefeatStep::NotStarted)
        return state.defeat_step;
    return state.walking_right ? DefeatStep::Waiting : DefeatStep::Falling;
}

// The hit that defeats it: a flash, thrown back from where it faces, and a puff unless the defeat came from afar.
void start_defeat(SamuraiParams const& p, EnemyCtx& ctx, EnemySlot& slot, State& state)
{
    state.defeat_step = DefeatStep::Falling;
    slot.stun = 0;
    state.animation_tick = 0;
    slot.timer = p.defeat_flash_time;
    push_flash_signal(ctx);
    slot.vy = slot.ax = slot.ay = 0;
    slot.vx = static_cast<std::int32_t>(slot.facing_left != 0 ? 0u - p.defeat_vx : p.defeat_vx);
    auto const& puffs = ctx.tables().defeat_spark_frames;
    if (slot.defeat_effect != 0 && slot.hit_from_set == 0 && !puffs.empty()) {
        combat::AmbientObject puff;
        puff.x = offset(slot.x, slot.facing_left != 0 ? 40 : -40);
        puff.y = offset(slot.y, -8);
        puff.mapping = puffs.front();
        puff.kind = AmbientKind::DefeatSpark;
        push_ambient_object(ctx, puff);
    }
}

// It falls through its defeat frames and bursts; the samurai is then gone, the leader holds the camera.
void fall_defeated(SamuraiParams const& p, EnemyCtx& ctx, EnemySlot& slot, State& state, std::uint16_t type)
{
    if (auto const i = frame_at(p.defeat_frames, state.animation_tick)) {
        slot.box_id = p.defeat_frames[*i].mapping;
        ++state.animation_tick;
        motion_step(slot);
        return;
    }
    spawn_explosion_at(ctx, slot.x, slot.y, type == SAMURAI ? ctx.tables().explosion_a : ctx.tables().explosion_b);
    if (type != SAMURAI)
        queue_event_sound(ctx, SOUND_LEADER_DEFEATED);
    state.defeat_step = DefeatStep::Waiting;
    slot.box_id = 0;
    slot.stun = p.defeat_wait[type == SAMURAI ? 0 : 1];
}

} // namespace
} // namespace samurai

void samurai_activate(SamuraiParams const& p, EnemyCtx& ctx, EnemySlot& slot, std::uint16_t type)
{
    slot.box_id = p.stand_pose;
    slot.stun = p.idle_time;
    if (type == SAMURAI) {
        push_palette_signal(ctx,
                            game_types::palette::SetEntries { ctx.tables().samurai_palette, samurai::PALETTE_LINE, 1 });
        samurai::push_health_palette_signal(ctx, slot.health);
    } else {
        auto& state = slot.type_state.as<samurai::State>();
        slot.x = offset(ctx.view().camera_x, p.leader_entry_x);
        set_phase(slot, samurai::LeaderPhase::Waiting);
        samurai::place_decorations(ctx);
        // With the player already close it enters at once; otherwise the camera holds until the player comes.
        if (std::int64_t { slot.x } - p.leader_trigger_distance < ctx.view().player_x)
            samurai::enter(ctx, slot, state);
        else
            ctx.requests().set_player_effect(samurai::CAMERA_LOCK);
    }
    slot.state = STATE_ACTIVE;
    samurai::push_body_box_signal(ctx, slot);
}

void samurai_update(SamuraiParams const& p, EnemyCtx& ctx, EnemySlot& slot, std::uint16_t type)
{
    samurai::push_body_box_signal(ctx, slot);
    if (take_hit(ctx, slot) == HIT_HURT) {
        slot.box_id = p.hurt_pose;
        slot.stun = p.stun_time;
        slot.timer = p.flash_time;
        samurai::push_flash_signal(ctx);
        slot.state = STATE_HURT;
        return;
    }
    slot.facing_left = slot.x <= ctx.view().player_x ? 1 : 0;
    if (slot.timer == 1)
        samurai::push_health_palette_signal(ctx, slot.health); // the flash ends
    auto& state = slot.type_state.as<samurai::State>();
    switch (slot.state) {
    case STATE_ACTIVE:
        if (type == SAMURAI) {
            slot.box_id = p.stand_pose;
            samurai::idle(p, ctx, slot, state);
        } else {
            samurai::leader_standing(p, ctx, slot, state);
        }
        break;
    case STATE_THROWING: samurai::attack(p, ctx, slot, state, type); break;
    case samurai::STATE_RESTING:
    case STATE_HURT:
        if (count_down(slot.stun))
            samurai::stand(p, ctx, slot, state);
        break;
    default:
        slot.state = STATE_ACTIVE;
        slot.stun = p.idle_time;
        break;
    }
}

void samurai_update_defeated(SamuraiParams const& p, EnemyCtx& ctx, EnemySlot& slot, std::uint16_t type)
{
    auto& state = slot.type_state.as<samurai::State>();
    if (samurai::defeat_step(state) == samurai::DefeatStep::Falling)
        samurai::push_body_box_signal(ctx, slot);
    if (std::exchange(slot.pending_hit, HIT_NONE) == HIT_DEFEATED) {
        samurai::start_defeat(p, ctx, slot, state);
        return;
    }
    if (slot.timer == 1)
        push_palette_signal(
            ctx, game_types::palette::SetEntries { ctx.tables().samurai_defeat_palette, samurai::PALETTE_LINE, 1 });
    auto const line = samurai::clear_line(ctx);
    switch (samurai::defeat_step(state)) {
    case samurai::DefeatStep::NotStarted:
    case samurai::DefeatStep::Falling: samurai::fall_defeated(p, ctx, slot, state, type); break;
    case samurai::DefeatStep::Waiting:
        if (!count_down(slot.stun))
            break;
        if (type != SAMURAI) {
            state.defeat_step = samurai::DefeatStep::HoldingCamera;
        } else {
            slot.defeat_running = 0;
            stop(slot);
        }
        break;
    case samurai::DefeatStep::HoldingCamera: {
        auto const limit = std::min(line, std::int64_t { ctx.view().camera_x } + 352);
        if (ctx.view().player_x < limit) {
            ctx.requests().set_player_effect(samurai::CAMERA_LOCK);
            break;
        }
        push_stage_clear_signal(ctx);
        slot.defeat_running = 0;
        stop(slot);
        break;
    }
    }
}

} // namespace quillon::enemies::types::forest
