/*
 * Reads the enemy spawn lists of combat stage parts and reports on them. Each entry of a part's
 * list is checked and joined with its type's handler address, score and contact word from the
 * shared type tables. spawn_entries_of_type walks every stage of a round to collect the entries of
 * one type, and spawn_record_report formats records for reading. find_routine_mapping scans a
 * handler's code for the instruction that stores a mapping id, and rom_tables.cpp uses it as well.
 */
#include "combat/spawn_list.h"

#include "rom/reader.h"
#include "rom_regions/regions.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>

namespace quillon::combat {
namespace {

// Fails when the id names a part past the ones the stage's part list holds.
Result<stage::PartRecord> combat_part(rom::RomBytes rom, stage::StageId id)
{
    auto parts = TRY(stage::read_stage_parts(rom, id.round_index(), id.substage_index()));
    if (id.part >= parts.size())
        return fail(fmt::format("{}: combat part outside recovered sections", stage::to_string(id)));
    return parts[id.part];
}

// Type codes the port handles, besides 0x78 and 0x7C, which is_supported_object_type checks
// separately; records of these types get mapping id 0 instead of a scan.
constexpr std::array<std::uint16_t, 43> SUPPORTED_TYPES = {
    0x14, 0x24, 0x44, 0xB4, 0xB8,                         // round 1
    0x04, 0x08, 0x0C, 0x1C, 0x2C, 0x40, 0x94, 0xB0, 0xE0, // round 2
    0x64, 0x98, 0xA4, 0xA8, 0xC0, 0xCC, 0xFC,             // round 3
    0x18, 0x30, 0x38, 0x3C, 0x60, 0x68, 0x6C, 0x70, 0xE4, // round 4
    0x10, 0x28,                                           // round 5
    0x8C, 0x90, 0x9C, 0xC8, 0xF8,                         // round 6
    0x50, 0xC4, 0xDC, 0xE8, 0xEC, 0xF0,                   // round 7
};

// MOVE.W #imm,d16(An): the register field (bits 9..11) is free.
constexpr std::uint16_t MOVE_W_IMM_DISP_MASK = 0xF1FF;
// Compared after masking, so the instruction matches whatever address register it stores through.
constexpr std::uint16_t MOVE_W_IMM_DISP = 0x317C;
constexpr std::uint16_t MAPPING_DISPLACEMENT = 10;
// The scan covers this many word positions, 1,024 bytes from the routine's start.
constexpr std::size_t MAPPING_SCAN_POSITIONS = 512;

} // namespace

Result<std::uint16_t> section_part_flags(rom::RomBytes rom, stage::StageId id)
{
    return TRY(combat_part(rom, id)).mode_flags;
}

Result<std::uint64_t> part_combat_header(rom::RomBytes rom, stage::StageId id)
{
    return TRY(combat_part(rom, id)).objects_address;
}

bool is_supported_object_type(std::uint16_t type)
{
    return type == 0x78 || type == 0x7C || std::ranges::find(SUPPORTED_TYPES, type) != SUPPORTED_TYPES.end();
}

Result<std::vector<SpawnRecord>> read_spawn_list(rom::RomBytes rom, stage::StageId id)
{
    std::uint64_t base = TRY(part_combat_header(rom, id)) + SPAWN_LIST_OFFSET;
    std::vector<SpawnRecord> records;
    // Entries are 8 bytes: x, signed y, flags and type words. An x with bit 15 set ends the list,
    // and a list with no such end within SPAWN_LIST_ENTRIES entries fails.
    for (std::uint64_t i = 0;; ++i) {
        if (i == SPAWN_LIST_ENTRIES)
            return fail("unterminated spawn list");
        std::uint64_t entry = base + 8 * i;
        std::uint16_t x = TRY(rom::read_word(rom, entry));
        if (x & 0x8000)
            return records;
        std::uint16_t type = TRY(rom::read_word(rom, entry + 6));
        // A valid type is a multiple of 4 below 0x100, so it can index the 4-byte-stride type
        // tables directly.
        if (type & 0xFF03)
            return fail(fmt::format("unsupported object type ${:x}", type));
        std::uint16_t contact = TRY(rom::read_word(rom, TYPE_CONTACT + type));
        SpawnRecord record;
        record.entry_address = entry;
        record.routine = TRY(rom_regions::read_pointer(rom, TYPE_ROUTINES + type));
        record.x = x;
        record.y = TRY(rom::read_signed_word(rom, entry + 2));
        record.flags = TRY(rom::read_word(rom, entry + 4));
        record.type = type;
        record.score_bcd = TRY(rom::read_word(rom, TYPE_SCORES + type));
        record.mapping_id = is_supported_object_type(type) ? 0 : find_routine_mapping(rom, record.routine);
        record.contact_damage = static_cast<std::uint8_t>(contact >> 8);
        record.health_minus_1 = static_cast<std::uint8_t>(contact);
        records.push_back(record);
    }
}

std::uint16_t find_routine_mapping(rom::RomBytes rom, std::uint64_t routine)
{
    for (std::size_t n = 0; n < MAPPING_SCAN_POSITIONS; ++n) {
        std::uint64_t p = routine + 2 * n;
        if (!rom::has_bytes(rom, p, 6))
            return 0;
        // A match needs the instruction word, an immediate and a displacement of 10 in three
        // consecutive words.
        if ((rom::word_at(rom, p) & MOVE_W_IMM_DISP_MASK) != MOVE_W_IMM_DISP
            || rom::word_at(rom, p + 4) != MAPPING_DISPLACEMENT)
            continue;
        std::uint16_t imm = rom::word_at(rom, p + 2);
        if (imm < 1 || imm >= rom::SPRITE_MAPPING_COUNT)
            continue;
        // The first match ends the scan: its immediate is returned only when it is below the last
        // mapping id and reads as a mapping, otherwise the result is 0.
        if (imm < rom::SPRITE_MAPPING_COUNT - 1 && rom::read_sprite_mapping(rom, imm))
            return imm;
        return 0;
    }
    return 0;
}

Result<std::set<std::uint64_t>> spawn_entries_of_type(rom::RomBytes rom, std::uint8_t round, std::uint16_t type)
{
    std::set<std::uint64_t> entries;
    for (stage::StageId stage : TRY(stage::all_stages(rom))) {
        if (stage.round != round)
            continue;
        auto parts = TRY(stage::read_stage_parts(rom, stage.round_index(), stage.substage_index()));
        for (std::size_t p = 0; p < parts.size(); ++p) {
            auto records = read_spawn_list(rom, { stage.round, stage.substage, static_cast<std::uint8_t>(p) });
            // A part whose spawn list fails to read is skipped rather than failing the whole
            // search.
            if (!records)
                continue;
            for (auto const& record : *records) {
                if (record.type == type)
                    entries.insert(record.entry_address);
            }
        }
    }
    // The set keeps each entry address once, in ascending order.
    return entries;
}

std::string spawn_record_report(std::span<SpawnRecord const> records, HandlerLabel const& label)
{
    std::string text = fmt::format("Combat: {} original spawn records; recovered enemy sequences\n", records.size());
    for (auto const& record : records) {
        std::optional<std::string> name;
        if (label)
            name = label(record.type);
        // A type with no label, or any type when no labeller is given, prints as unported.
        fmt::format_to(std::back_inserter(text), "  ${:05x}: ({},{}) flags=${:04x} type=${:02x} handler=${:05x} {}\n",
                       record.entry_address, record.x, record.y, record.flags, record.type, record.routine,
                       name ? *name : "unported");
    }
    return text;
}

} // namespace quillon::combat
