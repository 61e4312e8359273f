#pragma once

// Broken variants of the default fixture: a copy of its bytes with patches.

#include "fixture/default_fixture.h"
#include "rom/image.h"
#include "support/bytes.h"

#include <cstdint>
#include <string>

namespace quillon::stage::test {

inline rom::RomImage fixture_copy() { return fixture::default_fixture(); }

using test_support::long_at;
using test_support::put_long;
using test_support::put_word;
using test_support::word_at;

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
