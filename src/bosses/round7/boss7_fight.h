#pragma once

// The final boss's tick, split over its files: the phase machine, the
// scripted sequences, the attacks and the objects. One Fight is built per
// update over the read-only record and the slot that holds the fight.

#include "bosses/round7/boss7.h"
#include "bosses/kit/boss_tick.h"
#include "enemies/ctx.h"

#include <cstdint>
#include <optional>

namespace quillon::bosses::boss7 {

using enemies::EnemyCtx;
using enemies::EnemySlot;
using Phase = Boss7Phase;
namespace at = boss7_attack;

inline constexpr std::size_t OBJECT_LIMIT = 24;
inline constexpr std::int32_t SPEED_CAP = 0x80000; // 8 pixels a tick
inline constexpr std::uint16_t FROZEN_BOX = 0x2F8;
inline constexpr std::uint16_t ONE_TICK = 2; // lifetime of an effect object: gone at the next update

// The guard objects that shield the boss's poses; the values are their rows
// of the child offsets and the byte a guard object is marked with.
enum class GuardKind : std::uint8_t { Dive = 1, Pounce = 2, Summon = 3 };

// The first frame of an animation whose running sum of ticks passes u.
std::optional<std::uint16_t> frame_at(Boss7Animation const& animation, std::uint32_t u);
std::uint32_t total_ticks(Boss7Animation const& animation);

// One tick of the effect: its tick count, origin and facing as it started the tick.
struct EffectTick {
    std::uint32_t t;
    std::int32_t x;
    std::int32_t y;
    bool facing;
    bool odd_quarter; // the effect objects show on odd quarters of the boss's age
};

struct Fight : BossTick<Boss7> {
    Boss7State& s = slot.type_state.as<Boss7State>();

    Phase phase() const { return phase_of<Phase>(slot); }
    void go(Phase phase) { set_phase(slot, phase); }
    std::int32_t timer() const { return s.phase_timer; }
    void set_timer(std::int32_t v) { s.phase_timer = v; }
    std::int32_t sub_state() const { return s.sub_state; }
    void set_sub_state(std::int32_t v) { s.sub_state = v; }
    std::int32_t step() const { return s.step; }
    void set_step(std::int32_t v) { s.step = v; }
    bool second_form() const { return s.flags.second_form; }

    // The streak counters keep only their low bits.
    std::uint32_t deflect_streak() const { return s.deflect_streak; }
    void set_deflect_streak(std::uint32_t v) { s.deflect_streak = static_cast<std::uint8_t>(v & 0xF); }
    std::uint32_t hit_streak() const { return s.hit_streak; }
    void set_hit_streak(std::uint32_t v) { s.hit_streak = static_cast<std::uint8_t>(v & 0xF); }
    std::uint32_t streak_ticks() const { return s.streak_ticks; }
    void set_streak_ticks(std::uint32_t v) { s.streak_ticks = static_cast<std::uint8_t>(v); }
    std::uint32_t deflect_cooldown() const { return s.deflect_cooldown; }
    void set_deflect_cooldown(std::uint32_t v) { s.deflect_cooldown = static_cast<std::uint8_t>(v); }
    std::uint32_t combo_count() const { return s.combo_count; }
    void set_combo_count(std::uint32_t v) { s.combo_count = static_cast<std::uint8_t>(v & 0x3); }

    // Fade levels, 0..15: the intro's, and the transformation's and defeat's.
    enum class Fade { Intro, Form };
    std::uint32_t fade_level(Fade which) const { return which == Fade::Intro ? s.intro_fade : s.form_fade; }
    void set_fade_level(Fade which, std::uint32_t v)
    {
        (which == Fade::Intro ? s.intro_fade : s.form_fade) = static_cast<std::uint8_t>(v & 0xF);
    }

    // The animation player.
    Boss7Animation const& animation(std::int32_t code) const;
    void step_animation();
    void start_animation(std::int32_t code);
    void start_animation_now(std::int32_t code);
    bool animation_done() const { return s.flags.animation_done; }
    std::uint32_t frame_countdown() const { return s.animation.ticks_left; }
    std::uint32_t frame_index() const { return s.animation.frame; }
    std::uint16_t pounce_windup_last_box() const;

