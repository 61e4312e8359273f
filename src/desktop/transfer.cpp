/*
 * Sends one emulated frame to the screen each frame in two steps that share a CRT slot and a set
 * of reused buffers. Buffers::upload takes the frame's RGB picture, greys it when the window lacks
 * focus, and hands it to the CRT pass when that is enabled and live; otherwise it adds scan lines
 * if asked and fills the flat texture, timing each stage. draw then puts the CRT pass or the flat
 * texture into the game rectangle. A failing CRT step logs its error, stores it in the slot and
 * lets the flat path finish the frame.
 */
#include "desktop/transfer.h"

#include <chrono>
#include <iostream>

#include <fmt/format.h>

#include "desktop/elapsed.h"
#include "desktop/presentation.h"
#include "render/frame.h"

namespace quillon::desktop {

namespace {

using Clock = std::chrono::steady_clock;

void disable_crt(CrtSlot& crt, std::string const& error)
{
    // Storing the message in the slot replaces the pass it held, so later frames take the flat
    // path.
    std::cerr << fmt::format("CRT disabled: {}", error) << '\n';
    crt = error;
}

} // namespace

Result<Transfer> Buffers::upload(SDL_Renderer* renderer, SDL_Texture* texture, CrtSlot& crt, render::Frame& frame,
                                 settings::Settings const& settings, bool focused)
{
    Transfer transfer;
    auto start = Clock::now();
    std::span<uint8_t const> pixels = frame.presentation_rgb();
    // Grey frames go into a buffer kept between frames, and the span then points at it, so every
    // later step reads the grey copy.
    if (!focused) {
        gray_out(pixels, m_inactive);
        pixels = m_inactive;
    }
    transfer.resolve_ms = ms_since(start);
    uint32_t width = frame.output_width();
    uint32_t height = frame.output_height();

    if (settings.crt) {
        if (Crt* pass = live_crt(crt)) {
            start = Clock::now();
            auto uploaded = pass->upload(renderer, pixels, width, height);
            transfer.upload_ms += ms_since(start);
            // Bytes and time count even a failed attempt, so a fall-back frame reports both
            // uploads.
            transfer.bytes += pixels.size();
            if (uploaded)
                return transfer;
            disable_crt(crt, uploaded.error());
        }
    }

    // Only the flat path reaches this; scan lines are drawn over whichever picture the span now
    // holds.
    if (settings.scanlines != 0) {
        start = Clock::now();
        scanlines(pixels, width, frame.output_scale(), settings.scanlines, m_scanlines);
        pixels = m_scanlines;
        transfer.resolve_ms += ms_since(start);
    }
    start = Clock::now();
    // Packed RGB takes three bytes a pixel, so a 320-pixel row has a pitch of 960 bytes.
    if (SDL_UpdateTexture(texture, nullptr, pixels.data(), static_cast<int>(width * 3)) != 0)
        return fail(SDL_GetError());
    transfer.upload_ms += ms_since(start);
    transfer.bytes += pixels.size();
    return transfer;
}

Result<std::optional<Transfer>> draw(SDL_Renderer* renderer, SDL_Texture* texture, CrtSlot& crt, render::Frame& frame,
                                     settings::Settings const& settings, bool focused, Buffers& buffers)
{
    SDL_Rect rect = TRY(game_rect(renderer, settings));
    std::optional<Transfer> fallback;
    if (settings.crt) {
        if (Crt* pass = live_crt(crt)) {
            auto drawn = pass->draw(renderer, rect, frame.width(), settings.crt_curvature, settings.scanlines);
            // An empty result tells the caller that no flat upload happened in this frame.
            if (drawn)
                return fallback;
            disable_crt(crt, drawn.error());
            // Show the current frame now, never an older picture left in the flat texture.
            fallback = TRY(buffers.upload(renderer, texture, crt, frame, settings, focused));
        }
    }
    if (SDL_RenderCopy(renderer, texture, nullptr, &rect) != 0)
        return fail(SDL_GetError());
    return fallback;
}

} // namespace quillon::desktop
