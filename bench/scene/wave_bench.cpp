// A frame of a stage part whose block layout waves by fractions of a pixel (smooth wave effects on), drawn at
// output scale 4 under a pack that replaces every tile on every palette line: the planes' high-resolution way.

#include "fixture/default_fixture.h"
#include "render/frame.h"
#include "scene/scene.h"

#include <benchmark/benchmark.h>

#include <map>

namespace wave_bench {

namespace {

using namespace quillon;

// Art for every tile of a stage at scale 4: its own pixels, a little redder.
class StageArt final : public render::ArtSource {
public:
    explicit StageArt(assets::StageAssets const& assets)
    {
        for (auto const& bytes : assets.tiles) {
            render::Tile tile;
            tile.bytes = bytes;
            for (uint8_t line = 0; line < 4; ++line) {
                render::Replacement art;
                art.scale = 4;
                art.palette = assets.palettes[line];
                for (uint32_t y = 0; y < 32; ++y)
                    for (uint32_t x = 0; x < 32; ++x) {
                        uint8_t const index = tile.index(x / 4, y / 4);
                        render::Color const c = art.palette[index];
                        art.pixels.push_back({ uint8_t(c.r | 1), c.g, c.b, uint8_t(index ? 255 : 0) });
                    }
                m_art[{ bytes, line }] = std::make_shared<render::Replacement const>(std::move(art));
            }
        }
    }
    uint32_t art_scale() const override { return 4; }
    std::shared_ptr<render::Replacement const> replacement(render::Tile const& tile,
                                                           std::optional<uint8_t> line) const override
    {
        auto found = line ? m_art.find({ tile.bytes, *line }) : m_art.end();
        return found == m_art.end() ? nullptr : found->second;
    }
    std::shared_ptr<render::ReplacementList const> player_frame_art(uint64_t,
                                                                    std::span<render::PlayerCell const>) const override
    {
        return nullptr;
    }

private:
    std::map<std::pair<std::array<uint8_t, 32>, uint8_t>, std::shared_ptr<render::Replacement const>> m_art;
};

void waving_layout_under_a_pack_at_4x(benchmark::State& state)
{
    auto assets = assets::StageAssets::load(fixture::default_fixture(), { 2, 3, 0 });
    auto s = scene::StageScene::make(std::move(assets).value(), 0);
    s.set_camera(11, 190);
    for (int t = 0; t < 30; ++t)
        s.tick_effects();
    render::Frame frame(render::WIDE_WIDTH);
    frame.set_art_pack(std::make_shared<StageArt>(s.assets));
    frame.set_output_scale(4);
    frame.smooth_wave_effects = true;
    for (auto _ : state) {
        frame.clear_backdrop(render::PaletteRef::cram(0, s.palettes[0]), 0);
        scene::draw_stage_planes(s, frame, 0, render::HEIGHT, false, 0);
        scene::draw_plane_back(s, frame, 0, render::HEIGHT, scene::FILTER_HIGH);
        scene::draw_plane_front(s, frame, 0, render::HEIGHT, scene::FILTER_HIGH);
        benchmark::DoNotOptimize(frame.presentation_rgb().data());
    }
}
BENCHMARK(waving_layout_under_a_pack_at_4x)->Unit(benchmark::kMillisecond);

} // namespace

} // namespace wave_bench
