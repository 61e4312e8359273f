#pragma once

// The round-3 boss, the Hydra: its body and neck are tiles of the second boss
// plane that the game moves by line scroll, and its heads, flames and hit
// zones are objects. The parameters are operands of the cartridge's own boss
// code, read once per section load; the fight lives in the boss slot, and the
// parts (type $78) read the body back through the slot's snapshot.

#include "bosses/kit/phase.h"
#include "combat/health_palette.h"
#include "core/result.h"
#include "enemies/handler.h"
#include "rom/image.h"

#include <array>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

namespace quillon::bosses {

inline constexpr std::uint64_t HYDRA_ROUTINE = 0x2BFF2;
inline constexpr std::uint16_t HYDRA_PART_TYPE = 0x78;

// One of the boss code's 14-byte object records.
struct HydraObjectRecord {
    std::int32_t dx = 0;
    std::int32_t dy = 0;
    std::uint16_t attribute = 0; // bit 15 priority, bit 11 horizontal flip
    std::uint16_t mapping = 0;
    std::uint8_t contact = 0;
    std::uint8_t health_minus_one = 0;

    bool operator==(HydraObjectRecord const&) const = default;
};

// A sprite mapping's header taken as a hit box.
struct MappingBox {
    std::int32_t dx = 0;
    std::int32_t dy = 0;
    std::uint32_t half_width = 0;
    std::uint32_t half_height = 0;

    bool operator==(MappingBox const&) const = default;
};

struct FlameMotion {
    std::int32_t vx = 0; // 16.16 per tick
    std::int32_t vy = 0;
    std::int32_t ax = 0;
    std::int32_t ay = 0;
    std::int32_t dx = 0; // pixels from the Hydra
    std::int32_t dy = 0;

    bool operator==(FlameMotion const&) const = default;
};

using LevelTable = std::array<std::uint32_t, 4>;

struct HydraParams {
    std::array<std::vector<std::uint8_t>, 4> action_lists;
    std::uint16_t start_cursor = 0;
    combat::HealthPalette health;
    MappingBox body_box;
    HydraObjectRecord body, part_a, part_b, part_c, breath_origin, head, flame, breath, big_debris;
    std::int32_t start_x = 0;
    std::int32_t start_y = 0;
    std::array<std::array<std::int32_t, 2>, 8> shake {};
    LevelTable wait_by_level {}, charge_by_level {}, timer_by_level {};
    std::array<FlameMotion, 3> flames {};
    std::array<std::int32_t, 8> debris_speeds { 4, 4, 4, 6, 6, 5, 5, 8 };
    std::array<std::uint8_t, 32> beam_widths {};
    combat::Palette breath_palette {};
    combat::Palette flicker_palette {};
    std::int32_t walk_limit = 0;
    std::int32_t drift = 0;
    std::int32_t gravity = 0;
    std::int32_t dive_floor = 0;
    std::uint16_t landing_x = 0;
    std::uint32_t approach_gap = 0;
    std::uint8_t approach_min = 0;
    std::int32_t rise_limit = 0;
    std::uint32_t hurt_time = 0;
    std::uint32_t defeat_time = 0;
    std::uint32_t flame_dy = 0;
    std::uint32_t breath_sound_at = 0;
    std::uint32_t head_enter_x = 0;
    std::int32_t head_top = 0;
    std::uint32_t head_speed = 0;
    std::int32_t head_debris_dx = 0;
    std::array<std::uint32_t, 3> fire_patches {};
    std::array<std::vector<std::uint32_t>, 2> patch_lists;
    std::uint16_t wave_speed_hit = 0;
    std::uint16_t wave_speed = 0;
    std::uint16_t head_mapping = 0;
    std::uint16_t small_debris_mapping = 0;
    std::uint8_t sound_index = 0;
    std::uint8_t hurt_sound = 0;
    std::uint8_t defeat_sound = 0;
    std::uint8_t flame_sound_index = 0;
    std::uint8_t breath_sound_index = 0;
    std::uint8_t lift_steps = 0;
    std::uint8_t recoil_ticks = 0;
    std::uint8_t breath_start_sound_index = 0;
    std::uint8_t flicker_ticks = 0;
    std::uint8_t breath_steps = 0;
    std::uint8_t lunge_ticks = 0;
};

struct HydraPartParams {
    HydraObjectRecord part_a, part_b, breath_origin, head, flame;
    MappingBox part_a_box, part_b_box, head_box;
    std::uint16_t head_mapping = 0;
};

Result<HydraObjectRecord> read_hydra_object_record(rom::RomBytes rom, std::uint64_t at);
// Ids above 958 lie outside the table the combat code verified.
Result<MappingBox> read_verified_mapping_box(rom::RomBytes rom, std::uint16_t mapping);
Result<LevelTable> read_hydra_word4(rom::RomBytes rom, std::uint64_t at);
Result<std::vector<std::uint32_t>> read_hydra_patch_list(rom::RomBytes rom, std::uint64_t at);
Result<HydraParams> load_boss3_hydra(rom::RomBytes rom);
Result<HydraPartParams> load_hydra_part_params(rom::RomBytes rom);
Result<std::shared_ptr<enemies::EnemyHandler const>> new_hydra_handler(rom::RomBytes rom);
Result<std::shared_ptr<enemies::EnemyHandler const>> new_hydra_part_handler(rom::RomBytes rom);

// The body's phases; the action script names them by these values.
enum class HydraPhase : std::uint16_t {
    Start = 0,
    Walk = 4,
    Flames = 8,
    HeadAttack = 12,
    Dive = 16,
    Approach = 20,
    Hurt = 24,
    Defeated = 28,
    Wait = 32,
    Breath = 36,
};
namespace head_state {
inline constexpr std::uint8_t HIDDEN = 60, LUNGING = 64, WAITING = 68, RETURNING = 72, COMING_OUT = 100, FALLING = 104;
}
namespace breath_state {
inline constexpr std::uint8_t BEAM = 40, ENDLESS_LIFT = 56, IDLE = 76, LIFTING = 80, CHARGING = 84, LOWERING = 88;
}
namespace part_mode {
inline constexpr std::uint32_t ZONE_A = 1, ZONE_B = 2, BREATH_ORIGIN = 3, HEAD = 4, FLAME = 5;
}

// The fight's own state, kept in the boss slot; the parts read it from the
// boss's snapshot.
struct HydraWork {
    std::int32_t body_x = 0; // 16.16 world pixels
    std::int32_t body_y = 0; // 16.16; the slot's y is 272 below
    std::uint16_t wave_phase = 0;
    std::uint16_t wave_step = 0;
    std::int32_t head_x = 0;
    std::int32_t head_y = 0;
    std::uint8_t head_state = 0;
    std::uint8_t head_count = 0;
    std::int16_t head_timer = 0;
    std::uint8_t breath_state = 0;
    std::uint8_t lift = 0;
    std::uint8_t recoil = 0;
    std::uint8_t flags = 0;
    std::uint8_t fade = 0;
    std::uint8_t shake_index = 0;
    std::uint8_t anim_count = 0;
    std::uint8_t fire_count = 0;
    std::uint8_t cycle_count = 0;
    std::int32_t speed_x = 0;
    std::int32_t speed_y = 0;
    std::int32_t timer = 0; // negative: run out
    std::int32_t charge = 0;
    std::uint16_t cursor = 0;
    std::uint16_t hurt_count = 0;
    std::uint8_t flicker = 0;
    std::int8_t beam = 0;

