/*
 * Reads the round, substage and part tables. read_stage_parts follows pointers from the round
 * table to a substage's part list, then attaches layout and object pointers to each 32-byte part
 * record. The other functions reuse the same tables for substage counts, the list of stages,
 * per-substage routine addresses and music lookups.
 */
#include "stage/parts.h"

#include "rom/reader.h"
#include "rom/decompress.h"
#include "rom_regions/regions.h"

#include <fmt/format.h>

namespace quillon::stage {

// Gives "3-3 part 0" for round 3, substage 3, part 0.
std::string to_string(StageId id) { return fmt::format("{}-{} part {}", id.round, id.substage, id.part); }

// Reinterprets a word as two's complement: $FFF0 gives -16.
static std::int32_t sign(std::uint16_t word) { return static_cast<std::int16_t>(word); }

// Words 8, 11 and 13..15 are kept only in words, where readers such as read_camera_bounds index
// them.
PartRecord part_record_from_words(std::array<std::uint16_t, 16> const& w)
{
    PartRecord part;
    part.words = w;
    part.camera_start = { sign(w[0]), sign(w[1]) };
    part.player_start = { sign(w[2]), sign(w[3]) };
    part.view_flags = w[4];
    part.exit = { sign(w[5]), sign(w[6]) };
    part.mode_flags = w[7];
    part.entry_base = { sign(w[9]), sign(w[10]) };
    part.arena_y = sign(w[12]);
    return part;
}

Result<std::vector<PartRecord>> read_stage_parts(rom::RomBytes rom, std::int64_t round_index,
                                                 std::int64_t substage_index)
{
    std::uint16_t rounds = TRY(rom::read_word(rom, ROUND_COUNT));
    // Indices here are zero-based, and the ROM counts are also capped: rounds must be below 9 and
    // substages at most 4.
    if (!(round_index >= 0 && round_index < rounds && rounds < 9))
        return fail(fmt::format("round index {} outside {} rounds", round_index, rounds));
    auto const r = static_cast<std::uint64_t>(round_index);
    std::uint64_t round_record = TRY(rom_regions::read_pointer(rom, ROUND_TABLE + 4 * r));
    std::uint16_t substages = TRY(rom::read_word(rom, round_record));
    if (!(substage_index >= 0 && substage_index < substages && substages <= 4))
        return fail(fmt::format("substage index {} outside {} substages", substage_index, substages));
    auto const s = static_cast<std::uint64_t>(substage_index);
    std::uint64_t part_list = TRY(rom_regions::read_pointer(rom, round_record + 2 + 4 * s));
    std::uint16_t count = TRY(rom::read_word(rom, part_list));
    // A part list must hold 1 to 8 parts.
    if (count < 1 || count > 8)
        return fail("invalid section count");
    // Each round's layout pointers take 32 bytes per substage, which is eight 4-byte pointers, one
    // per part.
    std::uint64_t layout_row = TRY(rom_regions::read_pointer(rom, LAYOUT_TABLE + 4 * r)) + 32 * s;
    std::uint64_t object_table = TRY(rom_regions::read_pointer(rom, OBJECT_BLOCK_TABLE + 4 * r));
    // Object pointers go through two levels: a per-round table, then one pointer per substage to a
    // row of per-part pointers.
    std::uint64_t object_row = TRY(rom_regions::read_pointer(rom, object_table + 4 * s));

    std::vector<PartRecord> parts;
    for (std::uint64_t p = 0; p < count; ++p) {
        // The records follow the 2-byte count at 32 bytes each.
        std::uint64_t address = part_list + 2 + 32 * p;
        auto words = TRY(rom::read_words<16>(rom, address));
        PartRecord part = part_record_from_words(words);
        part.address = address;
        part.layout_address = TRY(rom_regions::read_pointer(rom, layout_row + 4 * p));
        part.objects_address = TRY(rom_regions::read_pointer(rom, object_row + 4 * p));
        parts.push_back(part);
    }
    return parts;
}

Result<std::uint16_t> substage_count(rom::RomBytes rom, std::uint64_t round)
{
    std::uint16_t rounds = TRY(rom::read_word(rom, ROUND_COUNT));
    // Round is 1-based here, so round 0 and any round past the count fail.
    if (round == 0 || round - 1 >= rounds)
        return fail(fmt::format("round {} does not exist", round));
    std::uint64_t round_record = TRY(rom_regions::read_pointer(rom, ROUND_TABLE + 4 * (round - 1)));
    return rom::read_word(rom, round_record);
}

Result<std::vector<StageId>> all_stages(rom::RomBytes rom)
{
    // Only the low byte of each count is used.
    std::uint8_t rounds = TRY(rom::read_word(rom, ROUND_COUNT)) & 0xFF;
    std::vector<StageId> stages;
    for (unsigned round = 1; round <= rounds; ++round) {
        std::uint8_t substages = TRY(substage_count(rom, round)) & 0xFF;
        for (unsigned substage = 1; substage <= substages; ++substage)
            stages.push_back({ static_cast<std::uint8_t>(round), static_cast<std::uint8_t>(substage), 0 });
    }
    return stages;
}

Result<StageRoutines> stage_routines(rom::RomBytes rom, std::uint64_t r, std::uint64_t s)
{
    StageRoutines routines;
    // The word tables hold 8 bytes per round, a 2-byte routine per substage; the scenery pointers
    // use 16 bytes per round.
    routines.scroll_routine = TRY(rom::read_word(rom, SCROLL_ROUTINES + 8 * r + 2 * s));
    routines.plane_b_routine = TRY(rom::read_word(rom, PLANE_B_ROUTINES + 8 * r + 2 * s));
    routines.palette_routine = TRY(rom::read_word(rom, PALETTE_ROUTINES + 8 * r + 2 * s));
    routines.tile_animation_routine
        = static_cast<std::uint32_t>(TRY(rom_regions::read_pointer(rom, TILE_ANIMATION_ROUTINES + 8 * r + 4 * s)));
    routines.scenery_routine
        = static_cast<std::uint32_t>(TRY(rom_regions::read_pointer(rom, SCENERY_ROUTINES + 16 * r + 4 * s)));
    return routines;
}

Result<std::uint8_t> section_music(rom::RomBytes rom, StageId id)
{
    auto parts = TRY(read_stage_parts(rom, id.round_index(), id.substage_index()));
    if (id.part >= parts.size())
        return fail(fmt::format("{}: substage has {} parts", to_string(id), parts.size()));
    std::uint8_t row;
    // A boss arena takes one row byte per round.
    if (parts[id.part].mode_flags & MODE_BOSS_ARENA) {
        row = TRY(rom::read_byte(rom, BOSS_MUSIC_ROWS + id.round));
    } else {
        // Odd substages read the first half of the round's row, even ones the second.
        std::uint64_t position = PART_MUSIC_ROWS + 16u * id.round + (id.part & 7u);
        if (id.substage & 1)
            position -= 8;
        row = TRY(rom::read_byte(rom, position));
    }
    // The row selects a 16-byte row of the sound table, and its first byte is returned.
    return rom::read_byte(rom, SOUND_ROWS + 16u * row);
}

// Reads a single byte at a fixed address.
Result<std::uint8_t> trigger_music(rom::RomBytes rom) { return rom::read_byte(rom, TRIGGER_MUSIC); }

} // namespace quillon::stage
