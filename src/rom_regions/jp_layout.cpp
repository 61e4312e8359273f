#include "rom_regions/jp_layout.h"

#include "rom/reader.h"
#include "rom_regions/regions.h"

#include <cstring>

namespace quillon::rom_regions {
namespace {

// Only the telling rows of the full 647-row table.
constexpr JpRange BUILTIN_RANGES[] = {
    { 0x000000, 0x000A86, 0x000000 }, // identity; holds the cartridge header
    { 0x000B86, 0x000BCC, 0x000A86 }, { 0x000C0C, 0x001E18, 0x000ACC }, { 0x001E24, 0x002020, 0x001CD8 },
    { 0x00A42E, 0x00A62E, 0x00A00C }, { 0x064B0C, 0x0AF21C, 0x064B0C }, // the largest stretch, identity
    { 0x0FD586, 0x0FF2A8, 0x0FD3F8 },
};

// The first and last few of the 2181 positions.
constexpr std::uint64_t BUILTIN_FIXUPS[] = { 0x00024E, 0x00025C, 0x00026C, 0x000276, 0x00027C, 0x001D5A, 0x00A5D8 };

constexpr JpLayout BUILTIN { BUILTIN_RANGES, BUILTIN_FIXUPS, false };

bool in_bounds(std::uint64_t start, std::uint64_t length, std::uint64_t size)
{
    return start <= size && size - start >= length;
}

} // namespace

JpLayout const& builtin_jp_layout() { return BUILTIN; }

std::optional<std::uint64_t> jp_to_canonical(std::uint64_t address, JpLayout const& layout)
{
    // Two JP words point just past a stretch, where a lookup would land on the wrong side.
    if (address == 0x1CD8)
        return 0x1E18;
    if (address == 0xA20C)
        return 0xA62E;
    for (auto const& range : layout.ranges) {
        if (address >= range.jp_start && address - range.jp_start < range.us_end - range.us_start)
            return range.us_start + (address - range.jp_start);
    }
    return std::nullopt;
}

std::uint64_t translate_jp_address(rom::RomBytes image, std::uint64_t position, JpLayout const& layout)
{
    if (!is_canonical_jp(image) || position >= rom::ROM_SIZE)
        return position;
    for (auto const& range : layout.ranges) {
        if (position >= range.us_start && position < range.us_end)
            return position - range.us_start + range.jp_start + rom::ROM_SIZE;
    }
    // Gaps between stretches keep the JP bytes at the same offsets.
    return position + rom::ROM_SIZE;
}

rom::RomImage relocate_jp_image(rom::RomBytes image, JpLayout const& layout)
{
    if (image.size() != rom::ROM_SIZE)
        return rom::RomImage(image.begin(), image.end());
    // The lower half starts as the JP image; the upper half is the JP image unchanged.
    rom::RomImage canonical;
    canonical.reserve(CANONICAL_JP_SIZE);
    canonical.insert(canonical.end(), image.data(), image.data() + rom::ROM_SIZE);
    canonical.insert(canonical.end(), image.data(), image.data() + rom::ROM_SIZE);
    for (auto const& range : layout.ranges) {
        if (range.us_end < range.us_start)
            continue;
        std::uint64_t length = range.us_end - range.us_start;
        if (!in_bounds(range.us_start, length, rom::ROM_SIZE) || !in_bounds(range.jp_start, length, rom::ROM_SIZE))
            continue;
        std::memcpy(canonical.data() + range.us_start, image.data() + range.jp_start, length);
    }
    for (std::uint64_t at : layout.word_fixups) {
        if (!in_bounds(at, 2, rom::ROM_SIZE))
            continue;
        std::uint16_t word = rom::word_at(canonical, at);
        if (auto moved = jp_to_canonical(word, layout)) {
            canonical[at] = static_cast<std::uint8_t>(*moved >> 8);
            canonical[at + 1] = static_cast<std::uint8_t>(*moved);
        }
    }
    std::memcpy(canonical.data() + 0x100, image.data() + 0x100, 0x100);
    return canonical;
}

} // namespace quillon::rom_regions
