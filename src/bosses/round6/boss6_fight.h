/*
 * Gathers one tick of the round-6 boss into a Fight built on BossTick<Boss6>. Its s is bound to
 * the Boss6State kept in the slot's type_state, so every method reads and writes the same fight
 * state. The inline helpers do several jobs: they turn door numbers into camera-relative positions
 * and facings, restart the phase timer on each phase change, send door and palette signals, and
 * look up the boss's hit box. The declared methods for decoys, hits, thrown objects and phases
 * share slot, p, ctx and s.
 */
#pragma once

// The round-6 boss's tick, split over its files: the phases, the hits and
// the objects it throws and leaves. One Fight is built per update over the
// read-only record and the slot that holds the fight.

#include "bosses/round6/boss6.h"
#include "bosses/kit/boss_tick.h"
#include "core/fixed.h"
#include "enemies/ctx.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <vector>

namespace quillon::bosses::boss6 {

using combat::AmbientObject;
using combat::CombatObject;
using enemies::EnemyCtx;
using enemies::EnemySlot;
namespace palette = game_types::palette;
namespace signal = game_types::signal;
using Phase = Boss6Phase;

inline constexpr std::uint8_t FIRST_FORM = 1, SECOND_FORM = 2;
inline constexpr std::uint8_t HEALTH_LINE = 1, FORM_LINE = 3;
inline constexpr std::uint16_t PETAL_MAPPING = 747, SPARK_MAPPING = 731;
inline constexpr std::uint8_t CLOUD_SOUND = 0xFC;
// Counted down by hit_box_and_decoy. Starting from 20, the decoy is pushed for 19 more ticks,
// hidden on every other one, and then its door is dropped.
inline constexpr std::int32_t DECOY_DROP_TICKS = 20;
inline constexpr combat::Palette BLACK {};

struct Fight : BossTick<Boss6> {
    Boss6State& s = slot.type_state.as<Boss6State>();

    // Any form below 2, including 0, counts as the first form.
    bool first_form() const { return s.form < SECOND_FORM; }
    bool defeated() const { return s.defeated != 0; }
    bool facing() const { return slot.facing_left != 0; }
    void toggle_facing() { slot.facing_left ^= 1; }
    Phase phase() const { return phase_of<Phase>(slot); }
    void go(Phase phase)
    {
        // Every phase change restarts timer at 0, so phase handlers count ticks from their entry.
        set_phase(slot, phase);
        s.timer = 0;
    }

    // Clamps to the six doors: -1, as in second_door's "none", reads door 0, and 7 reads door 5.
    static std::size_t door_index(std::int32_t door) { return static_cast<std::size_t>(std::clamp(door, 0, 5)); }
    std::int32_t door_x(std::int32_t door) const
    {
        // Door positions are screen offsets. Adding the camera gives world coordinates, folded
        // back to 32 bits.
        return wrap32(std::int64_t { p.doors[door_index(door)].first } + ctx.view().camera_x);
    }
    std::int32_t door_y(std::int32_t door) const
    {
        return wrap32(std::int64_t { p.doors[door_index(door)].second } + ctx.view().camera_y);
    }
    // $FF faces the player, 1 faces right, anything else faces left.
    std::uint8_t door_facing(std::int32_t door) const
    {
        auto const rule = p.door_facing[door_index(door)];
        // With rule $FF the boss faces right (1) when the player is at or to the right of the
        // door's x.
        if (rule == 0xFF)
            return ctx.view().player_x >= door_x(door) ? 1 : 0;
        return rule == 1 ? 1 : 0;
    }
    void door_signal(std::int32_t door, std::int32_t frame)
    {
        ctx.signals().push_back(
            signal::KabukiDoor { static_cast<std::uint8_t>(door), static_cast<std::uint8_t>(frame) });
    }
    void fade_line(combat::Palette const& colours, std::uint8_t line)
    {
        enemies::push_palette_signal(ctx, palette::FadeTo { colours, line });
    }
    // Four health points per step: health 1..4 gives 0, 5..8 gives 1, and 0 gives 0.
    std::size_t health_index() const { return slot.health == 0 ? 0 : (slot.health - 1u) / 4; }

    std::optional<combat::BoxOffset> box_entry() const
    {
        // A box_id without a mapping yields no box, which callers treat as having no hit box.
        auto const found = ctx.mappings().find(slot.box_id);
        if (found == ctx.mappings().end())
            return std::nullopt;
        return combat::mapping_box(found->second);
    }

    void check_decoy();
    void petals();
    void take_hits();
    void resume();
    void steer_objects();
    void aim_orb(CombatObject& orb) const;
    void steer_rising_orb(CombatObject& orb, Boss6Object& mark);
    void steer_stopped_orb(CombatObject& orb, Boss6Object const& mark, std::vector<std::uint8_t>& sounds);
    void steer_pillar(CombatObject& pillar, Boss6Object const& mark);
    void contact(std::int32_t n);
    void step(std::int32_t t);
    void hit_box_and_decoy();
    void push_decoy(std::int32_t k2, std::int32_t y, std::optional<combat::BoxOffset> const& box, bool vulnerable,
                    bool blink);

    void phase_start();
    void phase_rise(std::int32_t t);
    void phase_exit(std::int32_t t);
    void phase_hidden(std::int32_t n);
    void phase_enter(std::int32_t t);
    void phase_burst(std::int32_t t);
    void phase_climb(std::int32_t t);
    void phase_throw(std::int32_t t);
    void phase_leap(std::int32_t t);
    void phase_end(std::int32_t t);
    void phase_change(std::int32_t t);

    void throw_orbs();
    void raise_pillars();
    void spark();
    void smoke_puff();
    void dying_puffs(std::int32_t t);
    void cloud();
};

} // namespace quillon::bosses::boss6
