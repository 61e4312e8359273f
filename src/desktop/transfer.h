#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include <SDL.h>

#include "core/result.h"
#include "desktop/crt.h"
#include "settings/settings.h"

namespace quillon::render {
class Frame;
}

namespace quillon::desktop {

// Time and bytes of one upload, for the performance overlay.
struct Transfer {
    float resolve_ms = 0;
    float upload_ms = 0;
    uint64_t bytes = 0;
};

// Scratch pictures reused from frame to frame.
class Buffers {
public:
    // Sends the frame to the active path: the CRT pass when it is on and live,
    // else the flat texture (grey when unfocused, with scan lines when asked).
    Result<Transfer> upload(SDL_Renderer* renderer, SDL_Texture* texture, CrtSlot& crt, render::Frame& frame,
                            settings::Settings const& settings, bool focused);

private:
    std::vector<uint8_t> m_inactive;
    std::vector<uint8_t> m_scanlines;
};

// Draws the uploaded picture into the picture rectangle; reports the fall-back
// upload when the CRT pass failed and the flat path took over in this frame.
Result<std::optional<Transfer>> draw(SDL_Renderer* renderer, SDL_Texture* texture, CrtSlot& crt, render::Frame& frame,
                                     settings::Settings const& settings, bool focused, Buffers& buffers);

} // namespace quillon::desktop
