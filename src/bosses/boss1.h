#pragma once

// The round-1 boss: it walks up to the player, answers what the player does
// with one of two strikes or a guard, recoils and charges when hurt, and
// explodes and fades out when defeated. Every parameter is read out of the
// cartridge once per section load; the fight's state lives in the slot.

#include "bosses/boss_tick.h"
#include "combat/health_palette.h"
#include "core/result.h"
#include "enemies/handler.h"
#include "rom/image.h"

#include <array>
#include <cstdint>
#include <memory>
#include <utility>

namespace quillon::bosses {

inline constexpr std::uint64_t BOSS1_ROUTINE = 0x2A518;

// A strike box of the boss and what it does to the player.
struct Boss1Part {
    std::int32_t x_offset = 0; // always from the side the boss faces
    std::int32_t y_offset = 0;
    std::int32_t half_width = 0;
    std::int32_t half_height = 0;
    std::uint16_t box_id = 0;
    std::uint8_t damage = 0;
    bool placement_flag = false;

    bool operator==(Boss1Part const&) const = default;
};

struct Boss1 {
    std::array<std::uint16_t, 10> frames {};
    std::array<std::uint8_t, 56> reaction_table {};
    std::array<std::uint8_t, 74> attack_animations {};
    std::array<std::pair<std::int32_t, std::int32_t>, 13> debris_offsets {};
    combat::HealthPalette health_palette;
    std::array<Boss1Part, 2> parts {};
    std::pair<std::int32_t, std::int32_t> box_growth {};
    std::uint64_t guard_animation_limit = 0;
    combat::Palette clear_palette {};
    combat::Palette flash_palette {};
    std::array<std::uint8_t, 4> attack_a_frames {};
    std::array<std::uint8_t, 4> attack_b_frames {};
    std::int32_t start_x = 0;
    std::int32_t walk_step = 0;
    std::int32_t near_distance = 0;
    std::int32_t patience = 0;
    std::int32_t guard_time = 0;
    std::int32_t recoil_first_frame = 0;
    std::int32_t recoil_last_frame = 0;
    std::int32_t recoil_first_time = 0;
    std::int32_t recoil_frame_time = 0;
    std::int32_t step_last_frame = 0;
    std::int32_t step_distance = 0;
    std::int32_t charge_frame = 0;
    std::int32_t charge_speed = 0;
    std::int32_t charge_accel = 0;
    std::int32_t charge_max_speed = 0;
    std::int32_t charge_right_limit = 0;
    std::int32_t charge_left_limit = 0;
    std::int32_t intro_wait = 0;
    std::int32_t intro_count = 0;
    std::int32_t attack_box_growth = 0;
    std::int32_t debris_y = 0;
    std::int32_t explosion_sound_period = 0;
    std::int32_t fade_delay = 0;
    std::uint16_t walk_time = 0;
    std::uint16_t attack_wait = 0;
    std::uint16_t attack_a_time = 0;
    std::uint16_t attack_a_extra = 0;
    std::uint16_t attack_b_time = 0;
    std::uint16_t step_time = 0;
    std::uint16_t step_extra = 0;
    std::uint16_t explode_mask = 128;
    std::uint16_t fade_steps = 0;
    std::uint16_t flash_length = 0;
    std::uint8_t start_health = 0;
    std::uint8_t body_contact_damage = 0;
    std::uint8_t charge_damage = 0;
    std::uint8_t attack_a_sound = 0;
    std::uint8_t attack_b_sound = 0;
    std::uint8_t charge_sound = 0;
    std::uint8_t explosion_sound = 0;
    std::uint8_t defeat_sound = 0;
    std::uint8_t fade_sound = 0;

};

Result<Boss1> load_boss1(rom::RomBytes rom);
Result<Boss1Part> read_boss1_part(rom::RomBytes rom, std::uint64_t base, std::uint64_t box_word, std::uint64_t flag_word);
Result<std::shared_ptr<enemies::EnemyHandler const>> new_boss1_handler(rom::RomBytes rom);

// Phases of the fight (the slot's phase word).
namespace boss1_phase {
inline constexpr std::uint16_t START = 0, WALK = 4, NEAR = 8, ATTACK_A = 12, ATTACK_B = 16, RECOIL = 20,
                               GUARD = 24, CHARGE = 28, EXPLODE = 32, FADE = 36, ENTER = 40, ENTER_WAIT = 44,
                               ENTER_COUNT = 48;
}

// Where the fight keeps its own values in the slot's scratch.
namespace boss1_scratch {
inline constexpr std::size_t FRAME_INDEX = 0, RECOIL_TIMER = 4, COUNTER = 8, PATIENCE = 12, FLAGS = 16, HOLD = 20,
                             HIT_MODE = 24, FLASH_STATE = 28, SUB_STEP = 32;
}
namespace boss1_flags {
inline constexpr std::uint32_t GUARD_ENTERED = 2, STEPPING = 4, FADING = 0x10, DEFEATED = 0x100;
}

class Boss1Handler final : public BossFamilyHandler {
public:
    explicit Boss1Handler(Boss1 params)
        : m_params(std::move(params)) { }

    Boss1 const& params() const { return m_params; }

    std::string name() const override;
    std::uint16_t box_id(std::uint16_t type) const override;
    void update(enemies::EnemyCtx& ctx, enemies::EnemySlot& slot, combat::SpawnRecord const& record,
                assets::CollisionMap const& terrain) const override;
    std::uint8_t hit_class(enemies::EnemySlot const& slot, std::uint16_t type, std::uint8_t power) const override;
    std::uint16_t screen_attack_damage(std::uint16_t type, std::uint16_t damage) const override;

    // What the slot's hit mode gives an attack: nothing while a hurt or defeat is pending.
    static std::uint8_t hit_class_from_mode(enemies::EnemySlot const& slot);

private:
    Boss1 m_params;
};

} // namespace quillon::bosses
