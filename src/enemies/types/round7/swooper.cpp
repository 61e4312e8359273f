// Type $50, the swooping flier: it waits above the screen, drops in when the
// player comes near, swoops at the player and strafes above with one shot a
// pass. Shot down, it falls wobbling and smoking, burns, and bursts.

#include "enemies/types/round7/effects.h"
#include "enemies/types/round7/handlers.h"

#include <cstdlib>

namespace quillon::enemies::types::round7 {

namespace swooper {
namespace {

// Where the player is from the swooper this tick.
struct Sight {
    // Deltas are int64 so subtracting two 32-bit positions cannot overflow.
    std::int64_t dx;     // across, signed
    std::int64_t across; // |dx|
    std::int64_t below;  // how far the aiming point is below it, 0 when above
    std::int64_t player_y;
};

// Gives speed its sign from dx, and dx of zero counts as rightward. For example, dx -5 with speed
// 3 gives -3.
std::int32_t toward(std::int64_t dx, std::uint32_t speed) { return dx < 0 ? neg32(as_i32(speed)) : as_i32(speed); }

// The params are read-only. Per-slot progress lives in the phase and in the State kept in
// slot.type_state.
class Swooper final : public EnemyHandler {
public:
    explicit Swooper(SwooperParams params)
        : m_p(std::move(params))
    {
    }

    std::string name() const override { return "Enemy50 $1C6EE"; }
    std::uint16_t box_id(std::uint16_t) const override { return m_p.rest_frame; }

    std::uint8_t hit_class(EnemySlot const& slot, std::uint16_t, std::uint8_t) const override
    {
        auto const phase = phase_of<Phase>(slot);
        // Open to damage from Waiting through Pause. Setup and the defeat phases, Defeat onward,
        // are immune.
        return phase != Phase::Setup && phase < Phase::Defeat ? CLASS_DAMAGE : CLASS_IMMUNE;
    }

    void update(EnemyCtx& ctx, EnemySlot& slot, combat::SpawnRecord const&,
                assets::CollisionMap const& terrain) const override
    {
        take_pending_hit(ctx, slot);
        auto const dx = std::int64_t { ctx.view().player_x } - slot.x;
        // Measured from the aiming point aim_offset below the swooper. The clamp makes a player
        // above count as zero below, and that sends choose_mode to Level unless across is also
        // zero.
        auto const below = std::int64_t { ctx.view().player_y } - (std::int64_t { slot.y } + m_p.aim_offset);
        Sight const sight { .dx = dx,
                            .across = std::llabs(dx),
                            .below = std::max<std::int64_t>(below, 0),
                            .player_y = ctx.view().player_y };
        auto& state = slot.type_state.as<State>();
        step(ctx, slot, state, sight, terrain);
    }

private:
    SwooperParams m_p;

    void step(EnemyCtx& ctx, EnemySlot& slot, State& state, Sight const& sight,
              assets::CollisionMap const& terrain) const
    {
        switch (phase_of<Phase>(slot)) {
        case Phase::Setup:
            stop(slot);
            // Only the defeat phase is set. This type installs no hurt phase of its own.
            slot.defeat_phase = std::to_underlying(Phase::Defeat);
            slot.box_id = m_p.rest_frame;
            set_phase(slot, Phase::Waiting);
            // Falls through so the waiting position is set on the setup tick.
            [[fallthrough]];
        case Phase::Waiting:
        case Phase::Dropping:
        case Phase::Braking:
        case Phase::Settling: arrive(ctx, slot, state, sight); return;
        case Phase::Swoop: swoop(slot, state, sight); return;
        case Phase::Strafe: strafe(ctx, slot, state, sight.player_y); return;
        case Phase::Pause:
            slot.box_id = m_p.rest_frame;
            // Pause ends when the timer steps to exactly zero. strafe loads it with strafe_time.
            if (step_down(state.timer) == 0)
                choose_mode(slot, state, sight);
            return;
        case Phase::Defeat:
            slot.box_id = m_p.wreck_frame;
            // The chained assignment zeroes vx, ax and ay together. Only the fixed fall speed
            // stays.
            slot.vx = slot.ax = slot.ay = 0;
            slot.vy = as_i32(m_p.fall_vy);
            state.smoke_wait = as_i32(m_p.smoke_period);
            state.wobble_rising = false;
            state.wobble_index = as_i32(m_p.wobble_start);
            // The wobble centre is fixed here, and fall sets x absolutely from it each tick.
            state.wobble_base = slot.x;
            set_phase(slot, Phase::Falling);
            spawn_debris_burst_on_layer(ctx, slot.x, slot.y);
            return;
        case Phase::Falling: fall(ctx, slot, state, terrain); return;
        case Phase::Burning:
            if (step_down(state.smoke_wait) == 0) {
                state.smoke_wait = as_i32(m_p.wreck_smoke_period);
                smoke(ctx, slot.x, slot.y);
            }
            if (step_down(state.timer) == 0)
                set_phase(slot, Phase::Bursting);
            return;
        // Bursting, or any unlisted phase: debris and removal.
        default:
            spawn_debris_burst_on_layer(ctx, slot.x, slot.y);
            finish(slot);
            return;
        }
    }

