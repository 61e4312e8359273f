// Type $F0, the four-barrel cannon: volleys of bursts, one shell from each
// muzzle in turn, with a pause between bursts and a rest between volleys.
// The spawn flags set the burst count, the pause and the rest. Defeated, it
// bursts at once.

#include "enemies/types/round7/effects.h"
#include "enemies/types/round7/handlers.h"
#include "enemies/spawners.h"

namespace quillon::enemies::types::round7 {

namespace {

using Countdown = Word<0>;
using MuzzleIndex = Word<1>;
using BurstsLeft = Word<2>;
using BurstPause = Word<3>;
using Rest = Word<4>;
using HurtCount = Word<5>;

constexpr std::uint16_t SETUP = 0;
constexpr std::uint16_t VOLLEY = 4;
constexpr std::uint16_t FIRE = 8;
constexpr std::uint16_t BETWEEN_SHOTS = 0x0C;
constexpr std::uint16_t BETWEEN_BURSTS = 0x10;
constexpr std::uint16_t REST = 0x14;
constexpr std::uint16_t HURT = 0x18;
constexpr std::uint16_t HURT_WAIT = 0x1C;
constexpr std::uint16_t DEFEATED = 0x20;

class Cannon final : public EnemyHandler {
public:
    explicit Cannon(CannonParams params)
        : m_p(std::move(params)) { }

    std::string name() const override { return "EnemyF0 $1B4E6"; }
    std::uint16_t box_id(std::uint16_t) const override { return m_p.base_frame; }

    std::uint8_t hit_class(EnemySlot const& slot, std::uint16_t, std::uint8_t) const override
    {
        return slot.phase >= VOLLEY && slot.phase < HURT ? CLASS_DAMAGE : CLASS_IMMUNE;
    }

    void update(EnemyCtx& ctx, EnemySlot& slot, combat::SpawnRecord const& record,
                assets::CollisionMap const&) const override
    {
        if (slot.off_screen == 1 && slot.phase != SETUP) return;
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
            BurstPause::set(slot, as_i32((record.flags & 0xF0u) * 2u + 0x20u));
            Rest::set(slot, as_i32(((record.flags & 0xF00u) >> 2) + 0x40u));
            slot.phase = VOLLEY;
            return;
        case VOLLEY:
            BurstsLeft::set(slot, record.flags & 0xF);
            MuzzleIndex::set(slot, 3);
            fire(ctx, slot);
            return;
        case FIRE: fire(ctx, slot); return;
        case BETWEEN_SHOTS:
            if (between_shots(slot)) fire(ctx, slot);
            return;
        case BETWEEN_BURSTS:
            if (between_bursts(slot)) fire(ctx, slot);
            return;
        case REST: rest(slot); return;
        case HURT:
        case HURT_WAIT: hurt_step<HurtCount>(slot, HURT, m_p.hurt_time); return;
        default:
            spawn_explosion(ctx.tables, ctx.random, ctx.ambient, ctx.sounds, add32(slot.x, m_p.explosion_dx),
                            add32(slot.y, m_p.explosion_dy), ctx.tables.explosion_c, ctx.current_layer());
            finish(slot);
            return;
        }
    }

private:
    CannonParams m_p;

    // Shells until a wait is left to run; a gap of 0 fires the whole burst at once.
    void fire(EnemyCtx& ctx, EnemySlot& slot) const
    {
        do {
            slot.phase = FIRE;
            auto const& muzzle = m_p.muzzles[static_cast<std::uint32_t>(MuzzleIndex::get(slot)) & 3u];
            auto const x = add32(slot.x, muzzle.dx);
            auto const y = add32(slot.y, muzzle.dy);
            auto shell = gun_shell(x, y, m_p.shot_frame, m_p.shot_power, false);
            shell.parent = ctx.current_index;
            shell.vx = types::whole(m_p.shot_vx);
            shell.vy = types::whole(m_p.shot_vy);
            shell.trail = m_p.shot_trail;
            shell.attr = m_p.attr_word;
            shell.flip = m_p.shot_vx < 0 ? 1 : 0;
            shell.pose_override = combat::ObjectPose { .mapping = 0, .flip = 2, .vflip = 0 };
            shell.pose = shell.pose_override;
            if (spawn_combat_object(ctx, std::move(shell), OBJECT_LIMIT)) queue_sound_near(ctx, slot.x, slot.y, m_p.shot_sound);
            slot.phase = BETWEEN_SHOTS;
            Countdown::set(slot, as_i32(m_p.shot_gap));
        } while (between_shots(slot));
    }

    // True when the next shell is due now.
    bool between_shots(EnemySlot& slot) const
    {
        if (Countdown::lower(slot) >= 0) return false;
        if (MuzzleIndex::lower(slot) >= 0) return true;
        Countdown::set(slot, BurstPause::get(slot));
        slot.phase = BETWEEN_BURSTS;
        return false;
    }

    bool between_bursts(EnemySlot& slot) const
    {
        if (Countdown::lower(slot) >= 0) return false;
        if (BurstsLeft::lower(slot) >= 0) {
            MuzzleIndex::set(slot, 3);
            return true;
        }
        slot.phase = REST;
        Countdown::set(slot, Rest::get(slot));
        rest(slot);
        return false;
    }

    void rest(EnemySlot& slot) const
    {
        if (Countdown::lower(slot) < 0) slot.phase = VOLLEY;
    }
};

} // namespace

std::shared_ptr<EnemyHandler const> make_cannon(CannonParams params)
{
    return std::make_shared<Cannon const>(std::move(params));
}

} // namespace quillon::enemies::types::round7
