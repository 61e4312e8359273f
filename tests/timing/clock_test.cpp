/*
 * Tests FixedClock, which turns elapsed durations into whole ticks of one sixtieth of a second,
 * and RefreshProbe, which gives a lock verdict after a batch of frame observations. The clock
 * counts 60 units per nanosecond and one tick per 1,000,000,000 units, so integer remainders carry
 * over without drift.
 */
#include <gtest/gtest.h>

#include "timing/clock.h"

namespace clock_cases {

using namespace quillon::timing;
using std::chrono::milliseconds;
using std::chrono::microseconds;

TEST(FixedClock, Advance)
{
    FixedClock lead;
    // 5 ms is 300,000,000 units, short of a tick; 16,666,667 ns is 1,000,000,020 units, which is
    // one tick with 20 left over.
    EXPECT_EQ(lead.advance(milliseconds(5)), 0u);
    EXPECT_EQ(lead.units(), 300'000'000u);
    EXPECT_EQ(lead.since_tick(), milliseconds(5));

    FixedClock one;
    EXPECT_EQ(one.advance(Duration(16'666'667)), 1u);
    EXPECT_EQ(one.units(), 20u);

    FixedClock three;
    EXPECT_EQ(three.advance(Duration(16'666'666)), 0u);
    EXPECT_EQ(three.advance(Duration(16'666'666)), 1u);
    EXPECT_EQ(three.advance(Duration(16'666'666)), 1u);

    // One second would be 60 ticks, but at most 6 are returned and the rest is dropped; a negative
    // step changes nothing.
    FixedClock capped;
    EXPECT_EQ(capped.advance(std::chrono::seconds(1)), 6u);
    EXPECT_EQ(capped.units(), 0u);
    FixedClock backwards;
    EXPECT_EQ(backwards.advance(Duration(-5)), 0u);
    EXPECT_EQ(backwards.units(), 0u);
}

TEST(FixedClock, AnHourOfOddStepsIsExactly216000Ticks)
{
    FixedClock clock;
    uint64_t ticks = 0;
    // 3,600 s in steps of 7,000,001 ns and one remainder: no drift.
    constexpr int64_t STEP = 7'000'001;
    constexpr int64_t TOTAL = 3'600'000'000'000;
    for (int64_t t = 0; t + STEP <= TOTAL; t += STEP)
        ticks += clock.advance(Duration(STEP));
    ticks += clock.advance(Duration(TOTAL % STEP));
    EXPECT_EQ(ticks, 216'000u);
}

TEST(FixedClock, AdvanceDisplay)
{
    FixedClock exact;
    EXPECT_EQ(exact.advance_display(milliseconds(25)), 1u);
    EXPECT_EQ(exact.units(), 0u);

    FixedClock late;
    EXPECT_EQ(late.advance_display(Duration(25'000'001)), 1u);
    EXPECT_EQ(late.units(), 500'000'040u);

    FixedClock stalled;
    // A 3-second stall yields 7 ticks here, where advance returns at most 6.
    EXPECT_EQ(stalled.advance_display(std::chrono::seconds(3)), 7u);

    FixedClock half;
    EXPECT_EQ(half.advance_display(Duration(16'666'667 * 5 / 2)), 2u); // 2.5 frames: 2 ticks, half kept
    EXPECT_EQ(half.units(), 500'000'000u);
}

TEST(FixedClock, UntilTickRoundsUp)
{
    FixedClock zero;
    // A full tick is 16,666,666.67 ns, rounded up; the 40 units left after the first tick also
    // round up, to 1 ns.
    EXPECT_EQ(zero.until_tick(), Duration(16'666'667));
    FixedClock almost;
    almost.advance(Duration(16'666'666)); // 999,999,960 units
    EXPECT_EQ(almost.until_tick(), Duration(1));
    EXPECT_EQ(almost.since_tick(), Duration(16'666'666));
}

TEST(RefreshProbe, Verdicts)
{
    struct Case {
        char const* name;
        Duration period;
        Duration present;
        bool locked;
    };
    Case cases[] = {
        { "60 Hz", Duration(16'666'667), milliseconds(15), true },
        { "59.94 Hz", Duration(16'683'350), milliseconds(15), true },
        { "75 Hz", Duration(13'333'333), milliseconds(12), false },
        { "perfect period but presents return at once", Duration(16'666'667), microseconds(249), false },
        { "present of exactly 250 us", Duration(16'666'667), microseconds(250), true },
    };
    for (Case const& c : cases) {
        RefreshProbe probe;
        // The first 119 observations give no verdict and the 120th does. Periods near 60 Hz,
        // including 59.94 Hz, lock while 75 Hz does not, and a present shorter than 250 µs
        // prevents the lock.
        for (size_t i = 0; i < 119; ++i)
            ASSERT_FALSE(probe.observe(c.period, c.present).has_value()) << c.name;
        EXPECT_EQ(probe.observe(c.period, c.present), c.locked) << c.name;
        // Lists start afresh after a verdict.
        EXPECT_FALSE(probe.observe(c.period, c.present).has_value()) << c.name;
    }
}

TEST(RefreshProbe, JudgesMediansNotMeans)
{
    RefreshProbe probe;
    std::optional<bool> verdict;
    for (size_t i = 0; i < 120; ++i)
        verdict = probe.observe(i % 10 == 0 ? milliseconds(200) : Duration(16'666'667), milliseconds(16));
    EXPECT_EQ(verdict, true);
}

} // namespace clock_cases
