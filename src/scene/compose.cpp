/*
 * Draws a stage frame's planes and scenery. draw_stage_planes picks the planes by scene.layers and
 * draws back before front, both under one priority filter. It then draws the scenery sprite sets
 * under an optional line clip and clears the clip afterward. Scenery pieces sit in 512-wrapped
 * sprite coordinates, shifted by how much the world delta moves the back plane. Each piece is
 * drawn from the scene's tile image through SceneryTiles.
 */
#include "scene/scene.h"

#include "render/frame.h"
#include "render/sat.h"

#include <algorithm>

namespace quillon::scene {

namespace {

// The scene's tile image, tile numbers taken modulo 2048.
class SceneryTiles final : public render::TileSource {
public:
    explicit SceneryTiles(std::vector<stage::TileBytes> const& tiles)
        : m_tiles(tiles)
    {
    }
    // The number wraps over the tile count first, so larger numbers alias lower tiles; an index
    // the scene's image doesn't reach gives no tile.
    std::optional<render::Tile> tile(std::uint32_t number) const override
    {
        std::size_t const index = number % stage::TILE_COUNT;
        if (index >= m_tiles.size())
            return std::nullopt;
        render::Tile tile;
        tile.bytes = m_tiles[index];
        return tile;
    }

private:
    std::vector<stage::TileBytes> const& m_tiles;
};

// Sprite coordinates: sums modulo 512.
std::int64_t mod512(std::int64_t value) { return ((value % 512) + 512) % 512; }

void draw_scenery(StageScene const& scene, render::Frame& frame)
{
    auto const view = scene.scroll_view();
    std::int32_t const d = frame.world_camera_delta();
    std::int32_t const camera_x = scene.scroll.camera_x;
    // m is the back plane's top-line offset at the camera, and t the same at the camera moved by
    // the frame's world delta. shift = d + m - t - 128 moves pieces by that delta less the back
    // plane's own change, so d = 0 gives -128.
    std::int64_t const m = stage::plane_b_line_offset(view, 0, camera_x);
    std::int64_t const t
        = stage::plane_b_line_offset(view, 0, std::int32_t(std::uint32_t(camera_x) + std::uint32_t(d)));
    std::int64_t const shift = d + m - t - 128;
    render::Lines const lines = render::cram_lines(scene.palettes);
    SceneryTiles const tiles(scene.assets.tiles);
    std::size_t const part = std::min<std::size_t>(scene.assets.data.stage.part, 3);
    for (auto const& set : scene.assets.effects.scenery) {
        std::int64_t gx, gy;
        // Kind 1 sets wrap against the back plane's offset, and a set whose wrapped x is 0 is not
        // drawn. Other sets take a fixed position for the part, capped at 3, lowered by half of
        // bob plus vertical offset.
        if (set.kind == 1) {
            gx = mod512(std::int64_t(set.x) - m);
            if (gx == 0)
                continue;
            gy = set.y;
        } else {
            gx = set.positions[part].first;
            gy = set.positions[part].second;
            // The bob's whole part.
            std::int64_t const bob = scene.scroll.bob >> 16;
            gy += (bob + scene.scroll.vertical_offset) >> 1;
        }
        for (auto const& piece : set.pieces) {
            std::int64_t const x = mod512(piece.x_offset + gx) + shift;
            std::int64_t const y = mod512(piece.y_offset + gy) - 128;
            // Each piece is drawn as a one-piece mapping at offset 0, so its own size and
            // attributes apply at its wrapped place.
            render::MappingPiece const alone { piece.width, piece.height, 0, 0, piece.attributes };
            render::draw_mapping(frame, std::span(&alone, 1), lines, 0, std::int32_t(x), std::int32_t(y), false,
                                 render::SatWriter::Scenery, tiles);
        }
    }
}

} // namespace

void draw_stage_planes(StageScene const& scene, render::Frame& frame, std::uint32_t first, std::uint32_t count,
                       bool clip, std::uint32_t clip_line)
{
    // The priority switch limits both planes to low-priority cells; otherwise every cell is drawn.
    std::uint8_t const filter = scene.effect(EFFECT_PRIORITY) ? FILTER_LOW : FILTER_ALL;
    // One layer draws only the front plane, two only the back, and any other count draws back then
    // front.
    if (scene.layers == 1) {
        draw_plane_front(scene, frame, first, count, filter);
        return;
    }
    draw_plane_back(scene, frame, first, count, filter);
    if (scene.layers != 2)
        draw_plane_front(scene, frame, first, count, filter);
    // The clip is capped at the frame height and holds only while the scenery draws; it is cleared
    // afterward so later drawing is unclipped.
    frame.clip_lines(clip ? std::optional<std::uint32_t>(std::min<std::uint32_t>(clip_line, render::HEIGHT))
                          : std::nullopt);
    // Scenery is hidden once the event has run more than five ticks; with no event ticks it is
    // drawn.
    if (!(scene.scroll.event_ticks && *scene.scroll.event_ticks > 5))
        draw_scenery(scene, frame);
    frame.clip_lines(std::nullopt);
}

} // namespace quillon::scene
