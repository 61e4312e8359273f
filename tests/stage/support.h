#pragma once

// Broken variants of the default fixture: a copy of its bytes with patches.

#include "fixture/default_fixture.h"
#include "rom/image.h"

#include <cstdint>
#include <string>

namespace quillon::stage::test {

inline rom::RomImage fixture_copy() { return fixture::default_fixture(); }

inline std::uint32_t long_at(rom::RomBytes rom, std::uint64_t at)
{
    return std::uint32_t { rom[at] } << 24 | std::uint32_t { rom[at + 1] } << 16 | std::uint32_t { rom[at + 2] } << 8 | rom[at + 3];
}
inline std::uint16_t word_at(rom::RomBytes rom, std::uint64_t at) { return static_cast<std::uint16_t>(rom[at] << 8 | rom[at + 1]); }

inline void put_word(rom::RomImage& rom, std::uint64_t at, std::uint16_t value)
{
    rom[at] = static_cast<std::uint8_t>(value >> 8);
    rom[at + 1] = static_cast<std::uint8_t>(value);
}
inline void put_long(rom::RomImage& rom, std::uint64_t at, std::uint32_t value)
{
    put_word(rom, at, static_cast<std::uint16_t>(value >> 16));
    put_word(rom, at + 2, static_cast<std::uint16_t>(value));
}

// Where the fixture keeps a substage's part list and a part's 32-byte record.
inline std::uint64_t part_list_at(rom::RomBytes rom, unsigned round, unsigned substage)
{
    return long_at(rom, long_at(rom, 0x688C + 4 * (round - 1)) + 2 + 4 * (substage - 1));
}
inline std::uint64_t part_record_at(rom::RomBytes rom, unsigned round, unsigned substage, unsigned part)
{
    return part_list_at(rom, round, substage) + 2 + 32 * part;
}

// Free bytes of the fixture image that no loader reads, for test data.
inline constexpr std::uint64_t SCRATCH = 0xFFA00;

} // namespace quillon::stage::test
