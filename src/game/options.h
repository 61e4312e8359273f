#pragma once

// What the five game options start a run with: the cartridge stores the
// starting values per level and per shuriken row. A value whose byte lies
// outside the image counts as 0.

#include "game_types/game_options.h"
#include "rom/image.h"

#include <cstdint>
#include <utility>

namespace quillon::game {

inline constexpr std::uint8_t MELEE_ONLY_ROW = 8;
inline constexpr std::uint16_t INFINITE_SHURIKENS = 999;

inline constexpr std::uint64_t SHURIKEN_ROWS = 0x6174;
inline constexpr std::uint64_t LIVES_AND_HEALTH = 0x615E;
inline constexpr std::uint64_t LEVEL_TABLE = 0x8B65;
inline constexpr std::uint64_t CONTINUE_ROWS = 0x617C;
inline constexpr std::uint64_t EXTRA_LIFE_ROWS = 0x6186;
inline constexpr std::uint64_t EXTRA_LIFE_SOUND = 0x5C56;
inline constexpr std::uint64_t CONTROL_SCHEMES = 0x3C4C;

struct LivesHealth {
    std::uint8_t lives = 0;
    std::uint8_t health = 0;

    bool operator==(LivesHealth const&) const = default;
};

struct ExtraLifeRule {
    bool enabled = false;
    std::uint32_t step = 0;

    bool operator==(ExtraLifeRule const&) const = default;
};

std::uint16_t starting_shurikens(game_types::GameOptions const& options, rom::RomBytes rom);
LivesHealth level_lives_health(game_types::GameOptions const& options, rom::RomBytes rom);
std::uint8_t starting_continues(game_types::GameOptions const& options, rom::RomBytes rom);
ExtraLifeRule extra_life_rule(game_types::GameOptions const& options, rom::RomBytes rom);

// Four binary-coded decimal digits: $0025 is 25.
std::uint32_t bcd_word(std::uint16_t word);

// The control scheme's button layout turned into the game's.
std::pair<std::uint16_t, std::uint16_t> remap_buttons(rom::RomBytes rom, std::uint8_t scheme, std::uint16_t held,
                                                      std::uint16_t pressed);

} // namespace quillon::game
