/*
 * Declares how a stage is named and what the cartridge tables give for it: a round-substage-part
 * identifier, a decoded part record, the routine addresses a substage installs, and the fixed ROM
 * positions the readers start from. Each reader returns Result, so a failed read or a missing
 * round or substage reaches the caller as an error, not a value. Round and substage are 1-based,
 * and callers index tables through round_index and substage_index rather than the raw fields.
 */
#pragma once

// Rounds, substages and parts as the cartridge's tables describe them, the
// routine addresses a substage installs, and its music rows.

#include "core/result.h"
#include "rom/image.h"

#include <array>
#include <compare>
#include <cstdint>
#include <string>
#include <vector>

namespace quillon::stage {

// Defaulted comparisons go member by member in declaration order. Sorting StageIds therefore
// orders by round, then substage, then part, so 2-1 part 3 sorts before 2-2 part 0.
struct StageId {
    std::uint8_t round = 1;    // 1-based
    std::uint8_t substage = 1; // 1-based
    std::uint8_t part = 0;     // 0-based

    bool operator==(StageId const&) const = default;
    auto operator<=>(StageId const&) const = default;

    // Zero-based; round or substage 0 gives -1, an index no table holds.
    std::int64_t round_index() const { return std::int64_t { round } - 1; }
    std::int64_t substage_index() const { return std::int64_t { substage } - 1; }
};

// "3-1 part 2"
std::string to_string(StageId id);

// A signed pixel position.
struct Point {
    std::int32_t x = 0;
    std::int32_t y = 0;

    bool operator==(Point const&) const = default;
};

// Equality compares the sixteen raw words as well as every decoded field, so two records with the
// same decoded values but different words are unequal.
struct PartRecord {
    std::array<std::uint16_t, 16> words {};
    std::uint64_t address = 0;
    std::uint64_t layout_address = 0;
    std::uint64_t objects_address = 0;
    Point camera_start;
    Point player_start;
    Point exit;
    Point entry_base;
    std::int32_t arena_y = 0;
    std::uint16_t view_flags = 0; // w4
    std::uint16_t mode_flags = 0; // w7

    bool operator==(PartRecord const&) const = default;
};

struct StageRoutines {
    std::uint16_t scroll_routine = 0;
    std::uint16_t plane_b_routine = 0;
    std::uint16_t palette_routine = 0;
    std::uint32_t tile_animation_routine = 0;
    std::uint32_t scenery_routine = 0;

    bool operator==(StageRoutines const&) const = default;
};

// Cartridge table positions.
inline constexpr std::uint64_t ROUND_COUNT = 0x688A;
inline constexpr std::uint64_t ROUND_TABLE = 0x688C;
inline constexpr std::uint64_t LAYOUT_TABLE = 0x4AB36;
inline constexpr std::uint64_t OBJECT_BLOCK_TABLE = 0x41EFA;
// The scroll and plane B routine tables are read at 8 bytes per round and 2 per substage. Round 2
// substage 3 of the plane B table is at 0x2FC8 + 8 + 4 = 0x2FD4.
inline constexpr std::uint64_t SCROLL_ROUTINES = 0x1D5A;
inline constexpr std::uint64_t PLANE_B_ROUTINES = 0x2FC8;
inline constexpr std::uint64_t PALETTE_ROUTINES = 0x09C0;
inline constexpr std::uint64_t TILE_ANIMATION_ROUTINES = 0x39602;
inline constexpr std::uint64_t SCENERY_ROUTINES = 0x39CD0;
inline constexpr std::uint64_t BOSS_MUSIC_ROWS = 0x6155;
inline constexpr std::uint64_t PART_MUSIC_ROWS = 0x60CE;
inline constexpr std::uint64_t SOUND_ROWS = 0x5986;
inline constexpr std::uint64_t TRIGGER_MUSIC = 0x59C6;

inline constexpr std::uint16_t MODE_BOSS_ARENA = 0x1000;

PartRecord part_record_from_words(std::array<std::uint16_t, 16> const& words);

// The indices are signed, matching round_index and substage_index, which give -1 for a zero round
// or substage.
Result<std::vector<PartRecord>> read_stage_parts(rom::RomBytes rom, std::int64_t round_index,
                                                 std::int64_t substage_index);
// part_scroll_rule passes the 1-based round here, not round_index.
Result<std::uint16_t> substage_count(rom::RomBytes rom, std::uint64_t round);
Result<std::vector<StageId>> all_stages(rom::RomBytes rom);
Result<StageRoutines> stage_routines(rom::RomBytes rom, std::uint64_t round_index, std::uint64_t substage_index);
Result<std::uint8_t> section_music(rom::RomBytes rom, StageId id);
Result<std::uint8_t> trigger_music(rom::RomBytes rom);

} // namespace quillon::stage
