#pragma once

// The round's boss: not a spawn-list entry but a record per round index and
// a JMP.L entry in the boss jump table that leads to its routine.

#include "core/result.h"
#include "rom/image.h"
#include "stage/parts.h"

#include <cstdint>
#include <optional>

namespace quillon::combat {

inline constexpr std::uint64_t BOSS_JUMPS = 0x2A4D4;   // 6 bytes a round index: JMP abs.l, target
inline constexpr std::uint64_t BOSS_RECORDS = 0x2A32E; // 16 bytes a round index
inline constexpr std::uint64_t BOSS_ROUND_INDICES = 8;
inline constexpr std::uint16_t JMP_ABS_L = 0x4EF9;

struct BossRecord {
    std::uint64_t round_index = 0;
    std::uint64_t record_address = 0;
    std::uint64_t routine_address = 0;
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::uint16_t score = 0; // BCD
    std::uint8_t contact = 0;
    std::uint8_t health_minus_one = 0;

    bool operator==(BossRecord const&) const = default;
};

Result<BossRecord> read_boss_record(rom::RomBytes rom, std::uint64_t round_index);

// The boss record of the part's round when the part is a boss part; none otherwise.
Result<std::optional<BossRecord>> section_boss_record(rom::RomBytes rom, stage::StageId id);

} // namespace quillon::combat
