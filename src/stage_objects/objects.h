#pragma once

// What a stage part holds besides terrain and enemies: the object records of
// the part, the live devices made from them (platforms, lifts, pistons, item
// boxes, the laser...), the short-lived effects they leave (pickups, bombs,
// debris, walkers, sparkles, bursts) and the cartridge constants they run on.

#include "combat/hit_boxes.h"
#include "core/result.h"
#include "render/color.h"
#include "rom/image.h"
#include "stage/parts.h"
#include "stage_objects/ports.h"

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <type_traits>
#include <utility>
#include <vector>

namespace quillon::render {
class Frame;
class TileSource;
} // namespace quillon::render

namespace quillon::player {
struct TerrainDevice;
}

namespace quillon::stage_objects {

using Box = combat::BoxOffset;

inline constexpr std::size_t MAX_RECORDS = 32;
inline constexpr std::size_t MAX_DEVICES = 24;
inline constexpr std::size_t MAX_PICKUPS = 8;

struct StageObjectRecord {
    std::uint64_t address = 0;
    std::int32_t x_min = 0, x_max = 0, y_min = 0, y_max = 0;
    std::int32_t x = 0, y = 0;
    std::uint16_t kind = 0;
    std::uint16_t param = 0;

    bool operator==(StageObjectRecord const&) const = default;
};

// What the laser's parts are doing.
enum class SegmentState : std::uint8_t { Growing = 0, Out = 4, Retracting = 8 };
enum class HeadState : std::uint8_t { ComingIn = 0, Hunting = 4, Locked = 8, Waiting = 12, Leaving = 16 };
enum class LaserPhase : std::uint8_t { Starting = 0, Running = 1, Finished = 2 };
// Absent: no core, the next step starts one afresh; Starting: not yet put where it aims; Placed: follows the aim.
enum class CoreMode : std::int32_t { Starting = 0, Placed = 1, Absent = 2 };
enum class CoreState : std::uint8_t { Charging = 0, Circling = 4, Firing = 8, Leaving = 12 };
enum class FlashMode : std::uint8_t { Watching = 0, Flashing = 1, Leaving = 2 };

struct LaserSegment {
    std::int32_t step_x = 0, step_y = 0;     // 16.16 per tick
    std::int32_t extent_x = 0, extent_y = 0; // 16.16 from the laser origin
    std::int32_t timer = 0;
    std::uint16_t attr = 0;
    SegmentState state = SegmentState::Growing;

    bool operator==(LaserSegment const&) const = default;
};

inline constexpr std::uint8_t SPARK = 0;
inline constexpr std::uint8_t SWIRL = 1;

// A spark's x and y are 16.16; a swirl's are whole pixels.
struct LaserParticle {
    std::uint8_t variant = SPARK;
    std::uint8_t started = 0;
    std::uint16_t seed = 0;  // spark
    std::int16_t launch = 0; // spark: $FFFE or $FFFF
    std::int32_t offset = 0; // spark, 16.16 from the core
    std::int32_t drift = 0;  // spark, 16.16 per tick
    std::int32_t vy = 0;     // spark, 16.16
    std::uint16_t angle = 0; // swirl
    std::uint16_t speed = 0; // swirl
    std::uint16_t frame = 0; // swirl
    std::int32_t radius = 0; // swirl
    std::int32_t life = 0;   // swirl
    std::int32_t x = 0, y = 0;

    bool operator==(LaserParticle const&) const = default;
};

struct AimMarker {
    std::int32_t x = 0, y = 0;
    std::uint16_t attr = 0;

    bool operator==(AimMarker const&) const = default;
};

struct LaserState {
    std::vector<LaserSegment> segments;
    std::vector<LaserParticle> particles;
    std::int32_t head_x = 0, head_y = 0; // 16.16 world
    std::uint16_t head_attr = 0, head_frame = 0;
    HeadState head_state = HeadState::ComingIn;
    std::uint8_t head_count = 0;
    std::uint8_t head_hidden = 1;
    LaserPhase phase = LaserPhase::Starting;
    std::uint8_t markers_shown = 0;
    std::array<AimMarker, 2> markers {};
    CoreMode core_mode = CoreMode::Absent;
    std::int32_t core_x = 0, core_y = 0;
    std::int32_t core_dx = 0, core_dy = 0;
    std::int32_t aim_x = 0, aim_y = 0;
    std::uint16_t core_angle = 0, core_frame = 0;
    std::uint8_t core_done = 0, core_set = 0;
    CoreState core_state = CoreState::Charging;
    std::int8_t core_count = 0;
    std::int16_t hits = 0; // 1..4 locked, -1 lock ended, -2 core gone
    std::uint16_t seed = 0;
    std::uint8_t leaving = 0;
    FlashMode flash_mode = FlashMode::Watching;
    std::uint8_t flash_count = 0;

