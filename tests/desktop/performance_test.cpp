// The overlay's figures: the period ring, its readout lines and the font scale.
#include <chrono>

#include <gtest/gtest.h>

#include "desktop/performance.h"

namespace performance_cases {

using namespace quillon;
using desktop::Performance;
using std::chrono::microseconds;

namespace {

// Converts each float millisecond period to the steady clock's own duration before observing it,
// so whole values such as 10 or 50 reach observe unchanged; a fraction finer than the clock's tick
// would be truncated by duration_cast.
Performance observed(std::initializer_list<float> periods_ms)
{
    Performance performance;
    for (float ms : periods_ms)
        performance.observe(std::chrono::duration_cast<std::chrono::steady_clock::duration>(
            std::chrono::duration<float, std::milli>(ms)));
    return performance;
}

} // namespace

// A period of 16.67 ms reads as FPS 60.0. Three hundred of them still show 240 frames, and the
// range keeps its 0..33.3 floor even though the peak is 16.7. For 10 and 50 ms, FPS 20.0 is
// 1000/50 from the newest period, avg 33.3 is 1000/30 from the mean period, and the 50 ms peak
// lifts the range top to 50.0. A 0 ms period still yields a finite rate string.
TEST(Performance, ReadoutLines)
{
    struct Case {
        char const* name;
        Performance performance;
        char const* rate;
        char const* range;
    };
    Performance steady;
    for (int i = 0; i < 300; ++i)
        steady.observe(microseconds(16670));
    Case const cases[] {
        { "steady 60 Hz", steady, "FPS 60.0 | avg 60.0 | 16.67 ms", "Frame ms: 0..33.3 | peak 16.7 (240 frames)" },
        { "a 0 ms period", observed({ 0 }), "FPS 1000000.0 | avg 1000000.0 | 0.00 ms",
          "Frame ms: 0..33.3 | peak 0.0 (1 frames)" },
        { "a long frame raises the range", observed({ 10, 50 }), "FPS 20.0 | avg 33.3 | 50.00 ms",
          "Frame ms: 0..50.0 | peak 50.0 (2 frames)" },
    };
    for (auto const& c : cases) {
        auto [rate, range] = desktop::period_lines(c.performance);
        EXPECT_EQ(rate.view(), c.rate) << c.name;
        EXPECT_EQ(range.view(), c.range) << c.name;
    }
}

// Periods 1 to 240 ms fill the ring. The 241st, 99 ms, lands in slot 0, and index moves to 1,
// whose 2 ms is now the oldest entry.
TEST(Performance, The241stPeriodOverwritesTheFirst)
{
    Performance performance;
    for (int i = 0; i < 241; ++i)
        performance.observe(microseconds(i == 240 ? 99000 : 1000 * (i + 1)));
    EXPECT_EQ(performance.count(), 240u);
    EXPECT_EQ(performance.index(), 1u) << "the oldest entry, where the plot starts";
    EXPECT_FLOAT_EQ(performance.periods()[0], 99.0f);
    EXPECT_FLOAT_EQ(performance.periods()[1], 2.0f);
}

// 400 x 200 expects 200/260, about 0.77. The same ratio for 100 x 100 would be about 0.38, but the
// expected value is the 0.45 floor. Sizes from 420 x 260 upward expect exactly 1.0.
TEST(Performance, FontScaleFollowsTheWindow)
{
    EXPECT_NEAR(desktop::overlay_scale(400, 200), 200.0f / 260, 1e-6);
    EXPECT_EQ(desktop::overlay_scale(100, 100), 0.45f);
    EXPECT_EQ(desktop::overlay_scale(420, 260), 1.0f);
    EXPECT_EQ(desktop::overlay_scale(1920, 1080), 1.0f);
}

} // namespace performance_cases
