#pragma once

// The cartridge's two LZ formats. Both decode from a ROM position up to an
// output limit (every caller passes UNPACK_LIMIT) and report where the stream
// ended, because some callers read the data that follows it.

#include "core/result.h"
#include "rom/image.h"

#include <cstdint>
#include <vector>

namespace quillon::rom {

inline constexpr std::size_t UNPACK_LIMIT = 0x10000;

struct Unpacked {
    std::vector<std::uint8_t> bytes;
    std::uint64_t end = 0; // just after the last stream byte consumed
};

// A flag byte before every eight one-byte tokens; the header picks the split
// of a reference token between distance and count.
Result<Unpacked> unpack_flag_lz(RomBytes rom, std::uint64_t position, std::size_t limit);

// Tokens chosen by the bits of 16-bit little-endian descriptor words.
Result<Unpacked> unpack_descriptor_lz(RomBytes rom, std::uint64_t position, std::size_t limit);

// Appends count bytes copied from distance bytes back, one at a time so that a
// short distance repeats as a run. The output is unchanged on failure.
Result<void> copy_back_reference(std::vector<std::uint8_t>& output, std::size_t distance, std::size_t count,
                                 std::size_t limit);

} // namespace quillon::rom
