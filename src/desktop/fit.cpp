#include <algorithm>

#include "desktop/presentation.h"
#include "render/frame.h"

namespace quillon::desktop {

bool fit_frame_to_output(render::Frame& frame, uint32_t w, uint32_t h, settings::Settings const& settings)
{
    uint32_t width = frame_width_for(w, h, settings);
    // Art is sampled at the scale the picture is shown at, no finer: a texel per output pixel.
    SDL_Rect const rect = presentation_rect(w, h, settings);
    uint32_t const across = (uint32_t(std::max(rect.w, 1)) + width - 1) / width;
    uint32_t const down = (uint32_t(std::max(rect.h, 1)) + render::HEIGHT - 1) / render::HEIGHT;
    uint32_t const scale = std::max({ across, down, 1u });
    bool replaced = false;
    if (width != frame.width()) {
        auto pack = frame.art_pack();
        frame = render::Frame(width);
        frame.set_output_scale(scale); // the pack's plane is made at the scale shown
        if (pack)
            frame.set_art_pack(pack);
        replaced = true;
    }
    frame.smooth_wave_effects = settings.smooth_wave_effects;
    bool const rescaled = frame.set_output_scale(scale);
    return replaced || rescaled;
}

Result<bool> fit_frame_to_window(render::Frame& frame, SDL_Renderer* renderer, settings::Settings const& settings)
{
    int w = 0, h = 0;
    if (SDL_GetRendererOutputSize(renderer, &w, &h) != 0)
        return fail(SDL_GetError());
    return fit_frame_to_output(frame, static_cast<uint32_t>(std::max(w, 0)), static_cast<uint32_t>(std::max(h, 0)),
                               settings);
}

} // namespace quillon::desktop
