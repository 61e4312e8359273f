// The window loop on SDL's dummy video and audio drivers, driven by events
// pushed into SDL's queue from another thread.
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>
#include <unistd.h>

#include <gtest/gtest.h>

#include "desktop/run.h"
#include "entry/options.h"
#include "entry/scene.h"
#include "render/frame.h"
#include "settings/settings.h"

using namespace quillon;
namespace fs = std::filesystem;

namespace {

class Loop : public ::testing::Test {
protected:
    fs::path folder;

    void SetUp() override
    {
        folder = fs::temp_directory_path()
            / ("quillon-loop-" + std::to_string(::getpid()) + "-" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(folder);
        fs::create_directories(folder);
        ::setenv("SDL_VIDEODRIVER", "dummy", 1);
        ::setenv("SDL_AUDIODRIVER", "dummy", 1);
        ::setenv("QUILLON_VSYNC", "0", 1);
        ::setenv("QUILLON_CONFIG", (folder / "settings.ini").c_str(), 1);
        ::unsetenv("QUILLON_PRESENT_LOG");
    }
    void TearDown() override { fs::remove_all(folder); }

    struct Outcome {
        Result<uint64_t> ticks;
        entry::Scene scene;
        std::string errors;
    };

    // Runs the engine demo while `script` pushes events; the dummy window never
    // gets the focus by itself, so the script starts by giving it.
    Outcome run_demo(std::function<void()> script, entry::Options options = {})
    {
        options.demo = true;
        entry::Scene scene(entry::EngineDemo {});
        Frame frame;
        std::thread pusher([&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            SDL_Event focus {};
            focus.type = SDL_WINDOWEVENT;
            focus.window.event = SDL_WINDOWEVENT_FOCUS_GAINED;
            SDL_PushEvent(&focus);
            script();
        });
        testing::internal::CaptureStderr();
        auto ticks = desktop::run(options, {}, scene, frame, nullptr);
        std::string errors = testing::internal::GetCapturedStderr();
        pusher.join();
        return { std::move(ticks), scene, errors };
    }
};

void pause_ms(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

void key(SDL_Scancode code, bool down = true)
{
    SDL_Event event {};
    event.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    event.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    event.key.keysym.scancode = code;
    event.key.keysym.sym = SDL_GetKeyFromScancode(code);
    SDL_PushEvent(&event);
}

void tap(SDL_Scancode code)
{
    key(code);
    pause_ms(40);
    key(code, false);
    pause_ms(40);
}

} // namespace

TEST_F(Loop, FramesLimitEndsAfterExactlyThatManyTicks)
{
    entry::Options options;
    options.frames = 45;
    auto outcome = run_demo([] {}, options);
    ASSERT_TRUE(outcome.ticks.has_value()) << outcome.ticks.error();
    EXPECT_EQ(*outcome.ticks, 45u);
}

TEST_F(Loop, HeldKeysMoveTheFigureAndEscapeEnds)
{
    auto outcome = run_demo([] {
        key(SDL_SCANCODE_RIGHT);
        pause_ms(500);
        key(SDL_SCANCODE_RIGHT, false);
        pause_ms(100);
        tap(SDL_SCANCODE_ESCAPE);
    });
    ASSERT_TRUE(outcome.ticks.has_value()) << outcome.ticks.error();
    EXPECT_GT(*outcome.ticks, 20u);
    ASSERT_TRUE(outcome.scene.engine_demo());
    EXPECT_GT(outcome.scene.engine_demo()->x, 10240 + 512 * 10);
}

TEST_F(Loop, ShortcutKeysChangeAndSaveTheSettings)
{
    auto outcome = run_demo([] {
        tap(SDL_SCANCODE_F8);  // scale 4
        tap(SDL_SCANCODE_F10); // volume stays 100
        tap(SDL_SCANCODE_F9);  // 90
        tap(SDL_SCANCODE_F9);  // 80
        tap(SDL_SCANCODE_ESCAPE);
    });
    ASSERT_TRUE(outcome.ticks.has_value()) << outcome.ticks.error();
    auto saved = settings::Settings::load(folder / "settings.ini");
    ASSERT_TRUE(saved.has_value());
    EXPECT_EQ(saved->settings.scale, 4u);
    EXPECT_EQ(saved->settings.volume, 80);
}

TEST_F(Loop, RebindingThroughTheWizard)
{
    auto outcome = run_demo([] {
        tap(SDL_SCANCODE_F3);
        tap(SDL_SCANCODE_SPACE); // Up
        for (int i = 0; i < 5; ++i)
            tap(SDL_SCANCODE_BACKSPACE);
        tap(SDL_SCANCODE_F5);    // reserved: ignored
        tap(SDL_SCANCODE_SPACE); // C
        tap(SDL_SCANCODE_F4);    // Start
        for (int i = 0; i < 4; ++i)
            tap(SDL_SCANCODE_BACKSPACE);
        pause_ms(100);
        tap(SDL_SCANCODE_ESCAPE);
    });
    ASSERT_TRUE(outcome.ticks.has_value()) << outcome.ticks.error();
    auto saved = settings::Settings::load(folder / "settings.ini");
    ASSERT_TRUE(saved.has_value());
    auto const& keys = saved->settings.keyboard;
    EXPECT_TRUE(keys.names(Button::Up).empty());
    EXPECT_EQ(keys.names(Button::C), std::vector<std::string> { "Space" });
    EXPECT_EQ(keys.names(Button::Start), std::vector<std::string> { "F4" });
    EXPECT_EQ(keys.names(Button::Down), std::vector<std::string> { "Down" });
}

TEST_F(Loop, CancelledRebindingChangesNothing)
{
    auto outcome = run_demo([] {
        tap(SDL_SCANCODE_F3);
        tap(SDL_SCANCODE_SPACE);
        tap(SDL_SCANCODE_ESCAPE); // cancels the rebinding only
        pause_ms(100);
        tap(SDL_SCANCODE_ESCAPE);
    });
    ASSERT_TRUE(outcome.ticks.has_value()) << outcome.ticks.error();
    EXPECT_FALSE(fs::exists(folder / "settings.ini"));
}

TEST_F(Loop, ScreenshotWithoutOpenGlAndMutedAudio)
{
    ::setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
    auto outcome = run_demo([] {
        pause_ms(200);
        tap(SDL_SCANCODE_F12);
        tap(SDL_SCANCODE_F12);
        pause_ms(300);
        tap(SDL_SCANCODE_ESCAPE);
    });
    ASSERT_TRUE(outcome.ticks.has_value()) << outcome.ticks.error();
    EXPECT_NE(outcome.errors.find("Audio unavailable; running muted: "), std::string::npos) << outcome.errors;
    EXPECT_NE(outcome.errors.find("Screenshot saved: "), std::string::npos) << outcome.errors;
    size_t files = 0;
    for (auto const& entry : fs::directory_iterator(folder / "screenshots")) {
        EXPECT_NE(entry.path().filename().string().find("-" + std::to_string(::getpid()) + "-"), std::string::npos);
        ++files;
    }
    EXPECT_GE(files, 1u);
}

TEST_F(Loop, QuitDuringCalibrationRunsNoTicks)
{
    ::unsetenv("QUILLON_VSYNC");
    entry::Scene scene(entry::EngineDemo {});
    Frame frame;
    entry::Options options;
    options.demo = true;
    std::thread pusher([] {
        pause_ms(200);
        SDL_Event quit {};
        quit.type = SDL_QUIT;
        SDL_PushEvent(&quit);
    });
    auto ticks = desktop::run(options, {}, scene, frame, nullptr);
    pusher.join();
    ASSERT_TRUE(ticks.has_value()) << ticks.error();
    // Calibration on a display that is not locked ends by itself; a quit then still ends the run at once.
    EXPECT_EQ(*ticks, 0u);
}
