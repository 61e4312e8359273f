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

namespace {

using RestY = Word<0>;
using Open = Word<1>;
using Wait = Word<2>;
using PullDx = Word<3>;
using PullDy = Word<4>;
using Grace = Word<5>;

constexpr std::uint16_t OPENING = 4;
constexpr std::uint16_t HIDDEN = 8;
constexpr std::uint16_t ALERT = 12;
constexpr std::uint16_t RISING = 16;
constexpr std::uint16_t PEEKING = 20;
constexpr std::uint16_t SINK_START = 24;
constexpr std::uint16_t SINKING = 28;
constexpr std::uint16_t REOPENING = 32;
constexpr std::uint16_t ACTIVE_OFF_SCREEN = 36;
constexpr std::uint16_t SEIZED = 48;
constexpr std::uint16_t PULLING = 52;
constexpr std::uint16_t HOLDING = 56;
constexpr std::uint16_t LET_GO = 60;

constexpr std::uint8_t SQUEEZE_EFFECT = 10;
constexpr std::uint32_t STRUGGLE_BUTTONS = 0x1F; // left, right, up, down, C
constexpr std::int32_t GRACE_PRESSES = 3;

// Player animations that cannot be seized (and free a held player).
constexpr std::array<std::uint64_t, 7> SLIPPERY { 30, 41, 42, 43, 46, 54, 62 };
constexpr std::array<std::uint64_t, 4> SLIPPERY_WHILE_SINKING { 30, 46, 54, 62 };

template <std::size_t N>
bool in_animation(EnemyCtx const& ctx, std::array<std::uint64_t, N> const& set)
{
    return ctx.player_anim && std::find(set.begin(), set.end(), *ctx.player_anim) != set.end();
}

class Grabber final : public EnemyHandler {
public:
    explicit Grabber(EnemyCCParams params)
        : m_p(params) { }

    std::string name() const override { return "EnemyCC $19CD6"; }

    std::uint8_t hit_class(EnemySlot const& slot, std::uint16_t, std::uint8_t) const override
    {
        auto const phase = slot.phase;
        bool const exposed = phase % 4 == 0 && ((phase >= HIDDEN && phase <= SINKING) || (phase >= SEIZED && phase <= LET_GO));
        return exposed ? CLASS_SHIELDED : CLASS_IMMUNE;
    }

    void update(EnemyCtx& ctx, EnemySlot& slot, combat::SpawnRecord const&,
                assets::CollisionMap const&) const override
    {
        if (slot.off_screen != 0 && slot.phase != ACTIVE_OFF_SCREEN) return;
        slot.box_id = static_cast<std::uint16_t>(m_p.frame_base + (Open::get(slot) & 7));
        raise_stun(slot);
        if (take_pending_hit(ctx, slot) != HIT_NONE) {
            if (slot.phase == slot.defeat_phase) shatter(ctx, slot);
            return;
        }
        step(ctx, slot);
    }

private:
    EnemyCCParams m_p;

    std::int32_t mouth_y(EnemySlot const& slot) const { return add32(slot.y, m_p.mouth_dy); }
    std::int32_t top_y(EnemySlot const& slot) const { return add32(RestY::get(slot), m_p.mouth_dy); }

    static void shatter(EnemyCtx& ctx, EnemySlot& slot)
    {
        spawn_shatter(ctx, slot.x, slot.y);
        finish(slot);
    }

    static void close_one(EnemySlot& slot) { Open::set(slot, std::max(Open::get(slot) - 1, 0)); }

    // The player within reach of the mouth is seized.
    bool seize(EnemyCtx const& ctx, EnemySlot& slot) const
    {
        if (!within(slot.x, ctx.player_x, m_p.grab_x) || !within(mouth_y(slot), ctx.player_y, m_p.grab_y)) return false;
        PullDx::set(slot, add32(slot.x, -std::int64_t { ctx.player_x }));
        PullDy::set(slot, add32(mouth_y(slot), -std::int64_t { ctx.player_y }));
        slot.phase = SEIZED;
        return true;
    }

    // The player one pixel nearer the mouth on each axis.
    void pull(EnemyCtx& ctx, EnemySlot& slot) const
    {
        auto const toward_zero = [](std::int32_t v) { return v > 0 ? v - 1 : v < 0 ? v + 1 : 0; };
        PullDx::set(slot, toward_zero(PullDx::get(slot)));
        PullDy::set(slot, toward_zero(PullDy::get(slot)));
        auto const x = add32(slot.x, -std::int64_t { PullDx::get(slot) });
        auto const y = add32(mouth_y(slot), -std::int64_t { PullDy::get(slot) });
        if (ctx.player_box) {
            ctx.player_box->x = add32(ctx.player_box->x, std::int64_t { x } - ctx.player_x);
            ctx.player_box->y = add32(ctx.player_box->y, std::int64_t { y } - ctx.player_y);
        }
        ctx.player_x = ctx.target_x = x;
        ctx.player_y = ctx.target_y = y;
        ctx.signals.push_back(game_types::GameSignal::place_player(x, y));
    }

