#pragma once

// What the three parts of the round-4 boss's update share: the part
// sizes and object marks, and one Fight per tick over the boss's slot and
// the enemy context. The parts of the boat are ambient boss parts;
// the shells, bombs and waves are combat objects.

#include "bosses/round4/boss4.h"
#include "bosses/kit/boss_tick.h"
#include "bosses/kit/phase.h"
#include "enemies/ctx.h"

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

namespace quillon::bosses::boss4 {

using Phase = Boss4Phase;
using Target = Boss4Target;

// Phases in which nothing touches or hits the boss.
inline bool quiet(Phase phase)
{
    return phase == Phase::Start || phase == Phase::HullWreck || phase_number(phase) > 131;
}
// The wreck's phases, from its rise on.
inline bool wrecked(Phase phase) { return phase_number(phase) >= phase_number(Phase::WreckRise); }

// What a hull, wreck or part object is, by its size byte.
namespace size {
inline constexpr std::uint8_t PLATE = 0, BOW_GUN = 4, PLATE_B = 8, GUN = 12, CLAW = 16, LINK = 20, WRECK_CLAW = 24,
                              FLAME = 28;
}

// Each part kind's phases, kept in the part's phase word. A part that changes kind in the wreck's
// rise keeps its word, so the numbers are the cartridge's.
// The bow gun: rests, or slides back to where it rests after a shot.
enum class BowGunPhase : std::uint16_t { Fresh = 0, Resting = 4, Recoiling = 8 };
// A gun with health: armed until destroyed, then falling, then sunk.
enum class GunPhase : std::uint16_t { Fresh = 0, Armed = 4, Falling = 8, Sunk = 12 };
// The hull's claw on its chain, thrown by the claw strike; it can be destroyed.
enum class ClawPhase : std::uint16_t { Attached = 0, Thrown = 4, Reaching = 8, Reeling = 12, Falling = 16, Sunk = 20 };
// The wreck's claws, thrown while it rises.
enum class WreckClawPhase : std::uint16_t { Attached = 0, Thrown = 4, Reaching = 8, Reeling = 12 };
// A flame burns while its word has the Burning bit; lighting sets that bit only.
enum class FlamePhase : std::uint16_t { Out = 0, Burning = 4 };

// A piece of the hull or the wreck, kept on its ambient object (kind BossPart).
// Its size code says what it is; each kind uses the fields that name it.
struct Part {
    std::int32_t health; // a gun's or a claw's; below 0 it is destroyed
    std::int32_t rest_x; // the bow gun's origin at rest, where its recoil slides back to
    std::int32_t hold;   // a wreck claw's reach and then its hold, counted down
    std::uint16_t phase; // the kind's phase word
    std::uint8_t flash;  // a gun's or a claw's: ticks left of a hit's white flash
    std::uint8_t size;   // a size:: code

    bool operator==(Part const&) const = default;
};

// Only for BossPart objects, which hold a Part from their spawn on.
inline Part const& part_of(combat::AmbientObject const& o) { return o.kind_state.read<Part>(); }
inline Part& part_of(combat::AmbientObject& o) { return o.kind_state.as<Part>(); }

template <class PartPhase>
PartPhase part_phase(combat::AmbientObject const& o)
{
    return static_cast<PartPhase>(part_of(o).phase);
}
template <class PartPhase>
void set_part_phase(combat::AmbientObject& o, PartPhase phase)
{
    part_of(o).phase = phase_number(phase);
}
inline bool burning(combat::AmbientObject const& o)
{
    return (part_of(o).phase & phase_number(FlamePhase::Burning)) != 0;
}
inline void light(combat::AmbientObject& o) { part_of(o).phase |= phase_number(FlamePhase::Burning); }

inline constexpr std::uint16_t FLAG_DESTROYED = 0x0008;
inline constexpr std::uint16_t FLAG_HIDDEN = 0x0800;
inline constexpr std::uint16_t PALETTE_BITS = 0x6000;
inline constexpr std::int32_t WATER_LINE = 456;
inline constexpr std::int32_t ONE = 0x10000;
inline constexpr std::uint16_t WHITE = 0x0EEE;
// The slot's health outside the core's fight: a sensor the hits are measured against.
inline constexpr std::uint16_t SENSOR_HEALTH = 0x4000;

// A 16.16 position from its whole and fraction, and back.
inline std::int64_t fixed(std::int32_t whole, std::uint16_t fraction)
{
    return static_cast<std::int64_t>(whole) * 65536 + fraction;
}
inline void set_fixed(std::int32_t& whole, std::uint16_t& fraction, std::int64_t value)
{
    whole = static_cast<std::int32_t>(value >> 16);
    fraction = static_cast<std::uint16_t>(value & 0xFFFF);
}
inline std::uint8_t bit(std::uint32_t value, unsigned n) { return static_cast<std::uint8_t>((value >> n) & 1); }

// Parts are drawn with the boss; the combat drawing leaves boss parts out of pass 1.
inline constexpr std::uint8_t PART_PASS = 8;

// What one of the boss's objects does on reaching the water line.
enum class AtWater : std::uint8_t { Vanish = 0, Splash = 1, Pass = 2 };

// The row of `gun_patterns` a gun's shell follows until its launch.
struct GunPattern {
    std::uint8_t gun;
    std::uint8_t pattern;

