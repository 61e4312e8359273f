#pragma once

// The round-6 boss: it comes out on one of six revolving door panels after
// another, in its first form with a decoy on a second door, and fights with
// bursts of pieces, orbs and pillars. When the first form's health is spent
// it blinks, the stage changes colour and a second form climbs in.

#include "bosses/aim.h"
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

inline constexpr std::uint64_t BOSS6_ROUTINE = 0x31BB0;

struct Boss6 {
    using Offset = std::pair<std::int32_t, std::int32_t>;

    std::array<std::uint16_t, 88> entrance_frames {};
    std::array<std::uint16_t, 24> exit_frames {};
    std::array<std::uint16_t, 36> appear_frames {};
    std::array<std::uint16_t, 44> burst_frames {};
    std::array<std::uint16_t, 56> throw_frames {};
    std::array<Offset, 64> direction_table {};
    combat::HealthPalette health_palette;
    std::array<Offset, 13> debris_offsets {};
    std::array<Offset, 6> doors {};
    std::array<std::uint8_t, 8> burst_codes {};
    std::array<std::uint16_t, 16> piece_mappings {};
    std::array<std::uint8_t, 16> piece_flags {};
    std::array<Offset, 4> piece_offsets {};
    AngleTable angle_table {};
    combat::Palette flash_palette {};
    std::array<combat::Palette, 9> fade_palettes {};
    combat::Palette form_palette {};
    std::array<std::uint16_t, 6> door_attacks {};
    std::array<std::uint16_t, 6> orb_frames {};
    std::int32_t rise_time = 0;
    std::int32_t rise_step = 0;
    std::array<std::uint8_t, 6> door_facing {};
    std::array<std::array<std::uint8_t, 5>, 6> attack_rows {};
    std::uint16_t base_mapping = 0;
    std::uint16_t pillar_mapping = 887;
    std::uint16_t extra_health = 0;
    std::uint16_t form_health = 0;
    std::uint16_t flash_length = 0;
    std::uint8_t burst_power = 0;
    std::uint8_t orb_power = 0;
    std::uint8_t pillar_power = 0;
    std::uint8_t rise_sound = 0;
    std::uint8_t door_sound = 0;
    std::uint8_t death_sound = 0;
    std::uint8_t close_sound = 0;
    std::uint8_t defeat_sound = 0;
    std::uint8_t orb_sound = 0;
    std::uint8_t aim_sound = 0;
    std::uint8_t burst_sound = 0;
    std::uint8_t form_sound = 0;
};

Result<Boss6> load_boss6(rom::RomBytes rom);
Result<std::shared_ptr<enemies::EnemyHandler const>> new_boss6_handler(rom::RomBytes rom);

namespace boss6_phase {
inline constexpr std::uint16_t START = 0, RISE = 4, STAND = 8, EXIT = 12, HIDDEN = 16, ENTER = 20, BURST = 24,
                               CLIMB = 28, THROW = 32, LEAP = 36, RECOVER = 40, DYING = 44, END = 48, CHANGE = 52,
                               BLINK = 56, RECOIL = 60, HURT = 128, DEFEAT = 132;
}

// Thirteen signed words of the fight, then the form byte.
namespace boss6_scratch {
inline constexpr std::size_t DOOR = 0, SECOND_DOOR = 4, INVULNERABLE = 8, SECOND_FACING = 12, DEFEATED = 16,
                             LAST_DOOR = 20, TIMER = 24, RISEN = 28, FLASH_STATE = 32, DECOY_OPEN = 36,
                             DECOY_COUNTDOWN = 40, PETAL_COUNTER = 44, SPARK_COUNTER = 48, FORM = 52;
}

// The boss's objects by their lifetime word.
inline constexpr std::uint16_t BURST_PIECE_LIFETIME = 180, DECOY_LIFETIME = 0xFFFC;
inline constexpr std::size_t BOSS6_OBJECT_LIMIT = 31;

class Boss6Handler final : public BossFamilyHandler {
public:
    explicit Boss6Handler(Boss6 params)
        : m_params(std::move(params)) { }

    Boss6 const& params() const { return m_params; }

    std::string name() const override;
    void update(enemies::EnemyCtx& ctx, enemies::EnemySlot& slot, combat::SpawnRecord const& record,
                assets::CollisionMap const& terrain) const override;
    std::uint8_t hit_class(enemies::EnemySlot const& slot, std::uint16_t type, std::uint8_t power) const override;

private:
    Boss6 m_params;
};

// The door the boss comes out at next, by the player's place on the screen, avoiding `previous`.
std::uint8_t choose_boss6_attack(Boss6 const& p, enemies::EnemyCtx& ctx, std::int32_t previous);
// Direction code 0..15 of a burst aimed from a source to a target.
std::uint8_t boss6_aim(Boss6 const& p, std::int32_t sx, std::int32_t sy, std::int32_t tx, std::int32_t ty);
// Up to four pieces flying in direction `code`, the last first; the burst's sound rides on piece 0.
void spawn_boss6_burst(Boss6 const& p, enemies::EnemyCtx& ctx, std::int32_t x, std::int32_t y, std::uint8_t code);

} // namespace quillon::bosses