    void settle_at_rest(EnemySlot& slot) const
    {
        if (slot.y <= RestY::get(slot)) return;
        slot.y = RestY::get(slot);
        slot.vy = 0;
    }

    // Presses of the direction buttons or C open the mouth against its closing; the first few only use up grace.
    bool struggle(EnemyCtx const& ctx, EnemySlot& slot) const
    {
        if ((m_p.close_mask & slot.stun) == 0) close_one(slot);
        if (((ctx.player_input >> 16) & STRUGGLE_BUTTONS) == 0) return false;
        if (Grace::get(slot) >= 1) {
            Grace::lower(slot);
            return false;
        }
        return Open::raise(slot) >= as_i32(m_p.open_max);
    }

    void step(EnemyCtx& ctx, EnemySlot& slot) const
    {
        switch (slot.phase) {
        case 0:
            slot.stun = 0;
            stop(slot);
            RestY::set(slot, slot.y);
            slot.defeat_phase = m_p.defeat_phase;
            slot.hurt_phase = m_p.hurt_phase;
            Open::set(slot, 0);
            slot.phase = OPENING;
            [[fallthrough]];
        case OPENING:
        case REOPENING:
            if (Open::raise(slot) >= as_i32(m_p.open_max)) {
                Open::set(slot, as_i32(m_p.open_max));
                slot.phase = HIDDEN;
            }
            return;
        case HIDDEN:
            settle_at_rest(slot);
            if (!within(slot.x, ctx.player_x, m_p.wake_x)) return;
            [[fallthrough]];
        case ALERT:
            queue_sound_near(ctx, slot.x, slot.y, m_p.alert_sound);
            slot.vy = m_p.lunge_vy;
            slot.phase = RISING;
            [[fallthrough]];
        case RISING:
            if (!in_animation(ctx, SLIPPERY) && seize(ctx, slot)) return;
            if (slot.stun % 2 == 0) close_one(slot);
            if (std::int64_t { slot.y } >= top_y(slot)) return;
            slot.y = top_y(slot);
            slot.vy = 0;
            Wait::set(slot, as_i32(m_p.peek_ticks));
            slot.phase = PEEKING;
            [[fallthrough]];
        case PEEKING:
            if (!in_animation(ctx, SLIPPERY) && seize(ctx, slot)) return;
            if (within(slot.x, ctx.player_x, m_p.wake_x) && Wait::lower(slot) >= 0) return;
            [[fallthrough]];
        case SINK_START:
            slot.vy = m_p.sink_vy;
            slot.phase = SINKING;
            [[fallthrough]];
        case SINKING:
            if (!in_animation(ctx, SLIPPERY_WHILE_SINKING) && seize(ctx, slot)) return;
            if (slot.y > RestY::get(slot)) {
                slot.y = RestY::get(slot);
                slot.vy = 0;
                slot.phase = REOPENING;
            }
            return;
        case SEIZED:
            slot.vy = m_p.grab_vy;
            slot.phase = PULLING;
            [[fallthrough]];
        case PULLING:
            Open::set(slot, std::min<std::int64_t>(std::int64_t { Open::get(slot) } + 1, m_p.open_max));
            pull(ctx, slot);
            if (PullDx::get(slot) != 0 || PullDy::get(slot) != 0) {
                if (slot.y < top_y(slot)) {
                    slot.y = top_y(slot);
                    slot.vy = 0;
                }
                return;
            }
            slot.vy = m_p.hold_vy;
            Grace::set(slot, GRACE_PRESSES);
            slot.phase = HOLDING;
            [[fallthrough]];
        case HOLDING:
            if (in_animation(ctx, SLIPPERY) || struggle(ctx, slot)) {
                slot.phase = LET_GO;
                Wait::set(slot, as_i32(m_p.release_ticks - 1u));
                return;
            }
            pull(ctx, slot);
            if ((m_p.squeeze_mask & slot.stun) == 0) ctx.player_effect = SQUEEZE_EFFECT;
            settle_at_rest(slot);
            return;
        case LET_GO:
            if (Wait::lower(slot) < 0) slot.phase = HIDDEN;
            return;
        default:
            if (slot.phase == slot.defeat_phase)
                shatter(ctx, slot);
            else
                slot.phase = slot.prev_phase;
            return;
        }
    }
};

} // namespace

std::shared_ptr<EnemyHandler const> make_grabber(EnemyCCParams params)
{
    return std::make_shared<Grabber const>(params);
}

} // namespace quillon::enemies::types::round3
