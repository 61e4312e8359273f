#pragma once

// Shared by the game's files only.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

namespace quillon::game {

// Data that loaded once from the same image cannot fail to load again; if it
// does, the program is broken and stops.
[[noreturn]] inline void stop(std::string_view message)
{
    std::fprintf(stderr, "%.*s\n", static_cast<int>(message.size()), message.data());
    std::abort();
}

// Door tables of the cartridge.
inline constexpr std::uint64_t START_DOOR_ANCHOR = 0x3999E; // part 3: $399A6
inline constexpr std::uint64_t START_DOOR_ANCHOR_3 = 0x399A6;
inline constexpr std::uint64_t EXIT_DOOR_ANCHOR = 0x399A2; // part 3: $399AA
inline constexpr std::uint64_t EXIT_DOOR_ANCHOR_3 = 0x399AA;
inline constexpr std::uint64_t START_DOOR_BLOCKS = 0x3969C;
inline constexpr std::uint64_t EXIT_DOOR_BLOCKS = 0x3971E;
inline constexpr std::uint64_t START_DOOR_PIECES = 0x396DA;
inline constexpr std::uint64_t EXIT_DOOR_PIECES = 0x3975C;
inline constexpr std::size_t DOOR_PIECE_COUNT = 8;
inline constexpr std::uint8_t EVENT_DOOR_EXPLOSION = 22;
inline constexpr std::uint8_t EVENT_HORSE_MUSIC = 27;
inline constexpr std::uint8_t EVENT_RESYNC_MUSIC = 28;

// The boss art group that also writes the final boss's arena.
inline constexpr std::uint8_t FINAL_ARENA_ART = 7;

inline constexpr std::uint64_t MARKER_BASE_POINTER = 0x376FA;
inline constexpr std::uint64_t MARKER_OFFSETS = 0x376F8;

} // namespace quillon::game
