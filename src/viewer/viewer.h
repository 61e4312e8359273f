#pragma once

// The ROM asset viewer: one stage part's composed scene with free panning, its tile art by kind, its
// metatiles and its palette lines. Its state lives in the stage scene it shows.

#include "core/result.h"
#include "render/color.h"
#include "viewer/asset_view.h"
#include "scene/scene.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace quillon::render {
class Frame;
}

namespace quillon::viewer {

// Tiles per tile-view page and metatiles per metatile-view page.
inline constexpr std::uint64_t TILES_PER_PAGE = 160;
inline constexpr std::uint64_t METATILES_PER_PAGE = 40;

// Pages of the scene's current view, at least 1.
std::uint64_t asset_view_pages(scene::StageScene const& scene);

// The largest camera position the scene view pans to.
struct CameraMax {
    std::int32_t x = 0;
    std::int32_t y = 0;
};
CameraMax camera_max(scene::StageScene const& scene);

// One viewer tick: effects advance, then C, Start, B and the directions act.
void tick_asset_view(scene::StageScene& scene, std::uint16_t held, std::uint16_t pressed);
// The help lines name the viewer's keys; a preview elsewhere, where the keys do nothing, leaves them out.
enum class KeyHelp : bool { Shown, Hidden };
void draw_asset_view(scene::StageScene const& scene, render::Frame& frame, KeyHelp help = KeyHelp::Shown);
// The 3 x 5 stroke font; every character advances 4 pixels, only upper case and a few signs have pixels.
void draw_viewer_text(render::Frame& frame, std::int32_t x, std::int32_t y, std::string_view text, render::Color color);

// The stage view report of the viewed part.
std::string native_rom_view(scene::StageScene const& scene);

} // namespace quillon::viewer
