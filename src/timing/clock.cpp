/*
 * Turns elapsed wall time into whole 60 Hz ticks, and decides from sampled present timings whether
 * presentation is locked to 60 Hz. FixedClock multiplies nanoseconds by 60 into an accumulator,
 * pays out whole ticks of 1e9 units and carries the remainder. advance_display counts each present
 * as one tick and passes only the time beyond one frame on to advance. RefreshProbe buffers 120
 * period and present pairs, compares their medians, then starts over.
 */
#include "timing/clock.h"

#include <algorithm>
#include <cmath>

namespace quillon::timing {

uint64_t FixedClock::advance(Duration elapsed)
{
    Duration e = std::clamp(elapsed, Duration::zero(), MAX_STEP);
    // Example: 16,666,667 ns gives 1,000,000,020 units, which is one tick with 20 units carried
    // into the next call.
    m_acc += static_cast<unsigned __int128>(e.count()) * 60;
    auto ticks = static_cast<uint64_t>(m_acc / UNITS_PER_TICK);
    m_acc %= UNITS_PER_TICK;
    return ticks;
}

uint64_t FixedClock::advance_display(Duration elapsed)
{
    if (elapsed <= DISPLAY_SLACK)
        return 1;
    Duration rest = std::max(elapsed - FRAME, Duration::zero());
    return 1 + advance(rest);
}

Duration FixedClock::since_tick() const { return Duration(static_cast<int64_t>(m_acc / 60)); }

Duration FixedClock::until_tick() const
{
    unsigned __int128 left = UNITS_PER_TICK - m_acc;
    // Rounds up so that the returned wait always reaches the tick. With nothing accumulated this
    // is 1e9 units, or 16,666,667 ns.
    return Duration(static_cast<int64_t>((left + 59) / 60));
}

std::optional<bool> RefreshProbe::observe(Duration period, Duration present)
{
    m_periods.push_back(period);
    m_presents.push_back(present);
    if (m_periods.size() < SAMPLES)
        return std::nullopt;
    std::sort(m_periods.begin(), m_periods.end());
    std::sort(m_presents.begin(), m_presents.end());
    Duration median_period = m_periods[SAMPLES / 2];
    Duration median_present = m_presents[SAMPLES / 2];
    m_periods.clear();
    m_presents.clear();
    double seconds = std::chrono::duration<double>(median_period).count();
    // Accepts a median period within 0.5% of 1/60 s, roughly 16.58 to 16.75 ms.
    bool at_60 = std::abs(seconds / (1.0 / 60.0) - 1.0) <= 0.005;
    // A present that returns at once is not waiting for the display.
    return at_60 && median_present >= MIN_PRESENT;
}

} // namespace quillon::timing
