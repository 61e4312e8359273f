// Type $50, the swooping flier: it waits above the screen, drops in when the
// player comes near, swoops at the player and strafes above with one shot a
// pass. Shot down, it falls wobbling and smoking, burns, and bursts.

#include "enemies/types/round7/effects.h"
#include "enemies/types/round7/handlers.h"

#include <cstdlib>

namespace quillon::enemies::types::round7 {

namespace {

using Countdown = Word<0>; // in the swoop its mode, in the fall the wobble direction
using Started = Word<1>;   // in the fall the wobble index
using WobbleBase = Word<2>;
using SmokeCountdown = Word<3>;

constexpr std::uint16_t SETUP = 0;
constexpr std::uint16_t WAITING = 4;
constexpr std::uint16_t DROPPING = 8;
constexpr std::uint16_t BRAKING = 0x0C;
constexpr std::uint16_t SETTLING = 0x10;
constexpr std::uint16_t SWOOP = 0x14;
constexpr std::uint16_t STRAFE = 0x18;
constexpr std::uint16_t PAUSE = 0x1C;
constexpr std::uint16_t DEFEAT = 0x20;
constexpr std::uint16_t FALLING = 0x24;
constexpr std::uint16_t BURNING = 0x28;

constexpr std::int32_t MODE_LEVEL = 0;
constexpr std::int32_t MODE_LEFT = 4;
constexpr std::int32_t MODE_RIGHT = 8;

std::int32_t toward(std::int64_t dx, std::uint32_t speed) { return dx < 0 ? neg32(as_i32(speed)) : as_i32(speed); }

class Swooper final : public EnemyHandler {
public:
    explicit Swooper(SwooperParams params)
        : m_p(std::move(params)) { }

    std::string name() const override { return "Enemy50 $1C6EE"; }
    std::uint16_t box_id(std::uint16_t) const override { return m_p.rest_frame; }

    std::uint8_t hit_class(EnemySlot const& slot, std::uint16_t, std::uint8_t) const override
    {
        return slot.phase >= 1 && slot.phase <= 31 ? CLASS_DAMAGE : CLASS_IMMUNE;
    }

    void update(EnemyCtx& ctx, EnemySlot& slot, combat::SpawnRecord const&,
                assets::CollisionMap const& terrain) const override
    {
        take_pending_hit(ctx, slot);
        auto const dx = std::int64_t { ctx.player_x } - slot.x;
        auto const d = std::llabs(dx);
        auto const v = std::max<std::int64_t>(std::int64_t { ctx.player_y } - (std::int64_t { slot.y } + m_p.aim_offset), 0);
        auto const py = std::int64_t { ctx.player_y };
        switch (slot.phase) {
        case SETUP:
            stop(slot);
            slot.defeat_phase = DEFEAT;
            slot.box_id = m_p.rest_frame;
            slot.phase = WAITING;
            [[fallthrough]];
        case WAITING:
            slot.y = add32(ctx.camera_y, -std::int64_t { m_p.hover_height });
            if (std::int64_t { ctx.player_x } - m_p.trigger_range < slot.x
                && slot.x <= std::int64_t { ctx.player_x } + m_p.trigger_range) {
                slot.vy = with_upper(slot.vy, m_p.descent_speed);
                slot.phase = DROPPING;
            }
            return;
        case DROPPING:
            if (slot.y > py - m_p.stop_height) {
                slot.ay = m_p.brake_ay;
                slot.phase = BRAKING;
            }
            return;
        case BRAKING:
            if (slot.vy < 0) {
                slot.vy = types::whole(m_p.rebound_speed);
                slot.ay = 0;
                slot.phase = SETTLING;
            }
            return;
        case SETTLING:
            if (slot.y <= py - m_p.stop_height) {
                slot.vy = 0;
                choose_mode(slot, dx, d, v);
            }
            return;
        case SWOOP: swoop(slot, dx, d, v); return;
        case STRAFE: strafe(ctx, slot, py); return;
        case PAUSE:
            slot.box_id = m_p.rest_frame;
            if (Countdown::lower(slot) == 0) choose_mode(slot, dx, d, v);
            return;
        case DEFEAT:
            slot.box_id = m_p.wreck_frame;
            slot.vx = slot.ax = slot.ay = 0;
            slot.vy = as_i32(m_p.fall_vy);
            SmokeCountdown::set(slot, as_i32(m_p.smoke_period));
            Countdown::set(slot, 0);
            Started::set(slot, as_i32(m_p.wobble_start));
            WobbleBase::set(slot, slot.x);
            slot.phase = FALLING;
            spawn_debris_burst_on_layer(ctx, slot.x, slot.y);
            return;
        case FALLING: fall(ctx, slot, terrain); return;
        case BURNING:
            if (SmokeCountdown::lower(slot) == 0) {
                SmokeCountdown::set(slot, as_i32(m_p.wreck_smoke_period));
                smoke(ctx, slot.x, slot.y);
            }
            if (Countdown::lower(slot) == 0) slot.phase = BURNING + 4;
            return;
        default:
            spawn_debris_burst_on_layer(ctx, slot.x, slot.y);
            finish(slot);
            return;
        }
    }

