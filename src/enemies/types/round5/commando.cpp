// Type $10, round 5's mid-boss: it waits for the camera to lock the arena,
// enters (its marker sends the bomb throwers away), then stands, dashes off
// and back in from the other side, lunges and fires volleys, in a loop. Its
// health shows in palette line 1; its defeat ends in blasts and the stage clear.

#include "enemies/types/round5/handlers.h"
#include "enemies/types/round5/shared.h"
#include "enemies/spawners.h"

#include <algorithm>
#include <cstdlib>

namespace quillon::enemies::types::round5 {

namespace commando {
namespace {

// The player effect asked for on every update of the defeat blasts.
constexpr std::uint8_t PLAYER_EFFECT_DEFEAT = 6;
// The number of updates with stun's low two bits clear that the entrance lasts.
constexpr std::int32_t ENTRANCE_QUARTERS = 8;
constexpr std::uint8_t PALETTE_LINE = 1;
constexpr std::uint8_t FIRST_ENTRY = 2;

// Lowers the countdown; true when it went negative.
bool run_out(State& state)
{
    // A countdown of n runs out on the (n + 1)th call.
    state.countdown = add32(state.countdown, -1);
    return state.countdown < 0;
}

bool in_defeat_blasts(EnemySlot const& slot)
{
    auto const phase = phase_of<Phase>(slot);
    // Compares phase values, so it covers every phase valued from Blasts through LastWait.
    return phase >= Phase::Blasts && phase <= Phase::LastWait;
}

class Commando final : public EnemyHandler {
public:
    explicit Commando(CommandoParams params)
        : m_p(std::move(params))
    {
    }

    std::string name() const override { return "Enemy10 $1383C"; }

    std::uint8_t hit_class(EnemySlot const& slot, std::uint16_t, std::uint8_t) const override
    {
        auto const& state = slot.type_state.read<State>();
        // Hittable only from vulnerable_phase up to below hurt_phase, with no flash running and
        // in_reach set. in_reach comes from the previous update's position.
        bool const open = vulnerable(slot) && slot.phase < slot.hurt_phase && state.flash < 0 && state.in_reach;
        return open ? CLASS_DAMAGE : CLASS_IMMUNE;
    }

    void update(EnemyCtx& ctx, EnemySlot& slot, combat::SpawnRecord const&, assets::CollisionMap const&) const override
    {
        raise_stun(slot);
        take_pending_hit(ctx, slot);
        // The effect is asked for anew on every update the blasts run.
        if (in_defeat_blasts(slot))
            ctx.requests().set_player_effect(PLAYER_EFFECT_DEFEAT);
        // Shots are re-mapped before the phases run, so a shot fired in this update keeps its
        // first frame until the next update.
        animate_shots(ctx);
        auto& state = slot.type_state.as<State>();
        // A step that moves on at once runs the next phase's step in the same update.
        while (step(ctx, slot, state)) { }
        // Colours follow the phase steps, so a hurt handled this update can show its flash in the
        // same update.
        show_health(ctx, slot, state);
        state.in_reach = vulnerable(slot) && near_middle(ctx, slot);
    }

private:
    CommandoParams m_p;

    bool vulnerable(EnemySlot const& slot) const { return slot.phase >= m_p.vulnerable_phase; }
    static bool on_quarter(EnemySlot const& slot) { return (slot.stun & 3u) == 0; }
    // The run goes on while repeats last and the damage since the last check stays below the limit.
    bool run_goes_on(EnemySlot const& slot, State& state) const
    {
        // With a limit of 4 and last_health 20, health 17 (3 lost) goes on. Health 16 (4 lost)
        // stops the run and becomes the new baseline. When repeats run out, the baseline stays.
        auto const left = state.repeats_left;
        if (left >= 0 && std::int64_t { state.last_health } - slot.health < std::int64_t { m_p.damage_limit })
            return true;
        if (left >= 0)
            state.last_health = slot.health;
        return false;
    }

