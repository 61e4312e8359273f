#pragma once

// The loaders' reads of their records' fields, widened to int as the fight
// code keeps them.

#include "core/result.h"
#include "rom/reader.h"

#include <cstdint>

namespace quillon::bosses::fields {

inline Result<std::int32_t> word(rom::RomBytes rom, std::uint64_t at)
{
    return static_cast<std::int32_t>(TRY(rom::read_word(rom, at)));
}

inline Result<std::int32_t> ubyte(rom::RomBytes rom, std::uint64_t at)
{
    return static_cast<std::int32_t>(TRY(rom::read_byte(rom, at)));
}

inline Result<std::int32_t> sbyte(rom::RomBytes rom, std::uint64_t at) { return rom::read_signed_byte(rom, at); }

} // namespace quillon::bosses::fields
