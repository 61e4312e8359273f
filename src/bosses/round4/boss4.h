#pragma once

// The round-4 boss: a gunboat whose hull rides, lunges and shells the player,
// then blows up and sinks, and a wreck with two claws, a gun and a burning
// core that rises in its place. Most parameters are operands of the
// cartridge's own boss routines, read only after the instruction words around
// them check out. The fight's state lives in the slot, its own state and the
// ambient and combat objects the boss spawns.

#include "bosses/kit/boss_tick.h"
#include "core/result.h"
#include "enemies/handler.h"
#include "game_types/palette_op.h"
#include "rom/image.h"

#include <array>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

namespace quillon::bosses {

inline constexpr std::uint64_t BOSS4_ROUTINE = 0x2D9E8;
inline constexpr std::uint32_t HULL_PLANE_CODE = 0x2DC18;
inline constexpr std::uint32_t WRECK_PLANE_CODE = 0x2E20C;

using Offset = std::pair<std::int32_t, std::int32_t>; // (x, y)

struct Box {
    std::int32_t dx = 0;
    std::int32_t dy = 0;
    std::int32_t half_width = 0;
    std::int32_t half_height = 0;

    bool operator==(Box const&) const = default;
};

struct Boss4Effects {
    std::array<std::pair<std::uint32_t, std::uint32_t>, 4> flash_records {};
    std::array<std::uint16_t, 8> charge_colours {};
    Box bow_wave_box;
    Offset steam_offset {};
    std::array<std::uint16_t, 4> charge_end_colours {};
    struct SteamGate {
        std::int32_t min_timer = 0;
        std::int32_t mask = 0;
        bool operator==(SteamGate const&) const = default;
    } steam_gate;
    struct SteamAngle {
        std::uint16_t random_mask = 0;
        std::uint16_t base = 0;
        bool operator==(SteamAngle const&) const = default;
    } steam_angle;
    struct SteamRadiusLife {
        std::int32_t radius = 0;
        std::int32_t life = 0;
        bool operator==(SteamRadiusLife const&) const = default;
    } steam_radius_life;
    std::array<std::uint32_t, 3> band_tiles {};
    std::uint32_t flash_mask = 0;
    std::int32_t surge_carry_x = 0;
    std::uint16_t steam_mapping = 0;
    std::uint16_t band_address = 0;
    std::uint16_t bow_wave_lifetime = 0;
    std::uint8_t charge_flash_count = 0;
    std::uint8_t bow_wave_power = 0;

    bool operator==(Boss4Effects const&) const = default;
};

// The wake's spray: a drop every few ticks while the boat rides between two heights.
struct SplashCode {
    std::int32_t min_y = 0;
    std::int32_t max_y = 0; // exclusive
    std::int32_t x_step_shift = 0;
    std::int32_t y_mask = 0;
    std::int32_t y_add = 0;
    std::int32_t life = 0;
    std::uint16_t period_mask = 0; // a drop on ticks with none of these bits
    std::uint16_t front_bit = 0;   // ticks with this bit draw the drop in the front pass
    std::uint16_t x_step_mask = 0;

    bool operator==(SplashCode const&) const = default;
};

// The sinking hull's water columns.
struct PlumeCode {
    std::int32_t min_y = 0;
    std::int32_t min_timer = 0;
    std::int32_t period_mask = 0;
    std::int32_t x_spread_mask = 0;
    std::int32_t column_y = 0;
    std::uint8_t sound = 0;

    bool operator==(PlumeCode const&) const = default;
};

// The smoke puffs (also a shot-down shell's), the steam clouds of the hull's
// wreck, and how high above the boat the plume's smoke rises.
struct SmokeDebrisCode {
    std::uint16_t smoke_mapping = 0;
    std::uint16_t smoke_attr = 0;
    std::int32_t smoke_move = 0;
    std::uint32_t smoke_gravity = 0;
    std::uint16_t cloud_mapping = 0;
    std::uint16_t cloud_attr_base = 0; // plus a random 0..15
    std::uint32_t cloud_gravity = 0;
    std::int32_t cloud_life = 0;
    std::int32_t plume_smoke_height = 0;

