/*
 * Prepares SDL video and keeps the window fitted to its display. prepare_video switches to a UTF-8
 * locale once and sets the DPI hint. init_video starts SDL and rejects its display-less fall-back
 * drivers unless SDL_VIDEODRIVER names one. usable_area and fit_window size the window and move it
 * onto the usable part of its display. apply_window_settings switches fullscreen, refits a
 * windowed window and resets the renderer's clip and viewport. set_icon and set_title apply the
 * embedded icon and a title.
 */
#include <algorithm>
#include <mutex>
#include <string>
#include <string_view>

#include <fmt/format.h>

#include "desktop/icon_data.h"
#include "desktop/presentation.h"
#include "platform/process.h"

namespace quillon::desktop {

void prepare_video()
{
    static std::once_flag once;
    // The locale changes once per process, however often this runs; the hint is set on every call,
    // ahead of SDL_Init.
    std::call_once(once, [] { platform::use_utf8_locale(); });
    SDL_SetHint(SDL_HINT_WINDOWS_DPI_AWARENESS, "permonitorv2");
}

Result<void> init_video()
{
    prepare_video();
    constexpr char const* HINT = "use --headless to run without a window";
    // SDL keeps older warnings (a video driver it only tried): clear them so
    // a failure here never shows one as its reason.
    SDL_ClearError();
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0)
        return fail(fmt::format("could not start SDL video: {}; {}",
                                *SDL_GetError() ? SDL_GetError() : "no reason given", HINT));
    // Without a display SDL falls back to drivers that show nothing and never
    // give the window focus, so not one tick would run. Asked for by name, they
    // are meant (the tests use them).
    std::string_view driver = SDL_GetCurrentVideoDriver() ? SDL_GetCurrentVideoDriver() : "";
    auto const requested = platform::environment_variable("SDL_VIDEODRIVER");
    // A set but empty SDL_VIDEODRIVER counts as not asked for, so these drivers still fail.
    if ((driver == "offscreen" || driver == "dummy") && !(requested && !requested->empty())) {
        auto const display = platform::environment_variable("DISPLAY");
        std::string reached
            = display && !display->empty() ? fmt::format("X display \"{}\" could not be reached; ", *display) : "";
        return fail(fmt::format("no display to open a window on ({}SDL chose its \"{}\" video driver); {}", reached,
                                driver, HINT));
    }
    return {};
}

std::optional<SDL_Rect> usable_area(SDL_Window* window)
{
    // With no window the first display is used; a negative index or a failed query gives no area.
    int const display = window ? SDL_GetWindowDisplayIndex(window) : 0;
    SDL_Rect area;
    if (display < 0 || SDL_GetDisplayUsableBounds(display, &area) != 0)
        return std::nullopt;
    // The borders are known only once the window is shown, and not on every system.
    int top = 0, left = 0, bottom = 0, right = 0;
    if (!window || SDL_GetWindowBordersSize(window, &top, &left, &bottom, &right) != 0)
        top = left = bottom = right = 0;
    // With bounds {0, 0, 1920, 1040}, a 30-pixel top border and 1-pixel others, the result is {1,
    // 30, 1918, 1009}, the room left for the client area.
    return SDL_Rect { area.x + left, area.y + top, area.w - left - right, area.h - top - bottom };
}

void fit_window(SDL_Window* window, settings::Settings const& settings)
{
    auto const area = usable_area(window);
    SDL_Rect const want = fitted_window(settings.frame_width(), settings.scale, area);
    int w = 0, h = 0;
    SDL_GetWindowSize(window, &w, &h);
    if (w != want.w || h != want.h)
        SDL_SetWindowSize(window, want.w, want.h);
    // With no known area the size is still fitted, but the window is not moved.
    if (!area)
        return;
    int x = 0, y = 0;
    SDL_GetWindowPosition(window, &x, &y);
    // Placing the wanted size, not the old one, checks the window as it will be after resizing.
    Point const at = onto_display({ x, y, want.w, want.h }, *area);
    if (at != Point { x, y })
        SDL_SetWindowPosition(window, at.x, at.y);
}

Result<void> apply_window_settings(SDL_Renderer* renderer, settings::Settings const& settings)
{
    SDL_Window* window = SDL_RenderGetWindow(renderer);
    if (!window)
        return fail(SDL_GetError());
    Uint32 flags = SDL_GetWindowFlags(window);
    // In SDL2 the desktop flag holds the plain fullscreen bit as well, so it needs all its bits,
    // while any_fullscreen also matches exclusive fullscreen.
    bool desktop_fullscreen = (flags & SDL_WINDOW_FULLSCREEN_DESKTOP) == SDL_WINDOW_FULLSCREEN_DESKTOP;
    bool any_fullscreen = (flags & SDL_WINDOW_FULLSCREEN) != 0;
    // Fullscreen leaves any mode other than desktop fullscreen, windowed leaves either kind, and a
    // window already right is not touched.
    if (settings.fullscreen ? !desktop_fullscreen : any_fullscreen) {
        if (SDL_SetWindowFullscreen(window, settings.fullscreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) != 0)
            return fail(SDL_GetError());
    }
    if (!settings.fullscreen)
        fit_window(window, settings);
    // Null clears the clip and makes the viewport the whole target, so a resized window is drawn
    // in full.
    if (SDL_RenderSetClipRect(renderer, nullptr) != 0)
        return fail(fmt::format("Could not set clip rect: {}", SDL_GetError()));
    if (SDL_RenderSetViewport(renderer, nullptr) != 0)
        return fail(fmt::format("Could not set viewport: {}", SDL_GetError()));
    return {};
}

Result<void> set_icon(SDL_Window* window)
{
    SDL_RWops* source = SDL_RWFromConstMem(ICON_BMP.data(), static_cast<int>(ICON_BMP.size()));
    if (!source)
        return fail(SDL_GetError());
    // The 1 makes SDL close the memory stream itself, whether the load succeeds or fails.
    SDL_Surface* icon = SDL_LoadBMP_RW(source, 1);
    if (!icon)
        return fail(SDL_GetError());
    // Black around the badge is transparent.
    if (SDL_SetColorKey(icon, SDL_TRUE, SDL_MapRGB(icon->format, 0, 0, 0)) != 0) {
        SDL_FreeSurface(icon);
        return fail(SDL_GetError());
    }
    SDL_SetWindowIcon(window, icon);
    SDL_FreeSurface(icon);
    return {};
}

Result<void> set_title(SDL_Window* window, std::string const& title)
{
    // c_str would cut the title at its first NUL, so such titles fail instead of showing a
    // shortened one.
    if (title.find('\0') != std::string::npos)
        return fail("window title holds a NUL character");
    SDL_SetWindowTitle(window, title.c_str());
    return {};
}

} // namespace quillon::desktop