    // The effect.
    Boss7Effect effect_kind() const { return s.effect; }
    void start_effect(Boss7Effect kind, bool facing, std::int32_t ox, std::int32_t oy);
    void clear_effect()
    {
        s.effect = Boss7Effect::None;
        s.effect_facing = false;
        s.effect_ticks = 0;
    }

    // The player.
    bool player_is(std::uint64_t id) const { return ctx.view().player_anim && *ctx.view().player_anim == id; }
    bool player_casts() const; // the ninjutsu poses that freeze the boss
    std::uint64_t player_id_or_one() const { return ctx.view().player_anim ? *ctx.view().player_anim : 1; }
    bool flagged(std::uint64_t id, std::uint8_t value) const
    {
        return id < p.player_animation_flags.size() && p.player_animation_flags[id] == value;
    }
    std::int32_t player_distance() const;
    void face_player() { slot.facing_left = ctx.view().player_x >= slot.x ? 1 : 0; }
    bool facing() const { return slot.facing_left != 0; }
    bool airborne_player() const { return (ctx.view().player_airborne & 1) != 0; }

    // Motion.
    void stop() { slot.vx = slot.vy = slot.ax = slot.ay = 0; }
    void clamp_velocity();
    void clamp_falling();

    // Sounds.
    void queue_sound(std::uint8_t n) { enemies::queue_table_sound(ctx, n); }
    void push_row_sound(std::uint8_t n)
    {
        if (n < p.row_sound_ids.size())
            ctx.sounds().push_back(p.row_sound_ids[n]);
    }

    void go_idle();
    void knockback();
    void anti_air_start(bool from_attack);
    void anti_air_check();
    void combo(bool from_summon);
    void start_walk(); // the walk and strike, as idle and the reappearance begin it

    // Phases (boss7.cpp).
    void start();
    void contact_test();
    void pending_hit();
    void special_attack_reaction();
    void push_player();
    void fall_in();
    void idle();
    void deflect();
    void knockback_phase();
    // Scripted sequences (boss7_sequences.cpp).
    void intro();
    void transformation();
    void reappearance();
    void defeat();
    void frozen();
    bool end(); // false: the update stops here
    // Attacks (boss7_attacks.cpp).
    void attack();
    void walk_and_strike();
    void launch();
    void anti_air();
    void dash();
    void guard_counter();
    void jump();
    void summon();
    void rise_and_volley();
    void pounce();
    // Objects (boss7_objects.cpp).
    void spawn_effect_object(std::int32_t x, std::int32_t y, std::uint16_t mapping, std::uint16_t previous,
                             std::uint16_t attr, bool facing, std::uint8_t power, bool facing_form);
    void launch_shots();
    void spread_shots();
    void fire_volley_shot(std::int32_t x, std::int32_t y, std::uint64_t row, bool drop);
    void push_first_orb();
    void release_orbs();
    void explosion_particles(std::int32_t x, std::int32_t y);
    void orb_step();
    void step_orb(std::size_t i);
    void move_orb(std::size_t i);
    void orb_arrives(std::size_t i);
    void leave_when_released(combat::AmbientObject& orb);
    void orb_leaves(std::size_t i, std::int64_t target);
    void afterimage_step();
    // Effects and guards (boss7_effects.cpp).
    void effect_step();
    void end_effect(bool done);
    void advance_effect(std::uint64_t next);
    void face_effect_object(EffectTick const& e, std::uint16_t mapping, std::uint8_t power);
    void strike_effect(EffectTick const& e);
    void guard_counter_effect(EffectTick const& e);
    void summon_effect(EffectTick const& e);
    void drag_effect(EffectTick const& e);
    void release_effect(EffectTick const& e);
    void guard_step();
    std::optional<std::size_t> find_guard(GuardKind kind) const;
    bool guard_out_of_pose(GuardKind kind) const;
    void step_guard(GuardKind kind, bool Boss7Flags::*wanted, bool odd_quarter, bool force);
    void place_guard(combat::CombatObject& object, GuardKind kind, std::int32_t px, std::int32_t py, bool odd_quarter);
    void shatter_pounce_guard(std::size_t index);
};

} // namespace quillon::bosses::boss7
