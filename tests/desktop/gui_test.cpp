// The GUI host on SDL's offscreen driver with a software renderer.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <vector>

#include <SDL.h>
#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include "support/system.h"

#include "desktop/gui.h"

namespace gui_cases {

namespace {

using namespace quillon;
using desktop::Gui;
using desktop::GuiKey;

// Each test gets a fresh offscreen window, a software renderer and a Gui created with no layout
// file, all torn down again afterwards.
class GuiHost : public ::testing::Test {
protected:
    SDL_Window* window = nullptr;
    SDL_Renderer* renderer = nullptr;
    std::unique_ptr<Gui> gui;

    void SetUp() override
    {
        // The driver is chosen through the environment, so it must be set before SDL_Init reads
        // it.
        quillon::test::set_environment("SDL_VIDEODRIVER", "offscreen");
        ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0) << SDL_GetError();
        window = SDL_CreateWindow("gui", 0, 0, 320, 240, 0);
        ASSERT_NE(window, nullptr) << SDL_GetError();
        renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
        ASSERT_NE(renderer, nullptr) << SDL_GetError();
        auto created = Gui::create(renderer, std::nullopt);
        ASSERT_TRUE(created.has_value()) << created.error();
        gui = std::move(*created);
    }
    void TearDown() override
    {
        // The Gui goes first because its textures were made on this renderer. Releasing it also
        // frees the single context, so the next test's create can succeed.
        gui.reset();
        SDL_DestroyRenderer(renderer);
        SDL_DestroyWindow(window);
        SDL_Quit();
    }

