// Type $DC, the turret: a base that blinks when the player comes near, aims
// its barrel (a one-tick effect drawn every tick in one of 24 directions),
// fires a shell and ejects a casing. Destroyed, it is blown into the air,
// spins trailing debris and bursts on the ground.

#include "enemies/types/round7/turret.h"

#include "enemies/types/forest/forest.h"
#include "enemies/types/round7/effects.h"
#include "enemies/types/round7/handlers.h"

#include <cstdlib>

namespace quillon::enemies::types::round7::turret {

namespace {

using Countdown = Word<0>;
using AimCode = Word<1>;
using RecoilDx = Word<2>;
using RecoilDy = Word<3>;
using Spin = Word<4>;

constexpr std::uint16_t SETUP = 0;
constexpr std::uint16_t IDLE = 4;
constexpr std::uint16_t ALERT = 8;
constexpr std::uint16_t ABOUT_TO_FIRE = 0x0C;
constexpr std::uint16_t RELOADING = 0x10;
constexpr std::uint16_t DESTROYED = 0x14;
constexpr std::uint16_t HURT = 0x1C;
constexpr std::uint16_t FALLING = 0x20;
constexpr std::uint16_t LAST_ARMED = 0x13;

// The direction's sine and its widened cosine, from the combat sine table.
struct Bearing {
    std::int64_t s = 0;
    std::int64_t c = 0; // (c >> 2) + 4c
};

Bearing bearing(TurretParams const& p, EnemyCtx const& ctx, std::int32_t aim_code)
{
    auto const w = aim_code >= 0 && aim_code < static_cast<std::int32_t>(p.direction_angles.size())
        ? std::uint32_t { p.direction_angles[static_cast<std::size_t>(aim_code)] }
        : 0u;
    auto const c = std::int64_t { sine_at(ctx.tables, w + 0x100) };
    return { sine_at(ctx.tables, w), (c >> 2) + 4 * c };
}

class Turret final : public EnemyHandler {
public:
    explicit Turret(TurretParams params)
        : m_p(std::move(params)) { }

    std::string name() const override { return "EnemyDC $1A146"; }
    std::uint16_t box_id(std::uint16_t) const override { return m_p.base_frame; }

    std::uint8_t hit_class(EnemySlot const& slot, std::uint16_t, std::uint8_t) const override
    {
        return slot.phase >= 1 && slot.phase <= 19 ? CLASS_DAMAGE : CLASS_IMMUNE;
    }

    void update(EnemyCtx& ctx, EnemySlot& slot, combat::SpawnRecord const& record,
                assets::CollisionMap const& terrain) const override
    {
        raise_stun(slot);
        if (slot.phase >= FALLING) {
            falling(ctx, slot, terrain);
            return;
        }
        if (slot.off_screen != 0 || std::int64_t { slot.y } > std::int64_t { ctx.camera_y } + m_p.visible_depth) {
            // A pending hit waits until the turret is in view.
            if (slot.phase <= LAST_ARMED) push_barrel(ctx, slot, record);
            return;
        }
        take_pending_hit(ctx, slot);
        if (slot.phase > DESTROYED) {
            // Hurts cost no time.
            slot.phase = slot.prev_phase;
            if (slot.phase <= LAST_ARMED) push_barrel(ctx, slot, record);
            return;
        }
        switch (slot.phase) {
        case SETUP:
            slot.hurt_phase = HURT;
            slot.defeat_phase = DESTROYED;
            slot.stun = 0;
            RecoilDx::set(slot, 0);
            RecoilDy::set(slot, 0);
            stop(slot);
            AimCode::set(slot, aim(m_p, ctx, slot));
            slot.phase = IDLE;
            [[fallthrough]];
        case IDLE:
            slot.box_id = m_p.base_frame;
            if (std::llabs(std::int64_t { ctx.player_x } - slot.x) < m_p.alert_range
                && std::llabs(std::int64_t { ctx.player_y } - slot.y) < m_p.alert_range) {
                Countdown::set(slot, as_i32(m_p.alert_time));
                slot.phase = ALERT;
            }
            break;
        case ALERT:
            slot.box_id = static_cast<std::uint16_t>(m_p.alert_frame + ((slot.stun & 8) != 0 ? 1 : 0));
            AimCode::set(slot, aim(m_p, ctx, slot));
            if (Countdown::lower(slot) < 0) {
                Countdown::set(slot, as_i32(m_p.fire_delay));
                slot.phase = ABOUT_TO_FIRE;
                slot.box_id = m_p.alert_frame;
            }
            break;
        case ABOUT_TO_FIRE:
            if (Countdown::lower(slot) >= 0) break;
            fire(ctx, slot);
            slot.phase = RELOADING;
            Countdown::set(slot, as_i32(m_p.reload_time - 1u));
            if (Countdown::get(slot) < 0) reloaded(ctx, slot);
            break;
        case RELOADING:
            if (Countdown::lower(slot) < 0) reloaded(ctx, slot);
            break;
        case DESTROYED:
            spawn_debris_burst_on_layer(ctx, slot.x, slot.y);
            slot.x = add32(slot.x, RecoilDx::get(slot));
            slot.y = add32(slot.y, RecoilDy::get(slot));
            slot.vx = as_i32((static_cast<std::uint32_t>(slot.x) - static_cast<std::uint32_t>(ctx.player_x)) * 256u);
            slot.vy = as_i32(m_p.fall_vy);
            slot.ax = 0;
            slot.ay = as_i32(m_p.fall_gravity);
            slot.x_frac = slot.y_frac = 0;
            Spin::set(slot, 0);
            slot.drawn_in_front = 1;
            slot.phase = FALLING;
            falling(ctx, slot, terrain);
            return;
        default: slot.phase = slot.prev_phase; break;
        }
        if (slot.live()) push_barrel(ctx, slot, record);
    }

private:
    TurretParams m_p;

