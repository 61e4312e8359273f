// Type $B0 watches a band of heights in front of it and fires an aimed shot
// while the player is in it; in its sliding mode it first slides out, and back
// when the player has left the band.

#include "enemies/types/round2/handlers.h"
#include "enemies/types/round2/shared.h"
#include "enemies/spawners.h"

#include <algorithm>

namespace quillon::enemies::types::round2 {

namespace {

using SlideSteps = Word<0>;
using Countdown = Word<1>;
using AnimTick = Word<2>; // kept in 8 bits
using HurtTime = Word<3>;

constexpr std::uint16_t FLAG_TOWARDS_PLUS_X = 1;
constexpr std::uint16_t FLAG_SLIDING = 2;
constexpr std::int32_t HURT_TICKS = 30;

// Lowers the countdown; true in the update in which it passes 1.
bool countdown_passes_one(EnemySlot& slot)
{
    auto const before = Countdown::get(slot);
    Countdown::lower(slot);
    return before == 1;
}

class GunPost final : public EnemyHandler {
public:
    explicit GunPost(EnemyB0Params params)
        : m_p(std::move(params))
        // A countdown of 0 would never pass 1: the post would wait for ever.
        , m_aim_time(as_i32(std::max<std::uint32_t>(m_p.aim_time, 1)))
        , m_fire_delay(as_i32(std::max<std::uint32_t>(m_p.fire_delay, 1)))
    {
    }

    std::string name() const override { return "EnemyB0 $19284"; }

    std::uint8_t hit_class(EnemySlot const& slot, std::uint16_t, std::uint8_t) const override
    {
        switch (slot.phase) {
        case 4: case 8: case 12: case 16: case 28: return CLASS_DAMAGE;
        default: return CLASS_IMMUNE;
        }
    }

    void update(EnemyCtx& ctx, EnemySlot& slot, combat::SpawnRecord const& record,
                assets::CollisionMap const&) const override
    {
        bool const sliding = (record.flags & FLAG_SLIDING) != 0;
        bool const plus_x = (record.flags & FLAG_TOWARDS_PLUS_X) != 0;
        if (sliding && slot.off_screen != 0 && slot.phase != 0) return finish(slot);
        auto const taken = take_pending_hit(ctx, slot);
        if (taken == HIT_DEFEATED) return;
        if (taken == HIT_HURT) {
            HurtTime::set(slot, HURT_TICKS);
            return;
        }
        switch (slot.phase) {
        case 0:
            slot.off_screen = 0;
            stop(slot);
            slot.facing_left = plus_x ? 0 : 1;
            if (sliding) slot.x = add32(slot.x, plus_x ? -std::int64_t { m_p.slide_dx } : std::int64_t { m_p.slide_dx });
            SlideSteps::set(slot, 0);
            slot.box_id = m_p.poses[1];
            slot.hurt_phase = 20;
            slot.defeat_phase = 24;
            return restart(slot);
        case 4:
            if (!countdown_passes_one(slot)) return;
            if (!sliding) {
                if (in_band(ctx, slot))
                    aim(slot);
                else
                    restart(slot);
            } else if (in_band(ctx, slot)) {
                slot.phase = 8;
            } else {
                slot.phase = 12;
                AnimTick::set(slot, 0);
            }
            return;
        case 8:
            if (static_cast<std::uint32_t>(SlideSteps::get(slot)) == m_p.slide_ticks) return aim(slot);
            slide(slot, plus_x);
            SlideSteps::raise(slot);
            play(slot, m_p.slide_in_frames);
            return;
        case 12:
            if (SlideSteps::get(slot) == 0) return restart(slot);
            slide(slot, !plus_x);
            SlideSteps::lower(slot);
            play(slot, m_p.slide_back_frames);
            return;
        case 16:
            if (!play(slot, m_p.fire_frames)) restart(slot);
            return;
        case 20:
            if (HurtTime::get(slot) <= 1) slot.phase = slot.prev_phase;
            HurtTime::lower(slot);
            return;
        case 24:
            spawn_shatter(ctx, slot.x, slot.y);
            return finish(slot);
        default:
            if (!countdown_passes_one(slot)) return;
            slot.phase = 16;
            AnimTick::set(slot, 0);
            fire(ctx, slot, plus_x);
            return;
        }
    }

private:
    EnemyB0Params m_p;
    std::int32_t m_aim_time;
    std::int32_t m_fire_delay;

