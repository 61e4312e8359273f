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

namespace {

using Countdown = Word<0>;
using Flash = Word<1>; // -1: no flash
using LastHealth = Word<2>;
using ShotsLeft = Word<3>;
using RepeatsLeft = Word<4>;
using EntryCount = Word<5>;
using InReach = Word<6>;

constexpr std::uint16_t SETUP = 0x00;
constexpr std::uint16_t WAITING = 0x04;
constexpr std::uint16_t ENTERING = 0x08;
constexpr std::uint16_t ENTRANCE_END = 0x0C;
constexpr std::uint16_t STAND_SETUP = 0x10;
constexpr std::uint16_t STANDING = 0x14;
constexpr std::uint16_t DASHING = 0x18;
constexpr std::uint16_t LUNGE_WAIT = 0x1C;
constexpr std::uint16_t LUNGING = 0x20;
constexpr std::uint16_t AIMING = 0x24;
constexpr std::uint16_t FIRING = 0x28;
constexpr std::uint16_t FIRE_HOLD = 0x2C;
constexpr std::uint16_t RECOIL = 0x30;
constexpr std::uint16_t BLASTS = 60;
constexpr std::uint16_t FADING = 64;
constexpr std::uint16_t LAST_WAIT = 68;

constexpr std::uint8_t PLAYER_EFFECT_DEFEAT = 6;
constexpr std::uint8_t KIND_AFTERIMAGE = 12;
constexpr std::int32_t ENTRANCE_QUARTERS = 8;
constexpr std::uint8_t PALETTE_LINE = 1;
constexpr std::uint8_t FIRST_ENTRY = 2;

// Lowers the countdown; true when it went negative.
bool run_out(EnemySlot& slot) { return Countdown::lower(slot) < 0; }

class Commando final : public EnemyHandler {
public:
    explicit Commando(CommandoParams params)
        : m_p(std::move(params)) { }

    std::string name() const override { return "Enemy10 $1383C"; }

    std::uint8_t hit_class(EnemySlot const& slot, std::uint16_t, std::uint8_t) const override
    {
        bool const open = slot.phase >= m_p.vulnerable_phase && slot.phase < slot.hurt_phase && Flash::get(slot) < 0
                && InReach::get(slot) != 0;
        return open ? CLASS_DAMAGE : CLASS_IMMUNE;
    }

    void update(EnemyCtx& ctx, EnemySlot& slot, combat::SpawnRecord const&,
                assets::CollisionMap const&) const override
    {
        raise_stun(slot);
        take_pending_hit(ctx, slot);
        if (slot.phase >= BLASTS && slot.phase <= LAST_WAIT) ctx.player_effect = PLAYER_EFFECT_DEFEAT;
        animate_shots(ctx);
        act(ctx, slot);
        show_health(ctx, slot);
        update_reach(ctx, slot);
    }

private:
    CommandoParams m_p;

    bool on_quarter(EnemySlot const& slot) const { return (slot.stun & 3u) == 0; }
    // The run goes on while repeats last and the damage since the last check stays below the limit.
    bool run_goes_on(EnemySlot& slot) const
    {
        auto const left = RepeatsLeft::get(slot);
        if (left >= 0 && std::int64_t { LastHealth::get(slot) } - slot.health < std::int64_t { m_p.damage_limit })
            return true;
        if (left >= 0) LastHealth::set(slot, slot.health);
        return false;
    }

    void animate_shots(EnemyCtx& ctx) const
    {
        auto const& frames = m_p.shot_frames;
        for (auto& object : ctx.combat_objects) {
            if (object.parent != ctx.current_index) continue;
            if (std::find(frames.begin(), frames.end(), object.mapping) == frames.end()) continue;
            object.mapping = frames[std::min<std::size_t>(object.age / 2u, frames.size() - 1)];
        }
    }