    bool operator==(LaserState const&) const = default;
};

// Device kinds.
inline constexpr std::uint16_t SHUTTLE = 0, LIFT = 1, FALLING_PLATFORM = 2, PATH_PLATFORM = 3, RIDER_OBSTACLE = 4,
                               DOOR_TRIGGER = 5, SINKING_COLUMN = 6, ITEM_BOX = 8, CRUMBLING_PLATFORM = 9,
                               FUSE_BOMB = 10, PUSHER = 11, PISTON = 12, FLOAT_PLATFORM = 13, LASER = 15,
                               DRIFT_PLATFORM = 16, COLLAPSING_PLATFORM = 17, PINNED_PLATFORM = 28;

// Whether a record of this kind makes a device: 7 and 14 are gaps among the kinds, and no record kind past the
// collapsing platform makes one (pinned platforms come from pin requests).
inline constexpr bool makes_device(std::uint16_t kind)
{
    return kind != 7 && kind != 14 && kind <= COLLAPSING_PLATFORM;
}

struct StageDevice {
    Box box;
    std::uint64_t record = 0;
    std::int32_t x_min = 0, x_max = 0, y_min = 0, y_max = 0;
    std::uint64_t step = 0;
    std::optional<LaserState> laser;
    std::int32_t x = 0, y = 0;
    std::int32_t vx = 0, vy = 0, ax = 0, ay = 0; // 16.16
    std::uint16_t frac_x = 0, frac_y = 0;
    std::int32_t last_player_y = 0;
    std::int32_t base_y = 0;
    std::int32_t timer = 0;
    std::int32_t counter = 0;
    std::uint16_t kind = 0;
    std::uint16_t frame = 0;
    std::uint16_t param = 0;
    std::uint8_t cell = 0;
    std::uint8_t state = 0;
    std::uint8_t layer = 0;
    std::uint8_t solid = 0;
    std::uint8_t off_screen = 0;
    std::uint8_t contact = 0;

    bool operator==(StageDevice const&) const = default;
};

// What a device is doing: each kind that changes its ways has a small enum over the device's state byte.
// A falling platform waits for a player standing on it, then shakes and drops away.
enum class FallingState : std::uint8_t { Waiting = 0, Dropping = 1 };
// A path platform blinks before it sets off, follows its steps, and blinks again before it goes; one that was
// never started only blinks out.
enum class PathState : std::uint8_t { Unstarted = 0, Starting = 1, Moving = 2, Ending = 3 };
// An obstacle that the player's body can break.
enum class ObstacleState : std::uint8_t { Whole = 0, Broken = 1 };
// Up pressed inside a door trigger darkens the stage, every tick from then on.
enum class DoorState : std::uint8_t { Waiting = 0, Darkening = 1 };
enum class ColumnState : std::uint8_t { Standing = 0, Sinking = 1 };
enum class CrumbleState : std::uint8_t { Whole = 0, Crumbling = 1 };
// A fuse bomb is lit by a touch, sparks while it burns, and drops away for a while after the blast.
enum class FuseState : std::uint8_t { Unlit = 0, Burning = 1, Exploded = 2 };
// The stroke a piston makes once its pause at an end runs out.
enum class PistonState : std::uint8_t { FastStroke = 0, SlowStroke = 1 };
// A bobbing float platform sounds once each time the player lands on it.
enum class FloatState : std::uint8_t { Free = 0, Ridden = 1 };
enum class CollapseState : std::uint8_t { Whole = 0, Collapsing = 1 };

template <class State>
requires std::is_enum_v<State>
constexpr State state_of(StageDevice const& device) { return static_cast<State>(device.state); }

template <class State>
requires std::is_enum_v<State>
constexpr void set_state(StageDevice& device, State state) { device.state = static_cast<std::uint8_t>(state); }

// What an item box holds: the items a pickup gives, or a bomb. The two shuriken items differ in their amount.
enum class Item : std::uint8_t {
    Shurikens = 0,
    ShurikensAlt = 1,
    PowerUp = 2,
    ExtraLife = 3,
    Ninjutsu = 4,
    Health = 5,
    FullHealth = 6,
    Bomb = 7,
};

// Shuriken items are never given while the player fights with the sword alone.
constexpr bool shuriken_item(std::uint8_t item) { return item <= static_cast<std::uint8_t>(Item::ShurikensAlt); }

// A pickup breaks out of its box, is set up, holds, blinks before it goes, and once collected rises and vanishes.
enum class PickupState : std::uint8_t {
    BreakBox = 0,
    SetUp = 1,
    Hold = 2,
    Blink = 3,
    Collected = 4,
    Rise = 5,
    Vanish = 6
};

struct Pickup {
    Box box;
    std::int32_t x = 0, y = 0;
    std::int32_t vx = 0, vy = 0, ax = 0, ay = 0;
    std::uint16_t frac_x = 0, frac_y = 0;
    std::int32_t timer = 0;
    std::int32_t blink_stage = 0;
    std::int32_t frame_index = 0;
    std::uint16_t frame = 0; // 0: hidden
    std::uint16_t rest_frame = 0;
    std::uint16_t ticks = 0;
    std::uint8_t item = 0;
    PickupState state = PickupState::BreakBox;
    std::uint8_t alive = 1;
    std::uint8_t layer = 0;

