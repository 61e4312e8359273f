// Types $8C and $90, the shuttles: a platform that moves straight up or down
// by a fixed distance and back, pausing at both ends. The $90 shuttle waits
// for the player to come near before each trip. Ordinary hits never hurt it.

#include "enemies/ctx.h"
#include "enemies/types/round2/shared.h"
#include "enemies/types/round6/handlers.h"

#include <cstdlib>
#include <fmt/format.h>

namespace quillon::enemies::types::round6 {

namespace {

using Wait = Word<0>;
using OutTicks = Word<1>;
using RestTicks = Word<2>;
using OutVelocity = Word<3>;
using BackVelocity = Word<4>;
using StartY = Word<5>;

constexpr std::uint16_t WAITING = 4;
constexpr std::uint16_t OUT = 8;
constexpr std::uint16_t HOLDING = 12;
constexpr std::uint16_t BACK = 16;

constexpr std::uint8_t CLASS_SOLID = 1; // touches the player, never damaged

std::int32_t times(std::int32_t sign, std::int64_t value) { return types::as_i32(static_cast<std::uint32_t>(sign * value)); }

class Shuttle final : public EnemyHandler {
public:
    explicit Shuttle(ShuttleParams params)
        : m_p(params) { }

    std::string name() const override
    {
        return fmt::format("{} ${:05X}", m_p.has_trigger != 0 ? "Enemy90" : "Enemy8C", m_p.routine);
    }

    std::uint8_t hit_class(EnemySlot const& slot, std::uint16_t, std::uint8_t) const override
    {
        return slot.phase != 0 ? CLASS_SOLID : CLASS_IMMUNE;
    }

    bool engine_motion() const override { return false; }

    void update(EnemyCtx& ctx, EnemySlot& slot, combat::SpawnRecord const& record,
                assets::CollisionMap const&) const override
    {
        switch (slot.phase) {
        case 0: start(slot, record.flags); return;
        case WAITING:
            if (m_p.has_trigger != 0 && std::llabs(std::int64_t { ctx.player_x } - slot.x) >= m_p.trigger_distance)
                return;
            Wait::set(slot, OutTicks::get(slot));
            slot.phase = OUT;
            queue_sound_near(ctx, slot.x, slot.y, m_p.sound_index);
            return;
        case OUT:
            slot.y = add32(slot.y, OutVelocity::get(slot));
            if (Wait::lower(slot) < 0) {
                Wait::set(slot, as_i32(m_p.hold_time));
                slot.phase = HOLDING;
            }
            return;
        case HOLDING:
            if (Wait::lower(slot) < 0) slot.phase = BACK;
            return;
        case BACK: {
            slot.y = add32(slot.y, BackVelocity::get(slot));
            auto const start_y = StartY::get(slot);
            bool const past = slot.y >= start_y;
            if (slot.y == start_y || past != ((record.flags & 1) != 0)) {
                slot.y = start_y;
                Wait::set(slot, RestTicks::get(slot));
                slot.phase = 20;
            }
            return;
        }
        default:
            if (Wait::lower(slot) < 0) slot.phase = WAITING;
            return;
        }
    }

private:
    ShuttleParams m_p;

    void start(EnemySlot& slot, std::uint16_t flags) const
    {
        stop(slot);
        slot.box_id = m_p.box_id;
        slot.attr_override = std::uint16_t { 0 };
        OutTicks::set(slot, (flags >> 4) & 15);
        RestTicks::set(slot, as_i32(((flags >> 3) & 0x1E0u) + m_p.rest_time));
        std::int32_t const c = (flags & 1) != 0 ? -1 : 1;
        slot.y = add32(slot.y, times(c, m_p.offset));
        StartY::set(slot, slot.y);
        OutVelocity::set(slot, times(c, m_p.out_step));
        BackVelocity::set(slot, times(c, m_p.back_step));
        slot.phase = WAITING;
    }
};

} // namespace

std::shared_ptr<EnemyHandler const> make_shuttle(ShuttleParams params)
{
    return std::make_shared<Shuttle const>(params);
}

} // namespace quillon::enemies::types::round6
