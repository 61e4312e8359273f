// Type $B0 watches a band of heights in front of it and fires an aimed shot
// while the player is in it; in its sliding mode it first slides out, and back
// when the player has left the band.

#include "enemies/types/round2/handlers.h"
#include "enemies/types/round2/states.h"
#include "enemies/spawners.h"

#include <algorithm>

namespace quillon::enemies::types::round2 {

using combat::AmbientKind;

namespace gun_post {
namespace {

// Runs a gun post whose record flags pick its facing and whether it slides. A countdown in Watch
// checks the player's height band; a fixed post then goes to Aim, while a sliding one first slides
// out, or back when the player is outside. Aim counts down to Fire, which spawns the shot, flash,
// smoke and sound, plays the fire frames and starts Watch again. slide_steps holds how far out a
// sliding post is, from 0 to slide_ticks, across all these phases.
constexpr std::uint16_t FLAG_TOWARDS_PLUS_X = 1;
constexpr std::uint16_t FLAG_SLIDING = 2;
// hurt_time starts here on a hurting hit; the Hurt phase goes back to prev_phase once it is down
// to 1.
constexpr std::int32_t HURT_TICKS = 30;

// Lowers the countdown; true in the update in which it passes 1.
bool countdown_passes_one(State& state)
{
    // Example: a countdown of 3 gives false, false, then true in the third update, as it goes 3,
    // 2, 1, 0.
    auto const before = state.countdown;
    lowered(state.countdown);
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
        switch (phase_of<Phase>(slot)) {
        case Phase::Watch:
        case Phase::SlideOut:
        case Phase::SlideBack:
        case Phase::Fire:
        case Phase::Aim: return CLASS_DAMAGE;
        default: return CLASS_IMMUNE;
        }
    }

    void update(EnemyCtx& ctx, EnemySlot& slot, combat::SpawnRecord const& record,
                assets::CollisionMap const&) const override
    {
        bool const sliding = (record.flags & FLAG_SLIDING) != 0;
        bool const plus_x = (record.flags & FLAG_TOWARDS_PLUS_X) != 0;
        // A sliding post is removed once it is off screen after its first update; a fixed post is
        // kept.
        if (sliding && slot.off_screen != 0 && phase_of<Phase>(slot) != Phase::Start)
            return finish(slot);
        auto& state = slot.type_state.as<State>();
        auto const taken = take_pending_hit(ctx, slot);
        // A defeating hit ends the update; a hurting one only starts hurt_time and skips the step,
        // so no countdown or slide moves in that update.
        if (taken == HIT_DEFEATED)
            return;
        if (taken == HIT_HURT) {
            state.hurt_time = HURT_TICKS;
            return;
        }
        step(ctx, slot, state, sliding, plus_x);
    }

private:
    EnemyB0Params m_p;
    std::int32_t m_aim_time;
    std::int32_t m_fire_delay;

    void step(EnemyCtx& ctx, EnemySlot& slot, State& state, bool sliding, bool plus_x) const
    {
        switch (phase_of<Phase>(slot)) {
        case Phase::Start: return start(slot, state, sliding, plus_x);
        case Phase::Watch: return watch(ctx, slot, state, sliding);
        case Phase::SlideOut:
            // Reaching slide_ticks counts as fully out and Aim starts without another move. A post
            // that slid out, fired and still sees the player comes back here from Watch and aims
            // at once, since slide_steps is already at slide_ticks.
            if (static_cast<std::uint32_t>(state.slide_steps) == m_p.slide_ticks)
                return aim(slot, state);
            slide(slot, plus_x);
            raised(state.slide_steps);
            play(slot, state, m_p.slide_in_frames);
            return;
        case Phase::SlideBack:
            // slide_steps counts back down to 0, so the slide back retraces as many steps as went
            // out; a post still retracted when Watch finds no player restarts at once.
            if (state.slide_steps == 0)
                return restart(slot, state);
            slide(slot, !plus_x);
            lowered(state.slide_steps);
            play(slot, state, m_p.slide_back_frames);
            return;
        case Phase::Fire:
            if (!play(slot, state, m_p.fire_frames))
                restart(slot, state);
            return;
        case Phase::Hurt:
            // It goes back when hurt_time is 1 or less, and the lowering below still runs in that
            // update.
            if (state.hurt_time <= 1)
                slot.phase = slot.prev_phase;
            lowered(state.hurt_time);
            return;
        case Phase::Defeat: spawn_shatter(ctx, slot.x, slot.y); return finish(slot);
        default:
            // Aim, and any phase not listed, falls here: the fire delay counts down, then the shot
            // goes and the fire frames start from tick 0.
            if (!countdown_passes_one(state))
                return;
            set_phase(slot, Phase::Fire);
            state.anim_tick = 0;
            fire(ctx, slot, plus_x);
            return;
        }
    }

    void start(EnemySlot& slot, State& state, bool sliding, bool plus_x) const
    {
        slot.off_screen = 0;
        stop(slot);
        slot.facing_left = plus_x ? 0 : 1;
        // A sliding post starts pulled back by slide_dx, against the way it faces, and slides out
        // from there.
        if (sliding)
            slot.x = add32(slot.x, plus_x ? -std::int64_t { m_p.slide_dx } : std::int64_t { m_p.slide_dx });
        state.slide_steps = 0;
        slot.box_id = m_p.poses[1];
        slot.hurt_phase = phase_number(Phase::Hurt);
        slot.defeat_phase = phase_number(Phase::Defeat);
        restart(slot, state);
    }

