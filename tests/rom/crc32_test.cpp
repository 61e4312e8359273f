/*
 * Checks crc32 in three ways: against the known CRC-32 check value, against zlib's crc32 on random
 * slices of many lengths and start offsets, and by confirming that crc32_update can resume a
 * checksum from any split point.
 */
#include "rom/crc32.h"

#include <gtest/gtest.h>
#include <random>
#include <string_view>
#include <vector>
#include <zlib.h>

using quillon::rom::crc32;

namespace {

// Views the characters as bytes without copying, so the span is only valid while the viewed text
// lives.
std::span<std::uint8_t const> bytes_of(std::string_view text)
{
    return { reinterpret_cast<std::uint8_t const*>(text.data()), text.size() };
}

std::uint32_t zlib_crc(std::span<std::uint8_t const> bytes)
{
    // zlib's crc32(0, nullptr, 0) gives the initial value, so this is a one-shot zlib checksum of
    // the whole span, used as the reference.
    return static_cast<std::uint32_t>(::crc32(::crc32(0, nullptr, 0), bytes.data(), static_cast<uInt>(bytes.size())));
}

} // namespace

TEST(Crc32, CatalogueValues)
{
    EXPECT_EQ(crc32({}), 0u);
    EXPECT_EQ(crc32(bytes_of("123456789")), 0xCBF43926u);
}

// Every length through several eight-byte steps and tails, at every alignment of the start.
TEST(Crc32, MatchesZlibOnRandomBuffersOfManyLengthsAndAlignments)
{
    std::mt19937 random(1234);
    std::vector<std::uint8_t> buffer(5000);
    for (auto& byte : buffer)
        byte = static_cast<std::uint8_t>(random());
    for (std::size_t offset = 0; offset < 8; ++offset) {
        for (std::size_t length = 0; length <= 80; ++length) {
            std::span<std::uint8_t const> slice(buffer.data() + offset, length);
            ASSERT_EQ(crc32(slice), zlib_crc(slice)) << "offset " << offset << " length " << length;
        }
    }
    // Longer slices all start at offset 3. The longest, 4991 bytes, ends at byte 4994 of the
    // 5000-byte buffer.
    for (std::size_t length : { 255u, 256u, 1023u, 4096u, 4991u }) {
        std::span<std::uint8_t const> slice(buffer.data() + 3, length);
        EXPECT_EQ(crc32(slice), zlib_crc(slice)) << "length " << length;
    }
}

TEST(Crc32, UpdateContinuesAcrossSplits)
{
    // Split 0 resumes from the empty checksum with the whole text, and split size() resumes with
    // an empty tail. Every split must give the whole checksum.
    auto whole = bytes_of("The quick brown fox jumps over the lazy dog");
    for (std::size_t split = 0; split <= whole.size(); ++split)
        EXPECT_EQ(quillon::rom::crc32_update(crc32(whole.first(split)), whole.subspan(split)), crc32(whole));
}