    void set(uint32_t id, uint32_t w, uint32_t h)
    {
        // Three bytes per pixel of mid grey. A 4 by 2 image is 24 bytes, and a 2 by 2 image needs
        // 12, which is why 11 is refused below.
        std::vector<uint8_t> rgb(w * h * 3, 0x80);
        auto done = gui->set_image(renderer, id, rgb, w, h);
        ASSERT_TRUE(done.has_value()) << done.error();
    }
    std::pair<int, int> size_of(uint32_t id) const
    {
        int w = 0, h = 0;
        SDL_QueryTexture(gui->texture(id), nullptr, nullptr, &w, &h);
        return { w, h };
    }
    // Only the scancode and modifier fields are filled in. Everything else in the event stays
    // zero.
    void key(SDL_Scancode code, bool down, uint16_t mods = 0)
    {
        SDL_Event event {};
        event.type = down ? SDL_KEYDOWN : SDL_KEYUP;
        event.key.keysym.scancode = code;
        event.key.keysym.mod = mods;
        gui->handle_event(event);
    }
    // An empty frame, which is what moves latched input forward in the tests below.
    void frame()
    {
        auto drawn = gui->draw(renderer, [] {});
        ASSERT_TRUE(drawn.has_value()) << drawn.error();
    }
};

TEST_F(GuiHost, ImagesFillTheirIdsAndUnsetIdsDrawUntextured)
{
    // Id 0 is already taken before any image is set.
    EXPECT_NE(gui->texture(0), nullptr) << "the font atlas is id 0";
    set(9, 4, 2);
    // Setting id 9 alone sizes the table to 9 slots. Ids 1 to 8 are holes without a texture, and
    // id 10 lies past the end.
    EXPECT_EQ(gui->image_count(), 9u);
    for (uint32_t id = 1; id <= 8; ++id)
        EXPECT_EQ(gui->texture(id), nullptr) << id;
    EXPECT_NE(gui->texture(9), nullptr);
    EXPECT_EQ(gui->texture(10), nullptr);
    EXPECT_FALSE(gui->set_image(renderer, 0, std::vector<uint8_t>(12), 2, 2).has_value()) << "id 0 is the atlas";
    // The buffer must hold w*h*3 bytes. For 2 by 2 that is 12, so 11 is refused.
    EXPECT_FALSE(gui->set_image(renderer, 1, std::vector<uint8_t>(11), 2, 2).has_value()) << "too few bytes";
}

TEST_F(GuiHost, AnImageIsRecreatedOnlyWhenItsSizeChanges)
{
    set(1, 160, 112);
    SDL_Texture* first = gui->texture(1);
    set(1, 160, 112);
    // The same size reuses the same SDL_Texture pointer rather than making a new one.
    EXPECT_EQ(gui->texture(1), first);
    set(1, 320, 224);
    // A new size gives a texture of the new dimensions.
    EXPECT_EQ(size_of(1), (std::pair { 320, 224 }));
}

TEST_F(GuiHost, ResetDropsEveryImageAndRebuildsTheAtlas)
{
    set(1, 8, 8);
    set(2, 8, 8);
    // The images are dropped, but id 0 is made again, so the atlas still exists afterwards.
    ASSERT_TRUE(gui->reset_textures(renderer).has_value());
    EXPECT_EQ(gui->image_count(), 0u);
    EXPECT_EQ(gui->texture(1), nullptr);
    EXPECT_NE(gui->texture(0), nullptr);
}

TEST_F(GuiHost, OnlyOneContextAtATime)
{
    // A second Gui fails while the fixture's Gui is alive. Once that one is released, creation
    // works again.
    EXPECT_FALSE(Gui::create(renderer, std::nullopt).has_value());
    gui.reset();
    EXPECT_TRUE(Gui::create(renderer, std::nullopt).has_value());
}

TEST_F(GuiHost, AFrameDrawsItsWindowsOntoTheRenderer)
{
    // Clearing to black makes any pixel with a nonzero colour channel count as drawn.
    SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
    SDL_RenderClear(renderer);
    auto drawn = gui->draw(renderer, [] {
        ImGui::SetNextWindowPos(ImVec2(0, 0));
        ImGui::SetNextWindowSize(ImVec2(200, 100));
        ImGui::Begin("window");
        ImGui::TextUnformatted("text");
        ImGui::End();
    });
    ASSERT_TRUE(drawn.has_value()) << drawn.error();
    std::vector<uint8_t> pixels(320 * 240 * 4);
    // RGBA32 rows of 320 pixels take 320*4 bytes of pitch.
    ASSERT_EQ(SDL_RenderReadPixels(renderer, nullptr, SDL_PIXELFORMAT_RGBA32, pixels.data(), 320 * 4), 0);
    auto lit = [&](int x, int y) {
        // Sums the red, green and blue bytes of one pixel. For (100,60) the red byte is at
        // (60*320+100)*4 = 77200.
        return pixels[(y * 320 + x) * 4] + pixels[(y * 320 + x) * 4 + 1] + pixels[(y * 320 + x) * 4 + 2] > 0;
    };
    EXPECT_TRUE(lit(100, 60)) << "inside the window";
    EXPECT_FALSE(lit(300, 200)) << "outside it";
}

TEST_F(GuiHost, KeysAreLatchedUntilTheNextFrameAndFunctionKeysSendOnlyModifiers)
{
    ImGuiIO& io = ImGui::GetIO();
    // Down and up both arrive before any frame, so only the latch keeps the tap visible to the
    // frame that follows.
    key(SDL_SCANCODE_RETURN, true);
    key(SDL_SCANCODE_RETURN, false);
    frame();
    EXPECT_TRUE(io.KeysDown[int(GuiKey::Enter)]) << "a tap between two frames is seen";
    frame();
    EXPECT_FALSE(io.KeysDown[int(GuiKey::Enter)]);

    // F5 has no GuiKey, so only the Ctrl and Shift modifiers it carries reach Dear ImGui, and no
    // entry of KeysDown is set.
    key(SDL_SCANCODE_F5, true, KMOD_LCTRL | KMOD_RSHIFT);
    frame();
    EXPECT_TRUE(io.KeyCtrl);
    EXPECT_TRUE(io.KeyShift);
    EXPECT_FALSE(io.KeyAlt);
    for (bool down : io.KeysDown)
        EXPECT_FALSE(down);
}

TEST_F(GuiHost, MouseButtonsAndWheel)
{
    ImGuiIO& io = ImGui::GetIO();
    SDL_Event event {};
    event.type = SDL_MOUSEBUTTONDOWN;
    event.button.button = SDL_BUTTON_X2;
    event.button.x = 30;
    event.button.y = 40;
    gui->handle_event(event);
    // Passed after X2 with the same coordinates. Only the X2 press shows up below, at
    // MouseDown[4].
    event.button.button = 9; // not a button Dear ImGui knows
    gui->handle_event(event);
    SDL_Event wheel {};
    wheel.type = SDL_MOUSEWHEEL;
    wheel.wheel.y = -2;
    wheel.wheel.direction = SDL_MOUSEWHEEL_FLIPPED; // passed as reported
    gui->handle_event(wheel);
    // The wheel amount is visible before any frame, and the flipped direction does not invert it.
    EXPECT_EQ(io.MouseWheel, -2.0f);
    frame();
    EXPECT_TRUE(io.MouseDown[4]);
    EXPECT_FALSE(io.MouseDown[0]);
    // The position carried by the button event is what MousePos reports after the frame.
    EXPECT_EQ(io.MousePos.x, 30.0f);
    EXPECT_EQ(io.MousePos.y, 40.0f);
}

TEST(GuiKeys, TheScanCodeTable)
{
    struct Case {
        SDL_Scancode code;
        std::optional<GuiKey> key;
    };
    // Keypad minus and period map to the same keys as the main row, while keypad Enter has a key
    // of its own. Function keys, GUI keys, comma and keypad 5 have none.
    Case const cases[] {
        { SDL_SCANCODE_A, GuiKey::A },
        { SDL_SCANCODE_Z, GuiKey::Z },
        { SDL_SCANCODE_1, GuiKey::Digit1 },
        { SDL_SCANCODE_0, GuiKey::Digit0 },
        { SDL_SCANCODE_KP_MINUS, GuiKey::Minus },
        { SDL_SCANCODE_KP_PERIOD, GuiKey::Period },
        { SDL_SCANCODE_KP_ENTER, GuiKey::KeypadEnter },
        { SDL_SCANCODE_RALT, GuiKey::RightAlt },
        { SDL_SCANCODE_PAGEDOWN, GuiKey::PageDown },
        { SDL_SCANCODE_F1, std::nullopt },
        { SDL_SCANCODE_LGUI, std::nullopt },
        { SDL_SCANCODE_COMMA, std::nullopt },
        { SDL_SCANCODE_KP_5, std::nullopt },
    };
    for (auto const& c : cases)
        EXPECT_EQ(desktop::gui_key(c.code), c.key) << SDL_GetScancodeName(c.code);
}

TEST(GuiClip, CommandsUnderAPixelAreSkipped)
{
    struct Case {
        char const* name;
        desktop::ClipInput clip;
        float scale;
        std::optional<SDL_Rect> rect;
    };
    Case const cases[] {
        { "whole pixels", { 10, 20, 110, 70 }, 1, SDL_Rect { 10, 20, 100, 50 } },
        { "framebuffer scale 2", { 10, 20, 110, 70 }, 2, SDL_Rect { 20, 40, 200, 100 } },
        { "under a pixel wide", { 10, 20, 10.5f, 70 }, 1, std::nullopt },
        { "under a pixel high", { 10, 20, 110, 20.9f }, 1, std::nullopt },
        { "half a pixel, doubled", { 10, 20, 10.5f, 70 }, 2, SDL_Rect { 20, 40, 1, 100 } },
        { "inverted", { 110, 20, 10, 70 }, 1, std::nullopt },
    };
    for (auto const& c : cases) {
        // Both offsets are zero, and the same scale is used for x and y.
        auto rect = desktop::clip_pixels(c.clip, 0, 0, c.scale, c.scale);
        ASSERT_EQ(rect.has_value(), c.rect.has_value()) << c.name;
        if (rect) {
            EXPECT_TRUE(rect->x == c.rect->x && rect->y == c.rect->y && rect->w == c.rect->w && rect->h == c.rect->h)
                << c.name;
        }
    }
}

TEST(GuiLayout, OnlyWindowPlacesReachDearImGui)
{
    struct Case {
        char const* name;
        std::string ini;
        std::string kept;
    };
    std::string many;
    for (int i = 0; i < 10; ++i)
        many += "[Window][w" + std::to_string(i) + "]\nPos=1,2\n";
    // Besides stopping after eight windows, the kept text puts a blank line between window
    // sections, which the input did not have.
    std::string first_eight;
    for (int i = 0; i < 8; ++i)
        first_eight += (i ? "\n[Window][w" : "[Window][w") + std::to_string(i) + "]\nPos=1,2\n";
    Case const cases[] {
        { "a window's place", "[Window][Quillon | F1]\nPos=24,24\nSize=720,620\nCollapsed=0\n",
          "[Window][Quillon | F1]\nPos=24,24\nSize=720,620\nCollapsed=0\n" },
        { "tables and other sections go", "[Table][0x1,64]\nColumn 0 Width=4\n[Window][a]\nPos=1,2\n[Docking][Data]\n",
          "[Window][a]\nPos=1,2\n" },
        { "unknown window keys go", "[Window][a]\nPos=1,2\nDockId=0x5\nViewportPos=9,9\n", "[Window][a]\nPos=1,2\n" },
        { "line ends of either kind", "[Window][a]\r\nPos=1,2\r\n", "[Window][a]\nPos=1,2\n" },
        { "at most eight windows", many, first_eight },
        { "a broken header", "[Window][a\nPos=1,2\n", "" },
    };
    for (auto const& c : cases)
        EXPECT_EQ(desktop::window_layout(c.ini), c.kept) << c.name;
}

// Each test gets a freshly emptied temporary folder for imgui.ini and an 800 by 700 offscreen
// software renderer. Only SDL_Init is asserted.
struct LayoutFolder : ::testing::Test {
    std::filesystem::path folder = quillon::test::temp_path("quillon-layout");
    std::filesystem::path file = folder / "imgui.ini";
    SDL_Window* window = nullptr;
    SDL_Renderer* renderer = nullptr;

