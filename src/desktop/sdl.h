#pragma once

// Owning handles for SDL objects. Destroy GPU objects before their renderer and the renderer before its window.

#include <cstdint>
#include <memory>

#include <SDL.h>

#include "core/result.h"

namespace quillon::desktop {

struct SdlSession {
    ~SdlSession() { SDL_Quit(); }
};
struct WindowDeleter {
    void operator()(SDL_Window* w) const { SDL_DestroyWindow(w); }
};
struct RendererDeleter {
    void operator()(SDL_Renderer* r) const { SDL_DestroyRenderer(r); }
};
struct TextureDeleter {
    void operator()(SDL_Texture* t) const { SDL_DestroyTexture(t); }
};
using WindowPtr = std::unique_ptr<SDL_Window, WindowDeleter>;
using RendererPtr = std::unique_ptr<SDL_Renderer, RendererDeleter>;
using TexturePtr = std::unique_ptr<SDL_Texture, TextureDeleter>;

// A streaming RGB24 texture of w x h pixels.
Result<TexturePtr> make_texture(SDL_Renderer* renderer, uint32_t w, uint32_t h);

} // namespace quillon::desktop
