#pragma once

#include "rom/image.h"

#include <cstdint>
#include <optional>
#include <span>

namespace quillon::rom_regions {

// The US stretch [us_start, us_end) is filled from the JP image at jp_start.
struct JpRange {
    std::uint64_t us_start = 0;
    std::uint64_t us_end = 0;
    std::uint64_t jp_start = 0;
};

// Where the JP release keeps each stretch of the US layout, and the positions
// of the 16-bit JP addresses that move with them.
struct JpLayout {
    std::span<JpRange const> ranges; // ascending and disjoint on both sides
    std::span<std::uint64_t const> word_fixups;
    bool complete = false; // only a complete layout may rebuild a JP image
};

// The rows and positions this build knows: not enough to rebuild a JP image.
JpLayout const& builtin_jp_layout();

// The 2 MiB canonical image of a 1 MiB JP image: stretches moved, address
// words fixed up, header kept, the JP image appended. Rows or positions that
// do not fit inside 1 MiB are skipped. Any other size comes back unchanged.
rom::RomImage relocate_jp_image(rom::RomBytes jp_image, JpLayout const& layout);

// A JP-layout address to the canonical layout, or none when no stretch holds it.
std::optional<std::uint64_t> jp_to_canonical(std::uint64_t address, JpLayout const& layout = builtin_jp_layout());

// A canonical-layout position to the same byte in the appended JP half;
// anything else (other images, positions of $100000 and up) passes unchanged.
std::uint64_t translate_jp_address(rom::RomBytes image, std::uint64_t position,
                                   JpLayout const& layout = builtin_jp_layout());

} // namespace quillon::rom_regions
