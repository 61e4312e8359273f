#pragma once

// The whole combat state of one section part: its spawn records and their
// instances, the combat and ambient objects, the player's weapons, the
// tables read once from the cartridge, the round's handlers, the art combat
// draws with, and the run values the HUD shows. A copy shares only the
// handlers, which never change after the build.

#include "combat/art.h"
#include "combat/hit_boxes.h"
#include "combat/loading.h"
#include "combat/objects.h"
#include "combat/random.h"
#include "combat/rom_tables.h"
#include "combat/spawn_list.h"
#include "core/copy_on_write.h"
#include "core/result.h"
#include "enemies/ctx.h"
#include "enemies/instance.h"
#include "enemies/registry.h"
#include "rom/image.h"
#include "section_combat/outcome.h"
#include "stage/parts.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <vector>

namespace quillon::section_combat {

inline constexpr std::uint16_t STAR_GONE = 0xFFFF; // a ThrownStar's age once it has ended

// One star of the eight-way burst; position and velocity in 16.16.
struct ThrownStar {
    std::uint32_t hit_pending = 0;
    std::uint32_t hit_serial = 0;
    std::int64_t serial = 0;
    std::uint16_t has_flip_bits = 0;
    std::uint16_t flip_bits = 0;
    combat::Turn turn;
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::int32_t vx = 0;
    std::int32_t vy = 0;
    std::uint16_t mapping = 0;
    std::uint16_t age = 0;
    std::uint8_t layer = 0;
    std::uint8_t in_water = 0;
    std::uint8_t probe_terrain = 0;
    std::uint8_t facing_left = 0;
    std::uint8_t power = 0;
    std::uint8_t direction = 0;

    bool operator==(ThrownStar const&) const = default;
};

// A spent star stuck in a wall or tumbling away.
struct FallenStar {
    std::uint8_t tumbling = 0;
    std::int32_t turn_step = 0;
    std::uint64_t turn_index = 0;
    std::int64_t serial = 0;
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::int32_t vx = 0;
    std::int32_t vy = 0;
    std::int32_t ax = 0;
    std::int32_t ay = 0;
    std::uint16_t x_frac = 0;
    std::uint16_t y_frac = 0;
    std::uint16_t mapping = 0;
    std::uint16_t attr = 0;
    std::int16_t timer = 0;
    std::uint8_t layer = 0;

    bool operator==(FallenStar const&) const = default;
};

inline constexpr std::uint32_t SWING_SWINGING = 0;
inline constexpr std::uint32_t SWING_PENDING = 1; // its last hit waits as a pending attack
inline constexpr std::uint32_t SWING_NONE = 2;

// The sword's swings and the kicks, one row each of the swing table. The powered
// swings are those of the power-up's stance. The kick is the dive kick and the
// kick from horseback; it may outlast its duration while the player's tick holds
// it. The board kick lasts as long as the board's jump. The running slash cuts
// through what it hits.
enum class SwingKind : std::uint8_t {
    Slash = 0, // standing, and the throw's follow-up
    CrouchSlash = 1,
    AirSlash = 2, // jumping, or kicked off a wall
    Kick = 3,
    BoardKick = 4,
    RunningSlash = 5,
    HangSlash = 6,
    PoweredSlash = 7,
    PoweredCrouchSlash = 8,
    PoweredAirSlash = 9,
    PoweredHangSlash = 10,
    RideSlash = 11,
    PoweredRideSlash = 12,
    BoardSlash = 13,
    PoweredBoardSlash = 14,
};
inline constexpr std::size_t SWING_KIND_COUNT = 15;

// Riding fixes the kicks' origin apart from the slashes'.
constexpr bool is_kick(SwingKind kind) { return kind == SwingKind::Kick || kind == SwingKind::BoardKick; }

struct MeleeSwing {
    std::uint32_t state = SWING_NONE;
    std::uint32_t hit_serial = 0;
    std::uint64_t swing_serial = 0;
    std::uint16_t timer = 0;
    SwingKind kind = SwingKind::Slash;

    bool operator==(MeleeSwing const&) const = default;
};

struct CarriedHit {
    std::uint8_t flag = 0;
    std::uint32_t serial = 0;

    bool operator==(CarriedHit const&) const = default;
};

struct WeaponOrigin {
    std::uint8_t flag = 0; // bit 0: the origins replace the player's position
    std::array<std::pair<std::int32_t, std::int32_t>, 2> origins {};

    bool operator==(WeaponOrigin const&) const = default;
};

// The player's state of the tick, written by the player's tick.
struct PlayerBlock {
    std::int32_t vertical_speed = 0; // 8.8
    std::int32_t run_speed = 0;      // 16.16
    std::uint8_t swing_extended = 0;
    std::uint8_t guarding = 0;
    std::uint8_t projectile_immune = 0;
    std::uint8_t down_held = 0;
    std::uint8_t player_layer = 0;
    std::uint8_t airborne = 0;
    std::uint8_t burst_done = 0;
    std::uint8_t powered = 0;

