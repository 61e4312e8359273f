#include "fixture/default_fixture.h"
#include "render/frame.h"
#include "render/frame_fixture.h"
#include "rom/reader.h"
#include "scene/scene.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace quillon::scene {
namespace {

constexpr std::uint16_t HIGH = 0x8000;

stage::TileBytes solid(std::uint8_t index)
{
    stage::TileBytes tile;
    tile.fill(std::uint8_t(index << 4 | index));
    return tile;
}

// A horizontal stage of 64 block columns: tile n is solid colour n (n < 16); metatile n is four cells of
// tile n, metatile 15 the high-priority version of tile 5. Columns come from the override (all 0).
StageScene synthetic_scene()
{
    assets::StageAssets assets;
    assets.tiles.assign(stage::TILE_COUNT, {});
    for (std::uint8_t n = 1; n < 16; ++n)
        assets.tiles[n] = solid(n);
    assets.data.stage = { 2, 1, 0 };
    assets.data.layout.assign(64 * 32, 0);
    for (std::uint16_t n = 0; n < 15; ++n)
        assets.data.metatiles.push_back({ n, n, n, n });
    assets.data.metatiles.push_back({ HIGH | 5, HIGH | 5, HIGH | 5, HIGH | 5 });
    for (std::size_t line = 0; line < 4; ++line)
        for (std::size_t c = 0; c < 16; ++c)
            assets.cram[line][c] = std::uint16_t(2 * c + 0x100 * line);
    auto sine = rom::read_sine_table(fixture::default_fixture());
    assets.effects.sine.assign(sine->begin(), sine->end());
    auto scene = StageScene::make(std::move(assets), 0);
    scene.column_override = std::array<std::int32_t, 20> {};
    return scene;
}

void put_block(StageScene& scene, std::size_t bx, std::size_t by, std::uint8_t metatile)
{
    scene.assets.data.layout[bx * 32 + by] = metatile;
}

// The colour index at canvas (x, y), or -1 where nothing was drawn.
int index_at(render::Frame const& frame, std::int32_t x, std::int32_t y)
{
    std::uint32_t const entry = frame.pixels()[std::size_t(y) * frame.width() + std::size_t(x + frame.origin_x())];
    if (entry & render::Frame::DIRECT)
        return -1;
    if (entry & render::Frame::BLEND)
        return -2;
    return int(entry & 15);
}

bool has_blends(render::Frame const& frame)
{
    for (auto entry : frame.pixels())
        if ((entry & render::Frame::DIRECT) == 0 && (entry & render::Frame::BLEND))
            return true;
    return false;
}

TEST(PlanePasses, PriorityFilterSelectsCells)
{
    auto scene = synthetic_scene();
    put_block(scene, 0, 0, 3);  // low
    put_block(scene, 1, 0, 15); // high, colour 5
    struct Case {
        std::uint8_t filter;
        int low, high;
    };
    for (Case c : { Case { FILTER_LOW, 3, -1 }, Case { FILTER_HIGH, -1, 5 }, Case { FILTER_ALL, 3, 5 } }) {
        // The layout shortcut and the line-by-line drawing agree.
        for (bool line_by_line : { false, true }) {
            auto& columns = *scene.column_override;
            columns[19] = line_by_line ? 1 : 0;
            render::Frame frame;
            frame.clear(render::BLACK);
            draw_plane_front(scene, frame, 0, render::HEIGHT, c.filter);
            EXPECT_EQ(index_at(frame, 4, 4), c.low) << int(c.filter);
            EXPECT_EQ(index_at(frame, 20, 4), c.high) << int(c.filter);
        }
    }
}

TEST(PlanePasses, LayoutCellsOutsideTheLayoutDrawNothing)
{
    auto scene = synthetic_scene();
    for (std::size_t bx = 0; bx < 64; ++bx)
        for (std::size_t by = 0; by < 32; ++by)
            put_block(scene, bx, by, 2);
    for (bool line_by_line : { false, true }) {
        // Line by line, the columns carry the camera y; the shortcut takes it from the camera.
        scene.column_override->fill(-16);
        (*scene.column_override)[19] = line_by_line ? -15 : -16;
        scene.set_camera(-16, -16);
        render::Frame frame;
        frame.clear(render::BLACK);
        draw_plane_front(scene, frame, 0, render::HEIGHT, FILTER_ALL);
        EXPECT_EQ(index_at(frame, 15, 20), -1);
        EXPECT_EQ(index_at(frame, 20, 15), -1);
        EXPECT_EQ(index_at(frame, 16, 16), 2);
        // Past the layout's 64 block columns (1024 pixels).
        scene.column_override->fill(0);
        (*scene.column_override)[19] = line_by_line ? 1 : 0;
        scene.set_camera(1024 - 160, 0);
        frame.clear(render::BLACK);
        draw_plane_front(scene, frame, 0, render::HEIGHT, FILTER_ALL);
        EXPECT_EQ(index_at(frame, 159, 20), 2);
        EXPECT_EQ(index_at(frame, 160, 20), -1);
    }
}

// In the viewer's band the shortcut places layout row 0 at line 16; line by line shows row 16 there.
TEST(PlanePasses, LayoutShortcutPlacesTheBandByTheCamera)
{
    auto scene = synthetic_scene();
    put_block(scene, 0, 0, 1);
    put_block(scene, 0, 1, 4);
    scene.set_camera(0, 0);
    render::Frame frame;
    frame.clear(render::BLACK);
    draw_plane_front(scene, frame, 16, 192, FILTER_ALL);
    EXPECT_EQ(index_at(frame, 2, 16), 1);
    (*scene.column_override)[19] = 1;
    frame.clear(render::BLACK);
    draw_plane_front(scene, frame, 16, 192, FILTER_ALL);
    EXPECT_EQ(index_at(frame, 2, 16), 4);
}

stage::BackgroundPlane pattern_plane()
{
    stage::BackgroundPlane plane;
    plane.plane = stage::NameTablePlane::make(stage::PLANE_B_BASE);
    for (std::size_t row = 0; row < 64; ++row)
        for (std::size_t column = 0; column < 64; ++column)
            plane.plane.cells[row * 64 + column] = std::uint16_t(1 + (row * 7 + column * 3) % 15);
    return plane;
}

std::uint64_t draw_back(StageScene const& scene, render::Frame& frame)
{
    frame.clear(render::BLACK);
    draw_plane_back(scene, frame, 0, render::HEIGHT, FILTER_ALL);
    return frame.checksum();
}

TEST(PlanePasses, NameTablesWrapEvery512Pixels)
{
    auto scene = synthetic_scene();
    scene.background = stage::BackgroundPlanes {};
    scene.background->plane_b = pattern_plane();
    render::Frame frame;
    std::uint64_t const base = draw_back(scene, frame);
    for (std::int32_t shift : { 512, -512, 1024 }) {
        scene.background->plane_b->x = shift;
        EXPECT_EQ(draw_back(scene, frame), base) << "x " << shift;
        scene.background->plane_b->x = 0;
        scene.background->plane_b->y = shift;
        EXPECT_EQ(draw_back(scene, frame), base) << "y " << shift;
        scene.background->plane_b->y = 0;
    }
    scene.background->plane_b->x = 8;
    EXPECT_NE(draw_back(scene, frame), base);
}

// The event map repeats every 128 pixels across and is empty below its row 24.
TEST(PlanePasses, EventMapRepeatsAndEndsAtRow24)
{
    auto scene = synthetic_scene();
    assets::EventBackground event;
    for (std::size_t i = 0; i < assets::EVENT_MAP_WORDS; ++i)
        event.map.push_back(std::uint16_t(1 + i % 13));
    scene.assets.effects.event_background = event;
    scene.scroll.event_ticks = 2;
    render::Frame frame;
    draw_back(scene, frame);
    for (std::int32_t x = 0; x < 192; ++x)
        EXPECT_EQ(index_at(frame, x, 10), index_at(frame, x + 128, 10)) << x;
    EXPECT_NE(index_at(frame, 0, 199), -1);
    EXPECT_EQ(index_at(frame, 0, 200), -1);
    EXPECT_EQ(index_at(frame, 0, 223), -1);
    // Before the event's second tick the plane B map is shown (empty here).
    scene.scroll.event_ticks = 1;
    draw_back(scene, frame);
    EXPECT_EQ(index_at(frame, 0, 10), -1);
}

TEST(PlanePasses, WholeOffsetsDrawExactlyFractionalOnesBlend)
{
    auto scene = synthetic_scene();
    for (std::size_t i = 0; i < stage::PLANE_CELLS; ++i)
        scene.assets.data.plane_b.cells[i] = std::uint16_t(1 + i % 7);
    // The per-line sine override gives fractional offsets only with smooth wave effects.
    scene.scroll.scroll_override = { 1, 3, 2000, 0 };
    render::Frame frame;
    draw_back(scene, frame);
    EXPECT_FALSE(has_blends(frame));
    frame.smooth_wave_effects = true;
    draw_back(scene, frame);
    EXPECT_TRUE(has_blends(frame));
}

TEST(PlanePasses, ColumnModePlanesSampleBilinearlyWhenSmooth)
{
    auto scene = synthetic_scene();
    scene.background = stage::BackgroundPlanes {};
    auto plane = pattern_plane();
    plane.column_mode = 1;
    for (std::size_t c = 0; c < 20; ++c)
        plane.column_scroll[c] = std::int16_t(3 * c);
    scene.background->plane_b = plane;
    // Column mode ignores the camera.
    render::Frame frame;
    std::uint64_t const still = draw_back(scene, frame);
    scene.set_camera(37, 91);
    EXPECT_EQ(draw_back(scene, frame), still);
    EXPECT_FALSE(has_blends(frame));
    frame.smooth_wave_effects = true;
    draw_back(scene, frame);
    EXPECT_TRUE(has_blends(frame));
}

// Under an art pack, lines drawn off whole pixels (a fractional line offset, a column wave) show the art on every
// texel row, and the native plane stays what it is without the pack.
TEST(PlanePasses, LinesOffWholePixelsShowReplacementArt)
{
    auto line_wave = synthetic_scene();
    for (std::size_t i = 0; i < stage::PLANE_CELLS; ++i)
        line_wave.assets.data.plane_b.cells[i] = std::uint16_t(1 + i % 7);
    line_wave.scroll.scroll_override = { 1, 3, 2000, 0 };
    auto column_wave = synthetic_scene();
    column_wave.background = stage::BackgroundPlanes {};
    auto plane = pattern_plane();
    plane.column_mode = 1;
    for (std::size_t c = 0; c < 20; ++c)
        plane.column_scroll[c] = std::int16_t(3 * c);
    for (std::size_t m = 0; m < plane.row_scroll.size(); ++m)
        plane.row_scroll[m] = std::int16_t(m % 2 ? 5 : 0);
    column_wave.background->plane_b = plane;

    auto pack = std::make_shared<test::TestArt>(2);
    for (std::uint8_t n = 1; n < 16; ++n) {
        render::Tile tile;
        tile.bytes = solid(n);
        render::Replacement art;
        art.scale = 2;
        art.palette = line_wave.palettes[0];
        art.pixels.assign(256, { 7, 77, 177, 255 }); // no palette colour: every texel a tint
        pack->add(tile, 0, std::move(art));
    }
    for (auto const* scene : { &line_wave, &column_wave }) {
        render::Frame plain, with_art;
        with_art.set_art_pack(pack);
        for (render::Frame* frame : { &plain, &with_art })
            frame->smooth_wave_effects = true;
        EXPECT_EQ(draw_back(*scene, with_art), draw_back(*scene, plain));
        auto const& texels = with_art.hd()->pixels;
        std::uint32_t const kinds = render::Frame::DIRECT | render::Frame::BLEND | render::Frame::TINT;
        auto const bare = std::count_if(texels.begin(), texels.end(),
                                        [&](std::uint32_t entry) { return (entry & kinds) != render::Frame::TINT; });
        EXPECT_EQ(bare, 0) << (scene == &line_wave ? "line wave" : "column wave");
    }
}

// Canvas pixels left of x 0 use column 0's value, right of x 319 column 19's.
TEST(PlanePasses, WideCanvasEdgesUseTheOuterColumns)
{
    auto scene = synthetic_scene();
    for (std::size_t by = 0; by < 32; ++by)
        for (std::size_t bx = 0; bx < 64; ++bx)
            put_block(scene, bx, by, std::uint8_t(1 + by % 14));
    auto& columns = *scene.column_override;
    columns[0] = 16;
    columns[19] = 32;
    scene.set_camera(64, 0);
    render::Frame frame(render::WIDE_WIDTH);
    frame.clear(render::BLACK);
    draw_plane_front(scene, frame, 0, render::HEIGHT, FILTER_ALL);
    EXPECT_EQ(index_at(frame, -10, 0), 2); // block row 1
    EXPECT_EQ(index_at(frame, 330, 0), 3); // block row 2
    EXPECT_EQ(index_at(frame, 100, 0), 1);
}

} // namespace
} // namespace quillon::scene

