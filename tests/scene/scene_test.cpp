/*
 * Tests for StageScene, the scene built from fixture stage assets: its starting state, how effect
 * words are parsed, stable frame checksums, PPM captures, the wide-frame edge fill, effect reset
 * and scenery drawing. Every test gets its scene from fixture_scene. Frame tests draw with
 * draw_game_frame and compare the checksums it returns, so the result depends only on the scene
 * and the draw calls.
 */
#include "fixture/default_fixture.h"
#include "fixture/stage_scenery.h"
#include "render/frame.h"
#include "scene/scene.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>

namespace quillon::scene {
namespace {

// Loads one stage's assets from the default fixture and builds a scene for the given view, which
// defaults to 0. If loading fails, the load error text goes with the failed expectation.
StageScene fixture_scene(stage::StageId id, std::uint8_t view = 0)
{
    auto assets = assets::StageAssets::load(fixture::default_fixture(), id);
    EXPECT_TRUE(assets.has_value()) << (assets ? "" : assets.error());
    return StageScene::make(std::move(assets).value(), view);
}

// The game's layering: backdrop, low planes, (sprites), high planes.
std::uint64_t draw_game_frame(StageScene const& scene, render::Frame& frame)
{
    frame.clear_backdrop(render::PaletteRef::cram(0, scene.palettes[0]), 0);
    draw_stage_planes(scene, frame, 0, render::HEIGHT, false, 0);
    // The back plane's high-priority tiles are drawn before the front plane's, so the front
    // plane's high tiles end up on top.
    draw_plane_back(scene, frame, 0, render::HEIGHT, FILTER_HIGH);
    draw_plane_front(scene, frame, 0, render::HEIGHT, FILTER_HIGH);
    // Runs last so its fill is not drawn over. On a frame of standard width it changes nothing
    // (see WideEdgesTakeTheBackdropBeyondTheStage).
    fill_wide_edges(scene, frame);
    return frame.checksum();
}

TEST(StageScene, NewSceneStartsWithEffectsOnAndTheStageCamera)
{
    // Stage 1-1, part 0, built with view 1.
    auto scene = fixture_scene({ 1, 1, 0 }, 1);
    EXPECT_EQ(scene.scroll.camera_x, 0);
    EXPECT_EQ(scene.scroll.camera_y, 304);
    // plane_b_y is 16.16 fixed point: the camera's 304 pixels shifted left by 16 bits.
    EXPECT_EQ(scene.scroll.plane_b_y, std::int64_t { 304 } * 65536);
    EXPECT_EQ(scene.effects, (std::array<bool, 4> { true, true, true, true }));
    EXPECT_EQ(scene.layers, 0u);
    EXPECT_EQ(scene.backdrop, 0);
    // The tile palette line depends on the stage: 3 for 1-1 with view 1, and 2 for 2-1 with view
    // 2.
    EXPECT_EQ(scene.tile_palette_line, 3);
    EXPECT_EQ(fixture_scene({ 2, 1, 0 }, 2).tile_palette_line, 2);

    // Part 1 of stage 3-1 starts with its camera at y 256 instead of 304.
    auto vertical = fixture_scene({ 3, 1, 1 });
    EXPECT_EQ(vertical.scroll.camera_y, 256);
}

// Each word of --disable-effect turns off its own switch and no other.
TEST(StageScene, EffectWordsTurnOffTheirOwnSwitch)
{
    struct Case {
        char const* word;
        Effect effect;
    };
    Case const cases[] = { { "palette", EFFECT_PALETTE },
                           { "parallax", EFFECT_PARALLAX },
                           { "priority", EFFECT_PRIORITY },
                           { "vegetation", EFFECT_VEGETATION } };
    for (Case const& c : cases) {
        auto switches = effect_switches(std::vector<std::string> { c.word });
        ASSERT_TRUE(switches) << c.word;
        // Starts from all four switches on and clears only the one this word names.
        EffectSwitches expected { true, true, true, true };
        expected[c.effect] = false;
        EXPECT_EQ(*switches, expected) << c.word;
    }
    // Words are matched case-sensitively. "Parallax" is rejected, and the whole list fails even
    // though "palette" comes before it and is valid.
    EXPECT_EQ(effect_switches(std::vector<std::string> { "palette", "Parallax" }).error(), "unknown effect");
}

// Frames of fixture stages are deterministic and show both planes.
TEST(StageScene, FrameChecksumsAreStableAcrossRuns)
{
    for (stage::StageId id : { stage::StageId { 1, 1, 0 }, stage::StageId { 2, 3, 0 }, stage::StageId { 4, 1, 0 },
                               stage::StageId { 5, 3, 0 } }) {
        auto first = fixture_scene(id);
        auto second = fixture_scene(id);
        render::Frame a, b;
        std::uint64_t const sum = draw_game_frame(first, a);
        // A second scene built from the same stage must draw the same checksum.
        EXPECT_EQ(sum, draw_game_frame(second, b)) << stage::to_string(id);
        // Drawing again into the frame it already used must also match, so leftover pixels in the
        // frame do not change the result.
        EXPECT_EQ(sum, draw_game_frame(first, a)) << stage::to_string(id);
        // More than four distinct pixel entries shows the frame is not just backdrop and a few
        // colours.
        std::set<std::uint32_t> entries(a.pixels().begin(), a.pixels().end());
        EXPECT_GT(entries.size(), 4u) << stage::to_string(id);
    }
}

// Captures for a person to look at: 1-1 part 0 and the plane A wave of 2-3.
TEST(StageScene, WritesCapturesOfFixtureStages)
{
    struct Capture {
        stage::StageId id;
        std::int32_t camera_x, camera_y;
        char const* name;
    };
    for (Capture const& c : { Capture { { 1, 1, 0 }, 96, 288, "scene-1-1.ppm" },
                              Capture { { 2, 3, 0 }, 64, 240, "scene-2-3-line-scroll.ppm" } }) {
        auto scene = fixture_scene(c.id);
        scene.set_camera(c.camera_x, c.camera_y);
        // Twenty effect ticks let animated effects, such as 2-3's line scroll, move away from
        // their starting state before the capture.
        for (int tick = 0; tick < 20; ++tick)
            scene.tick_effects();
        render::Frame frame;
        draw_game_frame(scene, frame);
        auto written = frame.write_ppm_file(std::filesystem::path(c.name));
        ASSERT_TRUE(written.has_value()) << written.error();
        // At three bytes per pixel, the pixel data alone is 3 * WIDTH * HEIGHT bytes, so the file
        // must be larger than that.
        EXPECT_GT(std::filesystem::file_size(c.name), 3u * render::WIDTH * render::HEIGHT);
    }
}

TEST(StageScene, WideEdgesTakeTheBackdropBeyondTheStage)
{
    auto scene = fixture_scene({ 1, 1, 0 });
    // Camera limits of (0, 0) give a stage range narrower than any frame.
    scene.camera_limits = std::pair { 0, 0 };
    scene.set_camera(0, 304);
    scene.backdrop = 0x21; // line 2, colour 1
    render::Frame narrow;
    narrow.clear(render::BLACK);
    std::uint64_t const untouched = narrow.checksum();
    // A frame of standard width has no edges beyond the stage, so its checksum must not change.
    fill_wide_edges(scene, narrow);
    EXPECT_EQ(narrow.checksum(), untouched);

    render::Frame wide(426);
    wide.clear(render::BLACK);
    // A 426-wide frame puts the stage's origin 53 columns in, leaving columns 53 to 372 (320 wide)
    // for the stage.
    ASSERT_EQ(wide.origin_x(), 53);
    fill_wide_edges(scene, wide);
    std::uint32_t const backdrop
        = render::Frame::slot_entry(wide.slot(render::PaletteRef::cram(2, scene.palettes[2])), 1);
    for (std::uint32_t y : { 0u, 100u, 223u })
        for (std::uint32_t x = 0; x < 426; ++x) {
            // Only the 53 columns on each side take the backdrop; the middle stays black.
            bool const edge = x < 53 || x >= 373;
            EXPECT_EQ(wide.pixels()[y * 426 + x] == backdrop, edge) << x << "," << y;
        }

    // A range as wide as the frame leaves it alone.
    scene.camera_limits = std::pair { 0, 200 };
    render::Frame full(426);
    full.clear(render::BLACK);
    std::uint64_t const before = full.checksum();
    fill_wide_edges(scene, full);
    EXPECT_EQ(full.checksum(), before);
}

TEST(StageScene, ResetKeepsCameraAndClearsSignalFields)
{
    auto scene = fixture_scene({ 5, 3, 0 });
    scene.set_camera(40, 50);
    scene.scroll.scroll_x_offset = 9;
    scene.scroll.wobble.present = 1;
    scene.scroll.scroll_override = { 1, 7, 3, 4 };
    scene.scroll.override_counter = 5;
    scene.backdrop = 0x13;
    // Gives cram_change a value so the check below shows that the reset clears it.
    scene.cram_change = SceneCramChange {};
    reset_scene_effects(scene);
    // The camera survives the reset, while every field set above goes back to zero or empty.
    EXPECT_EQ(scene.scroll.camera_x, 40);
    EXPECT_EQ(scene.scroll.scroll_x_offset, 0);
    EXPECT_EQ(scene.scroll.wobble.present, 0);
    EXPECT_EQ(scene.scroll.scroll_override.active, 0);
    EXPECT_EQ(scene.scroll.override_counter, 0);
    EXPECT_EQ(scene.backdrop, 0);
    EXPECT_FALSE(scene.cram_change);
}

// 6-1's scenery: a placed set and two tracked ones, drawn behind everything as sprites.
TEST(StageScene, FixtureScenerySetsAreDrawn)
{
    auto scene = fixture_scene({ fixture::SCENERY_ROUND, fixture::SCENERY_SUBSTAGE, 0 });
    // The fixture's scenery stage has three sets: a placed set (kind 0) and two tracked sets (kind
    // 1 and one placed by y code 12).
    ASSERT_EQ(scene.assets.effects.scenery.size(), 3u);
    EXPECT_EQ(scene.assets.effects.scenery[0].kind, 0);
    EXPECT_EQ(scene.assets.effects.scenery[1].kind, 1);
    EXPECT_EQ(scene.assets.effects.scenery[2].y, fixture::SCENERY_Y_CODE_12);
    scene.set_camera(0, 0);
    render::Frame with;
    with.clear(render::BLACK);
    draw_stage_planes(scene, with, 0, render::HEIGHT, false, 0);
    // Clearing the scenery and drawing again isolates what the scenery itself adds.
    scene.assets.effects.scenery.clear();
    render::Frame without;
    without.clear(render::BLACK);
    draw_stage_planes(scene, without, 0, render::HEIGHT, false, 0);
    EXPECT_NE(with.checksum(), without.checksum());
    // The placed set's first piece stands at its part-0 position.
    std::size_t differing = 0;
    // Counts the pixels that differ; more than 64 means at least a whole piece was drawn, not just
    // a few stray pixels.
    for (std::size_t i = 0; i < with.pixels().size(); ++i)
        differing += with.pixels()[i] != without.pixels()[i];
    EXPECT_GT(differing, 64u);
}

} // namespace
} // namespace quillon::scene
