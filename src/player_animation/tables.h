#pragma once

// The player's 76 animations, the hanging tables and the head offset of every
// frame, parsed once from the cartridge and shared read-only afterwards.

#include "core/result.h"
#include "rom/image.h"

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

namespace quillon::player_animation {

inline constexpr std::uint64_t ANIMATION_TABLE = 0x235F6;
inline constexpr std::uint64_t FRAME_DESCRIPTORS = 0x23ADE;
inline constexpr std::uint64_t CEILING_MOVES = 0x2028E;
inline constexpr std::uint64_t HANG_STOP_FRAMES = 0x202B2;
inline constexpr std::size_t ANIMATION_COUNT = 76;
inline constexpr std::size_t FRAME_COUNT = 202;

struct PlayerAnimationDef {
    std::shared_ptr<std::vector<std::uint8_t> const> frames; // shared by animations with one start
    std::uint64_t index = 0;
    std::uint64_t start = 0; // the speed byte
    std::uint64_t end = 0;   // past the terminating 255
    std::uint8_t speed = 0;
};

struct PlayerTables {
    std::vector<PlayerAnimationDef> animations; // exactly 76
    std::array<std::int32_t, 8> ceiling_moves {};
    std::array<std::uint8_t, 8> hang_stop_frames {};
    std::array<std::int32_t, FRAME_COUNT> head_offsets {};
};

Result<PlayerTables> parse_player_animations(rom::RomBytes rom);

// Builds the tables on the first call of the run and keeps the outcome.
Result<std::shared_ptr<PlayerTables const>> player_tables(rom::RomBytes rom);

// For per-tick code: the tables a load built; stops the program when none was.
PlayerTables const& loaded_player_tables();

} // namespace quillon::player_animation
