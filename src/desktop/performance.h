#pragma once

// The F2 overlay (where a loop iteration's time went, and the recent presentation periods) and the toast.
// Both are read-only windows drawn inside a GUI host frame.

#include <array>
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "desktop/imgui_text.h"

namespace quillon::desktop {

inline constexpr std::size_t PERFORMANCE_PERIODS = 240;

struct Performance {
    bool visible = false;
    // This iteration's figures, written by the window loop.
    uint64_t upload_bytes = 0;
    float raster_ms = 0, resolve_ms = 0, upload_ms = 0, submit_ms = 0, present_ms = 0;
    uint32_t ticks = 0;

    void observe(std::chrono::steady_clock::duration period);
    void show(uint32_t source_w, uint32_t source_h, int viewport_w, int viewport_h, uint32_t sprites,
              std::string_view renderer) const;

    // The ring, oldest first once it is full.
    std::array<float, PERFORMANCE_PERIODS> const& periods() const { return m_periods; }
    std::size_t count() const { return m_count; }
    std::size_t index() const { return m_index; }

private:
    std::array<float, PERFORMANCE_PERIODS> m_periods {};
    std::size_t m_index = 0;
    std::size_t m_count = 0;
};

// The overlay's font scale for a display size.
float overlay_scale(float display_w, float display_h);

// The first lines of the overlay's period readout: "FPS ..." and "Frame ms: ...".
std::pair<Line, Line> period_lines(Performance const& performance);

using Toast = std::optional<std::pair<std::string, std::chrono::steady_clock::time_point>>;

// The toast while its deadline has not passed.
void feedback(Toast const& toast);

// A prompt that waits for the player (the rebinding's), in the middle of the window until it is answered.
void show_prompt(std::string_view text);

} // namespace quillon::desktop