namespace quillon::scene {
namespace {

// One 1x1 scenery piece of tile 6 (palette line 0).
stage::ScenerySet scenery_set(std::uint8_t kind)
{
    stage::ScenerySet set;
    set.kind = kind;
    set.pieces.push_back({ 1, 1, 0, 0, 6 });
    return set;
}

TEST(SceneComposition, LayersEventAndScenerySets)
{
    auto scene = synthetic_scene();
    put_block(scene, 0, 0, 3);
    auto placed = scenery_set(0);
    placed.positions[0] = { 128 + 40, 128 + 50 };
    placed.positions[3] = { 128 + 60, 128 + 50 };
    scene.assets.effects.scenery.push_back(placed);
    auto tracked = scenery_set(1);
    tracked.x = 0; // gx works out to 0: not drawn
    tracked.y = 128 + 90;
    scene.assets.effects.scenery.push_back(tracked);

    auto draw = [&] {
        render::Frame frame;
        frame.clear(render::BLACK);
        frame.clip_lines(100);
        draw_stage_planes(scene, frame, 0, render::HEIGHT, false, 0);
        return frame;
    };
    render::Frame frame = draw();
    EXPECT_EQ(index_at(frame, 40, 50), 6);
    EXPECT_EQ(index_at(frame, 0, 90), -1);
    EXPECT_EQ(index_at(frame, 2, 2), 3);
    EXPECT_EQ(frame.clip_end(), frame.width() * render::HEIGHT);

    // Front pass only: no scenery, and the clip is left as it was.
    scene.layers = 1;
    frame = draw();
    EXPECT_EQ(index_at(frame, 40, 50), -1);
    EXPECT_EQ(frame.clip_end(), frame.width() * 100);
    // Back pass only: plane B and the scenery.
    scene.layers = 2;
    frame = draw();
    EXPECT_EQ(index_at(frame, 40, 50), 6);
    EXPECT_EQ(index_at(frame, 2, 2), -1);
    scene.layers = 0;

    // A tracked set away from x 0 follows its x.
    scene.assets.effects.scenery[1].x = 128 + 20;
    frame = draw();
    EXPECT_EQ(index_at(frame, 20, 90), 6);

    // Part 5 takes the fourth position.
    scene.assets.data.stage.part = 5;
    frame = draw();
    EXPECT_EQ(index_at(frame, 60, 50), 6);
    EXPECT_EQ(index_at(frame, 40, 50), -1);

    // Late in the 1-1 event the scenery is gone.
    scene.scroll.event_ticks = 6;
    frame = draw();
    EXPECT_EQ(index_at(frame, 60, 50), -1);

    // With the priority effect off both planes draw every cell here.
    scene.scroll.event_ticks.reset();
    put_block(scene, 1, 0, 15);
    frame = draw();
    EXPECT_EQ(index_at(frame, 20, 2), -1);
    scene.set_effect(EFFECT_PRIORITY, false);
    frame = draw();
    EXPECT_EQ(index_at(frame, 20, 2), 5);
}

} // namespace
} // namespace quillon::scene
