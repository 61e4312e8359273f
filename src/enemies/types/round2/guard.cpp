// Type $94, the guard the mid-boss drops: it falls to its line, walks off to
// the left, and breaks into two pieces and a spark at its defeat or its rider's.

#include "enemies/types/round2/handlers.h"
#include "enemies/types/round2/states.h"

namespace quillon::enemies::types::round2 {

using combat::AmbientKind;

namespace guard {
namespace {

// Drives the guard a mid-boss drops: it falls until y plus fall_dy reaches landing_y, then walks
// with a negative x velocity of walk_speed until it is off screen and is finished. Its own defeat
// and its parent mid-boss's defeat both lead to break_phase, whose default branch splits it into
// two bouncing pieces and a spark. Start, Falling and Walking chain by fallthrough, so each change
// of phase acts in the same update.
constexpr std::uint8_t CLASS_PAIRED = 6;

class Guard final : public EnemyHandler {
public:
    explicit Guard(GuardParams params)
        : m_p(std::move(params))
    {
    }

    std::string name() const override { return "Enemy94 $15B60"; }

    std::uint8_t hit_class(EnemySlot const& slot, std::uint16_t, std::uint8_t) const override
    {
        auto const phase = phase_of<Phase>(slot);
        // It can be hit, with class 6, only while falling or walking; Start and the break phase
        // are immune.
        return phase == Phase::Falling || phase == Phase::Walking ? CLASS_PAIRED : CLASS_IMMUNE;
    }

    bool awards_score(EnemyCtx const&, std::uint16_t, combat::SpawnRecord const&) const override { return false; }

    void update(EnemyCtx& ctx, EnemySlot& slot, combat::SpawnRecord const&, assets::CollisionMap const&) const override
    {
        // Checked first in every update, so a defeated rider moves the guard to break_phase in
        // this very update, whatever phase it was in, even mid-fall.
        if (rider_defeated(ctx, slot))
            slot.phase = m_p.break_phase;
        raise_stun(slot);
        switch (phase_of<Phase>(slot)) {
        case Phase::Start:
            // Setting defeat_phase here makes a defeat by the player lead to the same break_phase
            // as the rider's defeat.
            slot.defeat_phase = m_p.break_phase;
            set_phase(slot, Phase::Falling);
            [[fallthrough]];
        case Phase::Falling:
            if (hurt_or_defeat(take_pending_hit(ctx, slot)))
                return;
            // The 64-bit sum cannot wrap. Example: y 180, fall_dy 12 and landing_y 192 land now; y
            // 179 keeps falling.
            if (std::int64_t { slot.y } + m_p.fall_dy < m_p.landing_y)
                return;
            slot.stun = 0;
            slot.vy = slot.ax = slot.ay = 0;
            // ax and ay were just cleared, so the walk keeps this one speed towards lower x until
            // the guard is off screen.
            slot.vx = neg32(whole(as_i32(m_p.walk_speed)));
            set_phase(slot, Phase::Walking);
            [[fallthrough]];
        case Phase::Walking:
            if (hurt_or_defeat(take_pending_hit(ctx, slot)))
                return;
            if (slot.off_screen != 0)
                finish(slot);
            return;
        default: break_apart(ctx, slot); return;
        }
    }

private:
    GuardParams m_p;

    // The mid-boss that dropped it has been defeated.
    static bool rider_defeated(EnemyCtx const& ctx, EnemySlot const& slot)
    {
        // A guard with no parent, or with a parent index beyond the parent list, counts its rider
        // as never defeated.
        if (!slot.parent || *slot.parent >= ctx.instances().parents().size())
            return false;
        auto const* rider = ctx.instances().parents()[*slot.parent].type_state.find<mid_boss::State>();
        return rider != nullptr && rider->defeated == 1;
    }

    void break_apart(EnemyCtx& ctx, EnemySlot& slot) const
    {
        auto const piece = [&](Pair const& v, std::uint16_t mapping) {
            auto object = ambient(AmbientKind::BouncingPiece, slot.x, slot.y, mapping);
            // Each piece's x speed is negated when the player is left of the guard, so both
            // pieces' directions depend on where the player stands.
            object.vx = ctx.view().player_x < slot.x ? neg32(v[0]) : v[0];
            object.vy = v[1];
            object.ay = m_p.piece_gravity;
            object.timer = as_i32(m_p.piece_word);
            object.attr = slot.attr_override.value_or(0);
            object.flicker = 1;
            push_ambient_object(ctx, object);
        };
        piece(m_p.piece_b_v, m_p.piece_b_mapping);
        piece(m_p.piece_a_v, m_p.piece_a_mapping);
        push_ambient_object(
            ctx, ambient(AmbientKind::HurtSpark, slot.x, add32(slot.y, m_p.spark_dy), hit_spark_mapping(ctx.tables())));
        finish(slot);
    }
};

} // namespace
} // namespace guard

std::shared_ptr<EnemyHandler const> make_guard(GuardParams params)
{
    return std::make_shared<guard::Guard const>(std::move(params));
}

} // namespace quillon::enemies::types::round2
