/*
 * Tests the asset viewer in two ways. In process, a StageScene built from the fixture is driven
 * through tick_asset_view with held and pressed button masks, and the test checks the view, layer,
 * palette line, page and camera state or the pixels drawn into a Frame. Against the real program,
 * the fixture is written once to a temporary file and the native binary is run headless in asset
 * mode. Those runs are judged by exit code, stderr and the "Asset viewer: " summary line on
 * stdout.
 */
#include "fixture/default_fixture.h"
#include "input/input.h"
#include "render/frame.h"
#include "support/system.h"
#include "viewer/viewer.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

namespace quillon::viewer {
namespace {

using scene::StageScene;

// Loads the stage from the fixture and starts the scene on the given view, passed as its byte
// value, so that C presses go on cycling from that view.
StageScene viewer_scene(stage::StageId id, AssetView view = AssetView::Scene)
{
    auto assets = assets::StageAssets::load(fixture::default_fixture(), id);
    EXPECT_TRUE(assets.has_value());
    return StageScene::make(std::move(assets).value(), std::uint8_t(view));
}

// The same bit goes in as both the held and the newly pressed mask, so one call is one tick in
// which the button is pressed.
void press(StageScene& scene, input::Button button)
{
    tick_asset_view(scene, input::button_bit(button), input::button_bit(button));
}

TEST(AssetViewer, ViewNamesParseOnlyInLowerCase)
{
    for (std::uint8_t v = 0; v < ASSET_VIEW_COUNT; ++v) {
        std::string name = asset_view_name(AssetView(v));
        // Shifts only the first character from upper to lower case; the rest of each name is used
        // as it comes.
        name[0] = char(name[0] - 'A' + 'a');
        EXPECT_EQ(parse_asset_view(name).value(), AssetView(v));
    }
    EXPECT_EQ(parse_asset_view("Scene").error(), "unknown asset view: Scene");
    EXPECT_EQ(parse_asset_view("").error(), "unknown asset view: ");
}

TEST(AssetViewer, TheHeaderAndHelpLinesStayClearOfThePictureEdges)
{
    // Text drawn flush with the picture's edge looks cut off in a window.
    constexpr std::uint32_t MARGIN = 2;
    // The bar colour the edge scan skips; the wide-frame test below reads the same 8 and 22 back
    // from the top row.
    constexpr std::uint8_t BAR[3] = { 8, 15, 22 };
    for (AssetView view : { AssetView::Scene, AssetView::Foreground, AssetView::Metatiles, AssetView::Palettes }) {
        for (std::uint32_t width : { render::WIDTH, render::WIDE_WIDTH }) {
            SCOPED_TRACE(::testing::Message() << asset_view_name(view) << " at " << width);
            auto scene = viewer_scene({ 1, 1, 0 }, view);
            render::Frame frame(width);
            draw_asset_view(scene, frame);
            auto const rgb = frame.rgb();
            // The bounds start inverted, so the first pixel that differs from the bar colour sets
            // all four.
            std::uint32_t top = render::HEIGHT, bottom = 0, left = width, right = 0;
            for (std::uint32_t y = 0; y < render::HEIGHT; ++y) {
                // Rows 16 to 207 hold the picture itself, so only the header and help rows are
                // scanned.
                if (y >= 16 && y < 208)
                    continue; // between the bars
                for (std::uint32_t x = 0; x < width; ++x) {
                    auto const* pixel = &rgb[(y * width + x) * 3];
                    if (std::equal(pixel, pixel + 3, BAR))
                        continue;
                    top = std::min(top, y), bottom = std::max(bottom, y);
                    left = std::min(left, x), right = std::max(right, x);
                }
            }
            // Asserted rather than expected, since the margin checks below mean nothing if no text
            // was found.
            ASSERT_LT(top, 16u) << "the header is drawn";
            ASSERT_GE(bottom, 208u) << "the help lines are drawn";
            EXPECT_GE(top, MARGIN);
            EXPECT_LE(bottom, render::HEIGHT - 1 - MARGIN);
            EXPECT_GE(left, MARGIN);
            EXPECT_LE(right, width - 1 - MARGIN);
        }
    }
}

TEST(AssetViewer, ButtonsCycleViewsLayersPalettesAndPages)
{
    auto scene = viewer_scene({ 1, 1, 0 });
    std::vector<std::uint8_t> views;
    for (int k = 0; k < 6; ++k) {
        press(scene, input::Button::C);
        views.push_back(scene.view);
    }
    // Six presses of C run through the six views and wrap from 5 back to 0.
    EXPECT_EQ(views, (std::vector<std::uint8_t> { 1, 2, 3, 4, 5, 0 }));
    // Z (the A button) is next view too; with C in the same tick the view moves once.
    press(scene, input::Button::A);
    EXPECT_EQ(scene.view, 1);
    // A and C are both newly pressed in this one tick, yet the view steps only from 1 to 2.
    tick_asset_view(scene, 0, input::button_bit(input::Button::A) | input::button_bit(input::Button::C));
    EXPECT_EQ(scene.view, 2);
    for (int k = 0; k < 4; ++k)
        press(scene, input::Button::C);
    // Four more presses from view 2 pass 3, 4 and 5, then wrap to 0.
    ASSERT_EQ(scene.view, 0);
    EXPECT_EQ(scene.tile_palette_line, 1);
    std::vector<std::uint64_t> layers;
    for (int k = 0; k < 3; ++k) {
        press(scene, input::Button::B);
        layers.push_back(scene.layers);
    }
    // In the scene view B steps the layer 0, 1, 2 and back to 0.
    EXPECT_EQ(layers, (std::vector<std::uint64_t> { 1, 2, 0 }));

    press(scene, input::Button::C); // Foreground
    std::vector<std::uint8_t> lines { scene.tile_palette_line };
    for (int k = 0; k < 4; ++k) {
        press(scene, input::Button::B);
        lines.push_back(scene.tile_palette_line);
    }
    // In the foreground view B steps the palette line instead, wrapping from 3 to 0.
    EXPECT_EQ(lines, (std::vector<std::uint8_t> { 3, 0, 1, 2, 3 }));

    // Pages stop at both ends.
    scene.assets.foreground = { 0, 161 };
    // With this foreground value the test expects two pages; the pair below gives one.
    EXPECT_EQ(asset_view_pages(scene), 2u);
    press(scene, input::Button::Right);
    press(scene, input::Button::Right);
    EXPECT_EQ(scene.tile_page, 1u);
    // Drawing while on the last page has to work as well.
    render::Frame frame;
    draw_asset_view(scene, frame);
    press(scene, input::Button::Left);
    press(scene, input::Button::Left);
    EXPECT_EQ(scene.tile_page, 0u);
    scene.assets.foreground = { 5, 3 };
    EXPECT_EQ(asset_view_pages(scene), 1u);
}

TEST(AssetViewer, PanningStopsAtTheStageLimits)
{
    auto scene = viewer_scene({ 1, 1, 0 });
    // Left and Down are held, not newly pressed, so the camera pans: x 2 stops at 0 and y 300
    // moves to 304.
    scene.set_camera(2, 300);
    tick_asset_view(scene, input::button_bit(input::Button::Left) | input::button_bit(input::Button::Down), 0);
    EXPECT_EQ(scene.scroll.camera_x, 0);
    EXPECT_EQ(scene.scroll.camera_y, 304);
    scene.set_camera(700, 318);
    // From (700, 318) the pan stops at the limits 704 and 320.
    tick_asset_view(scene, input::button_bit(input::Button::Right) | input::button_bit(input::Button::Down), 0);
    EXPECT_EQ(scene.scroll.camera_x, 704); // 1024-pixel stage
    EXPECT_EQ(scene.scroll.camera_y, 320);
    // Plane B's y is kept in 16.16 fixed point, so 320 becomes 320 * 65536.
    EXPECT_EQ(scene.scroll.plane_b_y, std::int64_t { 320 } * 65536);
    // Start resets the camera, page, layer and palette line, but not the view.
    scene.layers = 2;
    // Start brings the camera back to (0, 304), the same point the first pan reached.
    press(scene, input::Button::Start);
    EXPECT_EQ(scene.scroll.camera_x, 0);
    EXPECT_EQ(scene.scroll.camera_y, 304);
    EXPECT_EQ(scene.layers, 0u);
    // Other views leave the camera alone.
    press(scene, input::Button::C);
    // In the foreground view a held Right leaves camera_x where it was.
    tick_asset_view(scene, input::button_bit(input::Button::Right), 0);
    EXPECT_EQ(scene.scroll.camera_x, 0);
}

// The header of every view, read back through the stroke font: drawing the expected text again changes nothing.
TEST(AssetViewer, HeadersAndBarsInAWideFrame)
{
    auto scene = viewer_scene({ 3, 2, 0 });
    render::Frame frame(render::WIDE_WIDTH);
    draw_asset_view(scene, frame);
    std::uint64_t const drawn = frame.checksum();
    std::string const header = "ROUND 3-2 PART 0 / NORMAL   X:" + std::to_string(scene.scroll.camera_x)
        + " Y:" + std::to_string(scene.scroll.camera_y) + "   LAYER:0";
    // Drawing the expected header again in the same colour and at the same place leaves the
    // checksum unchanged only if the identical text was already there.
    draw_viewer_text(frame, 5, 5, header, { 123, 225, 197 });
    EXPECT_EQ(frame.checksum(), drawn);
    auto const rgb = frame.rgb();
    // The red channel of the top-left pixel and the blue channel of the top-right pixel both
    // belong to the bar colour.
    EXPECT_EQ(rgb[0], 8);
    EXPECT_EQ(rgb[3 * (render::WIDE_WIDTH - 1) + 2], 22);
    EXPECT_EQ(frame.origin_x(), 39);

    auto metatiles = viewer_scene({ 1, 1, 0 }, AssetView::Metatiles);
    render::Frame narrow;
    draw_asset_view(metatiles, narrow);
    std::uint64_t const sheet = narrow.checksum();
    draw_viewer_text(narrow, 5, 5, "METATILES / PAGE 1 OF 1 / NATIVE ATTRIBUTES", { 123, 225, 197 });
    EXPECT_EQ(narrow.checksum(), sheet);
}

TEST(AssetViewer, LowerCaseAndBlanksDrawNothing)
{
    render::Frame frame;
    frame.clear(render::BLACK);
    std::uint64_t const blank = frame.checksum();
    // Lower-case letters, spaces and the two bytes of a UTF-8 é are all skipped.
    draw_viewer_text(frame, 0, 0, "abc xyz \xc3\xa9", { 255, 255, 255 });
    EXPECT_EQ(frame.checksum(), blank);
    draw_viewer_text(frame, 0, 0, "aZ", { 255, 255, 255 });
    // Z is the second character: its top row fills x 4..6.
    auto const rgb = frame.rgb();
    // Only the red channel is compared, across the first two character cells.
    for (std::size_t x = 0; x < 8; ++x)
        EXPECT_EQ(rgb[3 * x], (x >= 4 && x <= 6) ? 255 : 0) << x;
}

// ---- the real program

struct Outcome {
    // Captured stdout of the run.
    std::string out;
    // Captured stderr of the run.
    std::string err;
    // Exit code; it stays -1 until a run fills it in.
    int code = -1;
};

std::string fixture_path()
{
    // The static initialiser writes the fixture only once per process, and the process id in the
    // name keeps test processes running side by side from sharing one file.
    static std::string const path = [] {
        std::string p = ::testing::TempDir() + "quillon-viewer-fixture-" + std::to_string(test::process_id()) + ".bin";
        auto const& rom = fixture::default_fixture();
        // The temporary stream closes at the end of this statement, so the file is complete before
        // the path is returned.
        std::ofstream(p, std::ios::binary)
            .write(reinterpret_cast<char const*>(rom.data()), std::streamsize(rom.size()));
        return p;
    }();
    return path;
}

// The asset viewer of the real program over the fixture, without a display.
Outcome run_viewer(std::string const& arguments)
{
    // Every run is headless and in asset mode over the fixture; the caller's words are appended
    // after these.
    std::vector<std::string> words { "--headless", "--assets", "--rom", fixture_path() };
    for (auto& word : test::split_arguments(arguments))
        words.push_back(std::move(word));
    // DISPLAY is removed from the child's environment, so the program cannot reach a display.
    auto const run = test::run_program(QUILLON_NATIVE, words, { .changes = { { "DISPLAY", std::nullopt } } });
    return { run.out, run.err, run.code };
}

std::string summary_line(std::string const& out)
{
    auto at = out.find("Asset viewer: ");
    // Returns the text from the marker up to the line end, or an empty string when the marker is
    // missing; with no newline after it, the rest of the output is returned.
    return at == std::string::npos ? "" : out.substr(at, out.find('\n', at) - at);
}

TEST(AssetViewerProgram, EveryViewPrintsItsSummary)
{
    struct Case {
        char const* arguments;
        char const* prefix;
    };
    for (Case c : {
             Case { "", "Asset viewer: round=1-1 part=0 view=Scene page=1 ticks=1 frame=" },
             Case { "--view foreground --page 1 --palette 0",
                    "Asset viewer: round=1-1 part=0 view=Foreground page=1 ticks=1 frame=" },
             Case { "--view background", "Asset viewer: round=1-1 part=0 view=Background page=1" },
             Case { "--view objects --palette 3", "Asset viewer: round=1-1 part=0 view=Objects page=1" },
             Case { "--view metatiles --page 1", "Asset viewer: round=1-1 part=0 view=Metatiles page=1" },
             Case { "--view palettes", "Asset viewer: round=1-1 part=0 view=Palettes page=1" },
             Case { "--round 2 --substage 3 --camera 10,20 --frames 3",
                    "Asset viewer: round=2-3 part=0 view=Scene page=1 ticks=3" },
         }) {
        auto const outcome = run_viewer(c.arguments);
        EXPECT_EQ(outcome.code, 0) << c.arguments << outcome.err;
        // An rfind at position 0 that returns 0 is a starts-with test.
        EXPECT_EQ(summary_line(outcome.out).rfind(c.prefix, 0), 0u) << c.arguments << "\n" << outcome.out;
    }
    // The largest allowed camera, (704, 320), is accepted and echoed back.
    EXPECT_NE(summary_line(run_viewer("--camera 704,320").out).find("camera=(704, 320)"), std::string::npos);
    // The same run gives the same frame.
    EXPECT_EQ(summary_line(run_viewer("--frames 30").out), summary_line(run_viewer("--frames 30").out));
}

TEST(AssetViewerProgram, LimitsOfPagePaletteAndCamera)
{
    struct Case {
        char const* arguments;
        char const* err;
    };
    for (Case c : {
             // Pages are 1-based on the command line, and both of these views have a single page.
             Case { "--page 2", "error: page must be 1..1 for this view\n" },
             Case { "--view foreground --page 0", "error: page must be 1..1 for this view\n" },
             Case { "--palette 4", "error: palette must be 0..3\n" },
             Case { "--camera 705,0", "error: camera must be X=0..704, Y=0..320\n" },
             Case { "--camera 0,321", "error: camera must be X=0..704, Y=0..320\n" },
             Case { "--camera -1,0", "error: camera must be X=0..704, Y=0..320\n" },
             Case { "--view Scene", "error: unknown asset view: Scene\n" },
         }) {
        auto const outcome = run_viewer(c.arguments);
        EXPECT_EQ(outcome.code, 1) << c.arguments;
        // Only the end of stderr is compared, so any earlier output on it does not matter.
        EXPECT_TRUE(outcome.err.ends_with(c.err)) << c.arguments << "\n" << outcome.err;
    }
}

TEST(AssetViewerProgram, AssetReportHoldsTheStageViewReport)
{
    std::string const path
        = ::testing::TempDir() + "quillon-viewer-report-" + std::to_string(test::process_id()) + ".txt";
    auto const outcome = run_viewer("--asset-report " + path);
    ASSERT_EQ(outcome.code, 0) << outcome.err;
    std::ostringstream text;
    // Reads the whole report through the stream buffer.
    text << std::ifstream(path).rdbuf();
    auto assets = assets::StageAssets::load(fixture::default_fixture(), { 1, 1, 0 });
    // The written report must equal describe() for the same stage, character for character.
    EXPECT_EQ(text.str(), assets->data.describe());
    EXPECT_EQ(text.str().rfind("Native ROM view - round 1-1 part 0\n", 0), 0u);

    // A directory that does not exist makes the program exit 1 and report the path with the system
    // error text.
    auto const failed = run_viewer("--asset-report /nonexistent/dir/report.txt");
    EXPECT_EQ(failed.code, 1);
    EXPECT_TRUE(failed.err.ends_with("error: /nonexistent/dir/report.txt: No such file or directory\n")) << failed.err;
}

} // namespace
} // namespace quillon::viewer
