// Type $EC, the recoiling gun: it acts only in a band near the camera's left
// edge. It charges, then fires a volley along x; each shot kicks it back and
// it slides home a pixel a tick. Defeated, it is thrown up, trails debris and
// explodes where it lands.

#include "enemies/types/round7/effects.h"
#include "enemies/types/round7/handlers.h"
#include "enemies/spawners.h"

#include <algorithm>

namespace quillon::enemies::types::round7 {

namespace {

using Countdown = Word<0>;
using Wait = Word<1>;
using AnchorX = Word<2>;
using ShotsLeft = Word<3>;
using HurtCount = Word<4>;

constexpr std::uint16_t SETUP = 0;
constexpr std::uint16_t WAITING = 4;
constexpr std::uint16_t CHARGING = 8;
constexpr std::uint16_t FIRING = 0x0C;
constexpr std::uint16_t RECOIL = 0x10;
constexpr std::uint16_t SLIDING = 0x14;
constexpr std::uint16_t HURT = 0x18;
constexpr std::uint16_t HURT_WAIT = 0x1C;
constexpr std::uint16_t DEFEATED = 0x20;
constexpr std::uint16_t THROWN = 0x24;
constexpr std::uint16_t FALLING = 0x28;

class RecoilGun final : public EnemyHandler {
public:
    explicit RecoilGun(RecoilGunParams params)
        : m_p(params) { }

    std::string name() const override { return "EnemyEC $1B28A"; }
    std::uint16_t box_id(std::uint16_t) const override { return m_p.base_frame; }

    std::uint8_t hit_class(EnemySlot const& slot, std::uint16_t, std::uint8_t) const override
    {
        return slot.phase >= WAITING && slot.phase < HURT ? CLASS_DAMAGE : CLASS_IMMUNE;
    }

    void update(EnemyCtx& ctx, EnemySlot& slot, combat::SpawnRecord const& record,
                assets::CollisionMap const& terrain) const override
    {
        if (!(ctx.camera_x < slot.x && std::int64_t { slot.x } <= std::int64_t { ctx.camera_x } + m_p.active_width)) return;
        raise_stun(slot);
        take_pending_hit(ctx, slot);
        switch (slot.phase) {
        case SETUP:
            slot.stun = 0;
            stop(slot);
            slot.attr_override = m_p.attr_word;
            slot.box_id = m_p.base_frame;
            slot.hurt_phase = HURT;
            slot.defeat_phase = DEFEATED;
            Wait::set(slot, record.flags & 0xFFF);
            slot.phase = WAITING;
            Countdown::set(slot, Wait::get(slot));
            waiting(ctx, slot);
            return;
        case WAITING: waiting(ctx, slot); return;
        case CHARGING:
            if ((slot.stun & 3) == 0) spawn_scatter_particle(ctx, slot.x, slot.y, 0);
            if (Countdown::lower(slot) >= 0) return;
            ShotsLeft::set(slot, as_i32(m_p.shots));
            slot.phase = FIRING;
            Countdown::set(slot, as_i32(m_p.fire_delay));
            firing(ctx, slot);
            return;
        case FIRING: firing(ctx, slot); return;
        case RECOIL: recoil(ctx, slot); return;
        case SLIDING: slide(ctx, slot); return;
        case HURT:
        case HURT_WAIT: hurt_step<HurtCount>(slot, HURT, m_p.hurt_time); return;
        case DEFEATED:
            slot.vx = with_upper(slot.vx, m_p.fall_vx);
            slot.vy = with_upper(slot.vy, m_p.fall_vy);
            slot.ay = as_i32(m_p.fall_gravity);
            slot.phase = THROWN;
            Countdown::set(slot, as_i32(m_p.fall_delay));
            [[fallthrough]];
        case THROWN:
            if (Countdown::lower(slot) >= 0) return;
            slot.phase = FALLING;
            falling(ctx, slot, terrain);
            return;
        default: falling(ctx, slot, terrain); return;
        }
    }

private:
    RecoilGunParams m_p;

    void waiting(EnemyCtx& ctx, EnemySlot& slot) const
    {
        if (Countdown::lower(slot) >= 0) return;
        Countdown::set(slot, as_i32(m_p.charge_time));
        slot.phase = CHARGING;
        queue_table_sound(ctx, m_p.charge_sound);
    }

    void firing(EnemyCtx& ctx, EnemySlot& slot) const
    {
        if (Countdown::lower(slot) < 0) fire(ctx, slot);
    }

    void fire(EnemyCtx& ctx, EnemySlot& slot) const
    {
        auto shell = gun_shell(slot.x, slot.y, m_p.shot_frame, m_p.shot_power, false);
        shell.vx = types::whole(m_p.shot_vx);
        shell.ax = m_p.shot_ax;
        shell.attr = m_p.attr_word;
        shell.flip = 1;
        shell.impact_kind = combat::ImpactKind::Explosion;
        shell.impact_explosion = ctx.tables.explosion_b;
        shell.break_effect.effect_kind = combat::BreakKind::Explosion;
        shell.break_effect.effect_explosion = ctx.tables.explosion_b;
        if (spawn_combat_object(ctx, std::move(shell), OBJECT_LIMIT)) queue_table_sound(ctx, m_p.shot_sound);
        AnchorX::set(slot, slot.x);
        slot.x = add32(slot.x, m_p.recoil_dx);
        slot.phase = RECOIL;
        Countdown::set(slot, as_i32(m_p.recoil_time));
        recoil(ctx, slot);
    }

    void recoil(EnemyCtx& ctx, EnemySlot& slot) const
    {
        if (Countdown::lower(slot) >= 0) return;
        slot.phase = SLIDING;
        Countdown::set(slot, as_i32(m_p.return_time));
        slide(ctx, slot);
    }

    void slide(EnemyCtx& ctx, EnemySlot& slot) const
    {
        slot.x = std::max(add32(slot.x, -1), AnchorX::get(slot));
        if (Countdown::lower(slot) >= 0) return;
        if (ShotsLeft::lower(slot) < 0) {
            Countdown::set(slot, Wait::get(slot));
            slot.phase = WAITING;
            return;
        }
        slot.phase = FIRING;
        fire(ctx, slot);
    }

    void falling(EnemyCtx& ctx, EnemySlot& slot, assets::CollisionMap const& terrain) const
    {
        if ((slot.stun & 3) == 0) {
            spawn_debris_pair(ctx, slot, 0, m_p.debris_dy);
            queue_table_sound(ctx, m_p.debris_sound);
        }
        if (terrain.is_solid(slot.x, slot.y)) {
            spawn_explosion_at(ctx, slot.x, slot.y, ctx.tables.explosion_b);
            finish(slot);
        } else if (slot.off_screen != 0) {
            finish(slot);
        }
    }
};

} // namespace

std::shared_ptr<EnemyHandler const> make_recoil_gun(RecoilGunParams params)
{
    return std::make_shared<RecoilGun const>(params);
}

} // namespace quillon::enemies::types::round7
