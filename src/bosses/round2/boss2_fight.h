#pragma once

// The round-2 boss's tick, split over its files: the phases, the hits and
// its motion and animation. One Fight is built per update over the
// read-only record and the slot that holds the fight.

#include "bosses/round2/boss2.h"
#include "bosses/kit/phase.h"
#include "core/fixed.h"
#include "enemies/ctx.h"

#include <cstdint>

namespace quillon::bosses::boss2 {

using enemies::EnemyCtx;
using enemies::EnemySlot;
using game_types::GameSignal;
namespace signal = game_types::signal;
using Phase = Boss2Phase;

inline constexpr std::int32_t ONE = 65536;      // 1.0 in 16.16
inline constexpr std::uint8_t STATE_HIDDEN = 1; // set up or teleporting: nothing can hit it
inline constexpr std::uint8_t PLAYER_HELD = 6;

// The drop's and the teleport's sub-steps, kept in the animation cursor's frame index.
enum class DropStep : std::uint16_t { Chase = 0, Fall = 1, Wait = 2, Rise = 3, Recover = 4 };
enum class TeleportStep : std::uint16_t { Depart = 0, Gone = 1, Arrive = 2, Arriving = 3, Land = 4 };

// The phases that wait for their animation to end; a step of 0 would keep them waiting for ever.
constexpr bool waits_for_animation(Phase phase)
{
    return phase == Phase::Defeat || phase == Phase::Hover || phase == Phase::Charge || phase == Phase::Shoot
        || phase == Phase::Drop || phase == Phase::WindDown || phase == Phase::Teleport;
}

struct Fight {
    Boss2 const& p;
    EnemyCtx& ctx;
    EnemySlot& slot;
    Boss2State& s = slot.type_state.as<Boss2State>();

    Phase phase() const { return phase_of<Phase>(slot); }
    // A new phase starts its animation from the first frame.
    void go(Phase phase)
    {
        set_phase(slot, phase);
        s.cursor = 0;
    }
    std::uint16_t cursor() const { return s.cursor; }
    void set_cursor(std::uint32_t value) { s.cursor = static_cast<std::uint16_t>(value); }
    template <class Step>
    Step sub_step() const
    {
        return static_cast<Step>(cursor() >> 8);
    }
    template <class Step>
    void set_sub_step(Step step)
    {
        s.cursor = static_cast<std::uint16_t>(static_cast<std::uint16_t>(step) << 8);
    }
    std::uint16_t tick() const { return s.tick; }
    bool animation_ended() const { return s.animation_ended; }
    void multi_image() { s.multi_image = true; }

    std::int32_t sine(std::uint32_t angle) const
    {
        auto const i = angle & 1023u;
        return i < ctx.tables().sine_table.size() ? ctx.tables().sine_table[i] : 0;
    }
    std::int32_t cosine(std::uint32_t angle) const { return sine(angle + 256); }

    // Home y is 16.16; its pixels are the high half, read signed.
    std::int32_t home_y() const { return static_cast<std::int16_t>(static_cast<std::uint32_t>(s.home_y) >> 16); }
    void move_home_y(std::int32_t pixels) { s.home_y = add(s.home_y, std::int64_t { pixels } * ONE); }
    void home_y_toward(std::int32_t target)
    {
        if (home_y() != target)
            move_home_y(home_y() < target ? 1 : -1);
    }
    std::int64_t fixed_y() const { return std::int64_t { slot.y } * ONE + slot.y_frac; }

    // x and its fraction move a sixteenth of the way to the target.
    void x_toward(std::int32_t target)
    {
        auto const x = std::int64_t { slot.x } * ONE + slot.x_frac;
        auto const moved = x + ((std::int64_t { target } * ONE - x) >> 4);
        slot.x = wrap32(moved >> 16);
        slot.x_frac = static_cast<std::uint16_t>(moved & 0xFFFF);
    }
    void stop() { slot.vx = slot.vy = slot.ax = slot.ay = 0; }
    void sound(std::uint8_t id) { ctx.sounds().push_back(id); }
    void signal(GameSignal const& s) { ctx.signals().push_back(s); }
    void fade_to_health() { boss2::fade_lines_to_health_palette(p, ctx.signals(), slot.health); }
    void wave_rising() { boss2::push_wave_rising(p, ctx, s); }

    void enter_sweep(std::int32_t x);
    void start_teleport();

    bool step();
    void setup();
    void entrance();
    bool sweep();
    void hover();
    void march();
    void charge();
    void shoot();
    void drop();
    bool drop_fall();
    bool drop_wait();
    bool drop_rise();
    void drop_recover();
    void wind_down();
    void teleport();
    void land();
    void hurt();
    void defeat();
    void clear();

    void take_hit();
    bool touches_player() const;
    void bob();
    void animate();
};

} // namespace quillon::bosses::boss2
