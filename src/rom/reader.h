#pragma once

// Bounds-checked readers over the cartridge image. Positions are the
// cartridge's own 68000 addresses (the ROM is mapped at 0); words and longs
// are big-endian. Every failure is a one-line message naming the position.

#include "core/result.h"
#include "rom/image.h"

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace quillon::rom {

std::string truncated_byte(std::uint64_t position);
std::string truncated_word(std::uint64_t position);

inline bool has_bytes(RomBytes rom, std::uint64_t position, std::uint64_t count)
{
    return position <= rom.size() && rom.size() - position >= count;
}

inline Result<std::uint8_t> read_byte(RomBytes rom, std::uint64_t position)
{
    if (position >= rom.size())
        return fail(truncated_byte(position));
    return rom[position];
}

// The big-endian word at `at` of bytes already decoded or copied, whose length the caller has checked.
inline std::uint16_t word_at(std::span<std::uint8_t const> bytes, std::size_t at)
{
    return static_cast<std::uint16_t>(bytes[at] << 8 | bytes[at + 1]);
}

// A byte and a big-endian word of such bytes where bytes past the end read as 0, as from the cleared buffer
// the cartridge decodes into.
inline std::uint8_t byte_or_zero(std::span<std::uint8_t const> bytes, std::uint64_t at)
{
    return at < bytes.size() ? bytes[at] : std::uint8_t { 0 };
}
inline std::uint16_t word_or_zero(std::span<std::uint8_t const> bytes, std::uint64_t at)
{
    return static_cast<std::uint16_t>(byte_or_zero(bytes, at) << 8 | byte_or_zero(bytes, at + 1));
}

inline Result<std::int32_t> read_signed_byte(RomBytes rom, std::uint64_t position)
{
    if (position >= rom.size())
        return fail(truncated_byte(position));
    return static_cast<std::int8_t>(rom[position]);
}

inline Result<std::uint16_t> read_word(RomBytes rom, std::uint64_t position)
{
    if (!has_bytes(rom, position, 2))
        return fail(truncated_word(position));
    return static_cast<std::uint16_t>(rom[position] << 8 | rom[position + 1]);
}

inline Result<std::int32_t> read_signed_word(RomBytes rom, std::uint64_t position)
{
    return static_cast<std::int16_t>(TRY(read_word(rom, position)));
}

inline Result<std::uint32_t> read_word_u32(RomBytes rom, std::uint64_t position)
{
    return std::uint32_t { TRY(read_word(rom, position)) };
}

// High word first, so a long cut off by the end names whichever word is missing.
inline Result<std::uint32_t> read_long(RomBytes rom, std::uint64_t position)
{
    std::uint32_t high = TRY(read_word(rom, position));
    std::uint32_t low = TRY(read_word(rom, position + 2));
    return high << 16 | low;
}

inline Result<std::uint64_t> read_long_u64(RomBytes rom, std::uint64_t position)
{
    return std::uint64_t { TRY(read_long(rom, position)) };
}

inline Result<std::uint64_t> read_long_usize(RomBytes rom, std::uint64_t position)
{
    return read_long_u64(rom, position);
}

// N consecutive words; the callers' fixed records come in these sizes only.
template <std::size_t N>
requires(N == 2 || N == 3 || N == 4 || N == 5 || N == 6 || N == 7 || N == 8
         || N == 16) Result<std::array<std::uint16_t, N>> read_words(RomBytes rom, std::uint64_t position)
{
    std::array<std::uint16_t, N> words {};
    for (std::size_t i = 0; i < N; ++i)
        words[i] = TRY(read_word(rom, position + 2 * i));
    return words;
}

// Words up to (not including) the first with bit 15 set; at most 63 words.
Result<std::vector<std::uint16_t>> read_word_sequence(RomBytes rom, std::uint64_t position);

// One piece of a sprite mapping: a hardware sprite relative to the object.
struct SpritePiece {
    std::uint8_t width = 1;  // in 8-pixel cells, 1..4
    std::uint8_t height = 1; // in 8-pixel cells, 1..4
    std::int32_t x_offset = 0;
    std::int32_t y_offset = 0;
    // Bit 15 priority, 13-14 palette line, 12 vertical flip, 11 horizontal flip, 0-10 tile.
    std::uint16_t attributes = 0;

    bool operator==(SpritePiece const&) const = default;
};

struct SpriteMapping {
    std::array<std::uint8_t, 4> header {}; // as stored; callers read single bytes
    std::vector<SpritePiece> pieces;       // 1..80, in ROM order

    bool operator==(SpriteMapping const&) const = default;
};

inline constexpr std::uint64_t SPRITE_MAPPING_TABLE = 0x43222;
inline constexpr std::uint16_t SPRITE_MAPPING_COUNT = 960;
inline constexpr std::size_t SPRITE_MAPPING_MAX_PIECES = 80;

Result<SpriteMapping> read_sprite_mapping(RomBytes rom, std::uint16_t number);

inline constexpr std::uint64_t SINE_TABLE = 0x9748;
inline constexpr std::size_t SINE_TABLE_WORDS = 1024;

// The 1024 words at $9748; users treat them as signed sine values.
Result<std::vector<std::uint16_t>> read_sine_table(RomBytes rom);

struct FrameListEntry {
    std::uint8_t duration = 0;
    std::uint16_t value = 0;

    bool operator==(FrameListEntry const&) const = default;
};

// Byte pairs (duration, index into the word table at base); at most 15 entries.
Result<std::vector<FrameListEntry>> read_frame_list(RomBytes rom, std::uint64_t position, std::uint64_t base);

struct EntryRecord {
    std::int32_t first = 0;
    std::uint8_t code = 0;
    std::int32_t second = 0;

    bool operator==(EntryRecord const&) const = default;
};

// Six-byte entries up to the first whose first byte has bit 7 set.
Result<std::vector<EntryRecord>> read_entry_list(RomBytes rom, std::uint64_t position);

// Six signed bytes, each widened.
Result<std::array<std::int32_t, 6>> read_offsets_record(RomBytes rom, std::uint64_t position);

inline constexpr std::uint64_t OBJECT_PARAM_TABLE = 0x1FBF6;

inline Result<std::uint8_t> read_object_param_byte(RomBytes rom, std::uint64_t index)
{
    if (index > UINT64_MAX - OBJECT_PARAM_TABLE)
        return fail(truncated_byte(OBJECT_PARAM_TABLE + index));
    return read_byte(rom, OBJECT_PARAM_TABLE + index);
}

// The operands of three nearby instructions: the long at p3, the long at p1,
// the word at p2, read in that order.
Result<std::array<std::uint32_t, 3>> read_long_pair_and_word(RomBytes rom, std::uint64_t p1, std::uint64_t p2,
                                                             std::uint64_t p3);

} // namespace quillon::rom
