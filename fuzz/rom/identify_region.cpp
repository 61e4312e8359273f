// The input becomes a 1 MiB image (maker text kept, so the CRC is computed)
// and a JP layout read from its own bytes, including nonsense rows; a 2 MiB
// canonical-looking image then goes through the pointer reads.
#include "rom/reader.h"
#include "rom_regions/regions.h"

#include <algorithm>
#include <cstring>
#include <vector>

using namespace quillon;
using namespace quillon::rom_regions;

namespace {

std::uint64_t take(std::uint8_t const*& data, std::size_t& size)
{
    std::uint64_t value = 0;
    std::size_t n = std::min<std::size_t>(size, 4);
    for (std::size_t i = 0; i < n; ++i)
        value = value << 8 | data[i];
    data += n;
    size -= n;
    // Mostly plausible positions, sometimes anything.
    return (value & 0x80000000u) ? value * 0x9E3779B97F4A7C15ull : value & 0xFFFFF;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data, std::size_t size)
{
    // Built once; each run overwrites only the bytes the last run wrote.
    static rom::RomImage image(rom::ROM_SIZE, 0);
    static rom::RomImage canonical_looking(CANONICAL_JP_SIZE, 0);
    static std::size_t last_size = 0;
    std::memset(image.data(), 0, std::min(last_size, image.size()));
    std::memset(canonical_looking.data(), 0, std::min(last_size, image.size()));
    last_size = std::max<std::size_t>(size, MAKER_TEXT_AT + 4);
    std::memcpy(image.data(), data, std::min(size, image.size()));
    std::memcpy(canonical_looking.data(), data, std::min(size, image.size()));
    if (size > 0 && (data[0] & 1))
        std::memcpy(image.data() + MAKER_TEXT_AT, "ORVO", 4);
    (void)identify_region(rom::RomBytes(data, size));
    // Checksums the megabyte; a fuzzed image never has a supported CRC.
    if (size > 0 && data[0] == 0x4F)
        (void)canonical_image(image);

    std::vector<JpRange> ranges;
    std::vector<std::uint64_t> fixups;
    std::uint8_t const* cursor = data;
    std::size_t left = std::min<std::size_t>(size, 4096);
    while (left >= 12 && ranges.size() < 8) {
        JpRange range;
        range.us_start = take(cursor, left);
        range.us_end = take(cursor, left);
        range.jp_start = take(cursor, left);
        ranges.push_back(range);
        if (left >= 4)
            fixups.push_back(take(cursor, left));
    }
    JpLayout layout { ranges, fixups, true };
    // Rebuilding copies megabytes, slow under the sanitizers: one run in eight.
    if (size > 1 && (data[1] & 7) == 0) {
        rom::RomImage rebuilt = relocate_jp_image(image, layout);
        if (rebuilt.size() != CANONICAL_JP_SIZE)
            __builtin_trap();
    }
    rom::RomImage& canonical = canonical_looking;
    canonical[REGION_BYTE_AT] = 'J';
    for (std::size_t i = 0; i + 4 <= std::min<std::size_t>(size, 256); i += 4) {
        std::uint64_t position = std::uint64_t { data[i] } << 16 | data[i + 1] << 8 | data[i + 2];
        (void)translate_jp_address(canonical, position, layout);
        (void)read_pointer(canonical, position, layout);
        (void)jp_to_canonical(position, layout);
    }
    return 0;
}