    void SetUp() override
    {
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
        quillon::test::set_environment("SDL_VIDEODRIVER", "offscreen");
        ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0);
        window = SDL_CreateWindow("gui", 0, 0, 800, 700, 0);
        renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
    }
    void TearDown() override
    {
        SDL_DestroyRenderer(renderer);
        SDL_DestroyWindow(window);
        SDL_Quit();
        std::filesystem::remove_all(folder);
    }
    // Where the panel's window is after one frame that places it only on first use.
    ImVec2 panel_position(Gui& gui)
    {
        ImVec2 position;
        auto drawn = gui.draw(renderer, [&] {
            // FirstUseEver places the window at 24,24 only when no saved place for it was loaded.
            // Any other position read back therefore came from the layout file.
            ImGui::SetNextWindowPos(ImVec2(24, 24), ImGuiCond_FirstUseEver);
            ImGui::Begin("Quillon | F1");
            position = ImGui::GetWindowPos();
            ImGui::End();
        });
        EXPECT_TRUE(drawn.has_value());
        return position;
    }
    std::string read() const
    {
        // Binary mode keeps the saved bytes as written, line ends included.
        std::ifstream in(file, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
};

TEST_F(LayoutFolder, ThePanelsPlaceIsKeptAndNothingElseIsRead)
{
    // Table entries of many columns, which Dear ImGui would reserve room for, around the panel's place.
    std::string text = "[Window][Quillon | F1]\nPos=100,50\nSize=600,500\n";
    for (int i = 0; i < 100; ++i)
        text += "[Table][0x" + std::to_string(1000 + i) + ",64]\nColumn 0 Width=4\n";
    // One window section followed by a hundred table sections.
    std::ofstream(file) << text;
    {
        auto gui = Gui::create(renderer, file);
        ASSERT_TRUE(gui.has_value());
        ImVec2 const position = panel_position(**gui);
        EXPECT_EQ(position.x, 100);
        EXPECT_EQ(position.y, 50);
        // None of the table sections reached Dear ImGui's settings.
        EXPECT_EQ(ImGui::GetCurrentContext()->SettingsTables.size(), 0);
    }
    // Written back at the end with the window sections alone.
    std::string const saved = read();
    EXPECT_NE(saved.find("[Window][Quillon | F1]\nPos=100,50\n"), std::string::npos) << saved;
    EXPECT_EQ(saved.find("[Table]"), std::string::npos) << saved;
}

TEST_F(LayoutFolder, AFifoOrAFolderInItsPlaceIsPassedOver)
{
    // An empty result means a FIFO now sits at the layout path. Otherwise it says why none could
    // be made.
    std::string const no_fifo = quillon::test::make_fifo(file);
    if (no_fifo.empty()) {
        // A FIFO with no writer would block a plain open for ever.
        auto gui = Gui::create(renderer, file);
        ASSERT_TRUE(gui.has_value());
        ImVec2 const position = panel_position(**gui);
        EXPECT_EQ(position.x, 24);
    }
    std::filesystem::remove(file);
    std::filesystem::create_directory(file);
    auto gui = Gui::create(renderer, file);
    ASSERT_TRUE(gui.has_value());
    // A folder at the path is likewise passed over, and the panel again starts at 24.
    EXPECT_EQ(panel_position(**gui).x, 24);
    if (!no_fifo.empty())
        GTEST_SKIP() << "a FIFO in its place: " << no_fifo;
}

} // namespace

} // namespace gui_cases