    void act(EnemyCtx& ctx, EnemySlot& slot) const
    {
        for (;;) {
            switch (slot.phase) {
            case SETUP:
                slot.stun = 0;
                slot.box_id = 0;
                slot.x = slot.y = 0;
                stop(slot);
                slot.hurt_phase = m_p.hurt_phase;
                slot.defeat_phase = m_p.defeat_phase;
                Flash::set(slot, -1);
                LastHealth::set(slot, slot.health);
                slot.phase = WAITING;
                continue;
            case WAITING:
                if (ctx.enemy_tick_word[0] == 0) return;
                slot.x = add32(ctx.camera_x, m_p.entry_x);
                slot.y = as_i32(m_p.entry_y);
                slot.box_id = m_p.entry_frame;
                CommandoMarker::set(slot, COMMANDO_ENTERING);
                EntryCount::set(slot, 0);
                slot.phase = ENTERING;
                return;
            case ENTERING:
                if (on_quarter(slot) && EntryCount::raise(slot) == ENTRANCE_QUARTERS) {
                    CommandoMarker::set(slot, 0);
                    RepeatsLeft::set(slot, as_i32(m_p.dash_count));
                    slot.phase = STAND_SETUP;
                }
                return;
            case ENTRANCE_END:
                RepeatsLeft::set(slot, as_i32(m_p.dash_count));
                slot.phase = STAND_SETUP;
                return;
            case STAND_SETUP:
                slot.box_id = m_p.stand_frame;
                slot.phase = STANDING;
                Countdown::set(slot, add32(as_i32(m_p.stand_time), -1));
                if (Countdown::get(slot) < 0) return start_dash(ctx, slot);
                return;
            case STANDING:
                if (run_out(slot)) start_dash(ctx, slot);
                return;
            case DASHING:
                if (slot.off_screen == 0) return;
                slot.x = add32(ctx.camera_x, m_p.reentry_x[slot.facing_left & 1u]);
                slot.facing_left ^= 1;
                slot.stun = 0;
                stop(slot);
                RepeatsLeft::lower(slot);
                if (run_goes_on(slot)) {
                    slot.phase = STAND_SETUP;
                    continue;
                }
                slot.phase = LUNGE_WAIT;
                Countdown::set(slot, add32(as_i32(m_p.lunge_wait), -1));
                if (Countdown::get(slot) < 0) start_lunge(ctx, slot);
                return;
            case LUNGE_WAIT:
                if (run_out(slot)) start_lunge(ctx, slot);
                return;
            case LUNGING:
                if (signs_differ(slot.vx, slot.ax)) return;
                slot.facing_left ^= 1;
                slot.stun = 0;
                stop(slot);
                RepeatsLeft::set(slot, as_i32(m_p.dash_count));
                Countdown::set(slot, as_i32(m_p.aim_time));
                ShotsLeft::set(slot, as_i32(m_p.volley));
                slot.phase = AIMING;
                return;
            case AIMING:
                slot.box_id = m_p.aim_frame;
                if (on_quarter(slot)) {
                    auto const& muzzle = m_p.muzzle[1u - (slot.facing_left & 1u)];
                    spawn_scatter_particle(ctx, add32(slot.x, muzzle.dx), add32(slot.y, muzzle.dy), 0);
                }
                if (!run_out(slot)) return;
                Countdown::set(slot, as_i32(m_p.aim_time));
                slot.phase = FIRING;
                continue;
            case FIRING: return fire(ctx, slot);
            case FIRE_HOLD:
                if (!run_out(slot)) return;
                slot.phase = RECOIL;
                Countdown::set(slot, as_i32(m_p.recoil_time));
                slot.box_id = m_p.recoil_frame;
                return;
            case RECOIL:
                if (!run_out(slot)) return;
                if (ShotsLeft::lower(slot) >= 0) {
                    Countdown::set(slot, as_i32(m_p.aim_time));
                    slot.phase = FIRING;
                    continue;
                }
                RepeatsLeft::lower(slot);
                if (run_goes_on(slot)) {
                    Countdown::set(slot, as_i32(m_p.aim_time));
                    ShotsLeft::set(slot, as_i32(m_p.volley));
                    slot.phase = AIMING;
                    return;
                }
                RepeatsLeft::set(slot, as_i32(m_p.dash_count));
                slot.phase = STAND_SETUP;
                continue;
            default: return other_phase(ctx, slot);
            }
        }
    }

    // Dashes and lunges move away from the side the commando faces.
    static std::int32_t away(EnemySlot const& slot, std::int32_t value) { return slot.facing_left != 0 ? value : neg32(value); }

    void start_dash(EnemyCtx& ctx, EnemySlot& slot) const
    {
        slot.vx = away(slot, whole(m_p.dash_speed));
        slot.ax = away(slot, m_p.dash_accel);
        slot.phase = DASHING;
        Countdown::set(slot, 3);
        spawn_afterimage(ctx, slot);
        queue_table_sound(ctx, m_p.dash_sound);
    }

    void start_lunge(EnemyCtx& ctx, EnemySlot& slot) const
    {
        slot.vx = away(slot, whole(m_p.lunge_speed));
        slot.ax = away(slot, m_p.lunge_accel);
        Countdown::set(slot, 3);
        spawn_afterimage(ctx, slot);
        slot.phase = LUNGING;
    }

    void fire(EnemyCtx& ctx, EnemySlot& slot) const
    {
        bool const player_left = ctx.player_x < slot.x;
        auto const& muzzle = m_p.muzzle[player_left ? 1 : 0];
        combat::CombatObject shot;
        shot.parent = ctx.current_index;
        shot.box_mode = combat::BoxMode::CurrentPose;
        shot.x = add32(slot.x, muzzle.dx);
        shot.y = add32(slot.y, muzzle.dy);
        shot.vx = player_left ? neg32(whole(m_p.shot_speed)) : whole(m_p.shot_speed);
        shot.ax = player_left ? neg32(m_p.shot_accel) : m_p.shot_accel;
        shot.mapping = m_p.shot_frames.empty() ? 0 : m_p.shot_frames.front();
        shot.lifetime = combat::UNLIMITED_LIFETIME;
        shot.hostile = 1;
        shot.active = 1;
        shot.power = m_p.shot_power;
        spawn_combat_object(ctx, std::move(shot), OBJECT_LIMIT);
        queue_table_sound(ctx, m_p.shot_sound);
        slot.phase = FIRE_HOLD;
        Countdown::set(slot, as_i32(m_p.fire_hold));
        slot.box_id = m_p.aim_frame;
    }