    // Waiting above the view, dropping in once the player comes near, and braking to a stop above the player.
    void arrive(EnemyCtx const& ctx, EnemySlot& slot, State& state, Sight const& sight) const
    {
        auto const py = sight.player_y;
        switch (phase_of<Phase>(slot)) {
        case Phase::Waiting:
            // Pinned hover_height above camera_y every tick, so it rides with the view while
            // waiting.
            slot.y = add32(ctx.view().camera_y, -std::int64_t { m_p.hover_height });
            // Triggers while x lies in the window from player_x minus trigger_range (exclusive) to
            // player_x plus trigger_range (inclusive).
            if (std::int64_t { ctx.view().player_x } - m_p.trigger_range < slot.x
                && slot.x <= std::int64_t { ctx.view().player_x } + m_p.trigger_range) {
                slot.vy = with_upper(slot.vy, m_p.descent_speed);
                set_phase(slot, Phase::Dropping);
            }
            return;
        case Phase::Dropping:
            // Dropping gives way to braking once y is past stop_height above the player. Braking
            // runs until brake_ay turns vy negative.
            if (slot.y > py - m_p.stop_height) {
                slot.ay = m_p.brake_ay;
                set_phase(slot, Phase::Braking);
            }
            return;
        case Phase::Braking:
            if (slot.vy < 0) {
                slot.vy = types::whole(m_p.rebound_speed);
                slot.ay = 0;
                set_phase(slot, Phase::Settling);
            }
            return;
        default:
            // Settling ends once y is back at or above the stop line. The swoop mode is then
            // chosen from the sight at that tick.
            if (slot.y <= py - m_p.stop_height) {
                slot.vy = 0;
                choose_mode(slot, state, sight);
            }
            return;
        }
    }

    // A puff of smoke somewhere around the point, one object per frame.
    void smoke(EnemyCtx& ctx, std::int32_t x, std::int32_t y) const
    {
        auto const r1 = ctx.random().step_slow();
        auto const r2 = ctx.random().step_slow();
        auto const sx = std::int64_t { m_p.smoke_spread_x };
        auto const sy = std::int64_t { m_p.smoke_spread_y };
        // Each draw maps to an offset from -spread to just under +spread. With spread 16, r 0
        // gives -16 and r 255 gives (16*255*2)>>8 = 31, which is +15. smoke_dx or smoke_dy is
        // added on top.
        auto const px = add32(x, m_p.smoke_dx - sx + ((sx * (r1 & 255) * 2) >> 8));
        auto const py = add32(y, m_p.smoke_dy - sy + ((sy * (r2 & 255) * 2) >> 8));
        std::uint32_t before = 0;
        // Frames are chained. Each object's delay is 1 plus the durations before it, so durations
        // 4, 0, 6 yield objects with delays 1 and 5. The zero-length frame emits nothing and adds
        // nothing.
        for (auto const& frame : m_p.smoke_frames) {
            if (frame.duration != 0) {
                combat::AmbientObject o;
                o.x = px;
                o.y = py;
                o.timer = frame.duration;
                o.mapping = frame.mapping;
                o.delay = static_cast<std::uint16_t>(1 + before);
                o.kind = combat::AmbientKind::BouncingPiece;
                push_ambient_object(ctx, o);
            }
            before += frame.duration;
        }
    }

    static void choose_mode(EnemySlot& slot, State& state, Sight const& sight)
    {
        // Level when the player is more across than below. Otherwise it dives Right for dx of zero
        // or more, else Left.
        state.mode = sight.below < sight.across ? Mode::Level : sight.dx >= 0 ? Mode::Right : Mode::Left;
        state.swoop_started = false;
        set_phase(slot, Phase::Swoop);
    }

    void swoop(EnemySlot& slot, State& state, Sight const& sight) const
    {
        auto const dx = sight.dx;
        auto const d = sight.across;
        auto const v = sight.below;
        // Initial motion is set only on the swoop's first tick. Later ticks only adjust it and
        // test for the end.
        bool const first = !state.swoop_started;
        state.swoop_started = true;
        switch (state.mode) {
        case Mode::Level:
            if (first) {
                slot.vy = -1;
                slot.ay = m_p.swoop_ay;
                slot.vx = toward(dx, m_p.swoop_vx);
            } else if (static_cast<std::uint32_t>(slot.vy) < 0xFFFF0000u) {
                slot.vy = as_i32(static_cast<std::uint32_t>(slot.vy) | 0xFFFF0000u);
            }
            // A level swoop goes on until below reaches across. The dives below go on while across
            // is less than below.
            if (v < d)
                return;
            slot.vx = toward(dx, m_p.strafe_vx);
            break;
        case Mode::Left:
            if (first) {
                slot.vx = -1;
                slot.ax = m_p.dive_left_ax;
                slot.vy = as_i32(m_p.dive_left_vy);
                slot.ay = m_p.dive_left_ay;
            }
            // Raises vx's upper 16 bits, read unsigned, to at least dive_left_limit. The right
            // dive caps them at dive_right_limit instead.
            if (static_cast<std::uint16_t>(slot.vx >> 16) < m_p.dive_left_limit)
                slot.vx = with_upper(slot.vx, m_p.dive_left_limit);
            if (d < v)
                return;
            // After a left dive it strafes rightward, and after a right dive leftward. A level
            // swoop strafes toward the player.
            slot.vx = as_i32(m_p.strafe_vx);
            break;
        default:
            if (first) {
                slot.vx = 0;
                slot.ax = m_p.dive_right_ax;
                slot.vy = as_i32(m_p.dive_right_vy);
                slot.ay = m_p.dive_right_ay;
            }
            if (static_cast<std::uint16_t>(slot.vx >> 16) >= m_p.dive_right_limit)
                slot.vx = with_upper(slot.vx, m_p.dive_right_limit);
            if (d < v)
                return;
            slot.vx = neg32(as_i32(m_p.strafe_vx));
            break;
        }
        // Vertical motion and both accelerations stop. Only the strafe's vx carries on.
        slot.vy = slot.ax = slot.ay = 0;
        state.timer = as_i32(m_p.strafe_time);
        set_phase(slot, Phase::Strafe);
    }

