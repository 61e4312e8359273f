/*
 * Checks how PartMarker::from_command splits a command word: bits 0..11 give x, the high half
 * gives y, and the third value rises by one per step of bits 12..15, from 932 at 0 to 947 at 15.
 */
#include "game_types/game_signal.h"

#include <gtest/gtest.h>

namespace quillon::game_types {
namespace {

TEST(GameSignal, PartMarkerFromTheCartridgesCommand)
{
    struct Case {
        char const* name;
        std::uint32_t command;
        signal::PartMarker marker;
    };
    Case const cases[] = {
        { "x in bits 0..11, y in the high half", 0x0010'2345, { 0x345, 0x10, 934 } },
        { "the top four bits of the word pick the last mapping", 0xFFFF'F123, { 0x123, 0xFFFF, 947 } },
        { "a zero word is the first mapping at x 0", 0x0001'0000, { 0, 1, 932 } },
    };
    for (auto const& c : cases)
        EXPECT_EQ(signal::PartMarker::from_command(c.command), c.marker) << c.name;
}

} // namespace
} // namespace quillon::game_types