    void animate_shots(EnemyCtx& ctx) const
    {
        auto const& frames = m_p.shot_frames;
        for (auto& object : ctx.combat_objects()) {
            if (object.parent != ctx.instances().current_index())
                continue;
            if (std::find(frames.begin(), frames.end(), object.mapping) == frames.end())
                continue;
            // Frames advance every two ticks of age and hold on the last one: with three frames,
            // ages 0-1 show the first, 2-3 the second and 4 on the third. An empty list matches no
            // object, so nothing is indexed.
            object.mapping = frames[std::min<std::size_t>(object.age / 2u, frames.size() - 1)];
        }
    }

    // One phase step; true when the next phase runs at once.
    bool step(EnemyCtx& ctx, EnemySlot& slot, State& state) const
    {
        switch (phase_of<Phase>(slot)) {
        case Phase::Setup:
        case Phase::Waiting:
        case Phase::Entering:
        case Phase::EntranceEnd: return entrance(ctx, slot, state);
        case Phase::StandSetup:
        case Phase::Standing:
        case Phase::Dashing:
        case Phase::LungeWait:
        case Phase::Lunging: return dash(ctx, slot, state);
        case Phase::Aiming:
        case Phase::Firing:
        case Phase::FireHold:
        case Phase::Recoil: return volley(ctx, slot, state);
        default: other_phase(ctx, slot, state); return false;
        }
    }

    // Waits out of sight until the camera locks the arena, then enters showing its marker.
    bool entrance(EnemyCtx const& ctx, EnemySlot& slot, State& state) const
    {
        switch (phase_of<Phase>(slot)) {
        // Hidden at 0,0 with no pose. A flash of -1 means none runs, so no health colours are
        // written until the first hurt.
        case Phase::Setup:
            slot.stun = 0;
            slot.box_id = 0;
            slot.x = slot.y = 0;
            stop(slot);
            slot.hurt_phase = m_p.hurt_phase;
            slot.defeat_phase = m_p.defeat_phase;
            state.flash = -1;
            state.last_health = slot.health;
            set_phase(slot, Phase::Waiting);
            return true;
        case Phase::Waiting:
            // It waits while the view's first enemy tick word is 0.
            if (ctx.view().enemy_tick_word[0] == 0)
                return false;
            // Placed relative to camera_x at entry_y. entering is what the bomb throwers look for
            // in the parent snapshots.
            slot.x = add32(ctx.view().camera_x, m_p.entry_x);
            slot.y = as_i32(m_p.entry_y);
            slot.box_id = m_p.entry_frame;
            state.entering = true;
            state.entry_quarters = 0;
            set_phase(slot, Phase::Entering);
            return false;
        case Phase::Entering:
            // Only updates with stun's low two bits clear count; after eight of them, entering
            // clears.
            if (!on_quarter(slot))
                return false;
            state.entry_quarters = add32(state.entry_quarters, 1);
            if (state.entry_quarters != ENTRANCE_QUARTERS)
                return false;
            state.entering = false;
            [[fallthrough]];
        default:
            // A run holds up to dash_count + 1 dashes: with 2, the repeats fall to 1 and 0 and go
            // on, then -1 ends the run.
            state.repeats_left = as_i32(m_p.dash_count);
            set_phase(slot, Phase::StandSetup);
            return false;
        }
    }

