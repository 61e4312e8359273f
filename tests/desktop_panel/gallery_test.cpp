// The gallery's own preview: sizes, the animation clock, and drawing only on change.
#include <gtest/gtest.h>

#include "desktop_panel/gallery.h"
#include "devtools_replay/support.h"

namespace gallery_cases {

using namespace quillon;
using desktop_panel::Gallery;
using desktop_panel::PreviewMode;
using devtools_replay::test::fixture_rom;

// Checks the gallery's own preview. `preview_size` fits the picture into the space left,
// `animation_frame` picks a frame from a tick count and a speed, and `Gallery::prepare` reports
// whether a new picture was drawn. The fixture marks the gallery shown before each prepare,
// because a gallery that has not been shown draws nothing. It uses the fixture ROM with a second
// stage, 9-9, whose preview fails, so the failure path can be tested.
TEST(GalleryPreview, SizeFollowsTheSpaceLeft)
{
    struct Case {
        float w, h, width, height;
    };
    // Every expected size keeps a 10:7 ratio. A 1000x1000 space is capped at 480x336, a 100x100
    // space is raised to 160x112, and 500x300 gives 371.43x260.
    Case const cases[] { { 500, 300, 371.43f, 260 }, { 1000, 1000, 480, 336 }, { 100, 100, 160, 112 } };
    for (auto const& c : cases) {
        auto [width, height] = desktop_panel::preview_size(c.w, c.h);
        EXPECT_NEAR(width, c.width, 0.01) << c.w << "x" << c.h;
        EXPECT_NEAR(height, c.height, 0.01) << c.w << "x" << c.h;
    }
}

TEST(GalleryPreview, AnimationRepeatsEveryCycle)
{
    std::vector<std::uint8_t> const frames { 10, 11, 12 };
    // Speed 100: a cycle of ceil(3 x 256 / 100) = 8 ticks.
    struct Case {
        std::uint8_t speed;
        std::uint64_t ticks;
        std::uint8_t frame;
    };
    Case const cases[] { { 100, 0, 10 },  { 100, 3, 11 }, { 100, 7, 12 }, { 100, 8, 10 },
                         { 100, 11, 11 }, { 0, 500, 10 }, { 255, 2, 11 } };
    for (auto const& c : cases)
        EXPECT_EQ(desktop_panel::animation_frame(frames, c.speed, c.ticks), c.frame)
            << int(c.speed) << " at " << c.ticks;
}

namespace {

struct GalleryFrames : ::testing::Test {
    Gallery gallery;
    desktop_panel::StageList stages { { { 1, 1, 0 }, 3 }, { { 9, 9, 0 }, 1 } };
    std::span<std::uint8_t const> rom { *fixture_rom() };

    // `set_shown(true)` comes before every prepare, because prepare draws nothing until the tab
    // has been shown.
    bool prepare(Gallery::Clock::time_point now = {})
    {
        gallery.set_shown(true);
        return gallery.prepare(rom, stages, now);
    }
};

TEST_F(GalleryFrames, DrawsOnlyWhenSomethingChanged)
{
    EXPECT_FALSE(gallery.prepare(rom, stages)) << "the tab has not been drawn yet";
    EXPECT_TRUE(prepare());
    EXPECT_FALSE(prepare()) << "same part, same camera";
    gallery.part = 1;
    // Changing the part, the mode or calling `mark_redraw` each forces a new picture; an unchanged
    // call then draws nothing.
    EXPECT_TRUE(prepare());
    gallery.mode = PreviewMode::Palettes;
    EXPECT_TRUE(prepare());
    gallery.mark_redraw();
    EXPECT_TRUE(prepare());
    EXPECT_FALSE(prepare());
}

TEST_F(GalleryFrames, APreviewLeavesOutTheViewersKeyHelp)
{
    // The viewer's keys do nothing here: the bar under the picture holds no text.
    ASSERT_TRUE(prepare()) << gallery.status();
    render::Frame& frame = gallery.frame();
    auto const rgb = frame.rgb();
    std::size_t const width = frame.width();
    std::size_t lit = 0;
    // Rows 208 to 223 are the bar under the picture. Any pixel there that differs from the bar
    // colour 8, 15, 22 counts as lit text.
    for (std::size_t y = 208; y < 224; ++y)
        for (std::size_t x = 0; x < width; ++x)
            lit += rgb[3 * (y * width + x)] != 8 || rgb[3 * (y * width + x) + 1] != 15
                || rgb[3 * (y * width + x) + 2] != 22;
    EXPECT_EQ(lit, 0u);
}

TEST_F(GalleryFrames, APartThatFailsShowsItsMessageUntilAnotherIsChosen)
{
    gallery.stage_index = 1;
    // Stage 9-9 does not exist in the fixture ROM, so prepare draws nothing, keeps no scene and
    // sets a status message.
    EXPECT_FALSE(prepare());
    EXPECT_FALSE(gallery.status().empty());
    EXPECT_EQ(gallery.scene(), nullptr);
    gallery.stage_index = 0;
    EXPECT_TRUE(prepare());
    // Choosing a stage that works clears the message.
    EXPECT_TRUE(gallery.status().empty());
}

TEST_F(GalleryFrames, WithAnimateOffTheClockNoLongerMovesThePicture)
{
    gallery.mode = PreviewMode::SpriteAnimations;
    auto const start = Gallery::Clock::now();
    ASSERT_TRUE(prepare(start)) << gallery.status();
    EXPECT_FALSE(prepare(start)) << "the same instant shows the same frame";
    gallery.animate = false;
    gallery.frame_choice = 1000; // pulled back to the last frame
    // The result is ignored because pulling `frame_choice` back may itself redraw. Only the later
    // instants must draw nothing.
    prepare(start + std::chrono::seconds(1));
    EXPECT_FALSE(prepare(start + std::chrono::seconds(5)));
    EXPECT_FALSE(prepare(start + std::chrono::seconds(9)));
}

} // namespace
} // namespace gallery_cases
