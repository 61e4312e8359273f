#pragma once

// The ROM services the stage loaders use beyond the plain readers: pointer
// longs and the two decompressors, with the output limit every stage caller
// passes.

#include "core/result.h"
#include "rom/image.h"

#include <cstdint>
#include <vector>

namespace quillon::stage {

inline constexpr std::uint64_t UNPACK_LIMIT = 0x10000;

struct Unpacked {
    std::vector<std::uint8_t> bytes;
    std::uint64_t end = 0; // ROM position after the compressed data
};

Result<std::uint64_t> read_pointer(rom::RomBytes rom, std::uint64_t position);
Result<Unpacked> unpack_flag(rom::RomBytes rom, std::uint64_t position);
Result<Unpacked> unpack_descriptor(rom::RomBytes rom, std::uint64_t position);

} // namespace quillon::stage