    void restart(EnemySlot& slot) const
    {
        slot.phase = 4;
        AnimTick::set(slot, 0);
        Countdown::set(slot, m_aim_time);
    }

    void aim(EnemySlot& slot) const
    {
        slot.phase = 28;
        Countdown::set(slot, m_fire_delay);
        slot.box_id = m_p.poses[3];
    }

    bool in_band(EnemyCtx const& ctx, EnemySlot const& slot) const
    {
        auto const d = static_cast<std::uint16_t>(static_cast<std::uint32_t>(slot.y) + m_p.band_dy
                                                  - static_cast<std::uint32_t>(ctx.player_y));
        return d < m_p.band_height;
    }

    void slide(EnemySlot& slot, bool forward) const
    {
        auto const v = static_cast<std::int32_t>(forward ? slot.x_frac + m_p.slide_speed : slot.x_frac - m_p.slide_speed);
        slot.x = add32(slot.x, v >> 16);
        slot.x_frac = static_cast<std::uint16_t>(v & 0xFFFF);
    }

    // False when the list has ended (the tick starts over).
    static bool play(EnemySlot& slot, std::vector<FrameStep> const& frames)
    {
        auto const tick = static_cast<std::uint16_t>(AnimTick::get(slot));
        for (auto const& step : frames) {
            if (step.duration < tick) continue;
            slot.box_id = step.value;
            AnimTick::set(slot, (AnimTick::get(slot) + 1) & 255);
            return true;
        }
        AnimTick::set(slot, 0);
        return false;
    }

    void fire(EnemyCtx& ctx, EnemySlot const& slot, bool plus_x) const
    {
        if (((static_cast<std::uint32_t>(slot.x) - static_cast<std::uint32_t>(ctx.camera_x) + 32u) & 0xFF80u) > 383u)
            return;
        std::uint32_t const angle = plus_x ? 0u : m_p.shot_angle;
        std::int32_t const ox = plus_x ? -m_p.shot_dx : m_p.shot_dx;
        auto const s = sine_at(ctx.tables, angle);
        auto const c = sine_at(ctx.tables, angle + 256u);
        auto const shift = static_cast<std::uint32_t>(m_p.shot_shift) & 31u;
        auto shot = hostile_object(add32(slot.x, ox), add32(slot.y, m_p.shot_dy), m_p.shot_mapping, m_p.shot_power, true);
        shot.vx = static_cast<std::int32_t>(static_cast<std::uint32_t>(4 * c + (c >> 2)) << shift);
        shot.vy = static_cast<std::int32_t>(static_cast<std::uint32_t>(4 * s) << shift);
        if (!spawn_combat_object(ctx, std::move(shot), OBJECT_LIMIT)) return;

        auto const& pairs = ctx.tables.muzzle_flash_frames;
        push_ambient_object(ctx, ambient(KIND_MUZZLE_FLASH, add32(slot.x, ox), add32(slot.y, m_p.shot_dy),
                                         pairs.empty() ? std::uint16_t { 0 } : pairs.front().second));
        bool const f = slot.facing_left != 0;
        auto const& puff = ctx.tables.puff_a;
        auto smoke = ambient(KIND_PIECE, add32(slot.x, m_p.muzzle_offsets.dx(f)),
                             add32(slot.y, std::int64_t { m_p.muzzle_offsets.dy(f) } + m_p.muzzle_offsets.b[0]),
                             puff.mapping);
        smoke.vx = f ? puff.vx : neg32(puff.vx);
        smoke.vy = puff.vy;
        smoke.ay = puff.ay;
        smoke.timer = as_i32(puff.param);
        push_ambient_object(ctx, smoke);
        queue_table_sound(ctx, m_p.fire_sound);
    }
};

} // namespace

std::shared_ptr<EnemyHandler const> make_gun_post(EnemyB0Params params)
{
    return std::make_shared<GunPost const>(std::move(params));
}

} // namespace quillon::enemies::types::round2