    // Stands, dashes off and back in from the other side while the run goes on, then lunges.
    bool dash(EnemyCtx& ctx, EnemySlot& slot, State& state) const
    {
        switch (phase_of<Phase>(slot)) {
        case Phase::StandSetup:
            slot.box_id = m_p.stand_frame;
            set_phase(slot, Phase::Standing);
            // A stand_time of 0 gives -1 and dashes at once; otherwise Standing counts it down.
            state.countdown = add32(as_i32(m_p.stand_time), -1);
            if (state.countdown < 0)
                start_dash(ctx, slot, state);
            return false;
        case Phase::Standing:
            if (run_out(state))
                start_dash(ctx, slot, state);
            return false;
        case Phase::Dashing:
            // The dash lasts until the commando leaves the screen. It then re-enters at camera_x
            // plus the reentry_x for its old facing, turned the other way.
            if (slot.off_screen == 0)
                return false;
            slot.x = add32(ctx.view().camera_x, m_p.reentry_x[slot.facing_left & 1u]);
            slot.facing_left ^= 1;
            slot.stun = 0;
            stop(slot);
            state.repeats_left = add32(state.repeats_left, -1);
            // When the run goes on, StandSetup runs in this same update.
            if (run_goes_on(slot, state)) {
                set_phase(slot, Phase::StandSetup);
                return true;
            }
            set_phase(slot, Phase::LungeWait);
            state.countdown = add32(as_i32(m_p.lunge_wait), -1);
            if (state.countdown < 0)
                start_lunge(ctx, slot, state);
            return false;
        case Phase::LungeWait:
            if (run_out(state))
                start_lunge(ctx, slot, state);
            return false;
        default:
            // The lunge holds while signs_differ reports vx and ax of opposite sign. When they
            // agree, the commando turns, stops and starts the volleys with dash_count repeats.
            if (signs_differ(slot.vx, slot.ax))
                return false;
            slot.facing_left ^= 1;
            slot.stun = 0;
            stop(slot);
            state.repeats_left = as_i32(m_p.dash_count);
            state.countdown = as_i32(m_p.aim_time);
            state.shots_left = as_i32(m_p.volley);
            set_phase(slot, Phase::Aiming);
            return false;
        }
    }

    // Aims and fires volleys while the run goes on, then stands again.
    bool volley(EnemyCtx& ctx, EnemySlot& slot, State& state) const
    {
        switch (phase_of<Phase>(slot)) {
        case Phase::Aiming:
            slot.box_id = m_p.aim_frame;
            if (on_quarter(slot)) {
                // While aiming, a particle appears at the muzzle on each quarter: muzzle[0] when
                // facing_left is set, muzzle[1] otherwise.
                auto const& muzzle = m_p.muzzle[1u - (slot.facing_left & 1u)];
                spawn_scatter_particle(ctx, add32(slot.x, muzzle.dx), add32(slot.y, muzzle.dy), 0);
            }
            if (!run_out(state))
                return false;
            state.countdown = as_i32(m_p.aim_time);
            set_phase(slot, Phase::Firing);
            // Returning true makes Firing fire in this same update.
            return true;
        case Phase::Firing: fire(ctx, slot, state); return false;
        case Phase::FireHold:
            if (!run_out(state))
                return false;
            set_phase(slot, Phase::Recoil);
            state.countdown = as_i32(m_p.recoil_time);
            slot.box_id = m_p.recoil_frame;
            return false;
        default:
            if (!run_out(state))
                return false;
            state.shots_left = add32(state.shots_left, -1);
            // A volley of 2 fires once, again at 1 and at 0, and ends at -1: three shots.
            if (state.shots_left >= 0) {
                state.countdown = as_i32(m_p.aim_time);
                set_phase(slot, Phase::Firing);
                return true;
            }
            // Each volley spends a repeat. When the run ends, the commando stands again at once
            // with repeats reset.
            state.repeats_left = add32(state.repeats_left, -1);
            if (run_goes_on(slot, state)) {
                state.countdown = as_i32(m_p.aim_time);
                state.shots_left = as_i32(m_p.volley);
                set_phase(slot, Phase::Aiming);
                return false;
            }
            state.repeats_left = as_i32(m_p.dash_count);
            set_phase(slot, Phase::StandSetup);
            return true;
        }
    }

    // Dashes and lunges move away from the side the commando faces.
    static std::int32_t away(EnemySlot const& slot, std::int32_t value)
    {
        // The value is kept when facing_left is set and negated otherwise.
        return slot.facing_left != 0 ? value : neg32(value);
    }

