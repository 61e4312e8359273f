/*
 * Runs the stage asset viewer. tick_asset_view turns held and newly pressed buttons into changes
 * of the view, page, palette line, layer choice and camera. draw_asset_view renders the chosen
 * view between two bars, with a header and optional key help. The views are the stage scene drawn
 * by the plane passes, pages of tiles from one of three tile ranges, pages of metatiles, and the
 * four palette banks. asset_view_pages bounds paging and camera_max bounds panning.
 */
#include "viewer/viewer.h"

#include "core/fixed.h"
#include "input/input.h"
#include "render/frame.h"

#include <fmt/format.h>

#include <algorithm>
#include <cctype>

namespace quillon::viewer {

using scene::StageScene;

namespace {

constexpr render::Color BACKGROUND { 13, 20, 27 };
constexpr render::Color BAR { 8, 15, 22 };
constexpr render::Color HEADER { 123, 225, 197 };
constexpr render::Color HELP { 176, 190, 201 };
constexpr render::Color HELP_DIM { 105, 131, 147 };
constexpr render::Color LABEL { 139, 162, 177 };
// Checkerboard shades stand in for colour index 0 in the tile view, and the dark one also backs
// the metatile sheet.
constexpr render::Color CHECK_LIGHT { 31, 40, 50 };
constexpr render::Color CHECK_DARK { 22, 29, 37 };

constexpr std::int32_t SCENE_FIRST_LINE = 16;
constexpr std::int32_t SCENE_LINES = 192;

std::string upper(std::string text)
{
    for (char& c : text)
        c = char(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

// A view number not below ASSET_VIEW_COUNT falls back to the scene view.
AssetView view_of(StageScene const& scene)
{
    return scene.view < ASSET_VIEW_COUNT ? AssetView(scene.view) : AssetView::Scene;
}

// Only the foreground, background and objects views page through a tile range; every other view
// gets null.
assets::TileRange const* tile_range(StageScene const& scene)
{
    switch (view_of(scene)) {
    case AssetView::Foreground: return &scene.assets.foreground;
    case AssetView::Background: return &scene.assets.background;
    case AssetView::Objects: return &scene.assets.objects;
    default: return nullptr;
    }
}

// Rounds up and never returns 0, so an empty set still has one page and per_page + 1 items make
// two.
std::uint64_t ceil_pages(std::uint64_t n, std::uint64_t per_page)
{
    return std::max<std::uint64_t>((n + per_page - 1) / per_page, 1);
}

bool held(std::uint16_t mask, input::Button button) { return (mask & input::button_bit(button)) != 0; }

// Keeps the camera within 0..camera_max on both axes.
void limit_camera(StageScene& scene)
{
    CameraMax const max = camera_max(scene);
    std::int32_t const x = std::clamp(scene.scroll.camera_x, 0, max.x);
    std::int32_t const y = std::clamp(scene.scroll.camera_y, 0, max.y);
    scene.set_camera(x, y);
}

// An index past the loaded tiles leaves the tile as default-constructed.
render::Tile tile_at(StageScene const& scene, std::uint64_t index)
{
    render::Tile tile;
    if (index < scene.assets.tiles.size())
        tile.bytes = scene.assets.tiles[index];
    return tile;
}

// The world runs from the lowest camera x (not below 0) to whichever is less: the stage width, or
// one screen past the highest camera x. The camera is placed relative to that start. Under the
// priority effect, the FILTER_HIGH cells of the back and then the front plane are drawn again over
// draw_stage_planes' output. Layers 1 skips the back plane and layers 2 the front.
void draw_scene_view(StageScene const& scene, render::Frame& frame)
{
    auto const [minimum, maximum] = scene.camera_x_range();
    std::int64_t const lo = std::max<std::int64_t>(minimum, 0);
    std::int64_t const world = std::min<std::int64_t>(scene.assets.width_px(), maximum + render::WIDTH) - lo;
    frame.align_world(saturate<std::int32_t>(std::int64_t(scene.scroll.camera_x) - lo), saturate<std::int32_t>(world));
    scene::draw_stage_planes(scene, frame, SCENE_FIRST_LINE, SCENE_LINES, false, 0);
    if (scene.effect(scene::EFFECT_PRIORITY)) {
        if (scene.layers != 1)
            scene::draw_plane_back(scene, frame, SCENE_FIRST_LINE, SCENE_LINES, scene::FILTER_HIGH);
        if (scene.layers != 2)
            scene::draw_plane_front(scene, frame, SCENE_FIRST_LINE, SCENE_LINES, scene::FILTER_HIGH);
    }
    scene::fill_wide_edges(scene, frame);
}

// Each tile is drawn at twice size, 16 pixels, on an 18-pixel pitch with 16 per row from (16, 24);
// entry 17 lands at (34, 42). Index 0 shows a checker of 2×2 source-pixel squares. Drawing stops
// at the range end or the last loaded tile.
void draw_tile_view(StageScene const& scene, render::Frame& frame, assets::TileRange const& range)
{
    render::Palette const& palette = scene.palettes[scene.tile_palette_line & 3];
    std::uint64_t const start = range.first + scene.tile_page * TILES_PER_PAGE;
    for (std::uint64_t e = 0; e < TILES_PER_PAGE && start + e < range.end; ++e) {
        std::uint64_t const index = start + e;
        if (index >= scene.assets.tiles.size())
            break;
        render::Tile const tile = tile_at(scene, index);
        std::int32_t const left = std::int32_t(16 + (e % 16) * 18), top = std::int32_t(24 + (e / 16) * 18);
        for (std::uint32_t r = 0; r < 8; ++r)
            for (std::uint32_t c = 0; c < 8; ++c) {
                std::uint8_t const i = tile.index(c, r);
                render::Color const color
                    = i != 0 ? palette[i] : ((c >> 1 & 1) == (r >> 1 & 1) ? CHECK_LIGHT : CHECK_DARK);
                frame.rect(left + std::int32_t(2 * c), top + std::int32_t(2 * r), 2, 2, color);
            }
    }
}

// Each metatile's four tiles are first drawn at native size into an offscreen sheet, 8 metatiles
// per row of 16 pixels. The sheet's RGB bytes, 3 per pixel across render::WIDTH, are then copied
// at twice size onto a 40 × 38 pitch. Each copy gets a two-digit hex number 32 pixels below its
// top.
void draw_metatile_view(StageScene const& scene, render::Frame& frame)
{
    auto const& metatiles = scene.assets.data.metatiles;
    render::Frame sheet(render::WIDTH);
    sheet.clear(CHECK_DARK);
    std::uint64_t const start = scene.tile_page * METATILES_PER_PAGE;
    std::uint64_t count = 0;
    for (std::uint64_t g = 0; g < METATILES_PER_PAGE && start + g < metatiles.size(); ++g, ++count) {
        auto const& words = metatiles[start + g];
        for (std::uint32_t k = 0; k < 4; ++k) {
            std::uint16_t const word = words[k];
            std::int32_t const x = std::int32_t((g % 8) * 16 + (k % 2) * 8),
                               y = std::int32_t((g / 8) * 16 + (k / 2) * 8);
            sheet.tile(tile_at(scene, word & 0x7FF), render::PaletteRef::fixed(scene.palettes[(word >> 13) & 3]), x, y,
                       { (word & 0x0800) != 0, (word & 0x1000) != 0 });
        }
    }
    auto const rgb = sheet.rgb();
    for (std::uint64_t g = 0; g < count; ++g) {
        std::int32_t const sx = std::int32_t((g % 8) * 16), sy = std::int32_t((g / 8) * 16);
        std::int32_t const dx = std::int32_t((g % 8) * 40 + 4), dy = std::int32_t((g / 8) * 38 + 18);
        for (std::int32_t y = 0; y < 16; ++y)
            for (std::int32_t x = 0; x < 16; ++x) {
                std::size_t const at = 3 * (std::size_t(sy + y) * render::WIDTH + std::size_t(sx + x));
                frame.rect(dx + 2 * x, dy + 2 * y, 2, 2, { rgb[at], rgb[at + 1], rgb[at + 2] });
            }
        draw_viewer_text(frame, dx, std::int32_t((g / 8) * 38 + 50), fmt::format("{:02X}", start + g), LABEL);
    }
}

// Four banks of 16 swatches, 17 pixels wide on a 19-pixel pitch, each labelled below with its raw
// CRAM word in hex.
void draw_palettes_view(StageScene const& scene, render::Frame& frame)
{
    for (std::int32_t b = 0; b < 4; ++b) {
        draw_viewer_text(frame, 8, 30 + 43 * b, fmt::format("BANK {}", b), HEADER);
        for (std::int32_t i = 0; i < 16; ++i) {
            frame.rect(8 + 19 * i, 39 + 43 * b, 17, 17, scene.palettes[std::size_t(b)][std::size_t(i)]);
            draw_viewer_text(frame, 8 + 19 * i, 59 + 43 * b,
                             fmt::format("{:03X}", scene.assets.cram[std::size_t(b)][std::size_t(i)]), HELP);
        }
    }
}

// Round 1-1 gets a fixed forest title. Other scene headers and the tile-view headers are
// uppercased, and the tile views show the first tile number of the current page.
std::string header(StageScene const& scene)
{
    auto const& stage = scene.assets.data.stage;
    switch (view_of(scene)) {
    case AssetView::Scene:
        if (stage.round == 1 && stage.substage == 1)
            return fmt::format("ROUND 1-1 / FOREST   X:{} Y:{}   LAYER:{}", scene.scroll.camera_x,
                               scene.scroll.camera_y, scene.layers);
        return upper(fmt::format("ROUND {}-{} PART {} / {}   X:{} Y:{}   LAYER:{}", stage.round, stage.substage,
                                 stage.part, stage::to_string(scene.assets.data.special_mode), scene.scroll.camera_x,
                                 scene.scroll.camera_y, scene.layers));
    case AssetView::Metatiles:
        return fmt::format("METATILES / PAGE {} OF {} / NATIVE ATTRIBUTES", scene.tile_page + 1,
                           asset_view_pages(scene));
    case AssetView::Palettes: return "PALETTES / CURRENT STATE / LUMORA RGB WORDS";
    default:
        return upper(fmt::format("{} / PAGE {} OF {} / PAL {} / FIRST ${:03X}", asset_view_name(view_of(scene)),
                                 scene.tile_page + 1, asset_view_pages(scene), scene.tile_palette_line,
                                 tile_range(scene)->first + scene.tile_page * TILES_PER_PAGE));
    }
}

} // namespace

// A tile range whose end is not past its first counts as empty and so still has one page. Views
// with neither a range nor metatiles have a single page.
std::uint64_t asset_view_pages(StageScene const& scene)
{
    if (auto const* range = tile_range(scene))
        return ceil_pages(range->end > range->first ? range->end - range->first : 0, TILES_PER_PAGE);
    if (view_of(scene) == AssetView::Metatiles)
        return ceil_pages(scene.assets.data.metatiles.size(), METATILES_PER_PAGE);
    return 1;
}

// Vertical stages pan x up to 192 and y up to height − 192. Horizontal stages pan x up to width −
// render::WIDTH and y up to 320. A span shorter than the screen clamps to 0.
CameraMax camera_max(StageScene const& scene)
{
    std::int64_t const width = scene.assets.width_px(), height = scene.assets.height_px();
    if (scene.assets.data.orientation == stage::Orientation::Vertical)
        return { 192, std::int32_t(std::clamp<std::int64_t>(height - 192, 0, INT32_MAX)) };
    return { std::int32_t(std::clamp<std::int64_t>(width - render::WIDTH, 0, INT32_MAX)), 320 };
}

void tick_asset_view(StageScene& scene, std::uint16_t held_mask, std::uint16_t pressed)
{
    scene.tick_effects();
    // The default keyboard binds Space to C and Z to A; the help line promises both as next view.
    if (held(pressed, input::Button::C) || held(pressed, input::Button::A)) {
        // After Palettes the view wraps to 0, and each view change resets the page and picks the
        // new view's default palette line.
        scene.view = std::uint8_t((view_of(scene) == AssetView::Palettes) ? 0 : scene.view + 1);
        scene.tile_page = 0;
        scene.tile_palette_line = scene::default_palette_line(scene.view);
    }
    // Start puts the camera at (0, 304) and shows all layers; that position is clamped only when a
    // scene-view tick reaches limit_camera.
    if (held(pressed, input::Button::Start)) {
        scene.set_camera(0, 304);
        scene.tile_page = 0;
        scene.layers = 0;
        scene.tile_palette_line = scene::default_palette_line(scene.view);
    }
    if (held(pressed, input::Button::B)) {
        if (view_of(scene) == AssetView::Scene)
            scene.layers = (scene.layers + 1) % 3;
        else
            scene.tile_palette_line = std::uint8_t((scene.tile_palette_line + 1) % 4);
    }
    // Other views page with Left and Right within 0..pages − 1 and never pan.
    if (view_of(scene) != AssetView::Scene) {
        if (held(pressed, input::Button::Right))
            scene.tile_page = std::min(scene.tile_page + 1, asset_view_pages(scene) - 1);
        if (held(pressed, input::Button::Left) && scene.tile_page > 0)
            scene.tile_page -= 1;
        return;
    }
    // Each held direction moves the camera 4 pixels per tick, and opposite directions cancel. The
    // sum is saturated to 32 bits and then clamped to the stage.
    auto axis = [&](input::Button minus, input::Button plus) {
        return 4 * ((held(held_mask, plus) ? 1 : 0) - (held(held_mask, minus) ? 1 : 0));
    };
    std::int64_t const x = std::int64_t(scene.scroll.camera_x) + axis(input::Button::Left, input::Button::Right);
    std::int64_t const y = std::int64_t(scene.scroll.camera_y) + axis(input::Button::Up, input::Button::Down);
    scene.set_camera(saturate<std::int32_t>(x), saturate<std::int32_t>(y));
    limit_camera(scene);
}

void draw_asset_view(StageScene const& scene, render::Frame& frame, KeyHelp help)
{
    frame.center_content();
    frame.clear(BACKGROUND);
    switch (view_of(scene)) {
    case AssetView::Scene: draw_scene_view(scene, frame); break;
    case AssetView::Metatiles: draw_metatile_view(scene, frame); break;
    case AssetView::Palettes: draw_palettes_view(scene, frame); break;
    default: draw_tile_view(scene, frame, *tile_range(scene)); break;
    }
    frame.center_content();
    frame.rect(frame.view_left(), 0, std::int32_t(frame.width()), 16, BAR);
    frame.rect(frame.view_left(), 208, std::int32_t(frame.width()), 16, BAR);
    draw_viewer_text(frame, 5, 5, header(scene), HEADER);
    if (help == KeyHelp::Hidden)
        return;
    // Two rows clear of the bar's edges: a line flush with the picture's bottom looks cut off in a window.
    draw_viewer_text(frame, 5, 210, "Z:NEXT VIEW  X:PALETTE/LAYER  ENTER:RESET  ESC:QUIT", HELP);
    std::string_view second = "LEFT/RIGHT:PAGE  /  COLOR INDEX 0 IS TRANSPARENT";
    // The scene view swaps the paging hint for a panning hint, naming the forest for round 1-1.
    if (view_of(scene) == AssetView::Scene) {
        auto const& stage = scene.assets.data.stage;
        second = stage.round == 1 && stage.substage == 1 ? "ARROWS:PAN  /  FOREST ASSET PREVIEW"
                                                         : "ARROWS:PAN  /  STAGE ASSET PREVIEW";
    }
    draw_viewer_text(frame, 5, 217, second, HELP_DIM);
}

std::string native_rom_view(StageScene const& scene) { return scene.assets.data.describe(); }

} // namespace quillon::viewer
