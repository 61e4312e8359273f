/*
 * Walks the cartridge's terminated lists and fixed records, turning each into a plain vector,
 * struct or array. Every read goes through the inline checked readers or has_bytes, so a record
 * that runs off the image's end fails with a message naming the position instead of reading past
 * it. Walks that wait for a terminator also stop after a fixed count, so a missing terminator
 * fails rather than running on.
 */
#include "rom/reader.h"

#include <fmt/format.h>

#include <algorithm>

namespace quillon::rom {

std::string truncated_byte(std::uint64_t position) { return fmt::format("truncated ROM byte at ${:06x}", position); }

std::string truncated_word(std::uint64_t position) { return fmt::format("truncated ROM word at ${:06x}", position); }

Result<std::vector<std::uint16_t>> read_word_sequence(RomBytes rom, std::uint64_t position)
{
    std::vector<std::uint16_t> words;
    for (std::uint64_t k = 0;; ++k) {
        // The terminator must be among the first 64 words.
        if (k == 64)
            return fail(fmt::format("unterminated ROM sequence at ${:06x}", position));
        // Words lie two bytes apart, and the terminating word is not kept; e.g. $0012 $0034 $8000
        // yields {$0012, $0034}, and 64 words without bit 15 fail.
        std::uint16_t word = TRY(read_word(rom, position + 2 * k));
        if (word & 0x8000)
            return words;
        words.push_back(word);
    }
}

Result<SpriteMapping> read_sprite_mapping(RomBytes rom, std::uint16_t number)
{
    if (number >= SPRITE_MAPPING_COUNT)
        return fail(fmt::format("sprite mapping ${:03x} outside the table", number));
    // The table holds one word per mapping, an offset from the table's own start; e.g. number 2
    // reads the word at $43226, and a value $0100 puts the mapping at $43322.
    std::uint64_t offset = TRY(read_word(rom, SPRITE_MAPPING_TABLE + 2 * std::uint64_t { number }));
    std::uint64_t start = SPRITE_MAPPING_TABLE + offset;
    if (!has_bytes(rom, start, 4))
        return fail("truncated sprite mapping");

    SpriteMapping mapping;
    std::copy_n(rom.begin() + start, 4, mapping.header.begin());
    for (std::uint64_t at = start + 4;; at += 6) {
        // The count is checked before each piece is read, so a mapping whose 80th piece carries
        // the end mark succeeds, while an 81st piece fails.
        if (mapping.pieces.size() == SPRITE_MAPPING_MAX_PIECES)
            return fail(fmt::format("unterminated sprite mapping ${:03x}", number));
        if (!has_bytes(rom, at, 6))
            return fail("truncated sprite mapping");
        // Bits 3-4 give the width and bits 1-2 the height, each stored minus one; e.g. $0F gives
        // width 2 and height 4.
        std::uint8_t size = rom[at + 4];
        mapping.pieces.push_back(SpritePiece {
            .width = static_cast<std::uint8_t>(((size >> 3) & 3) + 1),
            .height = static_cast<std::uint8_t>(((size >> 1) & 3) + 1),
            .x_offset = static_cast<std::int8_t>(rom[at]),
            .y_offset = static_cast<std::int8_t>(rom[at + 1]),
            .attributes = static_cast<std::uint16_t>(rom[at + 2] << 8 | rom[at + 3]),
        });
        // A nonzero sixth byte marks this piece as the mapping's last; the piece itself is already
        // kept.
        if (rom[at + 5] != 0)
            return mapping;
    }
}

Result<std::vector<std::uint16_t>> read_sine_table(RomBytes rom)
{
    std::vector<std::uint16_t> table(SINE_TABLE_WORDS);
    for (std::size_t i = 0; i < SINE_TABLE_WORDS; ++i)
        table[i] = TRY(read_word(rom, SINE_TABLE + 2 * i));
    return table;
}

Result<std::vector<FrameListEntry>> read_frame_list(RomBytes rom, std::uint64_t position, std::uint64_t base)
{
    std::vector<FrameListEntry> entries;
    for (std::uint64_t k = 0;; ++k) {
        // The terminator must stand in one of the first 16 slots.
        if (k == 16)
            return fail("unterminated frame list");
        std::uint8_t duration = TRY(read_byte(rom, position + 2 * k));
        if (duration & 0x80)
            return entries;
        // The index is a byte offset from base, not a word number: index 4 reads the word at
        // base+4.
        std::uint8_t index = TRY(read_byte(rom, position + 2 * k + 1));
        // A base so high that the index wraps it has no word to read.
        if (base > UINT64_MAX - index)
            return fail(truncated_word(base));
        std::uint16_t value = TRY(read_word(rom, base + index));
        entries.push_back({ duration, value });
    }
}

Result<std::vector<EntryRecord>> read_entry_list(RomBytes rom, std::uint64_t position)
{
    std::vector<EntryRecord> records;
    // Every entry reads at least one word, so the walk ends at the image's end.
    for (std::uint64_t at = position;; at += 6) {
        // Bit 15 of the head ends the list, and the terminating entry is only its head word;
        // otherwise the head's low byte becomes code, and two signed words follow.
        std::uint16_t head = TRY(read_word(rom, at));
        if (head & 0x8000)
            return records;
        std::int32_t first = TRY(read_signed_word(rom, at + 2));
        std::int32_t second = TRY(read_signed_word(rom, at + 4));
        records.push_back({ first, static_cast<std::uint8_t>(head & 0xff), second });
    }
}

Result<std::array<std::int32_t, 6>> read_offsets_record(RomBytes rom, std::uint64_t position)
{
    std::array<std::int32_t, 6> values {};
    for (std::size_t i = 0; i < 6; ++i)
        values[i] = TRY(read_signed_byte(rom, position + i));
    return values;
}

Result<std::array<std::uint32_t, 3>> read_long_pair_and_word(RomBytes rom, std::uint64_t p1, std::uint64_t p2,
                                                             std::uint64_t p3)
{
    std::uint32_t third = TRY(read_long(rom, p3));
    std::uint32_t first = TRY(read_long(rom, p1));
    std::uint32_t word = TRY(read_word_u32(rom, p2));
    // The array follows read order, not argument order: the long at p3, then the long at p1, then
    // the word at p2 widened. When several are out of range, the error names the first in that
    // order.
    return std::array<std::uint32_t, 3> { third, first, word };
}

} // namespace quillon::rom