    bool operator==(SmokeDebrisCode const&) const = default;
};

struct CramInstall {
    game_types::palette::Colours colours {};
    std::uint16_t count = 0;
    std::uint8_t line = 0;

    bool operator==(CramInstall const&) const = default;
};

// One shot pattern of a deck gun: the shell rides a curve beside the boat, is held, then launches.
// The members are the record's words in order.
struct ShotPattern {
    std::int32_t spawn_dx = 0, spawn_dy = 0; // from the boss
    std::int32_t start_angle = 0;            // 2048 units a turn
    std::int32_t angle_step = 0;             // per tick of age
    std::int32_t radius_x = 0, radius_y = 0; // of the curve
    std::int32_t curve_ticks = 0;
    std::int32_t hold_ticks = 0;           // after the curve; it launches at age curve_ticks + hold_ticks - 1
    std::int32_t drift_x = 0, drift_y = 0; // each tick on the curve and while held

    bool operator==(ShotPattern const&) const = default;
};
using GunPatterns = std::array<ShotPattern, 3>;

struct SpritePiece {
    std::int32_t dx = 0; // from the boss
    std::int32_t dy = 0;
    std::uint16_t flags = 0;
    std::uint16_t tile = 0;
    std::uint8_t size = 0;

    bool operator==(SpritePiece const&) const = default;
};

struct ClawDrop {
    std::int32_t depth = 0;
    std::uint16_t tile = 0;

    bool operator==(ClawDrop const&) const = default;
};

// A destroyed part's debris, and the pickup it leaves.
struct Debris {
    std::int32_t vx_base = 0;
    std::int32_t vy_base = 0;
    std::int32_t life = 0;
    std::int32_t ay = 0;
    std::int32_t pickup_x = 0;
    std::uint8_t pickup_kind = 0;
    std::int32_t pickup_y = 0;
    std::int32_t pickup_value = 0;

    bool operator==(Debris const&) const = default;
};

using Pose = std::vector<Offset>;

struct Boss4Parts {
    std::vector<SpritePiece> hull_pieces;
    std::vector<SpritePiece> wreck_pieces;
    Pose pose_regroup;
    Pose pose_gun_low;
    Pose pose_gun_high;
    Pose pose_gun_high_broken;
    Pose pose_sink;
    Pose pose_sink_broken;
    Pose pose_ram_ready;
    Pose pose_claw;
    Pose pose_ram;
    ClawDrop claw_drop_0;
    ClawDrop claw_drop_1;
    Offset claw_reach {};
    std::int64_t chain_links = 0;
    Offset chain_anchor {};
    struct SprayBand {
        std::int32_t top = 0;
        std::int32_t bottom = 0;
        bool operator==(SprayBand const&) const = default;
    } spray_band;
    std::int32_t debris_vx = 0;
    std::int32_t debris_gravity = 0;
    std::array<std::uint16_t, 8> flame_attributes {};
    std::array<std::pair<std::int32_t, std::int32_t>, 4> burn_steps {}; // (health threshold, byte map address)
    Offset gun_recoil {};
    struct ClawContactSize {
        std::int32_t half_width = 0;
        std::int32_t half_height = 0;
        bool operator==(ClawContactSize const&) const = default;
    } claw_contact_size;
    std::int32_t cannon_out_x = 0;
    std::int32_t cannon_in_x = 0;
    std::int32_t part3_dy = 0;
    std::int32_t part3_dy_end = 0;
    Offset claw_splash_offset {};
    std::int32_t gun_health = 0;
    std::int32_t claw_hold = 0;
    std::int32_t claw_return_x = 0;
    std::int32_t claw_return_x_16 = 0;
    struct SprayYLife {
        std::int32_t y = 0;
        std::int32_t life = 0;
        bool operator==(SprayYLife const&) const = default;
    } spray_y_life;
    std::int32_t sink_line = 0;
    Debris debris;
    std::uint16_t debris_tile = 0;
    std::int32_t bow_recoil = 0;
    std::uint32_t part3_tiles = 0;
    std::uint16_t chain_tile = 0;
    std::uint16_t claw_open_tile = 0;
    std::uint16_t flame_tile = 0;
    std::uint8_t burn_sound = 0;
    std::uint8_t contact_damage = 0;
    std::uint8_t claw_sound = 0;

