/*
 * Checks the pure layout and filter functions of the presentation code. These work out the frame
 * width and the picture rectangle from the output size and display settings. They map window
 * points to frame coordinates, with optional barrel curvature. They fit and step the window scale
 * against the display's usable area and bring a stray window back onto it. They tell the pointer's
 * own motion from window moves and crossings. The last two cases cover the gray-out and scanline
 * filters on RGB bytes.
 */
#include <gtest/gtest.h>

#include "desktop/presentation.h"

namespace geometry_cases {

using namespace quillon::desktop;
using quillon::settings::Settings;

namespace {

// Only widescreen, aspect and integer_scale are set. In the cases below, aspect 0 keeps native
// pixels, 1 gives a 4:3 picture and 2 fills the window.
Settings display(bool widescreen, size_t aspect, bool integer_scale)
{
    Settings s;
    s.widescreen = widescreen;
    s.aspect = aspect;
    s.integer_scale = integer_scale;
    return s;
}

bool same(SDL_Rect a, SDL_Rect b) { return a.x == b.x && a.y == b.y && a.w == b.w && a.h == b.h; }

} // namespace

TEST(Geometry, FrameWidthAndPictureRect)
{
    struct Case {
        char const* name;
        Settings settings;
        uint32_t w, h;
        uint32_t frame_width;
        SDL_Rect rect;
    };
    // Integer scale at 1920x1080 widescreen picks 4x: 480*4=1920 and 224*4=896, centred at y
    // (1080-896)/2 = 92. Native pixels at 1000x700 use 3x (960x672) at (20, 14). With free scaling
    // 398*1080/224 = 1918.9 rounds to 1919. A 200x150 window keeps the picture's fraction:
    // 200*224/320 = 140 tall, at y 5. A very wide output caps the frame at 4096, centred at
    // (10000-4096)/2 = 2952. Zero output sizes give a 1x1 rectangle.
    Case cases[] = {
        { "widescreen, integer scaling, 1080p", display(true, 0, true), 1920, 1080, 480, { 0, 92, 1920, 896 } },
        { "widescreen, free scaling, 1080p", display(true, 0, false), 1920, 1080, 398, { 0, 0, 1919, 1080 } },
        { "native pixels at scale 3", display(false, 0, true), 1000, 700, 320, { 20, 14, 960, 672 } },
        { "4:3 picture", display(false, 1, false), 800, 600, 320, { 0, 0, 800, 600 } },
        { "fill window", display(false, 2, true), 1234, 567, 320, { 0, 0, 1234, 567 } },
        { "fill window, zero size", display(false, 2, true), 0, 0, 320, { 0, 0, 1, 1 } },
        { "small window keeps the fraction", display(false, 0, true), 200, 150, 320, { 0, 5, 200, 140 } },
        { "very wide output", display(true, 0, true), 10000, 224, 4096, { 2952, 0, 4096, 224 } },
        { "narrow widescreen output", display(true, 0, true), 300, 224, 320, { 0, 7, 300, 210 } },
        { "initial widescreen window at scale 3", display(true, 0, true), 1194, 672, 398, { 0, 0, 1194, 672 } },
        { "zero output", display(true, 0, true), 0, 0, 320, { 0, 0, 1, 1 } },
    };
    for (Case const& c : cases) {
        EXPECT_EQ(frame_width_for(c.w, c.h, c.settings), c.frame_width) << c.name;
        SDL_Rect r = presentation_rect(c.w, c.h, c.settings);
        EXPECT_TRUE(same(r, c.rect)) << c.name << ": " << r.x << "," << r.y << " " << r.w << "x" << r.h;
    }
}

TEST(Geometry, MenuPoint)
{
    SDL_Rect rect { 40, 38, 320, 224 };
    for (uint32_t width : { 320u, 398u, 480u }) {
        // The window centre maps to the frame centre (160, 112) for each frame width.
        auto centre = menu_point(200, 150, 400, 300, 400, 300, rect, width, 0.0);
        ASSERT_TRUE(centre) << width;
        EXPECT_EQ(*centre, (Point { 160, 112 })) << width;
    }
    // x 360 is 40+320, one past the last column, so the right and bottom edges are outside.
    EXPECT_FALSE(menu_point(360, 100, 400, 300, 400, 300, rect, 320, 0.0)); // right edge
    EXPECT_FALSE(menu_point(100, 262, 400, 300, 400, 300, rect, 320, 0.0)); // bottom edge
    EXPECT_EQ(menu_point(40, 38, 400, 300, 400, 300, rect, 320, 0.0), (Point { 0, 0 }));
    // High-DPI: window points are half the output pixels.
    EXPECT_EQ(menu_point(100, 75, 200, 150, 400, 300, rect, 320, 0.0), (Point { 160, 112 }));
    // A wide frame reaches below 0 at its left edge.
    EXPECT_EQ(menu_point(40, 150, 400, 300, 400, 300, rect, 398, 0.0)->x, -39);
    // The barrel pushes points near the corner off the glass, and keeps the centre.
    EXPECT_FALSE(menu_point(42, 40, 400, 300, 400, 300, rect, 320, 0.18));
    EXPECT_EQ(menu_point(200, 150, 400, 300, 400, 300, rect, 320, 0.18), (Point { 160, 112 }));
    auto bent = menu_point(80, 150, 400, 300, 400, 300, rect, 320, 0.18);
    ASSERT_TRUE(bent);
    EXPECT_EQ(bent->x, 40); // t = -0.75, r = 0: unchanged on the middle row
    auto corner = menu_point(80, 80, 400, 300, 400, 300, rect, 320, 0.18);
    ASSERT_TRUE(corner);
    EXPECT_LT(corner->x, 40);
    // A zero window width or a zero rectangle width gives no point rather than a division by zero.
    EXPECT_FALSE(menu_point(1, 1, 0, 300, 400, 300, rect, 320, 0.0));
    EXPECT_FALSE(menu_point(1, 1, 400, 300, 400, 300, SDL_Rect { 0, 0, 0, 10 }, 320, 0.0));
}

TEST(Geometry, TheWindowFitsItsDisplay)
{
    struct Case {
        char const* name;
        uint32_t frame_width, scale;
        std::optional<SDL_Rect> usable;
        int w, h;
    };
    SDL_Rect const small_desktop { 0, 0, 1280, 1000 };
    Case const cases[] = {
        { "a scale that fits is kept", 398, 3, small_desktop, 1194, 672 },
        { "widescreen 8x falls to the largest scale that fits", 398, 8, small_desktop, 1194, 672 },
        { "native width at 5x is too wide, at 4x it fits", 320, 5, small_desktop, 1280, 896 },
        { "height decides as well", 320, 8, SDL_Rect { 0, 0, 4000, 700 }, 960, 672 },
        { "a display smaller than one step gets the whole area", 398, 2, SDL_Rect { 0, 0, 300, 200 }, 300, 200 },
        { "no display size known: the setting as it is", 398, 8, std::nullopt, 3184, 1792 },
        { "a scale past the range counts as 8", 320, 99, std::nullopt, 2560, 1792 },
    };
    for (auto const& c : cases) {
        // On the 1280x1000 desktop, 398*4=1592 is too wide, so 8x falls to 3x (1194x672).
        // 320*4=1280 fits exactly, giving 1280x896. With 700 rows, 224*4=896 is too tall, so 3x
        // gives 960x672. An unknown display keeps the setting: 398*8=3184 by 224*8=1792.
        SDL_Rect const fitted = fitted_window(c.frame_width, c.scale, c.usable);
        EXPECT_EQ(fitted.w, c.w) << c.name;
        EXPECT_EQ(fitted.h, c.h) << c.name;
    }
}

TEST(Geometry, ScaleKeysStepThroughTheScalesThatFit)
{
    struct Case {
        char const* name;
        uint32_t frame_width, scale;
        bool larger;
        std::optional<SDL_Rect> usable;
        uint32_t setting, shown;
    };
    // Widescreen fits up to 3x here, the native width up to 4x.
    SDL_Rect const small_desktop { 0, 0, 1280, 1000 };
    Case const cases[] = {
        { "up to a scale that fits", 398, 2, true, small_desktop, 3, 3 },
        { "up from the largest that fits changes nothing", 398, 3, true, small_desktop, 3, 3 },
        { "up from a saved scale too large keeps it", 398, 8, true, small_desktop, 8, 3 },
        { "down from a saved scale too large steps from the one shown", 398, 8, false, small_desktop, 2, 2 },
        { "the native width fits one step more", 320, 3, true, small_desktop, 4, 4 },
        { "down at 1 stays", 320, 1, false, small_desktop, 1, 1 },
        { "up to 8 where the display is not known", 320, 7, true, std::nullopt, 8, 8 },
        { "up at 8 stays", 320, 8, true, std::nullopt, 8, 8 },
        { "a scale past the range counts as 8", 320, 99, true, std::nullopt, 8, 8 },
        { "a display smaller than one step keeps 1", 398, 1, true, SDL_Rect { 0, 0, 300, 200 }, 1, 1 },
    };
    for (auto const& c : cases) {
        // stepped_scale gives the new saved setting and fitting_scale the scale actually shown. An
        // oversized 8 stays saved going up but shows 3; going down it steps from the shown 3 to 2.
        uint32_t const setting = stepped_scale(c.frame_width, c.scale, c.larger, c.usable);
        EXPECT_EQ(setting, c.setting) << c.name;
        EXPECT_EQ(fitting_scale(c.frame_width, setting, c.usable), c.shown) << c.name;
    }
}

TEST(Geometry, AWindowOffTheDisplayComesBack)
{
    struct Case {
        char const* name;
        SDL_Rect window;
        Point at;
    };
    // The usable area of a second display to the right of the first, below a 30-pixel panel.
    SDL_Rect const usable { 1920, 30, 1280, 994 };
    Case const cases[] = {
        { "inside stays", { 2000, 100, 960, 672 }, { 2000, 100 } },
        { "past the right edge moves left", { 2900, 100, 960, 672 }, { 2240, 100 } },
        { "above the panel moves down", { 2000, -400, 960, 672 }, { 2000, 30 } },
        { "on another display moves onto this one", { -5000, 5000, 960, 672 }, { 1920, 352 } },
        { "larger than the area keeps its top-left inside", { 1500, 500, 3184, 1792 }, { 1920, 30 } },
    };
    // The usable area spans x 1920-3199 and y 30-1023. A 960-wide window at 2900 moves to 3200-960
    // = 2240. One far away lands at x 1920 and y 1024-672 = 352. One larger than the area keeps
    // its top-left at the area's corner.
    for (auto const& c : cases)
        EXPECT_EQ(onto_display(c.window, usable), c.at) << c.name;
}

TEST(Geometry, OnlyThePointersOwnMotionCounts)
{
    // The pointer rests at (500, 400) on the screen when the window opens at (100, 100).
    PointerWatch watch(Point { 500, 400 });
    enum class Before : bool { Nothing, Entered };
    struct Step {
        char const* name;
        Point window, at;
        bool moved;
        Before before = Before::Nothing;
        Crossing crossing = Crossing::None;
    };
    Step const steps[] = {
        { "the window opening under the pointer", { 100, 100 }, { 400, 300 }, false },
        { "the pointer moves", { 100, 100 }, { 410, 300 }, true },
        { "the window moves under the still pointer", { 0, 50 }, { 510, 350 }, false },
        { "the same point reported again", { 0, 50 }, { 510, 350 }, false },
        { "the window goes fullscreen: the last point again", { 0, 0 }, { 510, 350 }, false },
        { "the pointer moves back", { 0, 0 }, { 500, 350 }, true },
        // Back from fullscreen under a window manager: the pointer leaves at the window's corner, then enters
        // where it rests, each time with the window already at its new place.
        { "leaving as the window shrinks", { 300, 200 }, { 0, 0 }, false, Before::Nothing, Crossing::Leaving },
        { "entering where the pointer rests", { 300, 200 }, { 200, 150 }, false, Before::Entered },
        { "then moving", { 300, 200 }, { 210, 150 }, true },
        { "moving out of the window", { 300, 200 }, { 960, 150 }, false, Before::Nothing, Crossing::Leaving },
    };
    // In these steps a report counts only when both the in-window point and the screen point
    // (window plus point) change. A window move keeps the screen point, fullscreen keeps the
    // in-window point, and a Leaving crossing never counts.
    for (auto const& s : steps) {
        if (s.before == Before::Entered)
            watch.entered();
        EXPECT_EQ(watch.moved(s.window, s.at, s.crossing), s.moved) << s.name;
    }
    // A default watch has no resting place, so even a first report at (0, 0) counts.
    EXPECT_TRUE(PointerWatch().moved({ 0, 0 }, { 0, 0 })) << "with no resting place known, the first motion counts";
}

TEST(Transfer, GrayOut)
{
    std::vector<uint8_t> out;
    std::vector<uint8_t> in { 255, 0, 0, 255, 255, 255, 0, 0, 0 };
    gray_out(in, out);
    // Each pixel becomes three equal channels: pure red gives 45, and white gives 153 rather than
    // 255, so the result is dimmed as well as grayed.
    EXPECT_EQ(out, (std::vector<uint8_t> { 45, 45, 45, 153, 153, 153, 0, 0, 0 }));
}

TEST(Transfer, Scanlines)
{
    std::vector<uint8_t> out;
    // Two pixels a row, four rows.
    std::vector<uint8_t> in(2 * 3 * 4, 200);
    // With one-row bands, every second output row is scaled by 100 - 50 percent, so 200 becomes
    // 100.
    scanlines(in, 2, 1, 50, out);
    EXPECT_EQ(out, (std::vector<uint8_t> { 200, 200, 200, 200, 200, 200, 100, 100, 100, 100, 100, 100,
                                           200, 200, 200, 200, 200, 200, 100, 100, 100, 100, 100, 100 }));
    scanlines(in, 2, 2, 100, out); // bands of two output rows
    EXPECT_EQ(std::vector<uint8_t>(out.begin(), out.begin() + 12), std::vector<uint8_t>(12, 200));
    EXPECT_EQ(std::vector<uint8_t>(out.begin() + 12, out.end()), std::vector<uint8_t>(12, 0));
    scanlines(in, 2, 1, 250, out); // beyond 100 is black
    EXPECT_EQ(out[6], 0);
    // A short last row and a zero width do not read past the input.
    std::vector<uint8_t> odd(10, 90);
    // With a zero width the output is still the input's size, and bytes 3 and 9 are halved from 90
    // to 45.
    scanlines(odd, 0, 0, 50, out);
    EXPECT_EQ(out.size(), 10u);
    EXPECT_EQ(out[3], 45);
    EXPECT_EQ(out[9], 45);
}

} // namespace geometry_cases
