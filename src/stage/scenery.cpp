/*
 * Reads a substage's scenery update list and, for each entry, takes its values from the operands
 * of fixed code that runs that update, checking each instruction word first. A bit-15 word at the
 * list's start means no scenery. Otherwise up to 16 eight-byte entries are read from address + 4,
 * stopping at one that begins with a bit-15 word. Each set ends with its sprite mapping's pieces.
 */
#include "stage/scenery.h"

#include "rom/decompress.h"
#include "rom_regions/regions.h"

#include <fmt/format.h>

namespace quillon::stage {

// The immediate operand this checks sits 2 bytes after the opcode, where callers read it.
static Result<void> expect_move(rom::RomBytes rom, std::uint64_t position)
{
    std::uint16_t word = TRY(rom::read_word(rom, position));
    if (word != 0x337C)
        return fail(fmt::format("expected MOVE.W #imm,d(A1) at ${:06x}, found ${:04x}", position, word));
    return {};
}

Result<std::vector<ScenerySet>> interpret_scenery_updates(rom::RomBytes rom, std::uint32_t address)
{
    std::vector<ScenerySet> sets;
    if (TRY(rom::read_word(rom, address)) & 0x8000)
        return sets;
    for (std::uint64_t k = 0; k < 16; ++k) {
        // Entry k starts 4 + 8k bytes in, so entry 2 is at address + 20.
        std::uint64_t entry = address + 4 + 8 * k;
        std::uint16_t update = TRY(rom::read_word(rom, entry));
        if (update & 0x8000)
            break;
        ScenerySet set;
        set.update = static_cast<std::int16_t>(update);
        set.x = static_cast<std::int16_t>(TRY(rom::read_word(rom, entry + 2)));
        switch (update) {
        // Update 0 takes four position pairs, signed words 4 bytes apart, from the table that the
        // LEA at 0x39D56 loads.
        case 0: {
            if (TRY(rom::read_word(rom, 0x39D56)) != 0x45F9)
                return fail("expected LEA of the $39D40 table");
            std::uint64_t table = TRY(rom_regions::read_pointer(rom, 0x39D58));
            for (std::uint64_t n = 0; n < 4; ++n)
                set.positions[n] = { TRY(rom::read_signed_word(rom, table + 4 * n)),
                                     TRY(rom::read_signed_word(rom, table + 4 * n + 2)) };
            TRY(expect_move(rom, 0x39D50));
            set.mapping = TRY(rom::read_word(rom, 0x39D52));
            set.kind = 0;
            break;
        }
        case 4:
            TRY(expect_move(rom, 0x39D9A));
            set.y = TRY(rom::read_word(rom, 0x39D9C));
            TRY(expect_move(rom, 0x39D94));
            set.mapping = TRY(rom::read_word(rom, 0x39D96));
            set.kind = 1;
            break;
        case 12:
            TRY(expect_move(rom, 0x39DD6));
            set.y = TRY(rom::read_word(rom, 0x39DD8));
            // Update 12 takes its mapping from the entry's own word at +6, not from code.
            set.mapping = TRY(rom::read_word(rom, entry + 6));
            set.kind = 1;
            break;
        // Any other update code fails the whole list.
        default: return fail(fmt::format("scenery update ${:02x} at ${:06x} is not interpreted", update, entry));
        }
        auto mapping = TRY(rom::read_sprite_mapping(rom, set.mapping));
        set.pieces = std::move(mapping.pieces);
        sets.push_back(std::move(set));
    }
    return sets;
}

} // namespace quillon::stage
