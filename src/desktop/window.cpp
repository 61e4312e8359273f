#include <algorithm>
#include <cstdlib>
#include <string_view>

#include <fmt/format.h>

#include "desktop/icon_data.h"
#include "desktop/presentation.h"

namespace quillon::desktop {

Result<void> init_video()
{
    constexpr char const* HINT = "use --headless to run without a window";
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0)
        return fail(fmt::format("{}; {}", SDL_GetError(), HINT));
    // Without a display SDL falls back to drivers that show nothing and never
    // give the window focus, so not one tick would run. Asked for by name, they
    // are meant (the tests use them).
    std::string_view driver = SDL_GetCurrentVideoDriver() ? SDL_GetCurrentVideoDriver() : "";
    char const* requested = std::getenv("SDL_VIDEODRIVER");
    if ((driver == "offscreen" || driver == "dummy") && !(requested && *requested))
        return fail(fmt::format("no display to open a window on (SDL chose its \"{}\" video driver); {}", driver, HINT));
    return {};
}

Result<void> apply_window_settings(SDL_Renderer* renderer, settings::Settings const& settings)
{
    SDL_Window* window = SDL_RenderGetWindow(renderer);
    if (!window)
        return fail(SDL_GetError());
    Uint32 flags = SDL_GetWindowFlags(window);
    bool desktop_fullscreen = (flags & SDL_WINDOW_FULLSCREEN_DESKTOP) == SDL_WINDOW_FULLSCREEN_DESKTOP;
    bool any_fullscreen = (flags & SDL_WINDOW_FULLSCREEN) != 0;
    if (settings.fullscreen ? !desktop_fullscreen : any_fullscreen) {
        if (SDL_SetWindowFullscreen(window, settings.fullscreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) != 0)
            return fail(SDL_GetError());
    }
    if (!settings.fullscreen) {
        uint32_t scale = std::clamp(settings.scale, settings::MIN_SCALE, settings::MAX_SCALE);
        int want_w = static_cast<int>(settings.frame_width() * scale);
        int want_h = static_cast<int>(GAME_HEIGHT * scale);
        int w = 0, h = 0;
        SDL_GetWindowSize(window, &w, &h);
        if (w != want_w || h != want_h)
            SDL_SetWindowSize(window, want_w, want_h);
    }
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
    if (title.find('\0') != std::string::npos)
        return fail("window title holds a NUL character");
    SDL_SetWindowTitle(window, title.c_str());
    return {};
}

} // namespace quillon::desktop
