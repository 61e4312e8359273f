#pragma once

// A part's flags and combat header, its spawn list completed with the
// per-type values of the cartridge's object type tables, and the text report
// of the spawn records.

#include "core/result.h"
#include "rom/image.h"
#include "stage/parts.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <vector>

namespace quillon::combat {

// Object type tables, indexed by the type code (a multiple of 4).
inline constexpr std::uint64_t TYPE_ROUTINES = 0x12E9A; // 32-bit routine pointers
inline constexpr std::uint64_t TYPE_SCORES = 0x68A8;    // BCD score words
inline constexpr std::uint64_t TYPE_CONTACT = 0x68AA;   // contact damage (high byte), health - 1 (low byte)

inline constexpr std::uint16_t BOSS_PART = 0x1000; // part flag: the round's boss, no spawn list
inline constexpr std::uint16_t BOSS_TYPE = 256;
inline constexpr std::uint64_t SPAWN_LIST_OFFSET = 32; // after the four object graphics group entries
inline constexpr std::size_t SPAWN_LIST_ENTRIES = 32;  // at most 31 records and the end entry

struct SpawnRecord {
    std::uint64_t entry_address = 0; // of the 8-byte entry (of the boss record for the boss)
    std::uint64_t routine = 0;       // the type's cartridge routine
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::uint16_t flags = 0;
    std::uint16_t type = 0;
    std::uint16_t score_bcd = 0;
    std::uint16_t mapping_id = 0; // of a type without a handler; 0 otherwise or when none is found
    std::uint8_t contact_damage = 0;
    std::uint8_t health_minus_1 = 0;

    bool operator==(SpawnRecord const&) const = default;
};

// The flags word of the part (its mode flags).
Result<std::uint16_t> section_part_flags(rom::RomBytes rom, stage::StageId id);
// The address of the part's combat header.
Result<std::uint64_t> part_combat_header(rom::RomBytes rom, stage::StageId id);

Result<std::vector<SpawnRecord>> read_spawn_list(rom::RomBytes rom, stage::StageId id);

// The types that some round's handler serves (and the boss part types $78 and $7C).
bool is_supported_object_type(std::uint16_t type);

// The combat mapping a cartridge routine sets with MOVE.W #imm,10(An); 0 for none.
std::uint16_t find_routine_mapping(rom::RomBytes rom, std::uint64_t routine);

// The entry addresses of every spawn entry of the type in every part of the round; parts whose list fails are skipped.
Result<std::set<std::uint64_t>> spawn_entries_of_type(rom::RomBytes rom, std::uint8_t round, std::uint16_t type);

// The label of the handler a type has, or none; the registry answers it.
using HandlerLabel = std::function<std::optional<std::string>(std::uint16_t type)>;

std::string spawn_record_report(std::span<SpawnRecord const> records, HandlerLabel const& label);

} // namespace quillon::combat
