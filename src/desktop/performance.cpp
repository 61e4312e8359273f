/*
 * Draws three read-only Dear ImGui windows: the F2 performance readout in the top-right corner, a
 * toast in the bottom-left while its deadline lies ahead, and a prompt in the middle. Performance
 * keeps a ring of the last 240 frame periods in milliseconds. observe writes at m_index and
 * advances it, and the count grows to the ring's size and stays there. period_lines, peak_of and
 * show read only the first count entries, and show hands the ring to PlotLines with an offset so
 * the plot runs oldest to newest. Every function here must run inside an ImGui frame, between its
 * NewFrame and Render.
 */
#include "desktop/performance.h"

#include <algorithm>
#include <numeric>

#include <fmt/format.h>
#include <imgui.h>

namespace quillon::desktop {

namespace {

// The overlays size themselves to their content, cannot be moved, focused or navigated, let clicks
// pass through to what is beneath, and write nothing to the layout file.
constexpr ImGuiWindowFlags OVERLAY_FLAGS = ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoResize
    | ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoCollapse | ImGuiWindowFlags_AlwaysAutoResize
    | ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoInputs | ImGuiWindowFlags_NoFocusOnAppearing
    | ImGuiWindowFlags_NoNav;

// The plot's range never shrinks below two 60 Hz frames.
constexpr float PLOT_FLOOR_MS = 33.34f;

// TextUnformatted takes the bytes as they are, so a '%' in a formatted line is printed rather than
// read as a format directive.
void text(Line const& line) { ImGui::TextUnformatted(line.c_str(), line.end()); }

// Needs count() above zero, because max_element on an empty range yields the range's end; show
// calls this only after checking m_count.
float peak_of(Performance const& performance)
{
    auto const& periods = performance.periods();
    return std::max(0.0f, *std::max_element(periods.begin(), periods.begin() + std::ptrdiff_t(performance.count())));
}

} // namespace

void Performance::observe(std::chrono::steady_clock::duration period)
{
    // The period is converted to float milliseconds: for example, 16,666,667 ns becomes 16.667.
    m_periods[m_index] = std::chrono::duration<float, std::milli>(period).count();
    // Wraps after the last slot: index 239 goes back to 0, where the oldest period is overwritten.
    m_index = (m_index + 1) % PERFORMANCE_PERIODS;
    // Saturates at 240, so once the ring is full the count no longer tells how many periods were
    // observed.
    m_count = std::min(m_count + 1, PERFORMANCE_PERIODS);
}

float overlay_scale(float display_w, float display_h)
{
    // The scale fits a 420x260 overlay. At 1920x1080 the minimum ratio is about 4.2, which is
    // clamped to 1.0. At 300x200 it is 0.714. At 160x100 it is 0.381, which is raised to 0.45.
    return std::clamp(std::min(display_w / 420, display_h / 260), 0.45f, 1.0f);
}

std::pair<Line, Line> period_lines(Performance const& performance)
{
    auto const& periods = performance.periods();
    std::size_t const count = performance.count();
    // The newest period sits just before m_index. Adding the ring size before subtracting keeps
    // the unsigned sum from wrapping when index is 0: (0+240-1)%240 gives 239.
    float const latest = periods[(performance.index() + PERFORMANCE_PERIODS - 1) % PERFORMANCE_PERIODS];
    float const mean = std::accumulate(periods.begin(), periods.begin() + std::ptrdiff_t(count), 0.0f) / float(count);
    float const peak = peak_of(performance);
    // A rate comes from a period: 1000/16.667 is about 60.0 FPS. The 0.001 ms floor keeps a zero
    // period from dividing by zero.
    return { Line("FPS {:.1f} | avg {:.1f} | {:.2f} ms", 1000 / std::max(double(latest), 0.001),
                  1000 / std::max(double(mean), 0.001), latest),
             Line("Frame ms: 0..{:.1f} | peak {:.1f} ({} frames)", std::max(peak, PLOT_FLOOR_MS), peak, count) };
}

void Performance::show(uint32_t source_w, uint32_t source_h, int viewport_w, int viewport_h, uint32_t sprites,
                       std::string_view renderer) const
{
    if (!visible)
        return;
    ImVec2 const display = ImGui::GetIO().DisplaySize;
    float const scale = overlay_scale(display.x, display.y);
    // The pivot (1,0) makes the position the window's top-right corner, 8 pixels in from the
    // display's top-right.
    ImGui::SetNextWindowPos(ImVec2(display.x - 8, 8), ImGuiCond_Always, ImVec2(1, 0));
    // Height 0 leaves the height to AlwaysAutoResize. The width is capped at 410 and never reaches
    // past the 8-pixel margins.
    ImGui::SetNextWindowSize(ImVec2(std::min(display.x - 16, 410.0f), 0), ImGuiCond_Always);
    ImGui::SetNextWindowBgAlpha(0.9f);
    ImGui::Begin("Performance | F2", nullptr, OVERLAY_FLAGS);
    ImGui::SetWindowFontScale(scale);
    ImGui::TextUnformatted("PERFORMANCE | F2");
    if (m_count > 0) {
        auto [rate, range] = period_lines(*this);
        text(rate);
        // While the ring fills, the oldest period is at 0. Once it is full, the oldest is the slot
        // m_index is about to overwrite.
        std::size_t const start = m_count == PERFORMANCE_PERIODS ? m_index : 0;
        // The plot's top is the peak or the 33.34 ms floor, whichever is larger, so steady 16.7 ms
        // frames draw near half height.
        ImGui::PlotLines("##frame periods", m_periods.data(), int(m_count), int(start), nullptr, 0.0f,
                         std::max(peak_of(*this), PLOT_FLOOR_MS), ImVec2(ImGui::GetContentRegionAvail().x, 65 * scale));
        text(range);
    }
    text(Line("CPU raster {:.2f} | RGB {:.2f} ms", raster_ms, resolve_ms));
    text(Line("CPU upload {:.2f} | submit {:.2f} ms", upload_ms, submit_ms));
    text(Line("Present/wait {:.2f} ms", present_ms));
    text(Line("Source {}x{} | view {}x{} px", source_w, source_h, viewport_w, viewport_h));
    text(Line("Sprites {} | upload {:.1f} KiB | ticks {}", sprites, double(upload_bytes) / 1024, ticks));
    text(Line("Renderer: {}", renderer));
    ImGui::End();
}

void feedback(Toast const& toast)
{
    // The toast is not cleared here; an expired one just stops drawing.
    if (!toast || std::chrono::steady_clock::now() >= toast->second)
        return;
    ImVec2 const display = ImGui::GetIO().DisplaySize;
    // The pivot (0,1) anchors the window's bottom-left corner 8 pixels above the display's
    // bottom-left.
    ImGui::SetNextWindowPos(ImVec2(8, display.y - 8), ImGuiCond_Always, ImVec2(0, 1));
    ImGui::SetNextWindowSize(ImVec2(std::min(display.x - 16, 650.0f), 0), ImGuiCond_Always);
    ImGui::Begin("Capture feedback", nullptr, OVERLAY_FLAGS);
    ImGui::TextWrapped("%s", toast->first.c_str());
    ImGui::End();
}

void show_prompt(std::string_view text)
{
    ImVec2 const display = ImGui::GetIO().DisplaySize;
    ImGui::SetNextWindowPos(ImVec2(display.x / 2, display.y / 2), ImGuiCond_Always, ImVec2(0.5f, 0.5f));
    ImGui::SetNextWindowSize(ImVec2(std::min(display.x - 16, 520.0f), 0), ImGuiCond_Always);
    ImGui::Begin("Prompt", nullptr, OVERLAY_FLAGS);
    // A wrap position of 0 wraps the text at the window's right edge, which the fixed width sets.
    ImGui::PushTextWrapPos(0);
    ImGui::TextUnformatted(text.data(), text.data() + text.size());
    ImGui::PopTextWrapPos();
    ImGui::End();
}

} // namespace quillon::desktop
