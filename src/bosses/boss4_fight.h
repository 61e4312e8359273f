#pragma once

// What the three parts of the round-4 boss's update share: the scratch
// layout, the phase numbers, and one Fight per tick over the boss's slot and
// the enemy context. The parts of the boat are ambient objects of kind 37;
// the shells, bombs and waves are combat objects.

#include "bosses/boss4.h"
#include "enemies/ctx.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace quillon::bosses::boss4 {

namespace phase {
inline constexpr std::uint16_t START = 0, INTRO = 4, ADVANCE = 8, BOW_GUN = 12, BACK_OFF = 16, DECK_SALVO = 20,
                               LUNGE = 24, RETURN_ALIAS = 28, RETURN = 32, CHARGE = 36, COOL_DOWN = 40, HULL_WRECK = 44,
                               WRECK_RISE = 48, GUN_AIM = 52, GUN_FIRE = 56, SETTLE = 60, GUN_SALVO = 64, SINK = 68,
                               SALVO2_ALIAS_A = 72, SALVO2_ALIAS_B = 76, SALVO2 = 80, BOMBING_ALIAS = 84, BOMBING = 88,
                               WITHDRAW = 92, RAM_ALIAS = 96, RAM_APPROACH = 100, CLAW_STRIKE = 104, RAM = 108,
                               BACK_WATER = 112, RAM_SHORT_A = 116, RAM_SHORT_B = 120, CORE_CHARGE = 124,
                               CORE_SURGE = 128, SINKING = 132, END = 136;
// Phases in which nothing touches or hits the boss.
inline bool quiet(std::uint16_t p)
{
    return p == START || p == HULL_WRECK || p > 131;
}
} // namespace phase

// Where the fight keeps what the slot has no field for.
namespace scratch {
inline constexpr std::size_t TIMER = 0, AUX = 4, BOB_X = 8, BOB_Y = 12, BOB_X_ANGLE = 16, BOB_Y_ANGLE = 20, FLASH = 24,
                             DRIFT = 28, CLAW_WORD = 32, CLAW_TARGET_X = 36, CLAW_TARGET_Y = 40, BOX_IS_PART = 44,
                             OWN_HEALTH = 48, HIT_MODE = 52, CLEARED = 53, TICKS = 54;
}

// What a hull, wreck or part object is, by its size byte.
namespace size {
inline constexpr std::uint8_t PLATE = 0, BOW_GUN = 4, PLATE_B = 8, GUN = 12, CLAW = 16, LINK = 20, WRECK_CLAW = 24,
                              FLAME = 28;
}

inline constexpr std::uint8_t KIND_PART = 37;
inline constexpr std::uint8_t KIND_SPARK = 34;
inline constexpr std::uint8_t KIND_EMBER = 35;
inline constexpr std::uint16_t FLAG_DESTROYED = 0x0008;
inline constexpr std::uint16_t FLAG_HIDDEN = 0x0800;
inline constexpr std::uint16_t PALETTE_BITS = 0x6000;
inline constexpr std::int32_t WATER_LINE = 456;
inline constexpr std::int32_t ONE = 0x10000;
inline constexpr std::uint16_t WHITE = 0x0EEE;
// The slot's health outside the core's fight: a sensor the hits are measured against.
inline constexpr std::uint16_t SENSOR_HEALTH = 0x4000;

// A bob word: byte 0 the amplitude, byte 1 the angular speed, both signed.
inline std::int32_t amplitude(std::int32_t bob)
{
    return static_cast<std::int8_t>(bob & 0xFF);
}
// Parts are drawn with the boss; the combat drawing leaves kind 37 out of pass 1.
inline constexpr std::uint8_t PART_PASS = 8;

// A shell on its pattern carries its gun and pattern in its lifetime word.
inline constexpr std::uint16_t PATTERN_TAG = 0x8000;
inline bool pattern_tagged(std::uint16_t lifetime)
{
    return lifetime >= 0x8000 && lifetime <= 0x80FF;
}

// Combat-object fields the combat code never reads, used by the boss for its shells.
inline std::uint8_t& splash_of(combat::CombatObject& o)
{
    return o.reserved[0];
}
inline std::uint8_t splash_of(combat::CombatObject const& o)
{
    return o.reserved[0];
}
inline std::uint8_t& aimed_of(combat::CombatObject& o)
{
    return o.reserved[1];
}
inline std::uint8_t aimed_of(combat::CombatObject const& o)
{
    return o.reserved[1];
}
inline std::uint16_t& angle_of(combat::CombatObject& o)
{
    return o.reserved3;
}
inline std::uint16_t angle_of(combat::CombatObject const& o)
{
    return o.reserved3;
}

struct Fight {
    Boss4 const& p;
    enemies::EnemyCtx& ctx;
    enemies::EnemySlot& slot;

    template<std::size_t OFFSET, class T = std::int32_t> T get() const { return slot.scratch.get<OFFSET, T>(); }
    template<std::size_t OFFSET, class T = std::int32_t> void set(T value) { slot.scratch.set<OFFSET, T>(value); }

