// Types $8C and $90, the shuttles: a platform that moves straight up or down
// by a fixed distance and back, pausing at both ends. The $90 shuttle waits
// for the player to come near before each trip. Ordinary hits never hurt it.

#include "enemies/ctx.h"
#include "enemies/types/round2/shared.h"
#include "enemies/types/round6/handlers.h"
#include "enemies/types/round6/states.h"

#include <cstdlib>
#include <fmt/format.h>

namespace quillon::enemies::types::round6 {

namespace shuttle {
namespace {

constexpr std::uint8_t CLASS_SOLID = 1; // touches the player, never damaged

std::int32_t times(std::int32_t sign, std::int64_t value)
{
    return types::as_i32(static_cast<std::uint32_t>(sign * value));
}

// Lowers the wait; true once it has gone below 0.
bool run_out(State& state)
{
    state.wait = add32(state.wait, -1);
    return state.wait < 0;
}

class Shuttle final : public EnemyHandler {
public:
    explicit Shuttle(ShuttleParams params)
        : m_p(params)
    {
    }

    std::string name() const override
    {
        return fmt::format("{} ${:05X}", m_p.has_trigger != 0 ? "Enemy90" : "Enemy8C", m_p.routine);
    }

    std::uint8_t hit_class(EnemySlot const& slot, std::uint16_t, std::uint8_t) const override
    {
        return phase_of<Phase>(slot) != Phase::Start ? CLASS_SOLID : CLASS_IMMUNE;
    }

    bool engine_motion() const override { return false; }

    void update(EnemyCtx& ctx, EnemySlot& slot, combat::SpawnRecord const& record,
                assets::CollisionMap const&) const override
    {
        auto& state = slot.type_state.as<State>();
        step(ctx, slot, state, record.flags);
    }

private:
    ShuttleParams m_p;

    void step(EnemyCtx& ctx, EnemySlot& slot, State& state, std::uint16_t flags) const
    {
        switch (phase_of<Phase>(slot)) {
        case Phase::Start: start(slot, state, flags); return;
        case Phase::Waiting:
            if (m_p.has_trigger != 0
                && std::llabs(std::int64_t { ctx.view().player_x } - slot.x) >= m_p.trigger_distance)
                return;
            state.wait = state.out_ticks;
            set_phase(slot, Phase::Out);
            queue_sound_near(ctx, slot.x, slot.y, m_p.sound_index);
            return;
        case Phase::Out:
            slot.y = add32(slot.y, state.out_velocity);
            if (run_out(state)) {
                state.wait = as_i32(m_p.hold_time);
                set_phase(slot, Phase::Holding);
            }
            return;
        case Phase::Holding:
            if (run_out(state))
                set_phase(slot, Phase::Back);
            return;
        case Phase::Back: back(slot, state, flags); return;
        default:
            if (run_out(state))
                set_phase(slot, Phase::Waiting);
            return;
        }
    }

    // Home once at the start, or past it on the side the trip left from.
    static void back(EnemySlot& slot, State& state, std::uint16_t flags)
    {
        slot.y = add32(slot.y, state.back_velocity);
        bool const past = slot.y >= state.start_y;
        if (slot.y == state.start_y || past != ((flags & 1) != 0)) {
            slot.y = state.start_y;
            state.wait = state.rest_ticks;
            set_phase(slot, Phase::Resting);
        }
    }

    void start(EnemySlot& slot, State& state, std::uint16_t flags) const
    {
        stop(slot);
        slot.box_id = m_p.box_id;
        slot.attr_override = std::uint16_t { 0 };
        state.out_ticks = (flags >> 4) & 15;
        state.rest_ticks = as_i32(((flags >> 3) & 0x1E0u) + m_p.rest_time);
        std::int32_t const c = (flags & 1) != 0 ? -1 : 1;
        slot.y = add32(slot.y, times(c, m_p.offset));
        state.start_y = slot.y;
        state.out_velocity = times(c, m_p.out_step);
        state.back_velocity = times(c, m_p.back_step);
        set_phase(slot, Phase::Waiting);
    }
};

} // namespace
} // namespace shuttle

std::shared_ptr<EnemyHandler const> make_shuttle(ShuttleParams params)
{
    return std::make_shared<shuttle::Shuttle const>(params);
}

} // namespace quillon::enemies::types::round6
