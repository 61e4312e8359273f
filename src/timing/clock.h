#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <vector>

namespace quillon::timing {

using Duration = std::chrono::nanoseconds;

// Exact 60 Hz: time is counted in sixtieths of a nanosecond, so one tick is
// 1e9 units and no rounding ever drifts.
class FixedClock {
public:
    static constexpr uint64_t UNITS_PER_TICK = 1'000'000'000;
    static constexpr Duration MAX_STEP = std::chrono::milliseconds(100);
    static constexpr Duration DISPLAY_SLACK = std::chrono::milliseconds(25);
    static constexpr Duration FRAME = Duration(16'666'667);

    // Ticks due after `elapsed` (gaps beyond 100 ms count as 100 ms).
    uint64_t advance(Duration elapsed);
    // Under vertical sync every present is one tick; only a stall adds more.
    uint64_t advance_display(Duration elapsed);
    Duration since_tick() const;
    Duration until_tick() const;
    unsigned __int128 units() const { return m_acc; }

private:
    unsigned __int128 m_acc = 0;
};

// Decides whether vertical sync locks presentation to 60 Hz.
class RefreshProbe {
public:
    static constexpr size_t SAMPLES = 120;
    static constexpr Duration MIN_PRESENT = std::chrono::microseconds(250);

    // Nothing until 120 samples are in; then the verdict (true = locked) and a fresh start.
    std::optional<bool> observe(Duration period, Duration present);

private:
    std::vector<Duration> m_periods;
    std::vector<Duration> m_presents;
};

} // namespace quillon::timing