    std::int32_t timer() const { return get<scratch::TIMER>(); }
    void set_timer(std::int32_t v) { set<scratch::TIMER>(v); }
    std::int32_t aux() const { return get<scratch::AUX>(); }
    void set_aux(std::int32_t v) { set<scratch::AUX>(v); }
    std::uint8_t hit_mode() const { return get<scratch::HIT_MODE, std::uint8_t>(); }
    void set_hit_mode(std::uint8_t v) { set<scratch::HIT_MODE, std::uint8_t>(v); }
    std::int32_t own_health() const { return get<scratch::OWN_HEALTH>(); }
    void set_own_health(std::int32_t v) { set<scratch::OWN_HEALTH>(v); }
    std::int32_t flash() const { return get<scratch::FLASH>(); }
    void set_flash(std::int32_t v) { set<scratch::FLASH>(v); }
    // Ticks of the fight so far; paces the wake and the sprays.
    std::uint16_t ticks() const { return get<scratch::TICKS, std::uint16_t>(); }

    // Sine of the combat tables, 2048 units a turn; $4000 is 1.0.
    std::int32_t sine(std::int32_t angle) const;
    std::int32_t cosine(std::int32_t angle) const { return sine(angle + 512); }
    std::uint16_t step_random() { return ctx.random.step_slow(); }
    // Advances the word and gives bit 0 of the value before the step.
    bool parity_odd()
    {
        auto const before = ctx.random.word();
        step_random();
        return (before & 1) != 0;
    }
    // Every enemy-owned object is gone.
    bool waited() const;
    void signal(game_types::GameSignal const& s) { ctx.signals.push_back(s); }
    void palette(game_types::PaletteOp const& op) { enemies::push_palette_signal(ctx, op); }
    void sound(std::size_t index) { enemies::queue_table_sound(ctx, index); }
    std::int32_t drift_vx() const { return -4 * ONE - static_cast<std::int32_t>(ctx.tables.drip.drift_speed); }
    std::int32_t splash_life() const { return ctx.tables.drip.splash_life; }

    // Parts (kind 37 other than links), in list order.
    std::vector<std::size_t> live_part_indices() const;
    combat::AmbientObject* part_at(std::size_t n);
    bool part_destroyed(std::size_t n);
    void remove_kinds(std::initializer_list<std::uint8_t> kinds);
    void spawn_parts(std::vector<SpritePiece> const& pieces);
    bool step_parts_toward(Pose const& pose, std::size_t count);
    void throw_claw(std::size_t n);
    void destroy_part(std::size_t index, bool with_overlay);
    void step_parts();
    void push_extra_boxes();
    // Player contact with a box; true when the player was hurt or stands on the deck.
    void contact(combat::HitBox const& box, std::uint8_t damage, bool deck_case, std::int32_t y);
    void part_hit_flash(combat::AmbientObject& part);

    // Effects and signals.
    void install_palette();
    void restore_hull_palette();
    void push_wreck_planes();
    void push_plane_bands(std::uint16_t address, std::array<std::uint32_t, 3> tiles);
    void discharge();
    void spawn_smoke(std::int32_t x, std::int32_t y, std::int32_t dy);
    void spawn_steam(std::int32_t x, std::int32_t y);
    void spawn_steam_puff();
    void plume_test();
    void spawn_orbit_spark();
    void spawn_ember(std::uint16_t mapping);
    void spawn_water(std::uint8_t kind, std::int32_t x, std::int32_t life, std::int32_t vx);

    // Attacks.
    void fire_gun(std::size_t gun, std::size_t pattern);
    void aim_at_player(combat::CombatObject& shell) const;
    void fire_bow_gun();
    void throw_bomb();
    void fire_mortar();
    void release_surge();
    void fire_surge_shots();
    void send_wave();
    void spawn_bow_wave();
    void step_own_objects();
    void carry_bow_wave();
    void switch_off_pattern_shells();
    void spawn_trail_puff(combat::CombatObject const& shell);
    bool owned(combat::CombatObject const& o) const { return o.parent == ctx.current_index && o.active != 0; }

    // The update.
    void tick();
    void take_hits();
    void hull_contact();
    void phase_step();
    // One step per phase.
    void start();
    void intro();
    void advance();
    void bow_gun();
    void back_off();
    void deck_salvo();
    void lunge();
    void return_home();
    void charge();
    void cool_down();
    void hull_wreck();
    void wreck_rise();
    void gun_aim();
    void gun_fire();
    void settle_or_withdraw();
    void gun_salvo();
    void sink();
    void bombing();
    void ram_approach();
    void claw_strike();
    void ram();
    void back_water();
    void ram_short();
    void core_charge();
    void core_surge();
    void sinking();
    void end_fight();
    void tail();
    void motion();
    void hit_box();
    void target_part(std::size_t n);
    void wreck();
    void burn(std::int32_t health);
    void finish();
    bool defeat_completed() const;
};

} // namespace quillon::bosses::boss4
