// The default fixture and its long reads, as the combat tests read them.
#pragma once

#include "fixture/default_fixture.h"
#include "rom/reader.h"

#include <cstdint>

namespace quillon::combat::test {

inline rom::RomBytes fixture_rom() { return fixture::default_fixture(); }
inline std::uint32_t long_at(rom::RomBytes rom, std::uint64_t at) { return rom::read_long(rom, at).value(); }

} // namespace quillon::combat::test
