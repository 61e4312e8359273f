/*
 * Checks the two 64-bit FNV-1a routines, first against fixed expected values and then against each
 * other over many lengths and byte patterns, so the wide routine is held to the byte-by-byte
 * chain.
 */
#include "render/checksum.h"
#include "render/wide.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

namespace quillon {
namespace {

TEST(Checksum, KnownFnv1aValues)
{
    struct Case {
        std::vector<uint8_t> bytes;
        uint64_t expected;
    };
    Case const cases[] = {
        { {}, 0xcbf29ce484222325ull },
        { { 'a' }, 0xaf63dc4c8601ec8cull },
        { { 'f', 'o', 'o', 'b', 'a', 'r' }, 0x85944171f73967e8ull },
        { std::vector<uint8_t>(215'040, 0), 0xed40dc4a6c4fc325ull },
    };
    for (auto const& c : cases) {
        EXPECT_EQ(render::fnv1a64_bytewise(c.bytes), c.expected) << c.bytes.size();
        EXPECT_EQ(render::fnv1a64(c.bytes), c.expected) << c.bytes.size();
    }
}

// The wide form regroups the arithmetic; it must agree with the byte chain on every length and content.
TEST(Checksum, WideAndBytewiseAgree)
{
    // A fixed seed keeps every run's inputs the same.
    std::mt19937 random(1234);
    // Lengths sit just below, on and past 64 and 1024, plus the RGB sizes of 320- and
    // 398-pixel-wide frames of 224 lines.
    std::size_t const sizes[] = { 0, 1, 63, 64, 1023, 1024, 1025, 1087, 4096, 65'536 + 17, 215'040, 267'456 };
    for (std::size_t size : sizes) {
        for (int pattern = 0; pattern < 4; ++pattern) {
            std::vector<uint8_t> bytes(size);
            for (std::size_t i = 0; i < size; ++i) {
                switch (pattern) {
                case 0: bytes[i] = uint8_t(random()); break;
                case 1: bytes[i] = 0xFF; break;
                case 2: bytes[i] = uint8_t(i); break;
                // Mostly zeros, with about one byte in seven random.
                default: bytes[i] = (random() % 7 == 0) ? uint8_t(random()) : 0; break;
                }
            }
            EXPECT_EQ(render::fnv1a64(bytes), render::fnv1a64_bytewise(bytes))
                << "size " << size << " pattern " << pattern;
        }
    }
}

} // namespace
} // namespace quillon
