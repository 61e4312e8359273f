/*
 * Computes where and how large the game picture appears: the frame width for the output's shape,
 * the centred rectangle, and the mapping from a pointer position through the same barrel as the
 * CRT shader to game coordinates. It also steps and fits window scales to a usable display area
 * and keeps windows on it. It ends with two CPU filters over packed RGB rows: a dimmed grey and
 * stripe scanlines.
 */
#include <algorithm>
#include <cmath>
#include <limits>

#include "core/fixed.h"
#include "desktop/presentation.h"

namespace quillon::desktop {

// With integer scaling the width is the output width divided by the whole number of game heights
// that fit. Otherwise it is w*GAME_HEIGHT/h rounded to nearest through the +h/2. The result is
// clamped to the frame-width range.
uint32_t frame_width_for(uint32_t w, uint32_t h, settings::Settings const& settings)
{
    if (!settings.widescreen || w == 0 || h == 0)
        return MIN_FRAME_WIDTH;
    uint64_t v;
    if (settings.integer_scale && h >= GAME_HEIGHT)
        v = w / (h / GAME_HEIGHT);
    else
        v = (static_cast<uint64_t>(w) * GAME_HEIGHT + h / 2) / h;
    return static_cast<uint32_t>(std::clamp<uint64_t>(v, MIN_FRAME_WIDTH, MAX_FRAME_WIDTH));
}

namespace {

struct Size {
    int width;
    int height;
};

// The negated test also sends NaN to 1, so a side is never below 1 and never above MAX_RECT_SIDE.
int rounded_side(double value)
{
    double r = std::round(value); // halves away from zero
    if (!(r >= 1.0))
        return 1;
    return r > MAX_RECT_SIDE ? MAX_RECT_SIDE : static_cast<int>(r);
}

// The source width is the widescreen frame width, a 4:3 width built from GAME_HEIGHT, or
// MIN_FRAME_WIDTH.
Size picture_size(uint32_t w, uint32_t h, settings::Settings const& settings)
{
    double source;
    if (settings.widescreen)
        source = frame_width_for(w, h, settings);
    else if (settings.aspect == 1)
        source = GAME_HEIGHT * 4.0 / 3.0;
    else
        source = MIN_FRAME_WIDTH;
    // g is the largest scale at which both sides fit: a 2.6 fit becomes 2 under integer scaling,
    // while 0.4 stays 0.4.
    double g = std::min(w / source, h / static_cast<double>(GAME_HEIGHT));
    // Below 1 the fraction stays, so a tiny window still shows the whole picture.
    if (settings.integer_scale && g >= 1.0)
        g = std::floor(g);
    return { rounded_side(source * g), rounded_side(GAME_HEIGHT * g) };
}

int clamp_side(uint32_t value) { return static_cast<int>(std::clamp<uint32_t>(value, 1, MAX_RECT_SIDE)); }

} // namespace

// Aspect 2 without widescreen stretches the picture over the whole output.
SDL_Rect presentation_rect(uint32_t w, uint32_t h, settings::Settings const& settings)
{
    if (settings.aspect == 2 && !settings.widescreen)
        return { 0, 0, clamp_side(w), clamp_side(h) };
    Size size = picture_size(w, h, settings);
    // 64-bit arithmetic; the offset is negative when the picture is wider than the output, such as
    // a 1-pixel minimum side on a zero-size output, and the division truncates toward zero.
    int64_t x = (static_cast<int64_t>(w) - size.width) / 2;
    int64_t y = (static_cast<int64_t>(h) - size.height) / 2;
    return { static_cast<int>(x), static_cast<int>(y), size.width, size.height };
}

Result<SDL_Rect> game_rect(SDL_Renderer* renderer, settings::Settings const& settings)
{
    int w = 0, h = 0;
    if (SDL_GetRendererOutputSize(renderer, &w, &h) != 0)
        return fail(SDL_GetError());
    return presentation_rect(static_cast<uint32_t>(std::max(w, 0)), static_cast<uint32_t>(std::max(h, 0)), settings);
}

// Scales window coordinates into output pixels first, since the two differ on high-density
// displays. For the pointer to match the picture, curvature must be the value the shader receives,
// not the 0–100 setting.
std::optional<Point> menu_point(int32_t x, int32_t y, uint32_t window_w, uint32_t window_h, uint32_t output_w,
                                uint32_t output_h, SDL_Rect rect, uint32_t frame_width, double curvature)
{
    if (window_w == 0 || window_h == 0 || rect.w <= 0 || rect.h <= 0)
        return std::nullopt;
    double px = static_cast<double>(x) * output_w / window_w;
    double py = static_cast<double>(y) * output_h / window_h;
    double u = (px - rect.x) / rect.w;
    double v = (py - rect.y) / rect.h;
    // The same barrel the CRT shader applies, so the pointer lands on what is seen.
    double t = 2 * u - 1;
    double r = 2 * v - 1;
    double bent_u = ((curvature * r * r + 1) * t + 1) / 2;
    double bent_v = ((curvature * t * t + 1) * r + 1) / 2;
    // The negated form also rejects NaN from a degenerate input.
    if (!(bent_u >= 0 && bent_u < 1 && bent_v >= 0 && bent_v < 1))
        return std::nullopt;
    // Shifts the column so the frame's middle column lands on 160.
    double game_x = std::floor(bent_u * frame_width) - static_cast<double>(frame_width / 2) + 160.0;
    double game_y = std::floor(bent_v * GAME_HEIGHT);
    return Point { saturate<int32_t>(game_x), saturate<int32_t>(game_y) };
}

// Steps the clamped scale down until the frame fits both sides of the usable area. It stops at
// MIN_SCALE even if that still does not fit.
uint32_t fitting_scale(uint32_t frame_width, uint32_t scale, std::optional<SDL_Rect> usable)
{
    int64_t const width = frame_width, height = GAME_HEIGHT;
    uint32_t step = std::clamp(scale, settings::MIN_SCALE, settings::MAX_SCALE);
    if (!usable || usable->w <= 0 || usable->h <= 0)
        return step;
    while (step > settings::MIN_SCALE && (width * step > usable->w || height * step > usable->h))
        --step;
    return step;
}

// Steps from the scale actually shown, not the stored one, so one press always changes what is
// seen.
uint32_t stepped_scale(uint32_t frame_width, uint32_t scale, bool larger, std::optional<SDL_Rect> usable)
{
    uint32_t const shown = fitting_scale(frame_width, scale, usable);
    uint32_t const next = larger ? std::min(shown + 1, settings::MAX_SCALE) : std::max(shown - 1, settings::MIN_SCALE);
    // A step that would not show (past the range, or too large for the display) leaves the setting as it is.
    if (next == shown || fitting_scale(frame_width, next, usable) != next)
        return std::clamp(scale, settings::MIN_SCALE, settings::MAX_SCALE);
    return next;
}

// Without a usable area the size is the raw frame times the scale; with one, each side is also
// capped to the area.
SDL_Rect fitted_window(uint32_t frame_width, uint32_t scale, std::optional<SDL_Rect> usable)
{
    int64_t const width = frame_width, height = GAME_HEIGHT;
    int64_t const step = fitting_scale(frame_width, scale, usable);
    if (!usable || usable->w <= 0 || usable->h <= 0)
        return { 0, 0, static_cast<int>(width * step), static_cast<int>(height * step) };
    return { 0, 0, static_cast<int>(std::min<int64_t>(width * step, usable->w)),
             static_cast<int>(std::min<int64_t>(height * step, usable->h)) };
}

// A window in the area stays put; one that is too large is pinned to the area's top-left.
Point onto_display(SDL_Rect window, SDL_Rect usable)
{
    auto axis = [](int64_t at, int64_t size, int64_t start, int64_t length) {
        // The far edge first, so that a window larger than the area keeps its top-left corner inside.
        at = std::min(at, start + length - size);
        return saturate<int32_t>(std::max(at, start));
    };
    return { axis(window.x, window.w, usable.x, usable.w), axis(window.y, window.h, usable.y, usable.h) };
}

// The weights sum to 256, so white gives luma 255 and grey 153 after the 3/5 dimming. Trailing
// bytes beyond whole pixels are dropped.
void gray_out(std::span<uint8_t const> rgb, std::vector<uint8_t>& out)
{
    size_t pixels = rgb.size() / 3;
    out.resize(pixels * 3);
    uint8_t const* in = rgb.data();
    uint8_t* to = out.data();
    for (size_t i = 0; i < pixels; ++i, in += 3, to += 3) {
        uint32_t luma = (77u * in[0] + 150u * in[1] + 29u * in[2]) / 256u;
        auto gray = static_cast<uint8_t>(3u * luma / 5u);
        to[0] = to[1] = to[2] = gray;
    }
}

// Bands of `scale` rows alternate: with scale 2, rows 0–1 are copied and rows 2–3 dimmed. Strength
// 30 keeps 70%, so byte 200 becomes 140; strength over 100 blacks the band out.
void scanlines(std::span<uint8_t const> rgb, size_t width, size_t scale, uint8_t strength, std::vector<uint8_t>& out)
{
    out.resize(rgb.size());
    uint32_t keep = strength > 100 ? 0 : 100u - strength;
    size_t row_bytes = std::max<size_t>(width, 1) * 3;
    scale = std::max<size_t>(scale, 1);
    for (size_t start = 0, row = 0; start < rgb.size(); start += row_bytes, ++row) {
        size_t end = std::min(rgb.size(), start + row_bytes);
        if ((row / scale) % 2 == 1) {
            for (size_t i = start; i < end; ++i)
                out[i] = static_cast<uint8_t>(rgb[i] * keep / 100u);
        } else {
            std::copy(rgb.begin() + static_cast<std::ptrdiff_t>(start), rgb.begin() + static_cast<std::ptrdiff_t>(end),
                      out.begin() + static_cast<std::ptrdiff_t>(start));
        }
    }
}

} // namespace quillon::desktop