    bool operator==(GunPattern const&) const = default;
};

// What the boss keeps on each object it launches: its rule at the water line
// and, for a shell, its aim and the pattern it rides until its launch. An
// object without one vanishes at the water line and flies as one that was
// never aimed.
struct Shot {
    AtWater at_water;
    bool aimed;
    std::uint16_t angle; // 2048 a turn
    std::optional<GunPattern> pattern;

    // The angle it flies at: straight down until it is aimed.
    std::uint16_t heading() const { return aimed ? angle : UNAIMED; }

    static constexpr std::uint16_t UNAIMED = 0x600;
    bool operator==(Shot const&) const = default;
};

struct Fight {
    Boss4 const& p;
    enemies::EnemyCtx& ctx;
    enemies::EnemySlot& slot;

    Boss4State& s = slot.type_state.as<Boss4State>();

    Phase phase() const { return phase_of<Phase>(slot); }
    void go(Phase phase) { set_phase(slot, phase); }
    std::int32_t timer() const { return s.timer; }
    void set_timer(std::int32_t v) { s.timer = v; }
    Target hit_target() const { return s.hit_target; }
    void set_hit_target(Target v) { s.hit_target = v; }
    std::int32_t own_health() const { return s.own_health; }
    void set_own_health(std::int32_t v) { s.own_health = v; }
    std::int32_t flash() const { return s.flash; }
    void set_flash(std::int32_t v) { s.flash = v; }
    std::uint16_t ticks() const { return s.ticks; }

    // Sine of the combat tables, 2048 units a turn; $4000 is 1.0.
    std::int32_t sine(std::int32_t angle) const;
    std::int32_t cosine(std::int32_t angle) const { return sine(angle + 512); }
    std::uint16_t step_random() { return ctx.random().step_slow(); }
    // Advances the word and gives bit 0 of the value before the step.
    bool parity_odd()
    {
        auto const before = ctx.random().word();
        step_random();
        return (before & 1) != 0;
    }
    // Every enemy-owned object is gone.
    bool waited() const;
    void signal(game_types::GameSignal const& s) { ctx.signals().push_back(s); }
    void palette(game_types::PaletteOp const& op) { enemies::push_palette_signal(ctx, op); }
    void sound(std::size_t index) { enemies::queue_table_sound(ctx, index); }
    std::int32_t drift_vx() const { return -4 * ONE - static_cast<std::int32_t>(ctx.tables().drip.drift_speed); }
    std::int32_t splash_life() const { return ctx.tables().drip.splash_life; }

    // Boss parts other than links, in list order.
    std::vector<std::size_t> live_part_indices() const;
    combat::AmbientObject* part_at(std::size_t n);
    bool part_destroyed(std::size_t n);
    void remove_kinds(std::initializer_list<combat::AmbientKind> kinds);
    void spawn_parts(std::vector<SpritePiece> const& pieces);
    bool step_parts_toward(Pose const& pose, std::size_t count);
    void throw_claw(std::size_t n);
    void destroy_part(std::size_t index, bool with_overlay);
    void step_parts();
    void step_part(std::size_t i);
    void follow(combat::AmbientObject& o) const;
    std::optional<combat::HitBox> placed_box(combat::AmbientObject const& o) const;
    void part_contact(combat::AmbientObject const& o);
    void claw_contact(combat::AmbientObject const& o);
    void add_links(std::size_t claw);
    void drop_links();
    std::pair<std::int64_t, std::int64_t> from_boss(std::int32_t dx, std::int32_t dy) const;
    void lay_chain(combat::AmbientObject const& claw, std::pair<std::int64_t, std::int64_t> target);
    void home_again(combat::AmbientObject& o);
    bool sink_part(combat::AmbientObject& o);
    void step_bow_gun(combat::AmbientObject& o);
    void step_gun(std::size_t i);
    void armed_gun(std::size_t i);
    void step_flame(combat::AmbientObject& o);
    // The claws (boss4_claws.cpp).
    void step_claw(std::size_t i);
    void throw_hull_claw(std::size_t i);
    void reach_out(std::size_t i);
    void reel_in(std::size_t i);
    void step_wreck_claw(std::size_t i);
    void wreck_reach_out(std::size_t i);
    void wreck_reel_in(std::size_t i);
    void claw_spray(combat::AmbientObject const& o);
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
    void spawn_water(combat::AmbientKind kind, std::int32_t x, std::int32_t life, std::int32_t vx);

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
    bool owned(combat::CombatObject const& o) const
    {
        return o.parent == ctx.instances().current_index() && o.active != 0;
    }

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
    // The anchor and the bob a form of the boat starts from.
    void moor(Offset anchor, Bob const& bob);
    void motion();
    void hit_box();
    void target_part(std::size_t n);
    void wreck();
    void burn(std::int32_t health);
    void finish();
    bool defeat_completed() const;
};

} // namespace quillon::bosses::boss4