    static constexpr std::uint8_t HEAD_BUSY = 1, BREATH_WANTED = 2, BREATHING = 4;
    bool flag(std::uint8_t bit) const { return (flags & bit) != 0; }
    void set_flag(std::uint8_t bit, bool on) { flags = static_cast<std::uint8_t>(on ? flags | bit : flags & ~bit); }

    bool operator==(HydraWork const&) const = default;
};

// A part's own state: what it is, a flame's flight timer, and whether it is
// hidden, which the slot has no field for.
struct HydraPartState {
    std::uint32_t mode = 0; // a part_mode
    std::int32_t flight_timer = 0;
    bool hidden = false;

    bool operator==(HydraPartState const&) const = default;
};

// The boss and its parts are handlers of one shape: parameters read once, an
// update, a hit class; motion and touch are theirs to do.
template <class Params>
class HydraHandlerOf final : public enemies::EnemyHandler {
public:
    explicit HydraHandlerOf(Params params)
        : m_params(std::move(params))
    {
    }

    Params const& params() const { return m_params; }

    std::string name() const override;
    void update(enemies::EnemyCtx& ctx, enemies::EnemySlot& slot, combat::SpawnRecord const& record,
                assets::CollisionMap const& terrain) const override;
    std::uint8_t hit_class(enemies::EnemySlot const& slot, std::uint16_t type, std::uint8_t power) const override;
    bool engine_motion() const override { return false; }
    bool player_contact() const override { return false; }

private:
    Params m_params;
};

using HydraHandler = HydraHandlerOf<HydraParams>;
using HydraPartHandler = HydraHandlerOf<HydraPartParams>;

template <>
std::string HydraHandler::name() const;
template <>
std::string HydraPartHandler::name() const;
template <>
void HydraHandler::update(enemies::EnemyCtx&, enemies::EnemySlot&, combat::SpawnRecord const&,
                          assets::CollisionMap const&) const;
template <>
void HydraPartHandler::update(enemies::EnemyCtx&, enemies::EnemySlot&, combat::SpawnRecord const&,
                              assets::CollisionMap const&) const;
template <>
std::uint8_t HydraHandler::hit_class(enemies::EnemySlot const&, std::uint16_t, std::uint8_t) const;
template <>
std::uint8_t HydraPartHandler::hit_class(enemies::EnemySlot const&, std::uint16_t, std::uint8_t) const;

} // namespace quillon::bosses
