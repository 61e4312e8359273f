// Type $38, the circler: it flies in circles around its home point, turning
// the other way every orbit; the armed variant waits in its rest pose for the
// player and throws spinning stars. Defeated, it is knocked away and falls.

#include "enemies/types/round4/handlers.h"
#include "enemies/types/round4/shared.h"
#include "enemies/spawners.h"

#include <cstdlib>

namespace quillon::enemies::types::round4 {

namespace circler {
namespace {

// Bit 0 of the spawn flags marks the armed variant.
constexpr std::uint16_t FLAG_ARMED = 1;
constexpr std::uint16_t STAR_MAPPING = 859;
// The wake sets vy -2 against ay 0x3000; the rise ends when their signs agree.
constexpr std::int32_t WAKE_AY = 0x3000;
constexpr std::int32_t WAKE_VY = -2;
constexpr std::int32_t STAR_SPEED = 3;
// A circler falling away is removed once its y exceeds camera_y by more than 160.
constexpr std::int32_t FALL_DEPTH = 160;

// Each update raises stun, takes any hit, then runs the slot's phase; the orbit centre, angle,
// timers and frame clock live in State.
class Circler final : public KeepsSpawnFlags<State, &State::spawn_flags> {
public:
    explicit Circler(CirclerParams params)
        : m_p(std::move(params))
    {
    }

    std::string name() const override { return "Enemy38 $166D6"; }

    std::uint8_t hit_class(EnemySlot const& slot, std::uint16_t, std::uint8_t) const override
    {
        return immune_until_started(slot);
    }

    void update(EnemyCtx& ctx, EnemySlot& slot, combat::SpawnRecord const& record,
                assets::CollisionMap const& terrain) const override
    {
        raise_stun(slot);
        // The hit's result is ignored; whatever phase the slot now holds runs below in the same
        // update.
        take_pending_hit(ctx, slot);
        auto& state = slot.type_state.as<State>();
        run_phase(ctx, slot, state, record, terrain);
    }

private:
    CirclerParams m_p;

    void run_phase(EnemyCtx& ctx, EnemySlot& slot, State& state, combat::SpawnRecord const& record,
                   assets::CollisionMap const& terrain) const
    {
        bool const armed = (state.spawn_flags & FLAG_ARMED) != 0;
        switch (phase_of<Phase>(slot)) {
        case Phase::Start: return start(ctx, slot, state, armed);
        case Phase::Wait: return wait(ctx, slot, state);
        case Phase::Rise: return rise(slot, state);
        case Phase::OrbitStart: return orbit_start(ctx, slot, state, armed);
        case Phase::Orbit: return orbit_out(ctx, slot, state, armed);
        case Phase::OrbitBack:
            if (orbit(ctx, slot, state, -4, armed))
                set_phase(slot, Phase::OrbitStart);
            return;
        case Phase::Knocked: return knocked(ctx, slot, record);
        case Phase::Fall:
            // A grounded fall ends only once vy and ay share a sign and the point is solid; being
            // off screen ends it at once.
            if (slot.off_screen == 0 && (signs_differ(slot.vy, slot.ay) || !terrain.is_solid(slot.x, slot.y)))
                return;
            spawn_explosion_at(ctx, slot.x, slot.y, ctx.tables().explosion_a);
            finish(slot);
            return;
        default:
            // Phases below FallAway that match no case do nothing; FallAway and above explode with
            // the parameter explosion once y passes camera_y + 160, e.g. 561 with camera_y 400.
            if (phase_of<Phase>(slot) < Phase::FallAway
                || std::int64_t { slot.y } <= std::int64_t { ctx.view().camera_y } + FALL_DEPTH)
                return;
            spawn_explosion_at(ctx, slot.x, slot.y, m_p.explosion);
            finish(slot);
            return;
        }
    }

    // The plain one starts circling at once; the armed one waits in its rest pose.
    void start(EnemyCtx& ctx, EnemySlot& slot, State& state, bool armed) const
    {
        slot.stun = 0;
        stop(slot);
        // A defeat sends the slot to Knocked.
        slot.defeat_phase = static_cast<std::uint16_t>(Phase::Knocked);
        set_centre(slot, state);
        if (!armed) {
            state.frame_clock = 0;
            set_phase(slot, Phase::OrbitStart);
            return;
        }
        slot.box_id = m_p.rest_mapping;
        set_phase(slot, Phase::Wait);
        // wait runs in this same update, so a player already near wakes it at once.
        wait(ctx, slot, state);
    }

    void wait(EnemyCtx const& ctx, EnemySlot& slot, State& state) const
    {
        // Only the horizontal distance counts, and it must be under near_x.
        if (std::llabs(std::int64_t { ctx.view().player_x } - slot.x) >= std::int64_t { m_p.near_x })
            return;
        slot.ay = WAKE_AY;
        slot.vy = WAKE_VY;
        slot.box_id = m_p.wake_mapping;
        set_phase(slot, Phase::Rise);
        rise(slot, state);
    }

    // Up a little, then the circling starts where the rise stops.
    static void rise(EnemySlot& slot, State& state)
    {
        if (signs_differ(slot.vy, slot.ay))
            return;
        slot.stun = 0;
        state.frame_clock = 0;
        stop(slot);
        set_centre(slot, state);
        set_phase(slot, Phase::OrbitStart);
    }