    void start_dash(EnemyCtx& ctx, EnemySlot& slot, State& state) const
    {
        slot.vx = away(slot, whole(m_p.dash_speed));
        slot.ax = away(slot, m_p.dash_accel);
        set_phase(slot, Phase::Dashing);
        state.countdown = 3;
        // The afterimage copies the velocity and acceleration just set.
        spawn_afterimage(ctx, slot);
        queue_table_sound(ctx, m_p.dash_sound);
    }

    void start_lunge(EnemyCtx& ctx, EnemySlot& slot, State& state) const
    {
        slot.vx = away(slot, whole(m_p.lunge_speed));
        slot.ax = away(slot, m_p.lunge_accel);
        state.countdown = 3;
        spawn_afterimage(ctx, slot);
        set_phase(slot, Phase::Lunging);
    }

    void fire(EnemyCtx& ctx, EnemySlot& slot, State& state) const
    {
        // The side follows the player, not the facing: a player to the left takes muzzle[1] and a
        // leftward shot.
        bool const player_left = ctx.view().player_x < slot.x;
        auto const& muzzle = m_p.muzzle[player_left ? 1 : 0];
        combat::CombatObject shot;
        shot.parent = ctx.instances().current_index();
        shot.box_mode = combat::BoxMode::CurrentPose;
        shot.x = add32(slot.x, muzzle.dx);
        shot.y = add32(slot.y, muzzle.dy);
        shot.vx = player_left ? neg32(whole(m_p.shot_speed)) : whole(m_p.shot_speed);
        shot.ax = player_left ? neg32(m_p.shot_accel) : m_p.shot_accel;
        // The first shot frame, which animate_shots carries on by age; with no frames the mapping
        // is 0.
        shot.mapping = m_p.shot_frames.empty() ? 0 : m_p.shot_frames.front();
        shot.lifetime = combat::UNLIMITED_LIFETIME;
        shot.hostile = 1;
        shot.active = 1;
        shot.power = m_p.shot_power;
        spawn_combat_object(ctx, std::move(shot), OBJECT_LIMIT);
        queue_table_sound(ctx, m_p.shot_sound);
        set_phase(slot, Phase::FireHold);
        state.countdown = as_i32(m_p.fire_hold);
        // FireHold counts fire_hold down in the aim pose.
        slot.box_id = m_p.aim_frame;
    }

    // The hurt and defeat phases the engine moved it to, and the defeat's blasts.
    void other_phase(EnemyCtx& ctx, EnemySlot& slot, State& state) const
    {
        if (slot.phase == slot.hurt_phase) {
            // A hurt starts the flash and resumes the interrupted phase.
            state.flash = as_i32(m_p.flash_time);
            slot.timer = 0;
            slot.phase = slot.prev_phase;
            return;
        }
        if (slot.phase == slot.defeat_phase) {
            slot.ax = 0;
            // The shift quarters the speed, rounding toward negative: vx -9 becomes -3. Clearing
            // entering leaves the throwers alone.
            slot.vx >>= 2;
            state.countdown = as_i32(m_p.defeat_time);
            state.entering = false;
            set_phase(slot, Phase::Blasts);
            return;
        }
        switch (phase_of<Phase>(slot)) {
        case Phase::Blasts:
            // Sound, debris and countdown come only on updates with blast_mask's bits clear, so
            // defeat_time n gives n + 1 blasts.
            if ((slot.stun & m_p.blast_mask) != 0)
                return;
            queue_table_sound(ctx, m_p.blast_sound);
            spawn_debris_spray(ctx, slot.x, slot.y);
            if (!run_out(state))
                return;
            // After the last blast the commando explodes and hides for the fade.
            spawn_explosion_at(ctx, slot.x, slot.y, m_p.explosion);
            slot.box_id = 0;
            stop(slot);
            state.countdown = as_i32(m_p.fade_time);
            set_phase(slot, Phase::Fading);
            queue_table_sound(ctx, m_p.fade_sound);
            return;
        case Phase::Fading:
            if (!run_out(state))
                return;
            state.countdown = as_i32(m_p.exit_time);
            set_phase(slot, Phase::LastWait);
            ctx.sounds().push_back(m_p.exit_sound);
            return;
        default:
            if (!run_out(state))
                return;
            // Once exit_time runs out, the stage clear is signalled and the slot ends.
            push_stage_clear_signal(ctx);
            finish(slot);
            return;
        }
    }

