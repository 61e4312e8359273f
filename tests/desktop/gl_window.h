/*
 * Opens an SDL window and renderer with the requested render driver, and records in skip_reason
 * the first step that fails, so a test can skip rather than fail. The destructor frees whatever
 * was created and quits the video subsystem. pixel reads one framebuffer pixel back as RGB.
 */
#pragma once

// A real window with SDL's OpenGL renderer, for the tests that need one. The
// tests skip when no display or no OpenGL context can be had.

#include <string>

#include <SDL.h>
#include <gtest/gtest.h>

struct GlWindow {
    SDL_Window* window = nullptr;
    SDL_Renderer* renderer = nullptr;
    std::string skip_reason;

    GlWindow(int w, int h, char const* driver = "opengl")
    {
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
            skip_reason = std::string("no display: ") + SDL_GetError();
            return;
        }
        // The driver hint has to be set before SDL_CreateRenderer. SDL may still fall back to
        // another driver, which is checked below.
        SDL_SetHint(SDL_HINT_RENDER_DRIVER, driver);
        SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "0");
        window = SDL_CreateWindow("quillon test", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, w, h, 0);
        if (!window) {
            skip_reason = std::string("no window: ") + SDL_GetError();
            return;
        }
        renderer = SDL_CreateRenderer(window, -1, 0);
        if (!renderer) {
            skip_reason = std::string("no renderer: ") + SDL_GetError();
            return;
        }
        SDL_RendererInfo info {};
        SDL_GetRendererInfo(renderer, &info);
        // The renderer name is checked only when opengl was requested. With any other driver,
        // whichever renderer SDL picked is accepted.
        if (std::string(driver) == "opengl" && std::string(info.name) != "opengl")
            skip_reason = std::string("no OpenGL renderer, got ") + info.name;
    }
    ~GlWindow()
    {
        if (renderer)
            SDL_DestroyRenderer(renderer);
        if (window)
            SDL_DestroyWindow(window);
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }

    struct Rgb {
        int r, g, b;
    };
    Rgb pixel(int x, int y) const
    {
        uint8_t rgb[3] = {};
        SDL_Rect one { x, y, 1, 1 };
        // RGB24 packs a pixel into 3 bytes, so a one-pixel rect needs a pitch of 3.
        SDL_RenderReadPixels(renderer, &one, SDL_PIXELFORMAT_RGB24, rgb, 3);
        return { rgb[0], rgb[1], rgb[2] };
    }
};

// The do/while(0) makes the macro a single statement. GTEST_SKIP returns from the enclosing test
// body, so call this there before the renderer is used.
#define SKIP_WITHOUT_GL(gl)                                                                                            \
    do {                                                                                                               \
        if (!(gl).skip_reason.empty())                                                                                 \
            GTEST_SKIP() << (gl).skip_reason;                                                                          \
    } while (0)