    bool operator==(Pickup const&) const = default;
};

// After the blast a bomb starts a walker to the right, then one to the left.
enum class BombState : std::uint8_t {
    Start = 1,
    Delay = 2,
    Fuse = 3,
    Blink = 4,
    Explode = 5,
    WalkRight = 6,
    WalkLeft = 7,
    Spent = 8
};

struct Bomb {
    std::int32_t x = 0, y = 0;
    std::int32_t timer = 0, period = 0, count = 0;
    std::uint16_t frame = 0;
    BombState state = BombState::Start;
    std::uint8_t alive = 1;
    std::uint8_t layer = 0;

    bool operator==(Bomb const&) const = default;
};

struct BlockDebris {
    std::uint64_t frame_index = 0;
    std::int32_t x0 = 0;
    std::int32_t x = 0, y = 0;
    std::int32_t vx = 0, vy = 0, ax = 0, ay = 0;
    std::uint16_t frac_x = 0, frac_y = 0;
    std::int32_t spread_speed = 0, spread = 0;
    std::uint16_t frame = 0;
    std::uint16_t ticks = 3;
    std::uint8_t flip = 0;
    std::uint8_t alive = 1;
    std::uint8_t layer = 0;

    bool operator==(BlockDebris const&) const = default;
};

// A walker waits, shows its frames, breaks the block and hands over to the next one, then bursts.
enum class WalkerState : std::uint8_t { Wait = 0, Animate = 1, HandOver = 2, Burst = 3 };

struct Walker {
    std::int32_t x = 0, y = 0;
    std::int32_t step = 0;
    std::int32_t timer = 0;
    std::uint16_t frame = 0;
    WalkerState state = WalkerState::Wait;
    std::uint8_t alive = 1;

    bool operator==(Walker const&) const = default;
};

// A piece of a broken box is launched, flies, then shows its frames.
enum class BoxDebrisState : std::uint8_t { Launch = 0, Flight = 1, Animate = 2 };

struct BoxDebris {
    std::uint64_t piece = 0;
    std::int32_t x = 0, y = 0;
    std::int32_t vx = 0, vy = 0, ax = 0, ay = 0;
    std::uint16_t frac_x = 0, frac_y = 0;
    std::int32_t timer = 0;
    std::uint16_t frame = 0;
    BoxDebrisState state = BoxDebrisState::Launch;
    std::uint8_t alive = 1;

    bool operator==(BoxDebris const&) const = default;
};

struct TimedEffect {
    std::int32_t x = 0, y = 0;
    std::int32_t vx = 0, vy = 0, ax = 0, ay = 0;
    std::uint16_t frac_x = 0, frac_y = 0;
    std::int32_t timer = 0;
    std::uint16_t frame = 0;

    bool operator==(TimedEffect const&) const = default;
};

struct Sparkle {
    std::uint64_t frame_index = 0;
    std::int32_t x = 0, y = 0;
    std::uint16_t frame = 0;

    bool operator==(Sparkle const&) const = default;
};

struct Burst {
    std::int32_t origin_x = 0, origin_y = 0;
    std::int32_t start_vx = 0, start_vy = 0; // whole pixels per tick
    std::int32_t x = 0, y = 0;
    std::int32_t vx = 0, vy = 0, ax = 0, ay = 0;
    std::uint16_t frac_x = 0, frac_y = 0;
    std::int32_t repeats = 0, period = 0, timer = 0;
    std::uint16_t frame = 0;
    std::uint16_t prev_frame = 0;