    void other_phase(EnemyCtx& ctx, EnemySlot& slot) const
    {
        if (slot.phase == slot.hurt_phase) {
            Flash::set(slot, as_i32(m_p.flash_time));
            slot.timer = 0;
            slot.phase = slot.prev_phase;
            return;
        }
        if (slot.phase == slot.defeat_phase) {
            slot.ax = 0;
            slot.vx >>= 2;
            Countdown::set(slot, as_i32(m_p.defeat_time));
            CommandoMarker::set(slot, 0);
            slot.phase = BLASTS;
            return;
        }
        switch (slot.phase) {
        case BLASTS:
            if ((slot.stun & m_p.blast_mask) != 0) return;
            queue_table_sound(ctx, m_p.blast_sound);
            spawn_debris_spray(ctx, slot.x, slot.y);
            if (!run_out(slot)) return;
            spawn_explosion_at(ctx, slot.x, slot.y, m_p.explosion);
            slot.box_id = 0;
            stop(slot);
            Countdown::set(slot, as_i32(m_p.fade_time));
            slot.phase = FADING;
            queue_table_sound(ctx, m_p.fade_sound);
            return;
        case FADING:
            if (!run_out(slot)) return;
            Countdown::set(slot, as_i32(m_p.exit_time));
            slot.phase = LAST_WAIT;
            ctx.sounds.push_back(m_p.exit_sound);
            return;
        default:
            if (!run_out(slot)) return;
            push_stage_clear_signal(ctx);
            finish(slot);
            return;
        }
    }

    // The health colours while no flash runs, the flash colour while one does; frozen while the firing pose is held.
    void show_health(EnemyCtx& ctx, EnemySlot& slot) const
    {
        if (slot.phase == FIRE_HOLD) return;
        auto const flash = Flash::get(slot);
        if (flash < 0 || slot.defeat_running != 0) return;
        if (flash == 0) {
            std::size_t const h = slot.health == 0 ? 0 : slot.health - 1u;
            auto const k = m_p.colour_index[std::min<std::size_t>(h, HEALTH_COLOURS - 1)];
            // A record number past the seven names no colours: the palette is left as it is.
            if (k < COLOUR_RECORDS) {
                for (std::size_t i = 0; i < m_p.colours[k].size(); ++i)
                    push_palette_signal(ctx, game_types::PaletteOp::set_entry(
                                                 m_p.colours[k][i], PALETTE_LINE,
                                                 static_cast<std::uint8_t>(FIRST_ENTRY + i)));
            }
        } else {
            for (std::uint8_t entry = FIRST_ENTRY; entry <= 8; ++entry)
                push_palette_signal(ctx, game_types::PaletteOp::set_entry(m_p.flash_colour, PALETTE_LINE, entry));
        }
        Flash::set(slot, flash - 1);
    }

    void update_reach(EnemyCtx const& ctx, EnemySlot& slot) const
    {
        auto const d = add32(add32(ctx.camera_x, m_p.reach_x), neg32(slot.x));
        bool const near = std::llabs(std::int64_t { d }) < std::int64_t { as_i32(m_p.reach_half_width) };
        InReach::set(slot, slot.phase >= m_p.vulnerable_phase && near ? 1 : 0);
    }

    // A shadow of the commando that stays behind while it speeds off.
    void spawn_afterimage(EnemyCtx& ctx, EnemySlot const& slot) const
    {
        combat::AmbientObject image;
        image.kind = KIND_AFTERIMAGE;
        image.x = slot.x;
        image.y = slot.y;
        image.vx = slot.vx;
        image.ax = slot.ax;
        image.mapping = slot.box_id;
        image.attr = object_art_base(ctx, TYPE_10);
        image.delay = static_cast<std::uint16_t>(m_p.afterimage_delay + 1u);
        bool const braking = slot.ax != 0 && signs_differ(slot.vx, slot.ax);
        image.timer = braking ? static_cast<std::int32_t>(std::llabs(std::int64_t { slot.vx } / slot.ax)) : 240;
        image.draw_pass = 1;
        image.flip = slot.facing_left;
        image.live = 1;
        image.flicker = 1;
        ctx.ambient.push_back(image);
    }
};

} // namespace

std::shared_ptr<EnemyHandler const> make_commando(CommandoParams params)
{
    return std::make_shared<Commando const>(std::move(params));
}

} // namespace quillon::enemies::types::round5
