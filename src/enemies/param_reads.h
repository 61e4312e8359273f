#pragma once

// The short reads the rounds' parameter loaders make at fixed ROM addresses:
// words as the record's field widths want them, signed words, longs, bytes,
// and the object parameter table.

#include "core/result.h"
#include "rom/image.h"
#include "rom/reader.h"

#include <array>
#include <cstdint>

namespace quillon::enemies::param_reads {

inline Result<std::uint32_t> word(rom::RomBytes rom, std::uint64_t at) { return rom::read_word_u32(rom, at); }
inline Result<std::uint16_t> word16(rom::RomBytes rom, std::uint64_t at) { return rom::read_word(rom, at); }
inline Result<std::int32_t> sword(rom::RomBytes rom, std::uint64_t at) { return rom::read_signed_word(rom, at); }
inline Result<std::uint32_t> ulong(rom::RomBytes rom, std::uint64_t at) { return rom::read_long(rom, at); }
inline Result<std::int32_t> slong(rom::RomBytes rom, std::uint64_t at)
{
    return static_cast<std::int32_t>(TRY(rom::read_long(rom, at)));
}
inline Result<std::uint8_t> byte(rom::RomBytes rom, std::uint64_t at) { return rom::read_byte(rom, at); }
inline Result<std::uint8_t> param_byte(rom::RomBytes rom, std::uint64_t index)
{
    return rom::read_object_param_byte(rom, index);
}

// A signed word as the whole-pixel half of a 16.16 value.
inline Result<std::int32_t> sword_whole(rom::RomBytes rom, std::uint64_t at)
{
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(TRY(rom::read_word(rom, at))) << 16);
}

inline Result<std::array<std::int32_t, 2>> sword_pair(rom::RomBytes rom, std::uint64_t first, std::uint64_t second)
{
    return std::array<std::int32_t, 2> { TRY(sword(rom, first)), TRY(sword(rom, second)) };
}

} // namespace quillon::enemies::param_reads
