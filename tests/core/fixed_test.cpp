#include "core/fixed.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>

namespace quillon {
namespace {

constexpr std::int64_t MIN64 = std::numeric_limits<std::int64_t>::min();
constexpr std::int64_t MAX64 = std::numeric_limits<std::int64_t>::max();

TEST(Fixed, FloorDivRoundsDownForEverySignAndNeverTraps)
{
    struct Case {
        std::int64_t a, b, quotient, remainder;
    };
    Case const cases[] = {
        {7, 2, 3, 1},
        {-7, 2, -4, 1},
        {7, -2, -4, -1},
        {-7, -2, 3, -1},
        {-8, 8, -1, 0},
        {-1, 8, -1, 7},
        {5, 0, 0, 5},
        {MIN64, -1, MIN64, 0},
        {MIN64, 1, MIN64, 0},
        {MAX64, -1, -MAX64, 0},
    };
    for (Case const& c : cases) {
        EXPECT_EQ(floor_div(c.a, c.b), c.quotient) << c.a << " / " << c.b;
        EXPECT_EQ(floor_mod(c.a, c.b), c.remainder) << c.a << " % " << c.b;
    }
}

TEST(Fixed, WrapKeepsTheLowBits)
{
    EXPECT_EQ(wrap_neg(MIN64), MIN64);
    EXPECT_EQ(wrap_mul(MAX64, 2), -2);
    EXPECT_EQ(wrap32(0x1'8000'0000), std::numeric_limits<std::int32_t>::min());
    EXPECT_EQ(wrap32(-1), -1);
}

TEST(Fixed, SaturateClampsIntoTheTargetAndTakesNanAsZero)
{
    EXPECT_EQ(saturate<std::int32_t>(std::int64_t {1} << 40), std::numeric_limits<std::int32_t>::max());
    EXPECT_EQ(saturate<std::int32_t>(-(std::int64_t {1} << 40)), std::numeric_limits<std::int32_t>::min());
    EXPECT_EQ(saturate<std::int32_t>(std::uint64_t {1} << 63), std::numeric_limits<std::int32_t>::max());
    EXPECT_EQ(saturate<std::int32_t>(-12345.75), -12345);
    EXPECT_EQ(saturate<std::int32_t>(1e300), std::numeric_limits<std::int32_t>::max());
    EXPECT_EQ(saturate<std::int64_t>(INFINITY), MAX64 - 1023); // the largest double an int64 holds
    EXPECT_EQ(saturate<std::int64_t>(-INFINITY), MIN64);
    EXPECT_EQ(saturate<std::int64_t>(std::nanf("")), 0);
    EXPECT_EQ(saturate<std::int32_t>(std::nan("")), 0);
}

} // namespace
} // namespace quillon
