#pragma once

// The round-5 boss: a machine whose core the stage draws as a boss plane. The
// core hops, drops rocks and steps through banks of phase numbers read from
// the cartridge; its two parts (type $7C) follow it and act on the command
// words of its state: the upper part sweeps a stream of shots, the lower part
// launches three balls at the player.

#include "bosses/kit/aim.h"
#include "bosses/kit/boss_tick.h"
#include "core/result.h"
#include "enemies/handler.h"
#include "enemies/registry.h"
#include "game_types/palette_op.h"
#include "rom/image.h"

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace quillon::bosses {

inline constexpr std::uint64_t BOSS5_ROUTINE = 0x30654;
inline constexpr std::uint16_t BOSS5_PART_TYPE = 0x7C;

using Colours = game_types::palette::Colours;
using Point = std::pair<std::int32_t, std::int32_t>;

struct Boss5 {
    std::array<std::vector<std::uint8_t>, 7> phase_banks;
    std::array<std::uint16_t, 4> difficulty_waits {};
    std::int32_t home_x = 200;
    std::int32_t home_y = 216;
    std::array<Point, 3> smoke_offsets {};
    std::array<Colours, 3> final_palettes {};
    Colours core_palette {};
    Colours charge_palette {};
    std::uint64_t flash_colours = 0;
    std::array<std::uint8_t, 4> random_phases {};
    std::array<std::uint16_t, 2> rock_kinds {};
    std::array<std::uint8_t, 20> shake_table {};
    std::array<std::uint16_t, 2> box_ids { 707, 708 };
    std::uint16_t start_health = 0;
    std::uint16_t core_attribute = 0;
    std::uint16_t rock_layer_word = 0;
    std::uint16_t damage_threshold = 0;
    std::uint16_t damage_step = 0;
    std::uint8_t rock_damage = 0;
    std::uint8_t attack_sound = 0;
    std::uint8_t landing_sound = 0;
    std::uint8_t sinking_sound = 0;
    std::uint8_t final_sound = 0;

    bool operator==(Boss5 const&) const = default;
};

// A frame list: (limit, mapping) pairs; a value takes the first pair whose limit is at least it.
using FrameList = std::vector<std::pair<std::uint16_t, std::uint16_t>>;

struct Boss5Ball {
    std::int32_t dx = 0;
    std::uint16_t wait = 0;
    std::int32_t dy = 0;

    bool operator==(Boss5Ball const&) const = default;
};

struct Enemy7C {
    FrameList attack_frames;
    FrameList command3_frames;
    std::array<std::pair<std::uint16_t, std::uint16_t>, 6> sweep_frames {};
    FrameList shot_frames;
    std::array<Point, 64> direction_vectors {};
    AngleTable angle_table {};
    Point arm_offsets { 72, -56 };
    std::array<Boss5Ball, 3> balls {};
    std::array<std::uint16_t, 2> ball_mappings { 684, 685 };
    std::uint16_t upper_attribute = 0;
    std::uint16_t lower_attribute = 0;
    std::uint16_t idle_box_id = 0;
    std::uint16_t shot_layer_word = 0;
    std::uint16_t ball_layer_word = 0;
    std::uint8_t shot_damage = 3;
    std::uint8_t sweep_sound = 0;
    std::uint8_t command3_sound = 0;
    std::uint8_t ball_damage = 1;
    std::uint8_t launch_sound = 0;

    bool operator==(Enemy7C const&) const = default;
};

Result<Boss5> load_boss5_params(rom::RomBytes rom);
Result<std::shared_ptr<enemies::EnemyHandler const>> load_boss5(rom::RomBytes rom);
Result<std::pair<std::int32_t, std::int32_t>> read_signed_word_pair(rom::RomBytes rom, std::uint64_t at);

Result<Enemy7C> load_boss5_parts(rom::RomBytes rom);
Result<void> new_boss5_parts_handler(rom::RomBytes rom, enemies::HandlerRegistry& registry);
Result<FrameList> read_animation_list(rom::RomBytes rom, std::uint64_t at);
Result<Boss5Ball> read_boss5_ball(rom::RomBytes rom, std::uint64_t at);
std::optional<std::uint16_t> frame_for(FrameList const& list, std::uint32_t value);

// The core's phases. The values are the phase bytes the cartridge's phase
// banks list, so a bank read from it names these phases directly; phases of
// the same step come in pairs because the banks list each of them.
enum class Boss5Phase : std::uint16_t {
    Start = 0,
    StartAgain = 4,
    Land = 8,
    Landed = 12,
    GlowStart = 16,
    Glow = 20,
    CoolStart = 24,
    Cool = 28,
    Charge = 32,
    ChargeAgain = 36,
    ChaseStart = 40,
    Chase = 44,
    Sweep = 48,
    SweepAgain = 52,
    SweepLast = 56,
    ApproachStart = 60,
    Approach = 64,
    LowerAttack = 68,
    LowerAttackAgain = 72,
    WaitStart = 76,
    Wait = 80,
    Sparks = 92,
    SparksAgain = 96,
    LateApproachStart = 100,
    LateApproach = 104,
    LateLowerAttack = 108,
    LateLowerAttackAgain = 112,
    Defeat = 116,
    PickStart = 132,
    Pick = 136,
    Hurt = 144,
};

// The core's own state. The parts read its two command words: the low four
// bits are the command, the count above them tells a repeated command apart.
struct Boss5State {
    std::int32_t base_x; // where the core stands; the slot hangs below it
    std::int32_t base_y;
    std::int32_t hop_step;    // ticks into the current hop
    std::int32_t hop_rest;    // ticks to rest before the next hop
    std::uint32_t bank_step;  // bank * 256 + the index of the phase within it
    std::int32_t phase_ticks; // -1 on the tick the defeat starts
    std::uint32_t upper_command;
    std::uint32_t lower_command;
    std::int32_t damage_level; // reddens the hit flash
    std::int32_t flash_timer;
    bool sweep_facing_left;   // which way the core faced when the sweep began
    std::uint32_t bank_ticks; // paces the health bar's colour cycling
    std::int32_t shake;       // ticks left of the screen shake
    std::uint16_t fade_ticks; // the defeat's last fade

    bool operator==(Boss5State const&) const = default;
};

// The parts' role, in the phase word they are spawned with.
enum class Boss5PartPhase : std::uint16_t { Upper = 0, Lower = 48 };

struct Boss5PartState {
    std::uint32_t command_seen; // the core's command word as last acted on
    std::int32_t command_ticks; // ticks since it changed
    std::int32_t sweep_point;
    std::int32_t sweep_stage; // 3 once the sweep is over
    std::uint32_t shot_counter;
    bool command_facing_left; // the core's facing when the command came

    bool operator==(Boss5PartState const&) const = default;
};

// What the fight keeps on its combat objects. A ball waits at its home until
// its wait is up, then flies, leaving a trail every fourth tick from its launch.
struct Boss5BallState {
    std::uint8_t index; // which home it waits at
    bool flying;
    std::int32_t launch_age;

    bool operator==(Boss5BallState const&) const = default;
};
struct Boss5ShotState {
    bool operator==(Boss5ShotState const&) const = default;
};
// A rock starts to fall when its delay runs out and bounces once off the ground.
struct Boss5RockState {
    std::uint8_t delay;
    bool landed;

    bool operator==(Boss5RockState const&) const = default;
};

class Boss5Handler final : public BossFamilyHandler {
public:
    explicit Boss5Handler(Boss5 params)
        : m_params(std::move(params))
    {
    }

    Boss5 const& params() const { return m_params; }

    std::string name() const override;
    void update(enemies::EnemyCtx& ctx, enemies::EnemySlot& slot, combat::SpawnRecord const& record,
                assets::CollisionMap const& terrain) const override;
    std::uint8_t hit_class(enemies::EnemySlot const& slot, std::uint16_t type, std::uint8_t power) const override;

private:
    Boss5 m_params;
};

// The parts cannot be hurt; they move with the core and hurt the player by touch.
class Enemy7CHandler final : public BossFamilyHandler {
public:
    explicit Enemy7CHandler(Enemy7C params)
        : m_params(std::move(params))
    {
    }

    Enemy7C const& params() const { return m_params; }

    std::string name() const override;
    std::uint16_t box_id(std::uint16_t) const override { return 0; }
    void update(enemies::EnemyCtx& ctx, enemies::EnemySlot& slot, combat::SpawnRecord const& record,
                assets::CollisionMap const& terrain) const override;
    std::uint8_t hit_class(enemies::EnemySlot const&, std::uint16_t, std::uint8_t) const override { return 0; }
    bool engine_motion() const override { return false; }
    bool player_contact() const override { return true; }

private:
    Enemy7C m_params;
};

// The upper part's sweep after a number of 4-pixel steps from 256: stage 0 going out, 1 across, 2 coming
// back; home once it stands on 252 or 256 again.
struct SweepWalk {
    std::int32_t point = 256;
    std::int32_t stage = 0;
    bool home = false;
};
SweepWalk sweep_walk(bool out_right, std::int32_t steps);

// n sparks flying up from a point, one random step each.
void spawn_boss5_sparks(enemies::EnemyCtx& ctx, std::int32_t x, std::int32_t y, unsigned n);

} // namespace quillon::bosses
