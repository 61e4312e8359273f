// Type $04: walks to and fro, throws straight ahead, throws high at what it
// sees above it, falls off ledges, and is knocked into the air at its defeat.

#include "enemies/types/round2/handlers.h"
#include "enemies/types/round2/shared.h"
#include "enemies/spawners.h"

namespace quillon::enemies::types::round2 {

namespace {

using FrameIndex = Word<0>;
using Countdown = Word<1>;

class WalkingThrower final : public EnemyHandler {
public:
    explicit WalkingThrower(Enemy04Params params)
        : m_p(std::move(params)) { }

    std::string name() const override { return "Enemy04 $12FD8"; }

    void activate(EnemyCtx&, EnemySlot& slot, combat::SpawnRecord const& record) const override
    {
        slot.state = STATE_ACTIVE;
        // Negative, so that the first walking frame shown is frame 0.
        FrameIndex::set(slot, static_cast<std::int32_t>(0xFFFF8000u | record.flags));
    }

    std::uint8_t hit_class(EnemySlot const& slot, std::uint16_t, std::uint8_t) const override
    {
        return slot.phase != 0 ? CLASS_DAMAGE : CLASS_IMMUNE;
    }

    void update(EnemyCtx& ctx, EnemySlot& slot, combat::SpawnRecord const&,
                assets::CollisionMap const& terrain) const override
    {
        raise_stun(slot);
        take_pending_hit(ctx, slot);
        auto const on_ground = [&] { return terrain.is_solid(slot.x, add32(slot.y, 8)); };
        for (;;) {
            switch (slot.phase) {
            case 0:
                slot.stun = 0;
                slot.vy = slot.ax = slot.ay = 0;
                slot.hurt_phase = m_p.hurt_phase;
                slot.defeat_phase = m_p.defeat_phase;
                start_walk(ctx, slot);
                continue;
            case 4:
                if (!on_ground()) return fall(slot);
                animate(slot);
                test_ahead(slot, terrain);
                slot.phase = 8;
                return;
            case 8:
                if (!on_ground()) return fall(slot);
                animate(slot);
                test_ahead(slot, terrain);
                if (Countdown::lower(slot) < 0) {
                    slot.box_id = m_p.throw_pose;
                    Countdown::set(slot, as_i32(m_p.throw_windup_time));
                    slot.vx = 0;
                    slot.phase = 12;
                } else if (sees_target(ctx, slot)) {
                    slot.box_id = m_p.high_throw_pose;
                    Countdown::set(slot, as_i32(m_p.high_throw_windup_time));
                    slot.vx = 0;
                    slot.phase = 24;
                }
                return;
            case 12:
                // The wind-up does not test the ground.
                if (Countdown::lower(slot) >= 0) return;
                throw_or_fail(ctx, slot, 0);
                Countdown::set(slot, as_i32(m_p.throw_hold_time));
                slot.box_id = static_cast<std::uint16_t>(slot.box_id + 1u);
                slot.phase = 16;
                continue;
            case 16:
                if (!on_ground()) return fall(slot);
                if (Countdown::lower(slot) >= 0) return;
                Countdown::set(slot, as_i32(m_p.throw_recover_time));
                slot.box_id = static_cast<std::uint16_t>(slot.box_id - 1u);
                slot.phase = 20;
                continue;
            case 20:
            case 28:
                if (!on_ground()) return fall(slot);
                if (Countdown::lower(slot) >= 0) return;
                start_walk(ctx, slot);
                continue;
            case 24:
                if (!on_ground()) return fall(slot);
                if (Countdown::lower(slot) >= 0) return;
                throw_or_fail(ctx, slot, 1);
                Countdown::set(slot, as_i32(m_p.high_throw_recover_time));
                slot.phase = 28;
                continue;
            case 32: slot.phase = slot.prev_phase; return;
            case 36: {
                auto const& knock = ctx.tables.knockback;
                slot.box_id = m_p.fall_pose;
                slot.vy = as_i32(knock[1]);
                slot.ay = as_i32(knock[2]);
                slot.vx = ctx.player_x < slot.x ? as_i32(knock[0]) : neg32(as_i32(knock[0]));
                slot.phase = 40;
                return;
            }
            case 40:
                if (slot.off_screen == 0) {
                    if (signs_differ(slot.vy, slot.ay)) return;
                    if (!terrain.is_solid(slot.x, slot.y)) return;
                }
                spawn_explosion_at(ctx, slot.x, slot.y, ctx.tables.explosion_a);
                finish(slot);
                return;
            default:
                if (slot.off_screen != 0) finish(slot);
                return;
            }
        }
    }

private:
    Enemy04Params m_p;

    void start_walk(EnemyCtx const& ctx, EnemySlot& slot) const
    {
        slot.facing_left = ctx.player_x < slot.x ? 1 : 0;
        slot.vx = slot.facing_left != 0 ? neg32(m_p.walk_speed) : m_p.walk_speed;
        Countdown::set(slot, as_i32(m_p.walk_time));
        slot.phase = 4;
    }

    void fall(EnemySlot& slot) const
    {
        slot.ay = as_i32(m_p.fall_gravity);
        slot.vy = with_upper(slot.vy, m_p.fall_vy);
        slot.vx = neg32(slot.vx >> 1);
        slot.box_id = m_p.fall_pose;
        slot.phase = 44;
    }

    // Every fourth tick.
    void animate(EnemySlot& slot) const
    {
        if ((slot.stun & 3) != 0) return;
        auto i = FrameIndex::get(slot);
        if (i < 0 || static_cast<std::uint32_t>(i) >= m_p.walk_frame_count) i = 0;
        slot.box_id = static_cast<std::uint16_t>(m_p.walk_frame_base + static_cast<std::uint32_t>(i));
        FrameIndex::set(slot, i + 1);
    }

    // Turns at a ledge or a wall.
    static void test_ahead(EnemySlot& slot, assets::CollisionMap const& terrain)
    {
        auto const px = add32(slot.x, slot.facing_left != 0 ? -16 : 16);
        if (!terrain.is_solid(px, slot.y) || terrain.is_solid(px, add32(slot.y, -16))) {
            slot.facing_left ^= 1;
            slot.vx = neg32(slot.vx);
        }
    }

    // One of the player's attacks above it, on its layer and on the player's side.
    bool sees_target(EnemyCtx const& ctx, EnemySlot const& slot) const
    {
        auto const layer = ctx.current_layer();
        bool const player_left = ctx.player_x < slot.x;
        for (auto const& target : ctx.player_attacks) {
            auto const above = std::int64_t { slot.y } - target.y;
            auto const across = std::int64_t { target.x } - slot.x;
            if (above <= m_p.watch_dy && target.y < slot.y && (across < 0 ? -across : across) <= m_p.watch_dx
                && target.layer == layer && player_left == (target.x < slot.x))
                return true;
        }
        return false;
    }

    void throw_or_fail(EnemyCtx& ctx, EnemySlot& slot, int variant) const
    {
        if (!throw_object(m_p.throw_recipe, ctx, slot, variant))
            queue_sound_near(ctx, slot.x, slot.y, m_p.failed_throw_sound);
    }
};

} // namespace

std::shared_ptr<EnemyHandler const> make_walking_thrower(Enemy04Params params)
{
    return std::make_shared<WalkingThrower const>(std::move(params));
}

} // namespace quillon::enemies::types::round2