    bool operator==(Boss4Parts const&) const = default;
};

struct Bob {
    std::int32_t x_speed = 0, x_amplitude = 0, x_angle = 0, y_speed = 0, y_amplitude = 0, y_angle = 0;

    bool operator==(Bob const&) const = default;
};

// One of the core surge's shots: spawn offset, velocity in whole pixels a tick, acceleration in 16.16.
struct SurgeShot {
    std::int32_t dx = 0, dy = 0, vx = 0, vy = 0, ax = 0, ay = 0;

    bool operator==(SurgeShot const&) const = default;
};

struct Boss4 {
    Boss4Parts parts;
    std::array<SurgeShot, 4> surge_shots {};
    Boss4Effects effects;
    // The pickup the wake leaves every 512 ticks, at one of four heights in turn.
    struct WakePickup {
        std::int32_t x = 0;
        std::uint8_t kind = 0;
        std::array<std::int32_t, 4> ys {};
        bool operator==(WakePickup const&) const = default;
    } wake_pickup;
    // The hull's own colours, put back when its hit flash ends: the first twelve of line 0, and line 1.
    std::array<std::uint16_t, 12> hull_colours {};
    game_types::palette::Colours hull_line_1 {};
    SplashCode wake_spray;
    PlumeCode plume;
    Box hull_box;
    Box wreck_box;
    Offset hull_scroll_offset {};
    Offset wreck_scroll_offset {};
    Offset hull_anchor {};
    Offset wreck_anchor {};
    Bob hull_bob;
    Bob wreck_bob;
    std::uint32_t hull_health = 0;
    std::uint32_t core_health = 0;
    struct BowShell {
        std::int32_t x_step = 0;
        std::uint16_t mapping = 0;
        std::uint16_t power = 0;
        bool operator==(BowShell const&) const = default;
    } bow_shell;
    struct Bomb {
        std::int32_t gravity = 0;
        std::uint16_t mapping = 0;
        std::uint16_t power = 0;
        bool operator==(Bomb const&) const = default;
    } bomb;
    std::array<GunPatterns, 3> gun_patterns {};
    std::array<std::uint16_t, 16> shell_mappings {};
    std::array<std::uint16_t, 4> shell_attributes {};
    std::int32_t claw_health = 0;
    struct MuzzleFlash {
        std::int32_t x = 0;
        std::uint16_t mapping = 0;
        std::int32_t y = 0;
        bool operator==(MuzzleFlash const&) const = default;
    } muzzle_flash;
    CramInstall cram_install;
    SmokeDebrisCode smoke;
    std::int32_t intro_ticks = 0;
    struct Mortar {
        std::int32_t dx = 0, dy = 0, x_step = 0, vy = 0;
        std::uint16_t mapping = 0;
        std::uint8_t power = 0;
        bool operator==(Mortar const&) const = default;
    } mortar;
    std::array<std::uint16_t, 14> ember_mappings {};
    std::array<std::uint8_t, 2> contact_damages {};
    std::uint16_t surge_mapping = 0;
    std::uint16_t wave_flash_mapping = 0;
    std::uint8_t regroup_sound = 0;
    std::uint8_t charge_end_sound = 0;
    std::uint8_t start_sound = 0;
    std::uint8_t shell_power = 0;
    std::uint8_t ready_sound = 0;
    std::uint8_t bow_sound = 0, gun_sound = 0, mortar_sound = 0, bomb_sound = 0, surge_shot_sound = 0, surge_sound = 0,
                 wave_sound = 0, wreck_smoke_sound = 0, sinking_sound = 0, lunge_sound = 0, charge_sound = 0;

