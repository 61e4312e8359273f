/*
 * Tells which release an image is and maps addresses for the rebuilt JP layout. identify_region
 * takes a 1 MiB dump, or the JP half of a canonical 2 MiB image. It checks the maker text, then
 * matches the CRC-32 of that megabyte against the three release checksums. canonical_image relies
 * on that result before relocating a 1 MiB JP image, and read_pointer reads a long through
 * translate_jp_address, then moves the address it holds into the canonical layout.
 */
#include "rom_regions/regions.h"

#include "rom/crc32.h"
#include "rom/reader.h"

#include <algorithm>
#include <fmt/format.h>

namespace quillon::rom_regions {
namespace {

constexpr std::string_view NOT_PLAIN
    = "Choose a plain 1 MiB Ombrel III / The Super Ombrel II retail cartridge image (.bin).";

// Addresses from here up lie outside every relocated stretch: they stay in the JP half.
constexpr std::uint64_t JP_UNRELOCATED_FROM = 0x39DE2;

} // namespace

std::string_view describe(Region region)
{
    switch (region) {
    case Region::Us: return "USA (1993 retail)";
    case Region::Eu: return "Europe (1993 retail)";
    case Region::Jp: return "Japan / Korea (The Super Ombrel II, 1993 retail)";
    }
    return "unknown";
}

// The size is checked first, so the region byte is read only on a 2 MiB image.
bool is_canonical_jp(rom::RomBytes image) { return image.size() == CANONICAL_JP_SIZE && image[REGION_BYTE_AT] == 'J'; }

Result<Region> identify_region(rom::RomBytes image)
{
    rom::RomBytes megabyte;
    if (image.size() == rom::ROM_SIZE)
        megabyte = image;
    else if (is_canonical_jp(image))
        megabyte = image.subspan(rom::ROM_SIZE);
    else
        return fail(std::string(NOT_PLAIN));
    if (!std::equal(MAKER_TEXT.begin(), MAKER_TEXT.end(), megabyte.begin() + MAKER_TEXT_AT))
        return fail(std::string(NOT_PLAIN));

    std::uint32_t crc = rom::crc32(megabyte);
    if (crc == EU_CRC)
        return Region::Eu;
    if (crc == US_CRC)
        return Region::Us;
    if (crc == JP_CRC)
        return Region::Jp;
    return fail(fmt::format("Unsupported ROM (CRC32 {:08x}). Supported retail dumps: US {:08x}, EU {:08x}, JP {:08x}. "
                            "Use a plain binary dump without a copier header or interleaving.",
                            crc, US_CRC, EU_CRC, JP_CRC));
}

Result<rom::RomImage> canonical_image(rom::RomImage image, JpLayout const& layout)
{
    Region region = TRY(identify_region(image));
    // A canonical JP image identifies as Jp through its upper half and comes back as it is, so a
    // second pass does not relocate it again.
    if (region != Region::Jp || is_canonical_jp(image))
        return image;
    if (!layout.complete)
        return fail(std::string(JP_UNSUPPORTED));

    return relocate_jp_image(image, layout);
}

Result<std::uint64_t> read_pointer(rom::RomBytes image, std::uint64_t position, JpLayout const& layout)
{
    std::uint64_t at = translate_jp_address(image, position, layout);
    std::uint64_t value = TRY(rom::read_long_u64(image, at));
    // Zero and values of $100000 and up come back untouched. On a canonical JP image, e.g. $40000
    // is at or above $39DE2 and becomes $140000, the same byte in the JP half. Lower values go
    // through the ranges, and a value that no stretch holds stays as it is.
    if (!is_canonical_jp(image) || value == 0 || value >= rom::ROM_SIZE)
        return value;
    if (value >= JP_UNRELOCATED_FROM)
        return value | rom::ROM_SIZE;
    return jp_to_canonical(value, layout).value_or(value);
}

} // namespace quillon::rom_regions