    void strafe(EnemyCtx& ctx, EnemySlot& slot, State& state, std::int64_t py) const
    {
        auto const countdown = state.timer;
        // The timer still equals strafe_time only on the strafe's first tick, so a pass fires one
        // shot. The sound needs both a spawned shot and a position near the camera.
        if (static_cast<std::uint32_t>(countdown) == m_p.strafe_time) {
            bool const right = slot.x <= ctx.view().player_x;
            auto shot = types::hostile_object(slot.x, slot.y, m_p.shot_frame, m_p.shot_power, false);
            shot.vx = types::whole(right ? m_p.shot_vx : neg32(m_p.shot_vx));
            shot.vy = types::whole(m_p.shot_vy);
            shot.flip = shot.vx < 0 ? 1 : 0;
            if (spawn_combat_object(ctx, std::move(shot), OBJECT_LIMIT)
                && near_camera(slot.x, slot.y, ctx.view().camera_x, ctx.view().camera_y))
                queue_table_sound(ctx, m_p.shot_sound);
        }
        // The frame alternates with the timer's parity, one frame each tick.
        slot.box_id = static_cast<std::uint16_t>(m_p.rest_frame + (countdown & 1));
        // Steps y one pixel a tick toward the band above the player. With py 500, band_top 40 and
        // band_bottom 80, top is 460 and bottom is 420, so y settles in 421 to 460.
        auto const top = py - m_p.band_top;
        auto const bottom = py - m_p.band_bottom;
        if (slot.y > top)
            slot.y = add32(slot.y, -1);
        else if (slot.y <= bottom)
            slot.y = add32(slot.y, 1);
        // At zero the timer stops stepping. The swooper stays in Strafe, still moving and still
        // nudged toward the band, until y lies inside it, and only then pauses.
        if (countdown != 0) {
            step_down(state.timer);
            return;
        }
        if (bottom < slot.y && slot.y <= top) {
            slot.vx = 0;
            state.timer = as_i32(m_p.strafe_time);
            set_phase(slot, Phase::Pause);
        }
    }

    void fall(EnemyCtx& ctx, EnemySlot& slot, State& state, assets::CollisionMap const& terrain) const
    {
        if (slot.off_screen != 0) {
            spawn_debris_burst_on_layer(ctx, slot.x, slot.y);
            finish(slot);
            return;
        }
        auto const i = state.wobble_index;
        std::int32_t next = 0;
        // The index bounces between 0 and 64 by twos. Falling from 1 reflects to 2-1=1 and from 0
        // to 2. Rising from 64 gives (62-64)&63=62, and from 63 gives 63.
        if (!state.wobble_rising) {
            next = i - 2;
            if (next < 0) {
                next = 2 - i;
                state.wobble_rising = true;
            }
        } else {
            next = i + 2;
            if (next > 64) {
                next = (62 - i) & 63;
                state.wobble_rising = false;
            }
        }
        state.wobble_index = next;
        auto const offset
            = next >= 0 && next < static_cast<std::int32_t>(m_p.wobble.size()) ? m_p.wobble[next] >> 8 : 0;
        slot.x = add32(state.wobble_base, offset);
        if (step_down(state.smoke_wait) == 0) {
            state.smoke_wait = as_i32(m_p.smoke_period);
            smoke(ctx, slot.x, slot.y);
        }
        // On landing vy stops, smoke switches to the wreck's period, and the burn timer starts.
        if (terrain.is_solid(slot.x, slot.y)) {
            state.smoke_wait = as_i32(m_p.wreck_smoke_period);
            slot.vy = 0;
            state.timer = as_i32(m_p.wreck_time);
            set_phase(slot, Phase::Burning);
        }
    }
};

} // namespace
} // namespace swooper

std::shared_ptr<EnemyHandler const> make_swooper(SwooperParams params)
{
    return std::make_shared<swooper::Swooper const>(std::move(params));
}

} // namespace quillon::enemies::types::round7