    bool operator==(Burst const&) const = default;
};

struct BurstRow {
    std::int32_t dx = 0, start_vx = 0, start_vy = 0, repeats = 0, period = 0;

    bool operator==(BurstRow const&) const = default;
};

struct StepPair {
    std::uint8_t first = 0, second = 0;

    bool operator==(StepPair const&) const = default;
};

struct ObjectTables {
    std::vector<std::int16_t> sine; // 1024
    std::vector<std::uint8_t> sound_bytes;
    std::vector<std::uint16_t> pickup_vanish_frames;
    std::vector<std::uint16_t> box_debris_frames;
    std::vector<std::uint16_t> sparkle_frames;
    std::vector<std::uint16_t> block_debris_frames;
    std::vector<std::uint16_t> walker_frames;
    std::array<std::vector<StepPair>, 4> step_lists;
    Box item_box_box;
    Box item_box_hit_box;
    std::uint16_t item_box_state_group = 0;
    std::array<std::uint16_t, 8> item_frames {};
    std::array<std::uint16_t, 8> item_scores {};
    std::array<std::uint8_t, 8> item_sounds {};
    std::array<std::uint16_t, 4> box_debris_piece_frames {};
    std::array<std::uint16_t, 4> box_debris_angles {};
    std::array<BurstRow, 6> burst_table {};
    std::int32_t item_box_high = 0, item_box_low = 0, item_box_top = 0;
    std::int32_t pickup_hold_time = 0, pickup_blink_time = 0, pickup_blink_stages = 0, pickup_rise_time = 0;
    std::int32_t pickup_rise_speed = 0;
    std::array<std::uint16_t, 2> shuriken_amounts {};
    std::int32_t box_debris_flight_time = 0, box_debris_gravity = 0;
    std::int32_t bomb_delay = 0, fuse_period = 0;
    std::array<std::uint16_t, 6> fuse_frames {};
    std::int32_t fuse_period_touched = 0, bomb_blink_time = 0;
    std::int32_t block_debris_gravity = 0, block_debris_dy = 0;
    std::int32_t blast_dy = 0;
    std::int32_t first_walker_delay = 0, walker_delay = 0, walker_step = 0;
    std::uint16_t item_box_frame = 0;
    std::uint16_t shuriken_cap = 0;
    std::uint16_t bomb_frame = 0, bomb_blink_frame = 0;
    std::array<std::uint16_t, 3> block_debris_angles {};
    std::uint8_t item_box_cell = 0;
    std::uint8_t item_box_hit_sound = 0;
    std::uint8_t extra_life_sound = 0;
    std::uint8_t health_amount = 0;
    std::uint8_t ninjutsu_cap = 0;
    std::uint8_t bonus_shift_cap = 0;
    std::uint8_t block_debris_sound = 0;
    std::uint8_t debris_damage = 0;

    bool operator==(ObjectTables const&) const = default;
};

struct LaserBeam {
    std::int32_t x = 0, y = 0;
    std::uint16_t attr = 0;

    bool operator==(LaserBeam const&) const = default;
};

// Values that exist only as operands inside the cartridge's object routines.
struct ObjectOperands {
    std::array<LaserBeam, 4> laser_beams {};
    std::int32_t laser_head_start_x = 0, laser_head_start_y = 0;
    std::array<std::uint16_t, 4> laser_intro_frames {};
    std::int32_t laser_head_x_min = 0, laser_head_x_span = 0, laser_head_y_min = 0, laser_head_y_span = 0;
    std::array<std::uint16_t, 4> laser_fire_frames {};
    std::int32_t laser_core_x = 0, laser_core_y = 0;
    std::int32_t laser_post_left_x = 0, laser_post_right_x = 0;
    std::int32_t laser_beam_time = 0;
    std::int32_t laser_marker_margin = 0;
    std::int32_t laser_aim_dy = 0;
    std::int32_t laser_capture_range = 0;
    std::int32_t laser_charge_time = 0;
    std::int32_t spark_start_dy = 0;
    std::int32_t spark_gravity = 0;
    std::int32_t spark_floor = 0;
    std::int32_t swirl_radius = 0, swirl_life = 0, swirl_dy = 0;
    std::int32_t laser_post_y = 0;
    std::uint16_t flash_colour = 0;
    std::uint16_t laser_segment_frame = 0;
    std::uint16_t laser_marker_frame = 0, laser_marker_attr = 0;
    std::uint16_t laser_head_attr = 0, laser_aim_flip = 0;
    std::uint16_t laser_core_frame = 0, laser_core_attr = 0, laser_core_base_frame = 0;
    std::uint16_t spark_frame = 0, spark_attr = 0;
    std::uint16_t swirl_frame = 0;
    std::uint16_t laser_post_frame = 0, laser_post_attr = 0;
    std::uint8_t laser_leave_sound = 0, laser_start_sound = 0, laser_fire_sound = 0;
    std::uint8_t laser_hit_level = 0;
    std::uint8_t flash_black_count = 0;
    std::uint8_t flash_time = 0, flash_mask = 0;