    // A fixed post aims while the player is in its band; a sliding one slides out first, or back.
    void watch(EnemyCtx const& ctx, EnemySlot& slot, State& state, bool sliding) const
    {
        if (!countdown_passes_one(state))
            return;
        if (!sliding) {
            if (in_band(ctx, slot))
                aim(slot, state);
            else
                restart(slot, state);
        } else if (in_band(ctx, slot)) {
            set_phase(slot, Phase::SlideOut);
        } else {
            set_phase(slot, Phase::SlideBack);
            state.anim_tick = 0;
        }
    }

    void restart(EnemySlot& slot, State& state) const
    {
        set_phase(slot, Phase::Watch);
        state.anim_tick = 0;
        state.countdown = m_aim_time;
    }

    void aim(EnemySlot& slot, State& state) const
    {
        set_phase(slot, Phase::Aim);
        state.countdown = m_fire_delay;
        slot.box_id = m_p.poses[3];
    }

    bool in_band(EnemyCtx const& ctx, EnemySlot const& slot) const
    {
        // The difference is cut to 16 bits unsigned, so one comparison tests a range: player_y
        // from y+band_dy-band_height+1 up to y+band_dy. Example: y 100, band_dy 20 and band_height
        // 40 take player_y 81 to 120; 121 gives 65535 and is outside.
        auto const d = static_cast<std::uint16_t>(static_cast<std::uint32_t>(slot.y) + m_p.band_dy
                                                  - static_cast<std::uint32_t>(ctx.view().player_y));
        return d < m_p.band_height;
    }

    void slide(EnemySlot& slot, bool forward) const
    {
        // x_frac plus or minus slide_speed as 16.16: the arithmetic-shifted whole part moves x and
        // the low 16 bits stay. Example: x_frac 0x4000 minus 0x8000 is -0x4000, so x drops by 1
        // and x_frac becomes 0xC000.
        auto const v
            = static_cast<std::int32_t>(forward ? slot.x_frac + m_p.slide_speed : slot.x_frac - m_p.slide_speed);
        slot.x = add32(slot.x, v >> 16);
        slot.x_frac = static_cast<std::uint16_t>(v & 0xFFFF);
    }

    // False when the list has ended (the tick starts over).
    static bool play(EnemySlot& slot, State& state, std::vector<FrameStep> const& frames)
    {
        std::uint16_t const tick = state.anim_tick;
        for (auto const& step : frames) {
            // Durations are the last tick of each frame, counted from the start of the list: with
            // durations 3 and 7, ticks 0 to 3 show the first value, 4 to 7 the second, and tick 8
            // ends the list.
            if (step.duration < tick)
                continue;
            slot.box_id = step.value;
            ++state.anim_tick;
            return true;
        }
        state.anim_tick = 0;
        return false;
    }

    void fire(EnemyCtx& ctx, EnemySlot const& slot, bool plus_x) const
    {
        // The 0xFF80 mask drops bits below 7 and above 15, so the shot goes only when (x -
        // camera_x + 32) mod 65536 is under 384, that is x from camera_x-32 to camera_x+351.
        if (((static_cast<std::uint32_t>(slot.x) - static_cast<std::uint32_t>(ctx.view().camera_x) + 32u) & 0xFF80u)
            > 383u)
            return;
        std::uint32_t const angle = plus_x ? 0u : m_p.shot_angle;
        std::int32_t const ox = plus_x ? -m_p.shot_dx : m_p.shot_dx;
        auto const s = sine_at(ctx.tables(), angle);
        auto const c = sine_at(ctx.tables(), angle + 256u);
        auto const shift = static_cast<std::uint32_t>(m_p.shot_shift) & 31u;
        auto shot
            = hostile_object(add32(slot.x, ox), add32(slot.y, m_p.shot_dy), m_p.shot_mapping, m_p.shot_power, true);
        // vx is c times 4.25 (4c plus c shifted right 2) and vy is 4s, both shifted left by
        // shot_shift masked to 0..31. Example: c 64 and shift 2 give (256+16)<<2 = 1088.
        shot.vx = static_cast<std::int32_t>(static_cast<std::uint32_t>(4 * c + (c >> 2)) << shift);
        shot.vy = static_cast<std::int32_t>(static_cast<std::uint32_t>(4 * s) << shift);
        // When the spawn is refused at OBJECT_LIMIT, no flash, smoke or sound follows.
        if (!spawn_combat_object(ctx, std::move(shot), OBJECT_LIMIT))
            return;

        auto const& pairs = ctx.tables().muzzle_flash_frames;
        push_ambient_object(ctx,
                            ambient(AmbientKind::MuzzleFlash, add32(slot.x, ox), add32(slot.y, m_p.shot_dy),
                                    pairs.empty() ? std::uint16_t { 0 } : pairs.front().second));
        bool const f = slot.facing_left != 0;
        auto const& puff = ctx.tables().puff_a;
        auto smoke
            = ambient(AmbientKind::BouncingPiece, add32(slot.x, m_p.muzzle_offsets.dx(f)),
                      add32(slot.y, std::int64_t { m_p.muzzle_offsets.dy(f) } + m_p.muzzle_offsets.b[0]), puff.mapping);
        // The smoke's x speed is puff.vx when facing_left is set and negated otherwise; its offset
        // comes from muzzle_offsets for the same facing.
        smoke.vx = f ? puff.vx : neg32(puff.vx);
        smoke.vy = puff.vy;
        smoke.ay = puff.ay;
        smoke.timer = as_i32(puff.param);
        push_ambient_object(ctx, smoke);
        queue_table_sound(ctx, m_p.fire_sound);
    }
};

} // namespace
} // namespace gun_post

std::shared_ptr<EnemyHandler const> make_gun_post(EnemyB0Params params)
{
    return std::make_shared<gun_post::GunPost const>(std::move(params));
}

} // namespace quillon::enemies::types::round2
