// Type $40 plays one of the two pickup schedules: as the camera passes an
// entry it asks the game for that pickup, one request per tick, and it hands
// the drawing the pickups still to come where they would already be.

#include "core/fixed.h"
#include "enemies/types/round2/handlers.h"
#include "enemies/types/round2/states.h"

#include <algorithm>

namespace quillon::enemies::types::round2 {

namespace pickups {
namespace {

// Bits 2 to 11 of the record's flags, giving 0 to 1023. Only 0 and 1 name a schedule. For example,
// flags 0x0004 gives 1, but 0x0008 gives 2, which has no schedule, so the slot finishes on its
// first update.
std::int32_t schedule_of(combat::SpawnRecord const& record) { return (record.flags >> 2) & 0x3FF; }

// Immune to hits. update issues at most one spawn request per tick, and extra_pieces predicts
// where the unspawned pickups will appear.
class PickupSchedulerHandler final : public EnemyHandler {
public:
    explicit PickupSchedulerHandler(PickupScheduler params)
        : m_p(std::move(params))
    {
    }

    std::string name() const override { return "Enemy40 $3616A (list-7 pickup scheduler)"; }
    std::uint8_t hit_class(EnemySlot const&, std::uint16_t, std::uint8_t) const override { return CLASS_IMMUNE; }

    void update(EnemyCtx& ctx, EnemySlot& slot, combat::SpawnRecord const& record,
                assets::CollisionMap const&) const override
    {
        auto& state = slot.type_state.as<State>();
        // The schedule is latched once at Start, so from then on the state's schedule and cursor
        // are used, not the record.
        if (phase_of<Phase>(slot) == Phase::Start) {
            state = { .schedule = schedule_of(record), .cursor = 0 };
            set_phase(slot, Phase::Running);
        }
        auto const* entries = schedule(state.schedule);
        auto const cursor = state.cursor;
        // A missing schedule, an empty one, or a cursor past the end finishes the slot.
        if (entries == nullptr || cursor < 0 || static_cast<std::size_t>(cursor) >= entries->size()) {
            finish(slot);
            return;
        }
        auto const& e = (*entries)[static_cast<std::size_t>(cursor)];
        // The camera must be strictly past x. Even if several entries are already passed, only one
        // is requested per tick, because the cursor advances by one.
        if (e.x >= ctx.view().camera_x)
            return;
        std::uint8_t const variant = e.flagged ? 1 : 0;
        ctx.signals().push_back(
            game_types::signal::SpawnPickup { add32(e.x, m_p.spawn_dx), e.y, m_p.speed, e.kind, variant });
        state.cursor = cursor + 1;
    }

    std::vector<ExtraPiece> extra_pieces(EnemySlot const& slot, combat::SpawnRecord const& record,
                                         std::int32_t scroll_x, std::int32_t scroll_step) const override
    {
        std::vector<ExtraPiece> pieces;
        // No prediction unless the view is scrolling forward.
        if (scroll_step <= 0)
            return pieces;
        bool const started = phase_of<Phase>(slot) != Phase::Start;
        auto const& state = slot.type_state.read<State>();
        auto const s = started ? state.schedule : schedule_of(record);
        // Before Start, the preview reads the record as if the cursor were 0.
        auto const a = started ? state.cursor : 0;
        auto const* entries = schedule(s);
        // A cursor equal to the size is allowed and yields an empty list.
        if (entries == nullptr || a < 0 || static_cast<std::size_t>(a) > entries->size())
            return pieces;
        std::int64_t n = 1;
        std::int64_t const step = m_p.speed >> 16;
        for (auto i = static_cast<std::size_t>(a); i < entries->size(); ++i) {
            auto const& e = (*entries)[i];
            // The ticks until the camera passes the entry; later entries come a tick apart at least.
            auto const d = (std::int64_t { e.x } + 1) * 256 - scroll_x;
            auto const t = d <= 0 ? 0 : (d + scroll_step - 1) / scroll_step;
            auto const m = std::max(n, t);
            n = m + 1;
            ExtraPiece piece;
            // This backs out the m-1 ticks of motion the pickup will not yet have made. For
            // example, with m 4 and a step of 2, x becomes e.x + spawn_dx - 6.
            piece.x = wrap32(std::int64_t { e.x } + m_p.spawn_dx + step * (1 - m));
            piece.y = e.y;
            piece.speed = m_p.speed;
            piece.pickup_kind = e.kind;
            piece.pickup_variant = e.flagged ? 1 : 0;
            pieces.push_back(piece);
        }
        return pieces;
    }

private:
    PickupScheduler m_p;

    // Returns null for any index outside 0..1.
    std::vector<ScheduleEntry> const* schedule(std::int32_t index) const
    {
        if (index < 0 || static_cast<std::size_t>(index) >= m_p.schedules.size())
            return nullptr;
        return &m_p.schedules[static_cast<std::size_t>(index)];
    }
};

} // namespace
} // namespace pickups

std::shared_ptr<EnemyHandler const> make_pickup_scheduler(PickupScheduler params)
{
    return std::make_shared<pickups::PickupSchedulerHandler const>(std::move(params));
}

} // namespace quillon::enemies::types::round2
