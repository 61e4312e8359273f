// Type $CC, the grabber: it lies hidden below its resting point, rises with
// an opening mouth when the player comes near, and seizes a player within
// reach of its mouth: it pulls the player in, holds and squeezes, and lets go
// when the player struggles free or takes one of a few animations.

#include "enemies/types/round3/handlers.h"
#include "enemies/types/round3/shared.h"
#include "enemies/spawners.h"

#include <algorithm>
#include <array>

namespace quillon::enemies::types::round3 {

namespace grabber {
namespace {

// Passed to set_player_effect on each Holding tick whose stun value shares no bit with
// squeeze_mask.
constexpr std::uint8_t SQUEEZE_EFFECT = 10;
// Tested against bits 16 to 20 of player_input, so any one of the five bits being set counts as a
// struggle.
constexpr std::uint32_t STRUGGLE_BUTTONS = 0x1F; // left, right, up, down, C
// Loaded into grace when the pull ends; the first three struggling ticks only count it down, so
// the mouth starts opening on the fourth.
constexpr std::int32_t GRACE_PRESSES = 3;

// Player animations that cannot be seized (and free a held player).
constexpr std::array<std::uint64_t, 7> SLIPPERY { 30, 41, 42, 43, 46, 54, 62 };
// Used only while sinking, so animations 41, 42 and 43 block a seize while rising or peeking but
// not here.
constexpr std::array<std::uint64_t, 4> SLIPPERY_WHILE_SINKING { 30, 46, 54, 62 };

// False when the view holds no player animation.
template <std::size_t N>
bool in_animation(EnemyCtx const& ctx, std::array<std::uint64_t, N> const& set)
{
    return ctx.view().player_anim && std::find(set.begin(), set.end(), *ctx.view().player_anim) != set.end();
}

// All methods are const and the only member is the parameter record, so everything that changes
// per enemy lives in the slot and its State.
class Grabber final : public EnemyHandler {
public:
    explicit Grabber(EnemyCCParams params)
        : m_p(params)
    {
    }

    std::string name() const override { return "EnemyCC $19CD6"; }

    std::uint8_t hit_class(EnemySlot const& slot, std::uint16_t, std::uint8_t) const override
    {
        // The exposed test relies on the Phase enumerators' order, since Hidden through Sinking
        // and Seized through LetGo are compared as ranges, and only raw phase values that are
        // multiples of four count; every other phase gets CLASS_IMMUNE.
        auto const phase = phase_of<Phase>(slot);
        bool const exposed = (phase >= Phase::Hidden && phase <= Phase::Sinking && slot.phase % 4 == 0)
            || (phase >= Phase::Seized && phase <= Phase::LetGo && slot.phase % 4 == 0);
        return exposed ? CLASS_SHIELDED : CLASS_IMMUNE;
    }

    void update(EnemyCtx& ctx, EnemySlot& slot, combat::SpawnRecord const&, assets::CollisionMap const&) const override
    {
        // The early return skips even the box update and hit handling.
        if (slot.off_screen != 0 && phase_of<Phase>(slot) != Phase::ActiveOffScreen)
            return;
        auto& state = slot.type_state.as<State>();
        // Only the low three bits of open pick the frame: open 0..7 maps to
        // frame_base..frame_base+7, and open 9 would show frame_base+1.
        slot.box_id = static_cast<std::uint16_t>(m_p.frame_base + (state.open & 7));
        raise_stun(slot);
        // A hit uses up the tick, so no movement or seizing follows; if it moved the slot to
        // defeat_phase the grabber shatters at once.
        if (take_pending_hit(ctx, slot) != HIT_NONE) {
            if (slot.phase == slot.defeat_phase)
                shatter(ctx, slot);
            return;
        }
        step(ctx, slot, state);
    }

private:
    EnemyCCParams m_p;

    // seize and pull measure the player against this point, not against the body's y.
    std::int32_t mouth_y(EnemySlot const& slot) const { return add32(slot.y, m_p.mouth_dy); }
    // A limit on the body's own y, not the mouth's: the rise pins y here, so the body travels at
    // most mouth_dy from rest_y.
    std::int32_t top_y(State const& state) const { return add32(state.rest_y, m_p.mouth_dy); }

    static void shatter(EnemyCtx& ctx, EnemySlot& slot)
    {
        // The shatter appears at the body's position, not the mouth's.
        spawn_shatter(ctx, slot.x, slot.y);
        finish(slot);
    }

    // Closing a shut mouth leaves open at zero.
    static void close_one(State& state) { state.open = std::max(state.open - 1, 0); }

