// Whole images: the input at the start of a 1 MiB image with the maker text,
// forged to the CRC its first byte picks (US, EU, JP or none), identified and
// brought to canonical form, a JP image through a layout read from the input.
// Every run checksums and copies megabytes, so this target runs far fewer
// inputs a second than the others; fuzz_identify_region covers the checks
// that small inputs reach.
#include "fixture/rom_builder.h"
#include "rom_regions/regions.h"

#include <algorithm>
#include <cstring>
#include <vector>

using namespace quillon;
using namespace quillon::rom_regions;

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data, std::size_t size)
{
    if (size < 1)
        return 0;
    // Built once; each run clears only what the last run wrote.
    static rom::RomImage image(rom::ROM_SIZE, 0);
    static std::size_t last = 0;
    std::memset(image.data(), 0, last);
    std::size_t n = std::min(size, image.size() - 4);
    std::memcpy(image.data(), data, n);
    last = std::max<std::size_t>(n, MAKER_TEXT_AT + MAKER_TEXT.size());
    std::memcpy(image.data() + MAKER_TEXT_AT, MAKER_TEXT.data(), MAKER_TEXT.size());

    std::uint32_t const targets[] = { US_CRC, EU_CRC, JP_CRC, 0 };
    std::uint32_t target = targets[data[0] % 4];
    fixture::forge_crc(image, target);
    auto region = identify_region(image);
    if (region.has_value() != (target != 0))
        __builtin_trap();
    if (!region)
        return 0;
    if (*region != Region::Jp) {
        auto same = canonical_image(image);
        if (!same || *same != image)
            __builtin_trap();
        return 0;
    }
    // The built-in layout is partial; one read from the input is complete.
    if (canonical_image(image))
        __builtin_trap();
    std::vector<JpRange> ranges;
    std::vector<std::uint64_t> fixups;
    for (std::size_t i = 1; i + 12 <= std::min<std::size_t>(size, 1 + 8 * 12); i += 12) {
        auto at = [&](std::size_t k) { return std::uint64_t { data[k] } << 16 | data[k + 1] << 8 | data[k + 2]; };
        ranges.push_back({ at(i), at(i + 3), at(i + 6) });
        fixups.push_back(at(i + 9));
    }
    auto rebuilt = canonical_image(image, JpLayout { ranges, fixups, true });
    if (!rebuilt || rebuilt->size() != CANONICAL_JP_SIZE)
        __builtin_trap();
    return 0;
}
