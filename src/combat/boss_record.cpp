/*
 * Reads a round's boss from two tables indexed by round index. One is a 6-byte jump entry, which
 * must begin with the JMP.L opcode and whose long operand is the boss routine. The other is a
 * 16-byte record of x, y, score and a word packing contact damage with health. section_boss_record
 * checks the part's flags first and reads the record only when the boss bit is set, using round
 * minus one as the index.
 */
#include "combat/boss_record.h"

#include "combat/spawn_list.h"
#include "rom/reader.h"
#include "rom_regions/regions.h"

#include <fmt/format.h>

namespace quillon::combat {

Result<BossRecord> read_boss_record(rom::RomBytes rom, std::uint64_t i)
{
    // Only indices 0..7 are accepted; index 8 fails before any byte is read.
    if (i >= BOSS_ROUND_INDICES)
        return fail(fmt::format("no boss record for round index {}", i));
    std::uint64_t jump = BOSS_JUMPS + 6 * i;
    // The jump entry is checked before the record, so a bad jump table is reported even when the
    // record itself is intact.
    if (TRY(rom::read_word(rom, jump)) != JMP_ABS_L)
        return fail(fmt::format("Boss_Jumps entry at ${:05x} is not jmp.l", jump));
    BossRecord record;
    record.round_index = i;
    record.record_address = BOSS_RECORDS + 16 * i;
    // The high byte is contact damage and the low byte is health minus one; 0x0307 gives contact 3
    // and health_minus_one 7.
    std::uint16_t contact = TRY(rom::read_word(rom, record.record_address + 6));
    record.contact = static_cast<std::uint8_t>(contact >> 8);
    record.health_minus_one = static_cast<std::uint8_t>(contact);
    // x is an unsigned word, as a spawn entry's x is.
    record.x = TRY(rom::read_word(rom, record.record_address));
    record.y = TRY(rom::read_signed_word(rom, record.record_address + 2));
    record.score = TRY(rom::read_word(rom, record.record_address + 4));
    // Words +8 and +10 are unused but read, so a record cut short fails the same way.
    TRY(rom::read_word(rom, record.record_address + 8));
    TRY(rom::read_word(rom, record.record_address + 10));
    // The routine address is the long operand after the 2-byte opcode.
    record.routine_address = TRY(rom_regions::read_pointer(rom, jump + 2));
    return record;
}

Result<std::optional<BossRecord>> section_boss_record(rom::RomBytes rom, stage::StageId id)
{
    std::uint16_t flags = TRY(section_part_flags(rom, id));
    if (!(flags & BOSS_PART))
        return std::optional<BossRecord> {};
    // Rounds are 1-based here, so round 1 gives index 0. Round 0 wraps to the largest uint64 and
    // fails the range check.
    return std::optional<BossRecord> { TRY(read_boss_record(rom, std::uint64_t { id.round } - 1)) };
}

} // namespace quillon::combat