    // The player within reach of the mouth is seized.
    bool seize(EnemyCtx const& ctx, EnemySlot& slot, State& state) const
    {
        // x is checked from slot.x against grab_x, and y from the mouth against grab_y.
        if (!within(slot.x, ctx.view().player_x, m_p.grab_x) || !within(mouth_y(slot), ctx.view().player_y, m_p.grab_y))
            return false;
        // Stores the mouth's distance from the player: slot.x 100 and player_x 94 give pull_dx 6,
        // which pull then shrinks by one per tick.
        state.pull_dx = add32(slot.x, -std::int64_t { ctx.view().player_x });
        state.pull_dy = add32(mouth_y(slot), -std::int64_t { ctx.view().player_y });
        set_phase(slot, Phase::Seized);
        return true;
    }

    // The player one pixel nearer the mouth on each axis.
    void pull(EnemyCtx& ctx, EnemySlot const& slot, State& state) const
    {
        // Leaves zero alone, so -3 becomes -2 and 0 stays 0.
        auto const toward_zero = [](std::int32_t v) { return v > 0 ? v - 1 : v < 0 ? v + 1 : 0; };
        state.pull_dx = toward_zero(state.pull_dx);
        state.pull_dy = toward_zero(state.pull_dy);
        // With slot.x 100 and pull_dx now 5 the player goes to x 95; once both offsets are zero
        // the player sits exactly on the mouth.
        auto const x = add32(slot.x, -std::int64_t { state.pull_dx });
        auto const y = add32(mouth_y(slot), -std::int64_t { state.pull_dy });
        // The carried position is also pushed as a PlacePlayer signal with the same coordinates.
        ctx.carry_player(x, y);
        ctx.signals().push_back(game_types::signal::PlacePlayer { x, y });
    }

    static void settle_at_rest(EnemySlot& slot, State const& state)
    {
        // Clamps only a body that has gone past rest_y toward larger y; a body above rest keeps
        // its y and velocity.
        if (slot.y <= state.rest_y)
            return;
        slot.y = state.rest_y;
        slot.vy = 0;
    }

    // Presses of the direction buttons or C open the mouth against its closing; the first few only use up grace.
    bool struggle(EnemyCtx const& ctx, EnemySlot const& slot, State& state) const
    {
        // Closing happens whether or not the player struggles, so struggling must outpace it.
        if ((m_p.close_mask & slot.stun) == 0)
            close_one(state);
        if (((ctx.view().player_input >> 16) & STRUGGLE_BUTTONS) == 0)
            return false;
        // While grace remains, a struggling tick spends one grace instead of opening the mouth.
        if (state.grace >= 1) {
            step_down(state.grace);
            return false;
        }
        return step_up(state.open) >= as_i32(m_p.open_max);
    }

    void step(EnemyCtx& ctx, EnemySlot& slot, State& state) const
    {
        switch (phase_of<Phase>(slot)) {
        case Phase::Start:
            // Start runs once: the spawn y becomes rest_y, the phases come from the parameters,
            // and the mouth starts at zero before Opening counts it up in the same tick.
            slot.stun = 0;
            stop(slot);
            state.rest_y = slot.y;
            slot.defeat_phase = m_p.defeat_phase;
            slot.hurt_phase = m_p.hurt_phase;
            state.open = 0;
            set_phase(slot, Phase::Opening);
            [[fallthrough]];
        case Phase::Opening:
        case Phase::Reopening:
            // Hidden is only reached with open set exactly to open_max.
            if (step_up(state.open) >= as_i32(m_p.open_max)) {
                state.open = as_i32(m_p.open_max);
                set_phase(slot, Phase::Hidden);
            }
            return;
        case Phase::Hidden:
            settle_at_rest(slot, state);
            // Only the player's x wakes it; waking falls through so watch treats this Hidden tick
            // as an alert.
            if (!within(slot.x, ctx.view().player_x, m_p.wake_x))
                return;
            [[fallthrough]];
        case Phase::Alert:
        case Phase::Rising:
        case Phase::Peeking:
        case Phase::SinkStart:
        case Phase::Sinking: watch(ctx, slot, state); return;
        case Phase::Seized:
        case Phase::Pulling:
        case Phase::Holding: hold(ctx, slot, state); return;
        case Phase::LetGo:
            // wait starts at release_ticks - 1, so with release_ticks 30 the result first goes
            // negative on the 30th LetGo tick.
            if (step_down(state.wait) < 0)
                set_phase(slot, Phase::Hidden);
            return;
        default:
            // Any phase not listed either shatters when it is the defeat phase or returns to
            // prev_phase.
            if (slot.phase == slot.defeat_phase)
                shatter(ctx, slot);
            else
                slot.phase = slot.prev_phase;
            return;
        }
    }

