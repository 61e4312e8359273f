#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include <SDL.h>

#include "core/result.h"
#include "render/frame.h"
#include "settings/settings.h"

namespace quillon::desktop {

// The picture's height and its narrowest width are the frame's.
constexpr uint32_t GAME_HEIGHT = render::HEIGHT;
constexpr uint32_t MIN_FRAME_WIDTH = render::WIDTH;
constexpr uint32_t MAX_FRAME_WIDTH = 4096;
constexpr int MAX_RECT_SIDE = 0x3FFFFFFF;

struct Point {
    int32_t x = 0;
    int32_t y = 0;
    friend bool operator==(Point, Point) = default;
};

// Frame width in game pixels for an output of w x h pixels.
uint32_t frame_width_for(uint32_t w, uint32_t h, settings::Settings const& settings);
// Where the picture sits in an output of w x h pixels.
SDL_Rect presentation_rect(uint32_t w, uint32_t h, settings::Settings const& settings);
Result<SDL_Rect> game_rect(SDL_Renderer* renderer, settings::Settings const& settings);

// True when the frame was rebuilt or its output scale changed.
bool fit_frame_to_output(render::Frame& frame, uint32_t w, uint32_t h, settings::Settings const& settings);
Result<bool> fit_frame_to_window(render::Frame& frame, SDL_Renderer* renderer, settings::Settings const& settings);

// SDL's video and events; an error when no real display can be had.
Result<void> init_video();
Result<void> apply_window_settings(SDL_Renderer* renderer, settings::Settings const& settings);
Result<void> set_icon(SDL_Window* window);
Result<void> set_title(SDL_Window* window, std::string const& title);

// A window point mapped back through the CRT's barrel onto the game picture;
// none off the picture. Game x is measured from a 320-wide centre.
std::optional<Point> menu_point(int32_t x, int32_t y, uint32_t window_w, uint32_t window_h, uint32_t output_w,
    uint32_t output_h, SDL_Rect rect, uint32_t frame_width, double curvature);

// The darker grey picture of an unfocused window.
void gray_out(std::span<uint8_t const> rgb, std::vector<uint8_t>& out);
// Every other game line darkened by `strength` percent, in bands of `scale` output rows.
void scanlines(std::span<uint8_t const> rgb, size_t width, size_t scale, uint8_t strength, std::vector<uint8_t>& out);

} // namespace quillon::desktop
