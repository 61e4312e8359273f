// Loaders that fail part-way give back what they had read before the fault.
#include "enemies/types/round2/params.h"

#include "fixture/variant.h"
#include "support/allocation_counter.h"
#include "support/bytes.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace quillon::enemies::types::round2 {
namespace {

using fixture::Variant;

template <class T>
std::string error_of(Result<T> const& result)
{
    return result ? "loaded" : result.error();
}

TEST(Round2LoaderFaults, WhatWasReadBeforeTheFaultIsFreed)
{
    // A one-piece list low in the image, so that a cut just above it fails the read after the pieces.
    auto low_pieces = [] {
        Variant v;
        test_support::put_long(v.bytes, BREAK_PIECE_POINTERS + 4, 0x36C00);
        v.word(0x36C00, 0x0010).word(0x36C02, 0).word(0x36C04, 0).word(0x36C06, 0).word(0x36C08, 0xFFFF);
        return v.cut(0x36CFC);
    };
    auto unterminated_frames = [](std::uint64_t at) {
        Variant v;
        for (std::uint64_t k = 0; k < 16; ++k)
            v.word(at + 2 * k, 0x0000);
        return v;
    };
    struct Case {
        char const* name;
        Variant rom;
        std::function<std::string(rom::RomBytes)> load; // the error
        char const* message;
    } const cases[] = {
        { "gun post: the firing frames after two lists", unterminated_frames(GUN_POST_FRAME_LISTS[2]),
          [](rom::RomBytes rom) { return error_of(load_enemyb0_params(rom)); }, "unterminated frame list" },
        { "Enemy2C: the puff offsets after the pieces", low_pieces(),
          [](rom::RomBytes rom) { return error_of(load_enemy2c_params(rom)); }, "truncated ROM byte at $036cfc" },
    };
    for (auto const& c : cases) {
        bool expected_message = false;
        auto const before = test_support::bytes_held();
        {
            auto const error = c.load(c.rom.bytes);
            expected_message = error == c.message;
        }
        EXPECT_EQ(test_support::bytes_held(), before) << c.name;
        EXPECT_TRUE(expected_message) << c.name << " fails elsewhere";
    }
}

} // namespace
} // namespace quillon::enemies::types::round2
