#pragma once

// The round-6 boss: it comes out on one of six revolving door panels after
// another, in its first form with a decoy on a second door, and fights with
// bursts of pieces, orbs and pillars. When the first form's health is spent
// it blinks, the stage changes colour and a second form climbs in.

#include "bosses/kit/aim.h"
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

enum class Boss6Phase : std::uint16_t {
    Start = 0,
    Rise = 4,
    Stand = 8,
    Exit = 12,
    Hidden = 16,
    Enter = 20,
    Burst = 24,
    Climb = 28,
    Throw = 32,
    Leap = 36,
    Recover = 40,
    Dying = 44,
    End = 48,
    Change = 52,
    Blink = 56,
    Recoil = 60,
    Hurt = 128,
    Defeat = 132,
};

// The fight's own state.
struct Boss6State {
    std::int32_t door;         // the door it is at
    std::int32_t second_door;  // the second form's other door; negative: none
    std::int32_t invulnerable; // ticks left
    std::int32_t second_facing;
    std::int32_t defeated; // not 0 once defeated
    std::int32_t last_door;
    std::int32_t timer; // ticks in the phase
    std::int32_t risen;
    std::uint32_t flash; // the health palette's flash
    std::int32_t decoy_open;
    std::int32_t decoy_countdown;
    std::int32_t petal_counter;
    std::int32_t spark_counter;
    std::uint8_t form; // 1 first, 2 second

    bool operator==(Boss6State const&) const = default;
};

// The cartridge's lifetimes of the boss's objects. An orb's and a pillar's are
// far beyond their flights; each orb's is one apart from its neighbours'.
inline constexpr std::uint16_t BURST_PIECE_LIFETIME = 180, DECOY_LIFETIME = 0xFFFC;
inline constexpr std::uint16_t ORB_RISING_LIFETIME = 1000, ORB_STOPPED_LIFETIME = 4000, PILLAR_LIFETIME = 2000;

// What the boss keeps on the objects it steers or finds again.
enum class Boss6ObjectKind : std::uint8_t { Orb, Pillar, Decoy };
struct Boss6Object {
    Boss6ObjectKind kind;
    std::uint8_t orb_index; // 0..2 in its throw
    bool stopped;           // an orb at the top: it drifts, hovers, then aims
    std::uint16_t wait;     // an orb's age when it stopped; a pillar's ticks before it rises

    bool operator==(Boss6Object const&) const = default;
};
inline bool is_boss6_decoy(combat::CombatObject const& o)
{
    auto const* mark = o.kind_state.find<Boss6Object>();
    return mark != nullptr && mark->kind == Boss6ObjectKind::Decoy;
}
inline constexpr std::size_t BOSS6_OBJECT_LIMIT = 31;

class Boss6Handler final : public BossFamilyHandler {
public:
    explicit Boss6Handler(Boss6 params)
        : m_params(std::move(params))
    {
    }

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
