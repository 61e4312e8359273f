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

// The windowed size for a frame `frame_width` wide at `scale`, made to fit `usable` (the display's area less the
// window's borders): the largest scale up to `scale` that fits, and never more than the area itself. The setting
// keeps its value; only the window is smaller.
SDL_Rect fitted_window(uint32_t frame_width, uint32_t scale, std::optional<SDL_Rect> usable);
// The scale a window of that setting shows on `usable`: the largest up to `scale` (kept within 1..8) that fits.
uint32_t fitting_scale(uint32_t frame_width, uint32_t scale, std::optional<SDL_Rect> usable);
// The scale setting after one step down or up from the scale shown, through the scales that fit `usable` only:
// where no step shows, the setting is kept, so a larger saved scale waits for a larger display.
uint32_t stepped_scale(uint32_t frame_width, uint32_t scale, bool larger, std::optional<SDL_Rect> usable);
// Where a window at `window` goes so that all of it that can lies inside `usable`: unchanged when it already does,
// else moved the least distance, its top-left kept inside when it is larger than the area.
Point onto_display(SDL_Rect window, SDL_Rect usable);

// Before SDL's video. Xlib converts window titles through the C library's character set, which is ASCII until a
// program sets one: a title with an em dash then reaches the desktop garbled or not at all; a UTF-8 one is set
// once. On Windows SDL is told the per-monitor DPI awareness the program's manifest declares, so a display
// scaled above 100 % does not stretch and blur the window; window sizes stay in pixels (no DPI scaling).
void prepare_video();
// SDL's video and events (prepared first); an error when no real display can be had.
Result<void> init_video();
// The usable area of the window's display (display 0 before there is a window) less the window's borders;
// none when SDL cannot tell.
std::optional<SDL_Rect> usable_area(SDL_Window* window);
// A window sized for the settings' scale as far as it fits its display, and moved back onto the display.
void fit_window(SDL_Window* window, settings::Settings const& settings);
Result<void> apply_window_settings(SDL_Renderer* renderer, settings::Settings const& settings);
Result<void> set_icon(SDL_Window* window);
Result<void> set_title(SDL_Window* window, std::string const& title);

// A window point mapped back through the CRT's barrel onto the game picture;
// none off the picture. Game x is measured from a 320-wide centre.
std::optional<Point> menu_point(int32_t x, int32_t y, uint32_t window_w, uint32_t window_h, uint32_t output_w,
                                uint32_t output_h, SDL_Rect rect, uint32_t frame_width, double curvature);

// How a motion event stands to the pointer crossing the window's edge.
enum class Crossing : uint8_t { None, Leaving };

// Tells the pointer's own motion from the motion SDL reports when a window opens, moves, grows or goes fullscreen
// under a still pointer: only the first may move a menu's cursor. Positions are screen points.
class PointerWatch {
public:
    explicit PointerWatch(std::optional<Point> screen = std::nullopt)
        : m_screen(screen)
    {
    }
    // The pointer entered the window. SDL reports where it is with the next motion, also when it is the window
    // that moved or resized under a resting pointer (a window manager places it after fullscreen).
    void entered() { m_entered = true; }
    // A motion event at window point `at` in a window whose top-left is at `window`.
    bool moved(Point window, Point at, Crossing crossing = Crossing::None)
    {
        Point const screen { window.x + at.x, window.y + at.y };
        // A window that moved under the pointer has it at a new window point but the same screen point; one that
        // went fullscreen gets the last window point again, before SDL knows the window's new place.
        bool const moved = screen != m_screen && at != m_at;
        m_screen = screen;
        m_at = at;
        // Where the pointer crosses the edge is only where it is: the window's place may be stale then.
        bool const crossed = m_entered || crossing == Crossing::Leaving;
        m_entered = false;
        return moved && !crossed;
    }

private:
    std::optional<Point> m_screen;
    std::optional<Point> m_at;
    bool m_entered = false;
};

// The darker grey picture of an unfocused window.
void gray_out(std::span<uint8_t const> rgb, std::vector<uint8_t>& out);
// Every other game line darkened by `strength` percent, in bands of `scale` output rows.
void scanlines(std::span<uint8_t const> rgb, size_t width, size_t scale, uint8_t strength, std::vector<uint8_t>& out);

} // namespace quillon::desktop