    void fire(EnemyCtx& ctx, EnemySlot& slot) const
    {
        auto const [s, c] = bearing(m_p, ctx, AimCode::get(slot));
        auto shell = types::hostile_object(add32(slot.x, (12 * c) >> 16), add32(slot.y, (48 * s) >> 16), m_p.shot_frame,
                                            m_p.shot_power, false);
        shell.parent = ctx.current_index;
        shell.vx = static_cast<std::int32_t>(3 * c);
        shell.vy = static_cast<std::int32_t>(12 * s);
        shell.flip = shell.vx < 0 ? 1 : 0;
        if (!spawn_combat_object(ctx, std::move(shell), OBJECT_LIMIT)) return;
        RecoilDx::set(slot, static_cast<std::int32_t>((-2 * c) >> 16));
        RecoilDy::set(slot, static_cast<std::int32_t>((-8 * s) >> 16));
        queue_sound_near(ctx, slot.x, slot.y, m_p.shot_sound);
    }

    void reloaded(EnemyCtx& ctx, EnemySlot& slot) const
    {
        auto const distance = std::llabs(std::int64_t { ctx.player_x } - slot.x);
        spawn_table_puff(ctx, slot.x, slot.y, (distance & 2) != 0, 0);
        RecoilDx::set(slot, 0);
        RecoilDy::set(slot, 0);
        slot.phase = IDLE;
    }

    void push_barrel(EnemyCtx& ctx, EnemySlot const& slot, combat::SpawnRecord const& record) const
    {
        combat::AmbientObject o;
        o.x = add32(slot.x, RecoilDx::get(slot));
        o.y = add32(slot.y, RecoilDy::get(slot));
        o.timer = 1;
        o.mapping = static_cast<std::uint16_t>(m_p.barrel_frame + AimCode::get(slot));
        o.attr = static_cast<std::uint16_t>((types::object_art_base(ctx, TYPE_DC) & 0x7FFFu)
                                            + ((record.flags & 0x4000u) != 0 ? 0x8000u : 0u));
        o.kind = KIND_PIECE;
        o.layer = slot.layer;
        push_ambient_object(ctx, o);
    }

    void falling(EnemyCtx& ctx, EnemySlot& slot, assets::CollisionMap const& terrain) const
    {
        if (slot.off_screen != 0) {
            finish(slot);
            return;
        }
        if ((slot.stun & 1) == 0) {
            auto const a = ctx.random.step_slow() & 0x3FFu;
            auto const s = sine_at(ctx.tables, a);
            auto const c = static_cast<std::uint32_t>(sine_at(ctx.tables, a + 256));
            Motion motion;
            motion.vx = as_i32(8u * c + 2u * static_cast<std::uint32_t>(static_cast<std::int32_t>(c) >> 2));
            motion.vy = as_i32(8u * static_cast<std::uint32_t>(s));
            motion.ay = m_p.debris_gravity;
            auto const first = ctx.ambient.size();
            spawn_motion_frames(ctx, slot.x, slot.y, motion, static_cast<std::uint16_t>((slot.layer & 1u) << 15), 0,
                                m_p.debris_frames, 1);
            for (auto i = first; i < ctx.ambient.size(); ++i) ctx.ambient[i].layer = slot.layer;
        }
        if (Spin::lower(slot) < 0) Spin::set(slot, m_p.spin_frames);
        slot.box_id = static_cast<std::uint16_t>(m_p.barrel_frame + Spin::get(slot));
        if (terrain.is_solid_for(slot.x, slot.y, slot.layer != 0)) {
            spawn_debris_burst_on_layer(ctx, slot.x, slot.y);
            finish(slot);
        }
    }
};

} // namespace

std::uint8_t aim_angle(combat::CombatRomTables const& tables, std::int64_t tx, std::int64_t ty)
{
    if (ty == 0) return tx >= 0 ? 0 : 128;
    if (tx == 0) return ty > 0 ? 64 : 192;
    auto const scaled = std::llabs(ty) * 256;
    auto const q = scaled / std::llabs(tx);
    // A quotient too wide for the divide leaves the dividend's low word.
    auto const v = q < 65536 ? q : (scaled & 0xFFFF);
    std::size_t lo = 0;
    std::size_t hi = tables.tangent_table.size() - 1;
    while (hi - lo != 1) {
        auto const mid = (lo + hi) / 2;
        if (tables.tangent_table[mid] <= v)
            lo = mid;
        else
            hi = mid;
    }
    auto a = static_cast<std::uint32_t>(lo);
    if ((tx < 0) != (ty < 0)) a = (0u - a) & 255u;
    if (tx < 0) a = (a + 128u) & 255u;
    return static_cast<std::uint8_t>(a);
}

std::int32_t aim(TurretParams const& params, EnemyCtx const& ctx, EnemySlot const& slot)
{
    auto const tx = std::int64_t { ctx.player_x } - slot.x;
    auto const ty = std::int64_t { ctx.player_y } + params.aim_dy - slot.y;
    return params.direction_codes[aim_angle(ctx.tables, tx, ty) >> 3];
}

} // namespace quillon::enemies::types::round7::turret

namespace quillon::enemies::types::round7 {

std::shared_ptr<EnemyHandler const> make_turret(TurretParams params)
{
    return std::make_shared<turret::Turret const>(std::move(params));
}

} // namespace quillon::enemies::types::round7
