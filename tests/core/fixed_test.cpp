/*
 * Checks the integer helpers used for fixed-point arithmetic: floor division and modulo, wrapping
 * negation and multiplication, 32-bit wrapping, saturating conversion, axis advance with a 16-bit
 * fraction, and saturating addition. The cases sit at the int64 and int32 limits, where plain C++
 * arithmetic would overflow.
 */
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
    // The quotient rounds towards negative infinity and the remainder takes the divisor's sign: -7
    // / 2 gives -4 with remainder 1, since -4 * 2 + 1 = -7. Division by zero gives quotient 0 and
    // remainder a, and MIN64 / -1 gives MIN64 instead of trapping.
    Case const cases[] = {
        { 7, 2, 3, 1 },   { -7, 2, -4, 1 }, { 7, -2, -4, -1 },       { -7, -2, 3, -1 },      { -8, 8, -1, 0 },
        { -1, 8, -1, 7 }, { 5, 0, 0, 5 },   { MIN64, -1, MIN64, 0 }, { MIN64, 1, MIN64, 0 }, { MAX64, -1, -MAX64, 0 },
    };
    for (Case const& c : cases) {
        EXPECT_EQ(floor_div(c.a, c.b), c.quotient) << c.a << " / " << c.b;
        EXPECT_EQ(floor_mod(c.a, c.b), c.remainder) << c.a << " % " << c.b;
    }
}

TEST(Fixed, WrapKeepsTheLowBits)
{
    EXPECT_EQ(wrap_neg(MIN64), MIN64);
    // MAX64 * 2 keeps the low 64 bits, 0xFFFF'FFFF'FFFF'FFFE, which reads as -2.
    EXPECT_EQ(wrap_mul(MAX64, 2), -2);
    // The low 32 bits of 0x1'8000'0000 are 0x8000'0000, the int32 minimum.
    EXPECT_EQ(wrap32(0x1'8000'0000), std::numeric_limits<std::int32_t>::min());
    EXPECT_EQ(wrap32(-1), -1);
}

TEST(Fixed, SaturateClampsIntoTheTargetAndTakesNanAsZero)
{
    EXPECT_EQ(saturate<std::int32_t>(std::int64_t { 1 } << 40), std::numeric_limits<std::int32_t>::max());
    EXPECT_EQ(saturate<std::int32_t>(-(std::int64_t { 1 } << 40)), std::numeric_limits<std::int32_t>::min());
    // An unsigned 2^63 is above the int32 range, so it clamps high instead of turning negative.
    EXPECT_EQ(saturate<std::int32_t>(std::uint64_t { 1 } << 63), std::numeric_limits<std::int32_t>::max());
    // Doubles in range truncate towards zero, so -12345.75 becomes -12345.
    EXPECT_EQ(saturate<std::int32_t>(-12345.75), -12345);
    EXPECT_EQ(saturate<std::int32_t>(1e300), std::numeric_limits<std::int32_t>::max());
    EXPECT_EQ(saturate<std::int64_t>(INFINITY), MAX64 - 1023); // the largest double an int64 holds
    EXPECT_EQ(saturate<std::int64_t>(-INFINITY), MIN64);
    // NaN maps to 0 at both float and double width.
    EXPECT_EQ(saturate<std::int64_t>(std::nanf("")), 0);
    EXPECT_EQ(saturate<std::int32_t>(std::nan("")), 0);
}

TEST(Fixed, AdvanceAxisCarriesTheFractionAndFloorsNegativeSteps)
{
    constexpr std::int32_t MAX32 = std::numeric_limits<std::int32_t>::max();
    constexpr std::int32_t MIN32 = std::numeric_limits<std::int32_t>::min();
    struct Case {
        char const* name;
        std::int32_t position;
        std::uint16_t fraction;
        std::int32_t velocity, new_position;
        std::uint16_t new_fraction;
    };
    // Velocity is a 16.16 step and fraction the 16 bits below the pixel. From 10.25, a step of
    // -0x18000 (-1.5) lands at 8.75, so the position is 8 and the fraction 0xC000. The last case
    // steps by -32768 pixels from MIN32 and wraps to 0x7FFF8000.
    Case const cases[] = {
        { "half a pixel twice makes one", 10, 0x8000, 0x8000, 11, 0x0000 },
        { "a whole-and-a-quarter step", 10, 0x0000, 0x14000, 11, 0x4000 },
        { "the fraction alone moves nothing", 10, 0x1234, 0, 10, 0x1234 },
        { "a small backwards step borrows a pixel", 10, 0x0000, -1, 9, 0xFFFF },
        { "a backwards step rounds down, not towards zero", 10, 0x4000, -0x18000, 8, 0xC000 },
        { "the position wraps past the top", MAX32, 0xFFFF, 1, MIN32, 0x0000 },
        { "the lowest velocity wraps past the bottom", MIN32, 0x0000, MIN32, 0x7FFF8000, 0x0000 },
    };
    for (Case const& c : cases) {
        std::int32_t position = c.position;
        std::uint16_t fraction = c.fraction;
        advance_axis(position, fraction, c.velocity);
        EXPECT_EQ(position, c.new_position) << c.name;
        EXPECT_EQ(fraction, c.new_fraction) << c.name;
    }
}

TEST(Fixed, AddSaturatingHoldsAtTheLimits)
{
    constexpr std::int32_t MAX32 = std::numeric_limits<std::int32_t>::max();
    constexpr std::int32_t MIN32 = std::numeric_limits<std::int32_t>::min();
    // -0xCC00 is in range, so the sum is plain; the next two cases stop at MAX32 and MIN32 instead
    // of wrapping.
    EXPECT_EQ(add_saturating(0x3400, -0x10000), -0xCC00);
    EXPECT_EQ(add_saturating(MAX32 - 1, 0x3400), MAX32);
    EXPECT_EQ(add_saturating(MIN32 + 1, -0x3400), MIN32);
}

} // namespace
} // namespace quillon
