#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <SDL.h>

#include "core/result.h"

namespace quillon::desktop {

// Dear ImGui on SDL's renderer: the host of the overlay, the toast and the panels.
class Gui {
public:
    static Result<std::unique_ptr<Gui>> create(SDL_Window* window, SDL_Renderer* renderer, std::optional<std::filesystem::path> ini);
    ~Gui();

    void handle_event(SDL_Event const& event);
    bool wants_keyboard() const;
    bool wants_text() const;
    // One Dear ImGui frame built by `build`, drawn onto the renderer.
    Result<void> draw(std::function<void()> const& build);
    // After a renderer reset: the font texture anew.
    Result<void> reset_textures();

private:
    Gui() = default;
    std::string m_ini; // Dear ImGui keeps the pointer
    bool m_started = false;
};

// The F2 overlay: where a frame's time goes.
struct Performance {
    bool visible = false;
    uint64_t ticks = 0;
    float raster_ms = 0, resolve_ms = 0, upload_ms = 0, submit_ms = 0, present_ms = 0;
    uint64_t upload_bytes = 0;

    void observe(double period_ms);
    void show(uint32_t source_w, uint32_t source_h, int viewport_w, int viewport_h, char const* renderer_name) const;

private:
    std::array<float, 240> m_periods {};
    size_t m_count = 0;
    size_t m_next = 0;
};

// A short message in the bottom corner.
void feedback(std::optional<std::string> const& toast);

} // namespace quillon::desktop