    bool operator==(ObjectOperands const&) const = default;
};

struct ItemEvent {
    std::int32_t x = 0;
    std::uint8_t item = 0;
    std::int32_t y = 0;

    bool operator==(ItemEvent const&) const = default;
};

struct BlockWrite {
    std::int32_t x = 0, y = 0;
    std::uint8_t block = 0;

    bool operator==(BlockWrite const&) const = default;
};

// Palette commands for the game: 6 {line, colour} fills a line; 7 {colour, line, n} sets its first n colours;
// 8 {line} restores it from the stage's palettes.
struct StageCommand {
    std::uint16_t kind = 0;
    std::array<std::uint16_t, 3> operands {};

    bool operator==(StageCommand const&) const = default;
};

inline constexpr std::uint16_t FILL_LINE = 6, SET_COLOURS = 7, RESTORE_LINE = 8;

struct TickOutcome {
    std::vector<std::uint8_t> sounds;
    std::vector<std::uint8_t> collected_items;
    std::vector<ItemEvent> item_events;
    std::vector<BlockWrite> block_writes;
    std::vector<StageCommand> commands;
    std::uint8_t palette_request = 0;
    std::uint16_t palette_value = 0;
    std::uint8_t lift_started = 0;
    std::uint8_t player_crushed = 0;
    std::uint8_t rider_hit = 0;
    // What the devices mark on the player for the game: a ceiling pressing on him, a wall he is pushed
    // against; a crush also stops him.
    std::uint8_t ceiling_squeeze = 0;
    std::uint8_t wall_pushed = 0;
    // The player's attacks that struck a bomb or a device, for combat to end.
    std::vector<section_combat::AttackRef> ended_attacks;

    bool operator==(TickOutcome const&) const = default;
};

using PinPoints = std::pair<std::array<std::int32_t, 2>, std::array<std::int32_t, 2>>;

struct StageObjects {
    std::vector<StageObjectRecord> records;
    std::vector<StageDevice> devices;
    std::vector<Pickup> pickups;
    std::vector<Bomb> bombs;
    std::vector<BlockDebris> block_debris;
    std::vector<Walker> walkers;
    std::vector<std::uint8_t> blast_cells;
    std::vector<BoxDebris> box_debris;
    std::vector<TimedEffect> timed_effects;
    std::vector<Sparkle> sparkles;
    std::vector<Burst> bursts;
    ObjectTables tables;
    std::uint64_t tick = 0;
    std::uint32_t active_mask = 0;
    ObjectOperands operands;
    std::uint8_t melee_only = 0;
    std::uint8_t boss_part = 0;
    stage::StageId stage;

    // True when only the records were replaced (the parts that share one list), false when rebuilt.
    Result<bool> enter_section(rom::RomBytes rom, stage::StageId id);
    TickOutcome update(TickContext& context);
    void draw(render::Frame& frame, combat::MappingTable const& mappings, std::uint8_t pass,
              render::Lines const& palettes, render::TileSource const& art, std::int32_t camera_x,
              std::int32_t camera_y) const;
    // The two pinned platforms at the points; none removes them.
    void pin_device(std::optional<PinPoints> const& points, combat::MappingTable const& mappings);
    void remove_pinned_devices();

    // The live devices as the player's probes see them.
    std::vector<player::TerrainDevice> terrain_devices() const;

    bool operator==(StageObjects const&) const = default;
};

Result<std::vector<StageObjectRecord>> read_stage_objects(rom::RomBytes rom, stage::StageId id);
Result<std::vector<std::uint8_t>> read_blast_cells(rom::RomBytes rom, stage::StageId id);
Result<ObjectTables> read_object_tables(rom::RomBytes rom);
Result<ObjectOperands> read_object_operands(rom::RomBytes rom);
Result<StageObjects> load_section_objects(rom::RomBytes rom, stage::StageId id);

// The four pieces of a broken box, pieces 3, 2, 1, 0.
void push_box_debris(std::vector<BoxDebris>& debris, std::int32_t x, std::int32_t y);

} // namespace quillon::stage_objects