    void orbit_start(EnemyCtx& ctx, EnemySlot& slot, State& state, bool armed) const
    {
        slot.stun = 0;
        stop(slot);
        // Each orbit restarts on the centre at angle orbit_phase with a full orbit_ticks count.
        restart_orbit(slot, state);
        set_phase(slot, Phase::Orbit);
        orbit_out(ctx, slot, state, armed);
    }

    void orbit_out(EnemyCtx& ctx, EnemySlot& slot, State& state, bool armed) const
    {
        // Orbit steps the angle by +4 and OrbitBack by -4; each runs out its timer and then hands
        // over to the other through a restart.
        if (!orbit(ctx, slot, state, 4, armed))
            return;
        restart_orbit(slot, state);
        set_phase(slot, Phase::OrbitBack);
    }

    // Knocked away from the player; round 6's circlers fall out of the view instead of onto the ground.
    void knocked(EnemyCtx const& ctx, EnemySlot& slot, combat::SpawnRecord const& record) const
    {
        slot.box_id = m_p.fall_mapping;
        slot.vy = as_i32(m_p.fall_vy);
        slot.ay = as_i32(m_p.fall_ay);
        // fall_vx keeps its sign when the player is left of the circler and is negated otherwise.
        slot.vx = ctx.view().player_x < slot.x ? as_i32(m_p.fall_vx) : neg32(as_i32(m_p.fall_vx));
        set_phase(slot, m_p.round6_entries.contains(record.entry_address) ? Phase::FallAway : Phase::Fall);
    }

    static void set_centre(EnemySlot const& slot, State& state)
    {
        state.centre_x = slot.x;
        state.centre_y = slot.y;
    }

    void restart_orbit(EnemySlot& slot, State& state) const
    {
        state.angle = m_p.orbit_phase;
        state.orbit_timer = as_i32(m_p.orbit_ticks);
        slot.x = state.centre_x;
        slot.y = state.centre_y;
    }

    // One step around the centre; true when the orbit's time has run out.
    bool orbit(EnemyCtx& ctx, EnemySlot& slot, State& state, std::int32_t step, bool armed) const
    {
        if (!m_p.frames.empty())
            slot.box_id = m_p.frames.front();
        auto const angle = static_cast<std::uint32_t>(state.angle);
        // Only the armed variant aims; the plain one animates all the way round.
        if ((angle & 0x200u) != 0 || !armed) {
            auto const k = static_cast<std::size_t>((static_cast<std::uint32_t>(state.frame_clock) >> 3) & 3u);
            if (k < m_p.frames.size()) {
                slot.box_id = m_p.frames[k];
                raise(state.frame_clock);
            }
        } else if (auto const c = slot.stun & 0x7Fu; c <= 6) {
            slot.box_id = m_p.aim_mapping;
            if (c == 6)
                throw_star(ctx, slot);
        }
        // The angle wraps at 16 bits both ways: 0xFFFE + 4 gives 0x0002 and 0x0002 - 4 gives
        // 0xFFFE.
        auto const next = (angle + static_cast<std::uint32_t>(step)) & 0xFFFFu;
        state.angle = as_i32(next);
        auto const c = cosine(ctx, next);
        // Only velocity is set: vx is 8c + 2(c >> 2), about 8.5 times the cosine, and vy is 8
        // times the sine.
        slot.vx = 8 * c + 2 * (c >> 2);
        slot.vy = 8 * sine(ctx, next);
        return lower(state.orbit_timer) < 0;
    }

    void throw_star(EnemyCtx& ctx, EnemySlot const& slot) const
    {
        bool const left = slot.facing_left != 0;
        // The star flies along the direction to the player, with each component of the ratio
        // tripled.
        auto const ratio = direction_ratio(slot.x, slot.y, ctx.view().player_x, ctx.view().player_y);
        auto star = round4_object(add32(slot.x, m_p.shot_offsets.dx(left)),
                                  add32(slot.y, std::int64_t { m_p.shot_offsets.dy(left) } + m_p.shot_offsets.b[0]),
                                  STAR_MAPPING, ctx.view().projectile_damage);
        star.vx = STAR_SPEED * ratio.ux;
        star.vy = STAR_SPEED * ratio.uy;
        star.pose_override = combat::ObjectPose { .mapping = 0, .flip = 0, .vflip = 0 };
        // A star that fails to spawn plays no sound.
        if (!spawn_combat_object(ctx, std::move(star), OBJECT_LIMIT))
            return;
        // The sound needs the circler at most 351 right of and below the camera origin; positions
        // left of or above it always pass.
        if (std::int64_t { slot.x } - ctx.view().camera_x <= 351
            && std::int64_t { slot.y } - ctx.view().camera_y <= 351)
            queue_table_sound(ctx, m_p.shot_sound_index);
    }
};

} // namespace
} // namespace circler

std::shared_ptr<EnemyHandler const> make_circler(CirclerParams params)
{
    return std::make_shared<circler::Circler const>(std::move(params));
}

} // namespace quillon::enemies::types::round4