    bool operator==(PlayerBlock const&) const = default;
};

// A stage target the stage objects register for the slash-or-throw choice.
struct StageTarget {
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::uint8_t layer = 0;

    bool operator==(StageTarget const&) const = default;
};

// A hit on the player; tag 2 is none.
struct ContactHit {
    std::uint64_t source = 0;
    std::uint8_t damage = 0;
    std::uint8_t tag = NO_HIT;
    std::uint16_t code = 0;
    std::uint8_t weapon_flags = 0;
    std::uint8_t hurt_kind = 0; // the contact hand-over carries the tick's player effect here

    bool operator==(ContactHit const&) const = default;
};

inline constexpr std::uint8_t PUSH_BACK_NONE = 255;

// The push-back a kind-30 signal starts.
struct TimedEffect {
    std::int32_t x = 0;
    std::uint32_t value = 0;
    std::uint8_t tag = PUSH_BACK_NONE;

    bool operator==(TimedEffect const&) const = default;
};

// The section's ambient particles.
struct AmbientGenerator {
    std::uint16_t ticks = 0;
    std::int16_t countdown = 0;
    std::uint16_t seconds = 0;
    combat::ParticleGenerator kind = combat::ParticleGenerator::None;

    bool operator==(AmbientGenerator const&) const = default;
};

struct ExtraArtState {
    combat::TileMap tiles;
    combat::MappingTable mappings;

    bool operator==(ExtraArtState const&) const = default;
};

inline constexpr std::uint8_t RIDING_HORSE = 0;
inline constexpr std::uint8_t RIDING_BOARD = 1;
inline constexpr std::uint8_t ON_FOOT = 2;

// The sprite mappings: read-only in play, so copies of a context share them.
using SharedMappingTable = CopyOnWrite<combat::MappingTable>;

// The player's weapons: stars in flight and fallen, the sword's swing and its
// box, the shield and the ninjutsu stock, and the rules the options set.
struct Weapons {
    std::optional<std::uint64_t> player_anim;
    std::vector<ThrownStar> thrown_stars;
    std::vector<FallenStar> fallen_stars;
    std::vector<std::uint8_t> weapon_sounds;
    std::optional<std::uint32_t> queued_hit;
    CarriedHit carried_hit;
    MeleeSwing swing;
    std::array<std::pair<std::int32_t, std::int32_t>, 8> turn_vectors {};
    std::array<std::uint16_t, 28> turn_table {};
    WeaponOrigin fixed_weapon_origin;
    std::uint8_t swing_box_valid = 0;
    combat::HitBox swing_box;
    PlayerBlock player_block;
    std::uint8_t weapon_mode = 2; // 0 sword only, 1 throw only, 2 automatic
    std::uint8_t shield_hits = 0;
    std::uint8_t ninjutsu_stock = 0;
    std::uint8_t ninjutsu_byte = 0;
    std::uint8_t ninjutsu_refill = 0;
    std::array<std::uint8_t, 2> ninjutsu_bytes {};
    std::uint8_t melee_only = 0;
    std::uint8_t infinite_stars = 0;

    // A restart after a death: no star, swing or shield left, the stock refilled.
    void restart();

    bool operator==(Weapons const&) const = default;
};

// The part's objects: the spawn records and one enemy slot for each, the
// combat and ambient objects, and the object ids free for reuse. An object
// that holds an id gives it back when it goes.
struct PartObjects {
    std::vector<combat::SpawnRecord> spawn_records;
    std::vector<enemies::EnemySlot> slots; // one per record, same order
    std::vector<combat::CombatObject> combat_objects;
    std::vector<combat::AmbientObject> ambient_objects;
    std::vector<std::uint16_t> free_ids;
    AmbientGenerator ambient_generator;

    // Drops the objects that ended, keeping the order; with keep_touching, those that touch the player stay.
    void retain_live_combat_objects(bool keep_touching);
    // Drops every combat object.
    void clear_combat_objects();

    bool operator==(PartObjects const&) const = default;
};

// What the build reads once: the cartridge's tables, the round's handlers and
// the art combat draws with.
struct CombatData {
    combat::CombatRomTables tables;
    enemies::HandlerRegistry registry;
    std::vector<std::uint16_t> player_mappings;
    SharedMappingTable mappings;
    std::map<std::uint16_t, std::uint16_t> object_art_bases;
    combat::TileMap resident_tiles;
    combat::TileMap alternate_tiles;
    combat::TileMap powered_tiles;
    ExtraArtState extra_art;