    // The health colours while no flash runs, the flash colour while one does; frozen while the firing pose is held.
    void show_health(EnemyCtx& ctx, EnemySlot const& slot, State& state) const
    {
        // While FireHold runs, the palette is left alone and the flash does not count down.
        if (phase_of<Phase>(slot) == Phase::FireHold)
            return;
        auto const flash = state.flash;
        if (flash < 0 || slot.defeat_running != 0)
            return;
        if (flash == 0) {
            // Health 0 and 1 share the first index, and health past HEALTH_COLOURS uses the last.
            std::size_t const h = slot.health == 0 ? 0 : slot.health - 1u;
            auto const k = m_p.colour_index[std::min<std::size_t>(h, HEALTH_COLOURS - 1)];
            // A record number past the seven names no colours: the palette is left as it is.
            if (k < COLOUR_RECORDS) {
                for (std::size_t i = 0; i < m_p.colours[k].size(); ++i)
                    push_palette_signal(ctx,
                                        game_types::palette::SetEntry { m_p.colours[k][i], PALETTE_LINE,
                                                                        static_cast<std::uint8_t>(FIRST_ENTRY + i) });
            }
        } else {
            for (std::uint8_t entry = FIRST_ENTRY; entry <= 8; ++entry)
                push_palette_signal(ctx, game_types::palette::SetEntry { m_p.flash_colour, PALETTE_LINE, entry });
        }
        // A flash of n shows the flash colour for n updates, rewrites the health colours once at
        // 0, then stays at -1. Health colours are thus written only as a flash ends.
        state.flash = add32(flash, -1);
    }

    bool near_middle(EnemyCtx const& ctx, EnemySlot const& slot) const
    {
        // With reach_x 160, reach_half_width 64 and camera_x 1000, it is in reach for x from 1097
        // to 1223.
        auto const d = add32(add32(ctx.view().camera_x, m_p.reach_x), neg32(slot.x));
        return std::llabs(std::int64_t { d }) < std::int64_t { as_i32(m_p.reach_half_width) };
    }

    // A shadow of the commando that stays behind while it speeds off.
    void spawn_afterimage(EnemyCtx& ctx, EnemySlot const& slot) const
    {
        combat::AmbientObject image;
        image.kind = combat::AmbientKind::BouncingPiece;
        image.x = slot.x;
        image.y = slot.y;
        image.vx = slot.vx;
        image.ax = slot.ax;
        image.mapping = slot.box_id;
        image.attr = object_art_base(ctx, TYPE_10);
        // The delay is one more than afterimage_delay.
        image.delay = static_cast<std::uint16_t>(m_p.afterimage_delay + 1u);
        bool const braking = slot.ax != 0 && signs_differ(slot.vx, slot.ax);
        // While braking, the timer is |vx / ax|: vx -0x30000 with ax 0x1000 gives 48. Otherwise it
        // is 240.
        image.timer = braking ? static_cast<std::int32_t>(std::llabs(std::int64_t { slot.vx } / slot.ax)) : 240;
        image.draw_pass = 1;
        image.flip = slot.facing_left;
        image.live = 1;
        image.flicker = 1;
        ctx.ambient().push_back(image);
    }
};

} // namespace
} // namespace commando

std::shared_ptr<EnemyHandler const> make_commando(CommandoParams params)
{
    return std::make_shared<commando::Commando const>(std::move(params));
}

} // namespace quillon::enemies::types::round5
