#pragma once

// The three supported cartridge releases, told apart by the CRC-32 of the
// whole megabyte. Loaders read at the US release's addresses; a JP image is
// rebuilt into that layout once, when it is read.

#include "core/result.h"
#include "rom/image.h"
#include "rom_regions/jp_layout.h"

#include <cstdint>
#include <string_view>

namespace quillon::rom_regions {

enum class Region : std::uint8_t {
    Us = 0,
    Eu = 1,
    Jp = 2,
};

// CRC-32 of a plain retail dump of each release.
inline constexpr std::uint32_t US_CRC = 0x5381506f;
inline constexpr std::uint32_t EU_CRC = 0x0b6d3eb5;
inline constexpr std::uint32_t JP_CRC = 0x5b412816;

inline constexpr std::uint64_t MAKER_TEXT_AT = 0x100;
inline constexpr std::string_view MAKER_TEXT = "ORVO";
// The console header's region field; 'J' marks a canonical JP image.
inline constexpr std::uint64_t REGION_BYTE_AT = 0x1F0;
inline constexpr std::uint64_t CANONICAL_JP_SIZE = 2 * rom::ROM_SIZE;

inline constexpr std::string_view JP_UNSUPPORTED
    = "This is the JP release (The Super Ombrel II): this build recognises it but cannot use it yet, because its "
      "relocation tables are incomplete. Use a US or EU image.";

std::string_view describe(Region region);

// Pure; checksums the identified megabyte on every call.
Result<Region> identify_region(rom::RomBytes image);

// A 2 MiB image with 'J' at $1F0: the JP image rebuilt into the US layout.
bool is_canonical_jp(rom::RomBytes image);

// US and EU images, and canonical JP images, come back unchanged; a 1 MiB JP
// image becomes the 2 MiB canonical image (refused when the layout is partial).
Result<rom::RomImage> canonical_image(rom::RomImage image, JpLayout const& layout = builtin_jp_layout());

// A long holding a cartridge address; on a canonical JP image the position is
// read in the JP half and the address moved into the canonical layout.
Result<std::uint64_t> read_pointer(rom::RomBytes image, std::uint64_t position,
                                   JpLayout const& layout = builtin_jp_layout());

} // namespace quillon::rom_regions
