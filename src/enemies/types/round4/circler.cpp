// Type $38, the circler: it flies in circles around its home point, turning
// the other way every orbit; the armed variant waits in its rest pose for the
// player and throws spinning stars. Defeated, it is knocked away and falls.

#include "enemies/types/round4/handlers.h"
#include "enemies/types/round4/shared.h"
#include "enemies/spawners.h"

#include <cstdlib>

namespace quillon::enemies::types::round4 {

namespace {

using FrameClock = Word<0>;
using CentreX = Word<1>;
using CentreY = Word<2>;
using Angle = Word<3>;
using OrbitTimer = Word<4>;
using Flags = Word<5>;

constexpr std::uint16_t FLAG_ARMED = 1;
constexpr std::uint16_t STAR_MAPPING = 859;
constexpr std::int32_t WAKE_AY = 0x3000;
constexpr std::int32_t WAKE_VY = -2;
constexpr std::int32_t STAR_SPEED = 3;
constexpr std::int32_t FALL_DEPTH = 160;

class Circler final : public KeepsSpawnFlags<Flags> {
public:
    explicit Circler(CirclerParams params)
        : m_p(std::move(params)) { }

    std::string name() const override { return "Enemy38 $166D6"; }

    std::uint8_t hit_class(EnemySlot const& slot, std::uint16_t, std::uint8_t) const override
    {
        return immune_in_phase_0(slot);
    }

    void update(EnemyCtx& ctx, EnemySlot& slot, combat::SpawnRecord const& record,
                assets::CollisionMap const& terrain) const override
    {
        raise_stun(slot);
        take_pending_hit(ctx, slot);
        bool const armed = (Flags::get(slot) & FLAG_ARMED) != 0;
        switch (slot.phase) {
        case 0:
            slot.stun = 0;
            stop(slot);
            slot.defeat_phase = 24;
            set_centre(slot);
            if (!armed) {
                FrameClock::set(slot, 0);
                slot.phase = 12;
                return;
            }
            slot.box_id = m_p.rest_mapping;
            slot.phase = 4;
            [[fallthrough]];
        case 4:
            if (std::llabs(std::int64_t { ctx.player_x } - slot.x) >= std::int64_t { m_p.near_x }) return;
            slot.ay = WAKE_AY;
            slot.vy = WAKE_VY;
            slot.box_id = m_p.wake_mapping;
            slot.phase = 8;
            [[fallthrough]];
        case 8:
            if (signs_differ(slot.vy, slot.ay)) return;
            slot.stun = 0;
            FrameClock::set(slot, 0);
            stop(slot);
            set_centre(slot);
            slot.phase = 12;
            return;
        case 12:
            slot.stun = 0;
            stop(slot);
            restart_orbit(slot);
            slot.phase = 16;
            [[fallthrough]];
        case 16:
            if (!orbit(ctx, slot, 4, armed)) return;
            restart_orbit(slot);
            slot.phase = 20;
            return;
        case 20:
            if (orbit(ctx, slot, -4, armed)) slot.phase = 12;
            return;
        case 24:
            slot.box_id = m_p.fall_mapping;
            slot.vy = as_i32(m_p.fall_vy);
            slot.ay = as_i32(m_p.fall_ay);
            slot.vx = ctx.player_x < slot.x ? as_i32(m_p.fall_vx) : neg32(as_i32(m_p.fall_vx));
            slot.phase = m_p.round6_entries.contains(record.entry_address) ? 32 : 28;
            return;
        case 28:
            if (slot.off_screen == 0 && (signs_differ(slot.vy, slot.ay) || !terrain.is_solid(slot.x, slot.y))) return;
            spawn_explosion_at(ctx, slot.x, slot.y, ctx.tables.explosion_a);
            finish(slot);
            return;
        default:
            if (slot.phase < 32 || std::int64_t { slot.y } <= std::int64_t { ctx.camera_y } + FALL_DEPTH) return;
            spawn_explosion_at(ctx, slot.x, slot.y, m_p.explosion);
            finish(slot);
            return;
        }
    }

private:
    CirclerParams m_p;

    static void set_centre(EnemySlot& slot)
    {
        CentreX::set(slot, slot.x);
        CentreY::set(slot, slot.y);
    }

    void restart_orbit(EnemySlot& slot) const
    {
        Angle::set(slot, m_p.orbit_phase);
        OrbitTimer::set(slot, as_i32(m_p.orbit_ticks));
        slot.x = CentreX::get(slot);
        slot.y = CentreY::get(slot);
    }

    // One step around the centre; true when the orbit's time has run out.
    bool orbit(EnemyCtx& ctx, EnemySlot& slot, std::int32_t step, bool armed) const
    {
        if (!m_p.frames.empty()) slot.box_id = m_p.frames.front();
        auto const angle = static_cast<std::uint32_t>(Angle::get(slot));
        // Only the armed variant aims; the plain one animates all the way round.
        if ((angle & 0x200u) != 0 || !armed) {
            auto const k = static_cast<std::size_t>((static_cast<std::uint32_t>(FrameClock::get(slot)) >> 3) & 3u);
            if (k < m_p.frames.size()) {
                slot.box_id = m_p.frames[k];
                FrameClock::raise(slot);
            }
        } else if (auto const c = slot.stun & 0x7Fu; c <= 6) {
            slot.box_id = m_p.aim_mapping;
            if (c == 6) throw_star(ctx, slot);
        }
        auto const next = (angle + static_cast<std::uint32_t>(step)) & 0xFFFFu;
        Angle::set(slot, as_i32(next));
        auto const c = cosine(ctx, next);
        slot.vx = 8 * c + 2 * (c >> 2);
        slot.vy = 8 * sine(ctx, next);
        return OrbitTimer::lower(slot) < 0;
    }

    void throw_star(EnemyCtx& ctx, EnemySlot const& slot) const
    {
        bool const left = slot.facing_left != 0;
        auto const ratio = direction_ratio(slot.x, slot.y, ctx.player_x, ctx.player_y);
        auto star = round4_object(add32(slot.x, m_p.shot_offsets.dx(left)),
                                  add32(slot.y, std::int64_t { m_p.shot_offsets.dy(left) } + m_p.shot_offsets.b[0]),
                                  STAR_MAPPING, ctx.projectile_damage);
        star.vx = STAR_SPEED * ratio.ux;
        star.vy = STAR_SPEED * ratio.uy;
        star.pose_override = combat::ObjectPose { .mapping = 0, .flip = 0, .vflip = 0 };
        if (!spawn_combat_object(ctx, std::move(star), OBJECT_LIMIT)) return;
        if (std::int64_t { slot.x } - ctx.camera_x <= 351 && std::int64_t { slot.y } - ctx.camera_y <= 351)
            queue_table_sound(ctx, m_p.shot_sound_index);
    }
};

} // namespace

std::shared_ptr<EnemyHandler const> make_circler(CirclerParams params)
{
    return std::make_shared<Circler const>(std::move(params));
}

} // namespace quillon::enemies::types::round4