    // Rising to peek at a player in reach and sinking back, seizing a player within reach of the mouth.
    void watch(EnemyCtx& ctx, EnemySlot& slot, State& state) const
    {
        switch (phase_of<Phase>(slot)) {
        case Phase::Hidden:
        case Phase::Alert:
            // Plays the alert sound near the body and starts the lunge, then rises in the same
            // tick.
            queue_sound_near(ctx, slot.x, slot.y, m_p.alert_sound);
            slot.vy = m_p.lunge_vy;
            set_phase(slot, Phase::Rising);
            [[fallthrough]];
        case Phase::Rising:
            // A seize ends the tick; a slippery animation blocks only the seize, not the rise.
            if (!in_animation(ctx, SLIPPERY) && seize(ctx, slot, state))
                return;
            // While rising, the mouth closes one step on even stun values.
            if (slot.stun % 2 == 0)
                close_one(state);
            // Once y passes top_y the body is pinned there with zero velocity and peeking starts
            // in the same tick.
            if (std::int64_t { slot.y } >= top_y(state))
                return;
            slot.y = top_y(state);
            slot.vy = 0;
            state.wait = as_i32(m_p.peek_ticks);
            set_phase(slot, Phase::Peeking);
            [[fallthrough]];
        case Phase::Peeking:
            if (!in_animation(ctx, SLIPPERY) && seize(ctx, slot, state))
                return;
            // With peek_ticks 2 the waits run 1, 0, -1, so the grabber sinks on the third tick
            // counting the one it arrived on; leaving wake_x sinks it at once.
            if (within(slot.x, ctx.view().player_x, m_p.wake_x) && step_down(state.wait) >= 0)
                return;
            [[fallthrough]];
        case Phase::SinkStart:
            slot.vy = m_p.sink_vy;
            set_phase(slot, Phase::Sinking);
            [[fallthrough]];
        default:
            if (!in_animation(ctx, SLIPPERY_WHILE_SINKING) && seize(ctx, slot, state))
                return;
            // Past rest_y the body is pinned at rest, and Reopening counts open back up to
            // open_max before it hides.
            if (slot.y > state.rest_y) {
                slot.y = state.rest_y;
                slot.vy = 0;
                set_phase(slot, Phase::Reopening);
            }
            return;
        }
    }

    // Pulling the seized player into the mouth, then holding and squeezing until the player struggles free.
    void hold(EnemyCtx& ctx, EnemySlot& slot, State& state) const
    {
        switch (phase_of<Phase>(slot)) {
        case Phase::Seized:
            slot.vy = m_p.grab_vy;
            set_phase(slot, Phase::Pulling);
            [[fallthrough]];
        case Phase::Pulling:
            // Unlike step_up, this caps open at open_max while pulling.
            state.open
                = static_cast<std::int32_t>(std::min<std::int64_t>(std::int64_t { state.open } + 1, m_p.open_max));
            pull(ctx, slot, state);
            // Until both offsets reach zero the body is kept from rising above top_y; offsets 6
            // and -2 finish after six ticks.
            if (state.pull_dx != 0 || state.pull_dy != 0) {
                if (slot.y < top_y(state)) {
                    slot.y = top_y(state);
                    slot.vy = 0;
                }
                return;
            }
            // The pull's end switches to hold_vy, refills grace and starts holding in the same
            // tick.
            slot.vy = m_p.hold_vy;
            state.grace = GRACE_PRESSES;
            set_phase(slot, Phase::Holding);
            [[fallthrough]];
        default:
            // When a slippery animation already frees the player, struggle is not called, so the
            // mouth does not close that tick.
            if (in_animation(ctx, SLIPPERY) || struggle(ctx, slot, state)) {
                set_phase(slot, Phase::LetGo);
                state.wait = as_i32(m_p.release_ticks - 1u);
                return;
            }
            // With both offsets zero, this keeps the player exactly on the mouth.
            pull(ctx, slot, state);
            if ((m_p.squeeze_mask & slot.stun) == 0)
                ctx.requests().set_player_effect(SQUEEZE_EFFECT);
            settle_at_rest(slot, state);
            return;
        }
    }
};

} // namespace
} // namespace grabber

// Each call builds a new const handler holding its own parameter record.
std::shared_ptr<EnemyHandler const> make_grabber(EnemyCCParams params)
{
    return std::make_shared<grabber::Grabber const>(params);
}

} // namespace quillon::enemies::types::round3
