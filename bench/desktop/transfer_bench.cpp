// The frame transfer's CPU passes per frame, and the whole present step in a
// real window (run under an X display; the window cases are skipped without one).
#include <benchmark/benchmark.h>

#include <vector>

#include "desktop/crt.h"
#include "desktop/presentation.h"

namespace transfer_bench {

using namespace quillon::desktop;

namespace {

std::vector<uint8_t> picture(size_t w, size_t h)
{
    std::vector<uint8_t> rgb(w * h * 3);
    for (size_t i = 0; i < rgb.size(); ++i)
        rgb[i] = static_cast<uint8_t>(i * 31 + i / 7);
    return rgb;
}

void BM_GrayOut(benchmark::State& state)
{
    auto rgb = picture(398, 224);
    std::vector<uint8_t> out;
    for (auto _ : state) {
        gray_out(rgb, out);
        benchmark::DoNotOptimize(out.data());
    }
}
BENCHMARK(BM_GrayOut);

void BM_Scanlines(benchmark::State& state)
{
    auto rgb = picture(398, 224);
    std::vector<uint8_t> out;
    for (auto _ : state) {
        scanlines(rgb, 398, 1, 35, out);
        benchmark::DoNotOptimize(out.data());
    }
}
BENCHMARK(BM_Scanlines);

// Owns the SDL video subsystem, a window, a renderer and a streaming RGB24 texture. Each is
// created only when the step before it succeeded, so a null `texture` means some step failed.
// Callers must check it before use.
struct Window {
    SDL_Window* window = nullptr;
    SDL_Renderer* renderer = nullptr;
    SDL_Texture* texture = nullptr;
    Window(int w, int h, int tw, int th)
    {
        if (SDL_Init(SDL_INIT_VIDEO) != 0)
            return;
        // Both hints are set before the renderer is created, since SDL reads them at creation. A
        // scale quality of "0" asks for nearest-pixel sampling when the texture is stretched.
        SDL_SetHint(SDL_HINT_RENDER_DRIVER, "opengl");
        SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "0");
        window = SDL_CreateWindow("bench", 0, 0, w, h, 0);
        if (window)
            renderer = SDL_CreateRenderer(window, -1, 0);
        if (renderer)
            texture = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_RGB24, SDL_TEXTUREACCESS_STREAMING, tw, th);
    }
    // Releases in the reverse order of creation, texture before renderer before window. SDL_Quit
    // runs even when SDL_Init failed in the constructor.
    ~Window()
    {
        if (texture)
            SDL_DestroyTexture(texture);
        if (renderer)
            SDL_DestroyRenderer(renderer);
        if (window)
            SDL_DestroyWindow(window);
        SDL_Quit();
    }
};

// Upload, copy into the picture rectangle and present: one flat frame at scale 3.
void BM_PresentFlat(benchmark::State& state)
{
    // 1194 x 672 is exactly three times the 398 x 224 texture (398 * 3 = 1194, 224 * 3 = 672).
    Window w(1194, 672, 398, 224);
    if (!w.texture) {
        state.SkipWithError("no window or renderer");
        return;
    }
    auto rgb = picture(398, 224);
    quillon::settings::Settings settings;
    for (auto _ : state) {
        // A null rectangle updates the whole texture. The pitch is 398 * 3 = 1194 bytes a row of
        // RGB24.
        SDL_UpdateTexture(w.texture, nullptr, rgb.data(), 398 * 3);
        SDL_RenderClear(w.renderer);
        // The rectangle is recomputed inside the loop, so its cost counts as part of each present.
        SDL_Rect rect = presentation_rect(1194, 672, settings);
        SDL_RenderCopy(w.renderer, w.texture, nullptr, &rect);
        SDL_RenderPresent(w.renderer);
    }
}
BENCHMARK(BM_PresentFlat)->Unit(benchmark::kMillisecond);

void BM_PresentCrt(benchmark::State& state)
{
    Window w(1194, 672, 398, 224);
    // Only the renderer is needed here: the Crt is created from it, and the Window's texture goes
    // unused in this case.
    if (!w.renderer) {
        state.SkipWithError("no window or renderer");
        return;
    }
    auto crt = Crt::create(w.renderer);
    if (!crt) {
        state.SkipWithError(crt.error().c_str());
        return;
    }
    auto rgb = picture(398, 224);
    for (auto _ : state) {
        (void)(*crt)->upload(w.renderer, rgb, 398, 224);
        SDL_RenderClear(w.renderer);
        (void)(*crt)->draw(w.renderer, { 0, 0, 1194, 672 }, 398, 25, 35);
        SDL_RenderPresent(w.renderer);
    }
    // Releases the Crt explicitly while `w` and its renderer still exist.
    crt->reset();
}
BENCHMARK(BM_PresentCrt)->Unit(benchmark::kMillisecond);

} // namespace

} // namespace transfer_bench
