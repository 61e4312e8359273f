#pragma once

// What one combat tick, and the player's hit resolution, hand back to the game.

#include "game_types/game_signal.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace quillon::section_combat {

// Weapon codes of a hit: thrown 0, special 3, screen attack 4, otherwise weapon + 1.
struct HitEntry {
    std::uint16_t type = 0;
    std::uint8_t weapon_code = 0;
    std::uint8_t defeated = 0;

    bool operator==(HitEntry const&) const = default;
};

inline constexpr std::uint8_t NO_HIT = 2;

struct CombatOutcome {
    std::vector<HitEntry> hits;
    std::vector<std::uint8_t> sounds;
    std::vector<game_types::GameSignal> signals;
    std::optional<std::uint32_t> player_event;
    std::uint64_t hit_source = 0;
    std::uint8_t hit_damage = 0;
    std::uint8_t hit_tag = NO_HIT;
    std::uint16_t hit_code = 0;
    std::uint8_t hurt = 0;
    std::uint8_t killed = 0;
    std::uint8_t weapon_flags = 0;
    std::uint8_t player_effect = 0;
    std::uint8_t blocked_power = 0;

    bool operator==(CombatOutcome const&) const = default;
};

} // namespace quillon::section_combat
