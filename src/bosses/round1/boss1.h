#pragma once

// The round-1 boss: it walks up to the player, answers what the player does
// with one of two strikes or a guard, recoils and charges when hurt, and
// explodes and fades out when defeated. Every parameter is read out of the
// cartridge once per section load; the fight's state lives in the slot.

#include "bosses/kit/boss_tick.h"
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
Result<Boss1Part> read_boss1_part(rom::RomBytes rom, std::uint64_t base, std::uint64_t box_word,
                                  std::uint64_t flag_word);
Result<std::shared_ptr<enemies::EnemyHandler const>> new_boss1_handler(rom::RomBytes rom);

// Phases of the fight. The order counts: the phases before the charge are
// the ones on its feet, where body contact hurts and a screen attack lands.
enum class Boss1Phase : std::uint16_t {
    Start = 0,
    Walk = 4,
    Near = 8,
    AttackA = 12,
    AttackB = 16,
    Recoil = 20,
    Guard = 24,
    Charge = 28,
    Explode = 32,
    Fade = 36,
    Enter = 40,
    EnterWait = 44,
    EnterCount = 48,
};

// What an attack does to the boss this tick.
enum class Boss1HitMode : std::uint8_t { Immune, Guarded, Open };

// The fight's own state.
struct Boss1State {
    std::int32_t frame_index;  // into the frame list; also the fade's last delay
    std::int32_t recoil_timer; // ticks left of the recoil frame
    std::int32_t counter;      // the phase's own count
    std::int32_t patience;     // guard ticks left before it strikes; paces the explosion sounds
    std::int32_t hold;         // ticks to hold before the recoil or the next fade step
    std::uint32_t flash;       // the health palette's flash
    std::uint16_t attack_timer;
    std::uint16_t debris_index; // the next debris offset of the explosion
    std::uint8_t attack_step;
    Boss1HitMode hit_mode;
    bool guard_entered; // came into the guard from the near phase
    bool stepping;      // steps back after the recoil before it charges
    bool fading;
    bool defeated;

    bool operator==(Boss1State const&) const = default;
};

class Boss1Handler final : public BossFamilyHandler {
public:
    explicit Boss1Handler(Boss1 params)
        : m_params(std::move(params))
    {
    }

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
