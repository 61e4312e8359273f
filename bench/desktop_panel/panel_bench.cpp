// Building the companion panel's frame and submitting its draw lists to the renderer in a 1920 x 1080 window,
// without the present: run under
// an X display (Mesa's software OpenGL under Xvfb); skipped without one.
#include <benchmark/benchmark.h>

#include <SDL.h>

#include "desktop/gui.h"
#include "desktop_panel/panel.h"

namespace panel_bench {

using namespace quillon;

namespace {

void BM_PanelFrame(benchmark::State& state)
{
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        state.SkipWithError(SDL_GetError());
        return;
    }
    SDL_Window* window = SDL_CreateWindow("panel bench", 0, 0, 1920, 1080, 0);
    SDL_Renderer* renderer = window ? SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED) : nullptr;
    if (!renderer) {
        state.SkipWithError(SDL_GetError());
        SDL_Quit();
        return;
    }
    SDL_RendererInfo info {};
    SDL_GetRendererInfo(renderer, &info);
    state.SetLabel(info.name);
    {
        auto gui = desktop::Gui::create(renderer, std::nullopt);
        desktop_panel::Panel panel;
        settings::Settings settings;
        loop::PanelInfo panel_info;
        panel_info.art_name = "Original";
        panel_info.track = "None";
        for (int i = 0; i < 180; ++i)
            panel.observe_present(16.7f);
        for (auto _ : state) {
            auto drawn = (*gui)->draw(
                renderer, [&] { benchmark::DoNotOptimize(panel.show(nullptr, nullptr, settings, panel_info)); });
            if (!drawn)
                state.SkipWithError(drawn.error().c_str());
            // The GPU's work (rasterising, here on the CPU) belongs to the present, which is not measured.
            state.PauseTiming();
            SDL_RenderFlush(renderer);
            state.ResumeTiming();
        }
    }
    SDL_DestroyRenderer(renderer);
    SDL_DestroyWindow(window);
    SDL_Quit();
}
BENCHMARK(BM_PanelFrame)->Unit(benchmark::kMicrosecond);

} // namespace

} // namespace panel_bench
