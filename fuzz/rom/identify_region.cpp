// The CRC and the region checks on the small input itself, and a JP layout
// read from its bytes, including nonsense rows, through the address
// translations. Whole images are fuzz_rom_identity's.
#include "rom/crc32.h"
#include "rom/reader.h"
#include "rom_regions/regions.h"

#include <algorithm>
#include <cstring>
#include <vector>

using namespace quillon;
using namespace quillon::rom_regions;

namespace {

// Takes up to four bytes big-endian from the front and moves past them; near the end fewer bytes
// give a smaller value. Without bit 31, 00 12 34 56 gives 0x23456; with it the product wraps in 64
// bits.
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

// Bit-by-bit reflected CRC-32 with a final inversion, the reference that rom::crc32 must match.
std::uint32_t bitwise_crc32(std::uint8_t const* data, std::size_t size)
{
    std::uint32_t crc = 0xFFFFFFFFu;
    for (std::size_t i = 0; i < size; ++i) {
        crc ^= data[i];
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ ((crc & 1) ? 0xEDB88320u : 0u);
    }
    return ~crc;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data, std::size_t size)
{
    std::uint32_t crc = bitwise_crc32(data, size);
    // The split falls anywhere from 0 to size. Size 10 with a first byte of 25 gives 25 % 11 = 3,
    // so the checksum continues after the first three bytes.
    std::size_t split = size ? data[0] % (size + 1) : 0;
    if (rom::crc32({ data, size }) != crc
        || rom::crc32_update(rom::crc32({ data, split }), { data + split, size - split }) != crc)
        __builtin_trap();
    // Smaller inputs are refused before any checksum.
    if (size < rom::ROM_SIZE && identify_region(rom::RomBytes(data, size)))
        __builtin_trap();

    std::vector<JpRange> ranges;
    std::vector<std::uint64_t> fixups;
    std::uint8_t const* cursor = data;
    std::size_t left = std::min<std::size_t>(size, 4096);
    // Each range takes twelve bytes, plus four for a fixup when they remain. At most eight ranges
    // are read, all from the first 4096 bytes.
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

    // A canonical-looking JP image: pointer reads are translated into its JP half.
    static rom::RomImage canonical(CANONICAL_JP_SIZE, 0);
    // How many bytes the last run copied into each half, so that only those are cleared again. It
    // is kept past the region byte.
    static std::size_t canonical_last = 0;
    std::memset(canonical.data(), 0, canonical_last);
    std::memset(canonical.data() + rom::ROM_SIZE, 0, canonical_last);
    canonical_last = std::min(size, rom::ROM_SIZE);
    std::memcpy(canonical.data(), data, canonical_last);
    std::memcpy(canonical.data() + rom::ROM_SIZE, data, canonical_last);
    canonical_last = std::max<std::size_t>(canonical_last, REGION_BYTE_AT + 1);
    canonical[REGION_BYTE_AT] = 'J';
    // Each four-byte group in the first 256 bytes gives a 24-bit position from its first three
    // bytes.
    for (std::size_t i = 0; i + 4 <= std::min<std::size_t>(size, 256); i += 4) {
        std::uint64_t position = std::uint64_t { data[i] } << 16 | data[i + 1] << 8 | data[i + 2];
        (void)translate_jp_address(canonical, position, layout);
        (void)read_pointer(canonical, position, layout);
        (void)jp_to_canonical(position, layout);
    }

    return 0;
}
