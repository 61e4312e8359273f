/*
 * Builds and maintains a stage scene's palette, camera and background state, and paints the
 * columns of a wide frame that lie outside the stage. make moves the assets in, swaps in a mech
 * boss's fade palettes, converts CRAM to RGB, builds the background planes and places the camera.
 * It does these in that order, so the palettes and planes exist before any drawing.
 * reset_scene_effects rebuilds the planes and restores CRAM from the stage palettes.
 * fill_wide_edges reads the camera range and the backdrop to paint the edges.
 */
#include "scene/scene.h"

#include "render/frame.h"
#include "stage/background.h"

#include <algorithm>
#include <variant>

namespace quillon::scene {

std::uint8_t default_palette_line(std::uint8_t view) { return view == 1 ? 3 : view == 2 ? 2 : 1; }

void StageScene::refresh_palettes()
{
    std::array<std::uint16_t, 64> words {};
    for (std::size_t line = 0; line < 4; ++line)
        std::copy(assets.cram[line].begin(), assets.cram[line].end(), words.begin() + 16 * line);
    palettes = render::cram_palettes(std::span<std::uint16_t const, 64>(words));
}

StageScene StageScene::make(assets::StageAssets assets, std::uint8_t view)
{
    StageScene scene;
    scene.assets = std::move(assets);
    auto const& data = scene.assets.data;
    if (data.boss_planes)
        if (auto const* mech = std::get_if<stage::MechPlanes>(&*data.boss_planes)) {
            scene.assets.cram[1] = mech->fade_palettes[0];
            scene.assets.cram[3] = mech->fade_palettes[1];
        }
    scene.refresh_palettes();
    scene.background = stage::build_background_planes(scene.assets.data);
    std::int32_t x = 0, y = 304;
    // Round 1-1 always starts at (0, 304). Other parts use the part's camera start, with negative
    // coordinates raised to 0.
    if (!(data.stage.round == 1 && data.stage.substage == 1)) {
        x = std::max<std::int32_t>(data.part.camera_start.x, 0);
        y = std::max<std::int32_t>(data.part.camera_start.y, 0);
    }
    scene.view = view;
    scene.tile_palette_line = default_palette_line(view);
    scene.set_camera(x, y);
    return scene;
}

void StageScene::set_effect(Effect e, bool on)
{
    effects[e] = on;
    if (e == EFFECT_PARALLAX)
        scroll.parallax = on;
}

std::pair<std::int64_t, std::int64_t> StageScene::camera_x_range() const
{
    auto const& data = assets.data;
    if (data.scroll_rule.fixed_camera_x)
        return { *data.scroll_rule.fixed_camera_x, *data.scroll_rule.fixed_camera_x };
    if (camera_limits)
        return *camera_limits;
    return { data.camera_bounds.x_min, data.camera_bounds.x_max };
}

void StageScene::set_camera(std::int32_t x, std::int32_t y)
{
    scroll.camera_x = x;
    scroll.camera_y = y;
    // Plane B y holds the camera y in its upper 16 bits, so y = 304 gives 19922944.
    scroll.plane_b_y = std::int64_t { y } * 65536;
}

void reset_scene_effects(StageScene& scene)
{
    scene.scroll.scroll_x_offset = 0;
    scene.background = stage::build_background_planes(scene.assets.data);
    scene.scroll.wobble.present = 0;
    scene.scroll.scroll_override.active = 0;
    scene.scroll.override_counter = 0;
    scene.cram_change.reset();
    scene.backdrop = 0;
    // CRAM lines are restored only when the rebuilt planes report palette lines, and at most the
    // first four are restored.
    if (scene.background && scene.background->palette_lines > 0) {
        std::size_t const n = std::min<std::uint64_t>(scene.background->palette_lines, 4);
        for (std::size_t line = 0; line < n; ++line)
            scene.assets.cram[line] = scene.assets.data.palettes[line];
        scene.refresh_palettes();
    }
}

void fill_wide_edges(StageScene const& scene, render::Frame& frame)
{
    if (frame.width() == render::WIDTH)
        return;
    auto const& data = scene.assets.data;
    // A horizontal stage's width is half the layout size, rounded down to a multiple of 16; 1000
    // entries give 496.
    std::int64_t const world = data.orientation == stage::Orientation::Vertical
        ? 512
        : std::int64_t((data.layout.size() / 2) & ~std::size_t(15));
    auto const [left, right] = scene.camera_x_range();
    std::int64_t const l = std::max<std::int64_t>(left, 0);
    std::int64_t const r = std::min<std::int64_t>(right + render::WIDTH, world);
    // Nothing is painted when the reachable stage span already covers the frame width. That span
    // runs from the left limit to one screen past the right limit.
    if (r - l >= std::int64_t(frame.width()))
        return;
    std::uint8_t const line = (scene.backdrop >> 4) & 3;
    render::Slot const slot = frame.slot(render::PaletteRef::cram(line, scene.palettes[line]));
    std::uint8_t const index = scene.backdrop & 15;
    std::int64_t const view_left = frame.view_left(), view_right = frame.view_right();
    // a and b are the stage's left and right edges in screen space, clamped to the view. Columns
    // left of a and from b onward are painted on every row.
    std::int64_t const a = std::clamp<std::int64_t>(l - scene.scroll.camera_x, view_left, view_right);
    std::int64_t const b = std::clamp<std::int64_t>(r - scene.scroll.camera_x, view_left, view_right);
    for (std::int32_t y = 0; y < std::int32_t(render::HEIGHT); ++y) {
        for (std::int64_t x = view_left; x < a; ++x)
            frame.index_pixel(std::int32_t(x), y, slot, index);
        for (std::int64_t x = b; x < view_right; ++x)
            frame.index_pixel(std::int32_t(x), y, slot, index);
    }
}

} // namespace quillon::scene