    bool operator==(CombatData const&) const = default;
};

// What one step hands the next: attacks and hits waiting, the player's
// contact, the push-back, and the stage targets of the tick.
struct HandOvers {
    std::optional<std::uint64_t> tick_handoff;
    std::optional<std::uint64_t> tick_handoff_next;
    std::vector<HitEntry> screen_attack_hits;
    std::uint64_t attack_count = 0;
    std::vector<enemies::TargetBox> aux_list;
    std::vector<StageTarget> aux_pairs;
    std::optional<std::uint32_t> pending_player_event;
    ContactHit contact_hit;
    ContactHit contact_hit_prev;
    TimedEffect timed_effect;
    std::uint64_t attack_serial = 0;
    std::uint32_t attack_id_counter = 0;

    // A restart after a death: nothing waits for the player.
    void restart();

    bool operator==(HandOvers const&) const = default;
};

// The run values the HUD shows and that outlive a death.
struct RunValues {
    std::uint32_t score = 0;
    std::uint32_t displayed_score = 0;
    std::uint32_t seconds = 0;
    std::uint16_t shurikens = 0; // 999: infinite
    std::uint8_t health = 0;
    std::uint8_t max_health = 0;
    std::uint8_t lives = 0;
    std::uint16_t section_shurikens = 0;
    std::uint16_t invulnerable_timer = 0;
    std::uint8_t invincible = 0;
    std::uint8_t difficulty = 0; // the game options' level, which the handlers' per-level tables take
    std::uint8_t player_dead = 0;

    // A restart after a death: full health, the part's stock, no protection.
    void restart();

    bool operator==(RunValues const&) const = default;
};

// The tick's state: the view, the clock, the random numbers and the flags
// the game sets for combat and combat sets for the game.
struct TickState {
    std::int32_t view_width = 320;
    std::int32_t view_min_x = 0;
    std::int32_t view_max_x = 2147483647;
    std::uint64_t tick_count = 0;
    std::uint64_t tick_aux = 0;
    std::uint64_t player_frame = 1;
    combat::Random random;
    std::uint32_t player_input = 0;
    std::uint8_t forced_contact = 0; // tick_flags: a forced contact and its damage
    std::uint8_t forced_contact_damage = 0;
    std::array<std::uint8_t, 3> enemy_tick_bytes {}; // the first counts extra instances of type $FC
    std::uint8_t part_flag = 0;
    std::uint16_t enemy_tick_word = 0;
    std::uint8_t combat_paused = 0;
    std::uint8_t damaged_this_tick = 0;
    std::uint8_t vulnerable = 0;
    std::uint8_t player_box_off = 0;
    std::uint8_t defer_hits = 0;
    std::uint8_t enemy_tick_byte = 0; // while set, defeats add no score
    std::uint8_t riding = ON_FOOT;
    std::uint8_t hurt_kind = 0;
    std::uint8_t projectile_damage = 0;
    std::uint8_t sound_event_2 = 0;
    std::uint8_t sound_event_16 = 0;
    std::uint8_t sound_event_31 = 0;
    std::uint8_t hazard_damage = 0;
    std::uint8_t enemy_tick_flag = 0;
    bool hit_stop = false; // the game freezes play for a tick and clears it

    bool operator==(TickState const&) const = default;
};

// A section part's combat, in six parts that the combat step, the game and the
// tests reach by name; the context owns them so that it copies and compares whole.
class CombatContext {
public:
    // Out of line for the same reason as the game's: every includer would
    // otherwise compile the copy of each container in the parts.
    CombatContext();
    CombatContext(CombatContext const&);
    CombatContext(CombatContext&&) noexcept;
    CombatContext& operator=(CombatContext const&);
    CombatContext& operator=(CombatContext&&) noexcept;
    ~CombatContext();

    Weapons& weapons() { return m_weapons; }
    Weapons const& weapons() const { return m_weapons; }
    PartObjects& objects() { return m_objects; }
    PartObjects const& objects() const { return m_objects; }
    CombatData& data() { return m_data; }
    CombatData const& data() const { return m_data; }
    HandOvers& hand_overs() { return m_hand_overs; }
    HandOvers const& hand_overs() const { return m_hand_overs; }
    RunValues& run() { return m_run; }
    RunValues const& run() const { return m_run; }
    TickState& tick() { return m_tick; }
    TickState const& tick() const { return m_tick; }

    bool operator==(CombatContext const&) const;

private:
    Weapons m_weapons;
    PartObjects m_objects;
    CombatData m_data;
    HandOvers m_hand_overs;
    RunValues m_run;
    TickState m_tick;
};

Result<CombatContext> load_section_combat(rom::RomBytes rom, stage::StageId id, enemies::Registrations registrations);
// The state of a restart after a death, on a freshly built context.
void reset_section_combat(CombatContext& context);

} // namespace quillon::section_combat