    bool operator==(Boss4 const&) const = default;
};

// The fight's phases by the cartridge's jump-table offsets: the engine hands a hurt back to the phase it
// interrupted by this number, and an offset the table does not hold ends the fight. The aliases run the
// phase they stand for.
enum class Boss4Phase : std::uint16_t {
    Start = 0,
    Intro = 4,
    Advance = 8,
    BowGun = 12,
    BackOff = 16,
    DeckSalvo = 20,
    Lunge = 24,
    ReturnAlias = 28,
    Return = 32,
    Charge = 36,
    CoolDown = 40,
    HullWreck = 44,
    WreckRise = 48,
    GunAim = 52,
    GunFire = 56,
    Settle = 60,
    GunSalvo = 64,
    Sink = 68,
    Salvo2AliasA = 72,
    Salvo2AliasB = 76,
    Salvo2 = 80,
    BombingAlias = 84,
    Bombing = 88,
    Withdraw = 92,
    RamAlias = 96,
    RamApproach = 100,
    ClawStrike = 104,
    Ram = 108,
    BackWater = 112,
    RamShortA = 116,
    RamShortB = 120,
    CoreCharge = 124,
    CoreSurge = 128,
    Sinking = 132,
    End = 136,
};
inline constexpr std::size_t BOSS4_PHASES = 35;

// What the boss is being hit on: the hull, the wreck's guns and claws, or its core.
enum class Boss4Target : std::uint8_t { Hull = 0, Gun = 1, Claw = 2, Core = 3 };

// A bob on one axis: its angle moves by the speed each tick, and the position
// swings about the anchor by the amplitude.
struct BobAxis {
    std::int8_t amplitude;
    std::int8_t speed;

    bool operator==(BobAxis const&) const = default;
};

// The fight's own state.
struct Boss4State {
    std::int32_t timer;  // the phase's count
    std::int32_t volley; // the bow gun's: 1 the first three shots, 0 the descent, -1 the last three
    BobAxis bob_x;
    BobAxis bob_y;
    std::int32_t bob_x_angle;
    std::int32_t bob_y_angle;
    std::int32_t flash;      // ticks left of the hit flash
    std::int32_t drift;      // the sinking's pixels a tick, slowing
    std::int32_t claw_count; // the claw's reach and hold, counted down; its mapping once it grips
    std::int32_t claw_target_x;
    std::int32_t claw_target_y;
    std::int32_t box_is_part; // not 0: the hit box this tick is a part's
    std::int32_t own_health;  // the hull's, a gun's or the core's
    Boss4Target hit_target;
    std::uint8_t cleared;      // not 0 once the stage clear was signalled
    std::uint16_t ticks;       // ticks of the fight so far; paces the wake and the sprays
    std::int32_t intro_slowed; // not 0 once the intro's descent slowed down
    std::int32_t rise_ticks;   // the wreck's rise
    std::int32_t anchor_x;     // the point the bob swings around; its low word also serves as a fraction
    std::int32_t anchor_y;

    bool operator==(Boss4State const&) const = default;
};

Result<Boss4Effects> read_boss4_effects(rom::RomBytes rom);
Result<SplashCode> read_splash_code(rom::RomBytes rom);
Result<PlumeCode> read_plume_code(rom::RomBytes rom);
Result<SmokeDebrisCode> read_smoke_debris_code(rom::RomBytes rom);
Result<CramInstall> read_cram_install(rom::RomBytes rom);
Result<ShotPattern> read_shot_pattern(rom::RomBytes rom, std::uint64_t position);
Result<GunPatterns> read_gun_patterns(rom::RomBytes rom, std::uint64_t position);

Result<std::vector<SpritePiece>> read_piece_list(rom::RomBytes rom, std::uint64_t position, std::uint16_t tile_base);
Result<Pose> read_offset_list(rom::RomBytes rom, std::uint64_t position);
Result<Boss4Parts> build_boss4_parts(rom::RomBytes rom);

Result<Boss4> load_boss4(rom::RomBytes rom);
Result<std::shared_ptr<enemies::EnemyHandler const>> new_boss4_handler(rom::RomBytes rom);

class Boss4Handler final : public BossFamilyHandler {
public:
    explicit Boss4Handler(Boss4 params)
        : m_params(std::move(params))
    {
    }

    Boss4 const& params() const { return m_params; }

    std::string name() const override;
    void update(enemies::EnemyCtx& ctx, enemies::EnemySlot& slot, combat::SpawnRecord const& record,
                assets::CollisionMap const& terrain) const override;
    std::uint8_t hit_class(enemies::EnemySlot const& slot, std::uint16_t type, std::uint8_t power) const override;
    bool engine_motion() const override { return false; }

private:
    Boss4 m_params;
};

} // namespace quillon::bosses