    // A puff of smoke somewhere around the point, one object per frame.
    void smoke(EnemyCtx& ctx, std::int32_t x, std::int32_t y) const
    {
        auto const r1 = ctx.random.step_slow();
        auto const r2 = ctx.random.step_slow();
        auto const sx = std::int64_t { m_p.smoke_spread_x };
        auto const sy = std::int64_t { m_p.smoke_spread_y };
        auto const px = add32(x, m_p.smoke_dx - sx + ((sx * (r1 & 255) * 2) >> 8));
        auto const py = add32(y, m_p.smoke_dy - sy + ((sy * (r2 & 255) * 2) >> 8));
        std::uint32_t before = 0;
        for (auto const& frame : m_p.smoke_frames) {
            if (frame.duration != 0) {
                combat::AmbientObject o;
                o.x = px;
                o.y = py;
                o.timer = frame.duration;
                o.mapping = frame.mapping;
                o.delay = static_cast<std::uint16_t>(1 + before);
                o.kind = KIND_PIECE;
                push_ambient_object(ctx, o);
            }
            before += frame.duration;
        }
    }

private:
    SwooperParams m_p;

    static void choose_mode(EnemySlot& slot, std::int64_t dx, std::int64_t d, std::int64_t v)
    {
        Countdown::set(slot, v < d ? MODE_LEVEL : dx >= 0 ? MODE_RIGHT : MODE_LEFT);
        Started::set(slot, 0);
        slot.phase = SWOOP;
    }

    void swoop(EnemySlot& slot, std::int64_t dx, std::int64_t d, std::int64_t v) const
    {
        bool const first = Started::get(slot) == 0;
        Started::set(slot, 1);
        switch (Countdown::get(slot)) {
        case MODE_LEVEL:
            if (first) {
                slot.vy = -1;
                slot.ay = m_p.swoop_ay;
                slot.vx = toward(dx, m_p.swoop_vx);
            } else if (static_cast<std::uint32_t>(slot.vy) < 0xFFFF0000u) {
                slot.vy = as_i32(static_cast<std::uint32_t>(slot.vy) | 0xFFFF0000u);
            }
            if (v < d) return;
            slot.vx = toward(dx, m_p.strafe_vx);
            break;
        case MODE_LEFT:
            if (first) {
                slot.vx = -1;
                slot.ax = m_p.dive_left_ax;
                slot.vy = as_i32(m_p.dive_left_vy);
                slot.ay = m_p.dive_left_ay;
            }
            if (static_cast<std::uint16_t>(slot.vx >> 16) < m_p.dive_left_limit)
                slot.vx = with_upper(slot.vx, m_p.dive_left_limit);
            if (d < v) return;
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
            if (d < v) return;
            slot.vx = neg32(as_i32(m_p.strafe_vx));
            break;
        }
        slot.vy = slot.ax = slot.ay = 0;
        Countdown::set(slot, as_i32(m_p.strafe_time));
        slot.phase = STRAFE;
    }

    void strafe(EnemyCtx& ctx, EnemySlot& slot, std::int64_t py) const
    {
        auto const countdown = Countdown::get(slot);
        if (static_cast<std::uint32_t>(countdown) == m_p.strafe_time) {
            bool const right = slot.x <= ctx.player_x;
            auto shot = types::hostile_object(slot.x, slot.y, m_p.shot_frame, m_p.shot_power, false);
            shot.vx = types::whole(right ? m_p.shot_vx : neg32(m_p.shot_vx));
            shot.vy = types::whole(m_p.shot_vy);
            shot.flip = shot.vx < 0 ? 1 : 0;
            if (spawn_combat_object(ctx, std::move(shot), OBJECT_LIMIT)
                && near_camera(slot.x, slot.y, ctx.camera_x, ctx.camera_y))
                queue_table_sound(ctx, m_p.shot_sound);
        }
        slot.box_id = static_cast<std::uint16_t>(m_p.rest_frame + (countdown & 1));
        auto const top = py - m_p.band_top;
        auto const bottom = py - m_p.band_bottom;
        if (slot.y > top)
            slot.y = add32(slot.y, -1);
        else if (slot.y <= bottom)
            slot.y = add32(slot.y, 1);
        if (countdown != 0) {
            Countdown::lower(slot);
            return;
        }
        if (bottom < slot.y && slot.y <= top) {
            slot.vx = 0;
            Countdown::set(slot, as_i32(m_p.strafe_time));
            slot.phase = PAUSE;
        }
    }

    void fall(EnemyCtx& ctx, EnemySlot& slot, assets::CollisionMap const& terrain) const
    {
        if (slot.off_screen != 0) {
            spawn_debris_burst_on_layer(ctx, slot.x, slot.y);
            finish(slot);
            return;
        }
        auto const i = Started::get(slot);
        std::int32_t next = 0;
        if (Countdown::get(slot) == 0) {
            next = i - 2;
            if (next < 0) {
                next = 2 - i;
                Countdown::set(slot, 1);
            }
        } else {
            next = i + 2;
            if (next > 64) {
                next = (62 - i) & 63;
                Countdown::set(slot, 0);
            }
        }
        Started::set(slot, next);
        auto const offset = next >= 0 && next < static_cast<std::int32_t>(m_p.wobble.size()) ? m_p.wobble[next] >> 8 : 0;
        slot.x = add32(WobbleBase::get(slot), offset);
        if (SmokeCountdown::lower(slot) == 0) {
            SmokeCountdown::set(slot, as_i32(m_p.smoke_period));
            smoke(ctx, slot.x, slot.y);
        }
        if (terrain.is_solid(slot.x, slot.y)) {
            SmokeCountdown::set(slot, as_i32(m_p.wreck_smoke_period));
            slot.vy = 0;
            Countdown::set(slot, as_i32(m_p.wreck_time));
            slot.phase = BURNING;
        }
    }
};

} // namespace

std::shared_ptr<EnemyHandler const> make_swooper(SwooperParams params)
{
    return std::make_shared<Swooper const>(std::move(params));
}

} // namespace quillon::enemies::types::round7
