// The window loop on SDL's dummy video and audio drivers, driven by events
// pushed into SDL's queue from another thread.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <mutex>
#include <sstream>
#include <stdexcept>
#include <stop_token>
#include <thread>
#include <unistd.h>

#include <SDL.h>
#include <gtest/gtest.h>

#include "desktop/run.h"
#include "entry/scene.h"
#include "loop/config.h"
#include "loop/hooks.h"
#include "render/frame.h"
#include "settings/settings.h"
#include "sound_ids/sound_ids.h"
#include "loop/recording_sound.h"

using namespace quillon;
namespace fs = std::filesystem;

namespace {

void pause_ms(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

// Only a guard against a hang: every wait below is on what the loop reports, never on the clock.
constexpr auto GUARD = std::chrono::seconds(90);

// Pushes the event as soon as the loop has started SDL's event queue.
void push_once_running(SDL_Event event)
{
    auto const deadline = std::chrono::steady_clock::now() + GUARD;
    while (SDL_PushEvent(&event) != 1 && std::chrono::steady_clock::now() < deadline)
        pause_ms(10);
}

// The loop's error stream, read as it is written. Its presentation log tells how many pictures were shown and
// how many ticks had run then: the scripts wait on those, since a loaded machine runs the loop slower than the
// clock.
class ErrorStream {
public:
    ErrorStream()
    {
        int ends[2];
        if (::pipe(ends) != 0)
            throw std::runtime_error("no pipe");
        m_read = ends[0];
        m_saved = ::dup(2);
        ::dup2(ends[1], 2);
        ::close(ends[1]);
        m_reader = std::thread([this] { read(); });
    }
    ~ErrorStream() { finish(); }

    // Everything written, once the loop has ended.
    std::string finish()
    {
        if (m_saved >= 0) {
            std::cerr.flush();
            ::dup2(m_saved, 2); // closes the pipe's last writer: the reader sees its end
            ::close(m_saved);
            m_saved = -1;
            m_reader.join();
            ::close(m_read);
        }
        return m_text;
    }

    uint64_t ticks() const
    {
        std::lock_guard lock(m_mutex);
        return m_ticks;
    }

    // Waits until the loop has shown a picture after `tick` ticks; false when the guard ran out or the loop ended.
    bool wait_for_tick(uint64_t tick) const
    {
        std::unique_lock lock(m_mutex);
        return m_changed.wait_for(lock, GUARD, [&] { return m_ticks >= tick || m_ended; }) && !m_ended;
    }

    bool wait_for_text(std::string_view text) const
    {
        std::unique_lock lock(m_mutex);
        return m_changed.wait_for(lock, GUARD, [&] { return m_text.find(text) != std::string::npos || m_ended; }) && !m_ended;
    }

    // Waits until the events pushed so far have been handled: the loop polls them in one of its next iterations,
    // so three pictures later they have been, and one tick after that a key press has reached the scene.
    bool handled() const
    {
        std::unique_lock lock(m_mutex);
        uint64_t const presents = m_presents + 3;
        if (!m_changed.wait_for(lock, GUARD, [&] { return m_presents >= presents || m_ended; }) || m_ended)
            return false;
        uint64_t const tick = m_ticks + 1;
        return m_changed.wait_for(lock, GUARD, [&] { return m_ticks >= tick || m_ended; }) && !m_ended;
    }

private:
    void read()
    {
        char buffer[4096];
        std::string line;
        for (ssize_t got; (got = ::read(m_read, buffer, sizeof buffer)) > 0;) {
            std::lock_guard lock(m_mutex);
            for (char c : std::string_view(buffer, size_t(got))) {
                m_text += c;
                if (c != '\n') {
                    line += c;
                    continue;
                }
                // "present_us,period_us,ticks,pacing,audio_underrun_frames": the ticks are the third field.
                unsigned long long present = 0, period = 0, ticks = 0;
                if (std::sscanf(line.c_str(), "%llu,%llu,%llu,", &present, &period, &ticks) == 3) {
                    m_ticks = ticks;
                    ++m_presents;
                }
                line.clear();
            }
            m_changed.notify_all();
        }
        std::lock_guard lock(m_mutex);
        m_ended = true;
        m_changed.notify_all();
    }

    int m_read = -1, m_saved = -1;
    std::thread m_reader;
    mutable std::mutex m_mutex;
    mutable std::condition_variable m_changed;
    std::string m_text;
    uint64_t m_ticks = 0, m_presents = 0;
    bool m_ended = false;
};

void quit()
{
    SDL_Event event {};
    event.type = SDL_QUIT;
    SDL_PushEvent(&event);
}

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

    // Runs the engine demo while `script` pushes events, waiting on `stream`; the dummy window never gets the
    // focus by itself, so the script starts by giving it.
    Outcome run_demo(std::function<void(ErrorStream const& stream)> script, loop::WindowConfig options = {},
                     loop::Hooks const& hooks = {}, loop::TickSound* sound = nullptr, std::span<uint8_t const> rom = {})
    {
        entry::Scene scene(entry::EngineDemo {});
        render::Frame frame;
        ::setenv("QUILLON_PRESENT_LOG", "1", 1);
        ErrorStream stream;
        std::atomic<bool> finished = false;
        std::thread pusher([&] {
            SDL_Event focus {};
            focus.type = SDL_WINDOWEVENT;
            focus.window.event = SDL_WINDOWEVENT_FOCUS_GAINED;
            push_once_running(focus);
            script(stream);
            // However the script went, the run ends within half a minute of ticks.
            uint64_t const last = stream.ticks() + 1800;
            while (!finished && stream.ticks() < last && stream.wait_for_tick(std::min(last, stream.ticks() + 60)))
                ;
            if (!finished)
                quit();
        });
        auto ticks = desktop::run(options, rom, scene, frame, sound, hooks);
        finished = true;
        std::string errors = stream.finish();
        pusher.join();
        return { std::move(ticks), std::move(scene), errors };
    }
};


void key(SDL_Scancode code, bool down = true)
{
    SDL_Event event {};
    event.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    event.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    event.key.keysym.scancode = code;
    event.key.keysym.sym = SDL_GetKeyFromScancode(code);
    SDL_PushEvent(&event);
}

// A press and release. The loop handles events in the order pushed, so a script waits on the stream only where
// a tick or a picture must come between two events.
void tap(SDL_Scancode code)
{
    key(code);
    key(code, false);
}

} // namespace

TEST_F(Loop, FramesLimitEndsAfterExactlyThatManyTicks)
{
    loop::WindowConfig options;
    options.frames = 45;
    auto outcome = run_demo([](ErrorStream const&) {}, options);
    ASSERT_TRUE(outcome.ticks.has_value()) << outcome.ticks.error();
    EXPECT_EQ(*outcome.ticks, 45u);
}

TEST_F(Loop, ThePresentationLogHasItsFiveColumns)
{
    loop::WindowConfig options;
    options.frames = 20;
    auto outcome = run_demo([](ErrorStream const&) {}, options);
    ASSERT_TRUE(outcome.ticks.has_value()) << outcome.ticks.error();
    std::string const header = "present_us,period_us,ticks,pacing,audio_underrun_frames\n";
    auto const at = outcome.errors.find(header);
    ASSERT_NE(at, std::string::npos) << outcome.errors;
    std::istringstream lines(outcome.errors.substr(at + header.size()));
    std::string line;
    int rows = 0;
    while (std::getline(lines, line)) {
        EXPECT_EQ(std::count(line.begin(), line.end(), ','), 4) << line;
        ++rows;
    }
    EXPECT_GT(rows, 0);
}

TEST_F(Loop, HeldKeysMoveTheFigureAndEscapeEnds)
{
    auto outcome = run_demo([](ErrorStream const& stream) {
        key(SDL_SCANCODE_RIGHT);
        stream.handled();
        key(SDL_SCANCODE_RIGHT, false);
        tap(SDL_SCANCODE_ESCAPE);
    });
    ASSERT_TRUE(outcome.ticks.has_value()) << outcome.ticks.error();
    EXPECT_GT(*outcome.ticks, 0u);
    ASSERT_TRUE(outcome.scene.engine_demo());
    EXPECT_GT(outcome.scene.engine_demo()->x, 10240);
}

TEST_F(Loop, ShortcutKeysChangeAndSaveTheSettings)
{
    // The dummy display is 1024 x 768: the widescreen window shows 2x at most, whatever the setting's 3.
    auto outcome = run_demo([](ErrorStream const&) {
        tap(SDL_SCANCODE_F8);  // nothing larger fits: the setting stays 3
        tap(SDL_SCANCODE_F7);  // down from the 2x shown: 1
        tap(SDL_SCANCODE_F8);  // 2
        tap(SDL_SCANCODE_F8);  // stays 2
        tap(SDL_SCANCODE_F10); // volume stays 100
        tap(SDL_SCANCODE_F9);  // 90
        tap(SDL_SCANCODE_F9);  // 80
        tap(SDL_SCANCODE_ESCAPE);
    });
    ASSERT_TRUE(outcome.ticks.has_value()) << outcome.ticks.error();
    auto saved = settings::Settings::load(folder / "settings.ini");
    ASSERT_TRUE(saved.has_value());
    EXPECT_EQ(saved->settings.scale, 2u);
    EXPECT_EQ(saved->settings.volume, 80);
}

TEST_F(Loop, RebindingThroughTheWizard)
{
    auto outcome = run_demo([](ErrorStream const&) {
        tap(SDL_SCANCODE_F3);
        tap(SDL_SCANCODE_SPACE); // Up
        for (int i = 0; i < 5; ++i)
            tap(SDL_SCANCODE_BACKSPACE);
        tap(SDL_SCANCODE_F5);    // reserved: ignored
        tap(SDL_SCANCODE_SPACE); // C
        tap(SDL_SCANCODE_F4);    // Start
        for (int i = 0; i < 4; ++i)
            tap(SDL_SCANCODE_BACKSPACE);
        tap(SDL_SCANCODE_ESCAPE);
    });
    ASSERT_TRUE(outcome.ticks.has_value()) << outcome.ticks.error();
    auto saved = settings::Settings::load(folder / "settings.ini");
    ASSERT_TRUE(saved.has_value());
    auto const& keys = saved->settings.keyboard;
    EXPECT_TRUE(keys.names(input::Button::Up).empty());
    EXPECT_EQ(keys.names(input::Button::C), std::vector<std::string> { "Space" });
    EXPECT_EQ(keys.names(input::Button::Start), std::vector<std::string> { "F4" });
    EXPECT_EQ(keys.names(input::Button::Down), std::vector<std::string> { "Down" });
}

TEST_F(Loop, CancelledRebindingChangesNothing)
{
    auto outcome = run_demo([](ErrorStream const&) {
        tap(SDL_SCANCODE_F3);
        tap(SDL_SCANCODE_SPACE);
        tap(SDL_SCANCODE_ESCAPE); // cancels the rebinding only
        tap(SDL_SCANCODE_ESCAPE);
    });
    ASSERT_TRUE(outcome.ticks.has_value()) << outcome.ticks.error();
    EXPECT_FALSE(fs::exists(folder / "settings.ini"));
}

TEST_F(Loop, ScreenshotWithoutOpenGlAndMutedAudio)
{
    ::setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
    auto outcome = run_demo([](ErrorStream const& stream) {
        tap(SDL_SCANCODE_F12);
        tap(SDL_SCANCODE_F12);
        stream.wait_for_text("Screenshot saved: "); // taken when a picture is shown, written meanwhile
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
    render::Frame frame;
    loop::WindowConfig options;
    options.mode = loop::RunMode::EngineDemo;
    std::thread pusher([] {
        SDL_Event quit {};
        quit.type = SDL_QUIT;
        push_once_running(quit);
    });
    auto ticks = desktop::run(options, {}, scene, frame, nullptr);
    pusher.join();
    ASSERT_TRUE(ticks.has_value()) << ticks.error();
    // Calibration on a display that is not locked ends by itself; a quit then still ends the run at once.
    EXPECT_EQ(*ticks, 0u);
}

namespace {

// A panel that asks once to capture the keyboard binding of A.
struct CapturingPanel : loop::Companion {
    int frames = 0;
    bool asked = false;
    std::atomic<bool> capturing = false;
    std::optional<std::pair<input::Button, settings::Device>> seen_capture;

    void wait_for_capture() const
    {
        auto const deadline = std::chrono::steady_clock::now() + GUARD;
        while (!capturing && std::chrono::steady_clock::now() < deadline)
            pause_ms(10);
    }
    Result<void> prepare_images(std::span<uint8_t const>, loop::Tools*, loop::Images&) override { return {}; }
    void images_lost() override { }
    loop::Actions show(loop::PlayHost*, loop::Tools*, settings::Settings&, loop::PanelInfo const& info) override
    {
        ++frames;
        if (info.capture) {
            seen_capture = info.capture;
            capturing = true;
        }
        loop::Actions actions;
        if (!asked) {
            asked = true;
            actions.capture = std::pair { input::Button::A, settings::Device::Keyboard };
        }
        return actions;
    }
    void observe_present(float) override { }
    void art_changed(loop::LoadedArt const*, std::string const&) override { }
    void refresh_art_packs() override { }
};

} // namespace

TEST_F(Loop, PanelCaptureBindsOneKeyAndF1HidesThePanel)
{
    CapturingPanel panel;
    loop::Hooks hooks;
    hooks.companion = &panel;
    loop::WindowConfig options;
    options.devtools = true; // the panel is shown at start
    auto outcome = run_demo([&](ErrorStream const&) {
        panel.wait_for_capture();
        tap(SDL_SCANCODE_F1); // never a binding: hides the panel and cancels the capture
        tap(SDL_SCANCODE_F1);
        tap(SDL_SCANCODE_F4); // no capture runs any more: nothing is bound
        quit();               // the shown panel may keep Escape
    }, options, hooks);
    ASSERT_TRUE(outcome.ticks.has_value()) << outcome.ticks.error();
    EXPECT_GT(panel.frames, 0);
    EXPECT_TRUE(panel.seen_capture.has_value());
    EXPECT_FALSE(fs::exists(folder / "settings.ini"));

    CapturingPanel second;
    hooks.companion = &second;
    outcome = run_demo([&](ErrorStream const&) {
        second.wait_for_capture();
        tap(SDL_SCANCODE_F4);
        tap(SDL_SCANCODE_F1);
        tap(SDL_SCANCODE_ESCAPE);
    }, options, hooks);
    ASSERT_TRUE(outcome.ticks.has_value()) << outcome.ticks.error();
    auto saved = settings::Settings::load(folder / "settings.ini");
    ASSERT_TRUE(saved.has_value());
    EXPECT_EQ(saved->settings.keyboard.names(input::Button::A), std::vector<std::string> { "F4" });
    EXPECT_EQ(saved->settings.keyboard.names(input::Button::B), (std::vector<std::string> { "S", "X" }));
}

namespace {

// A mode host that records what the loop asks of it.
struct RecordingHost : loop::PlayHost {
    std::atomic<char const*> mode = "Game"; // changed by the test's script while the loop runs
    int checkpoints = 0;
    int backs = 0;
    std::optional<game_types::GameOptions> current;
    std::optional<game_types::GameOptions> given;
    std::optional<std::filesystem::path> progress;
    std::optional<loop::SavedRunFile> progress_saved_run;
    std::optional<std::string> read_only_notice;
    void set_options(game_types::GameOptions const& options) override { given = options; }
    std::optional<game_types::GameOptions> options() const override { return current; }
    void display_context(settings::DisplaySettings const&, std::optional<std::string> const&) override { }
    std::optional<settings::DisplaySettings> take_display_settings() override { return std::nullopt; }
    std::string_view mode_name() const override { return mode.load(); }
    void menu_event(loop::MenuEvent const& event) override { backs += std::holds_alternative<loop::MenuBack>(event); }
    void checkpoint() override { ++checkpoints; }
    void enable_progress(std::optional<std::filesystem::path> const& file, std::span<uint8_t const>,
                         loop::SavedRunFile saved_run) override
    {
        progress = file;
        progress_saved_run = saved_run;
    }
    std::optional<std::string> profile_read_only() const override { return read_only_notice; }
    void watch_replays(loop::ReplayProgress) override { }
};

} // namespace

TEST_F(Loop, PlayRunsCheckpointAndSaveTheGameOptions)
{
    RecordingHost host;
    game_types::GameOptions chosen;
    chosen.level = 2;
    chosen.invincible = true;
    host.current = chosen;
    loop::Hooks hooks;
    hooks.play = &host;
    loop::WindowConfig options;
    options.mode = loop::RunMode::Play;
    options.frames = 600;
    auto outcome = run_demo([](ErrorStream const&) {}, options, hooks);
    ASSERT_TRUE(outcome.ticks.has_value()) << outcome.ticks.error();
    EXPECT_EQ(*outcome.ticks, 600u);
    EXPECT_EQ(host.checkpoints, 3); // at 300, at 600 and at exit
    EXPECT_EQ(host.progress, folder / "continue.qls");
    ASSERT_TRUE(host.given.has_value());
    EXPECT_EQ(host.given->level, 0); // the settings' options, given at start
    auto saved = settings::Settings::load(folder / "settings.ini");
    ASSERT_TRUE(saved.has_value());
    EXPECT_EQ(saved->settings.game.level, 2);
    EXPECT_FALSE(saved->settings.game.invincible);
}

TEST_F(Loop, AProfileThatRecordsNothingIsSaidAtStart)
{
    RecordingHost host;
    host.read_only_notice = "PROFILE DAMAGED - FILE PRESERVED";
    host.mode = "Title";
    loop::Hooks hooks;
    hooks.play = &host;
    loop::WindowConfig options;
    options.mode = loop::RunMode::Play;
    options.saved_run = loop::SavedRunFile::Untouched;
    options.frames = 5;
    auto outcome = run_demo([](ErrorStream const&) {}, options, hooks);
    ASSERT_TRUE(outcome.ticks.has_value()) << outcome.ticks.error();
    EXPECT_NE(outcome.errors.find("profile: PROFILE DAMAGED - FILE PRESERVED; progress is not recorded in this run\n"),
              std::string::npos)
        << outcome.errors;
    // Direct play tells the host to leave the saved run's file alone.
    EXPECT_EQ(host.progress_saved_run, loop::SavedRunFile::Untouched);
}

TEST_F(Loop, EscapePausesTheGameAndGoesBackInMenus)
{
    RecordingHost host;
    loop::Hooks hooks;
    hooks.play = &host;
    loop::WindowConfig options;
    options.mode = loop::RunMode::Play;
    // In the game Escape becomes one Start press: the demo figure, walked away
    // from its start, goes back to it.
    auto outcome = run_demo([&](ErrorStream const& stream) {
        key(SDL_SCANCODE_RIGHT);
        stream.handled();
        key(SDL_SCANCODE_RIGHT, false);
        tap(SDL_SCANCODE_ESCAPE);
        stream.handled();    // a tick has taken the Start press
        host.mode = "Title"; // a menu: Escape goes back
        tap(SDL_SCANCODE_ESCAPE);
        quit();
    }, options, hooks);
    ASSERT_TRUE(outcome.ticks.has_value()) << outcome.ticks.error();
    ASSERT_TRUE(outcome.scene.engine_demo());
    EXPECT_EQ(outcome.scene.engine_demo()->x, 10240);
    EXPECT_EQ(host.backs, 1);
}

namespace {

// A panel that keeps what it was told: the track of each frame and the artwork it was given.
struct WatchingPanel : loop::Companion {
    std::mutex mutex;
    std::vector<std::string> tracks;
    std::vector<std::string> art;
    Result<void> prepare_images(std::span<uint8_t const>, loop::Tools*, loop::Images&) override { return {}; }
    void images_lost() override { }
    loop::Actions show(loop::PlayHost*, loop::Tools*, settings::Settings&, loop::PanelInfo const& info) override
    {
        std::lock_guard lock(mutex);
        tracks.push_back(info.track);
        return {};
    }
    void observe_present(float) override { }
    void art_changed(loop::LoadedArt const* loaded, std::string const& selection) override
    {
        std::lock_guard lock(mutex);
        art.push_back(loaded ? loaded->name + " as " + selection : "original");
    }
    void refresh_art_packs() override { }
    bool told(std::string const& what)
    {
        std::lock_guard lock(mutex);
        return std::find(art.begin(), art.end(), what) != art.end();
    }
};

// Art packs that load only when the test lets them, or fail; a load asked to stop stops.
struct HeldArt : loop::ArtLibrary {
    mutable std::mutex mutex;
    mutable std::condition_variable_any released_changed;
    bool released = false;
    mutable bool stopped = false;
    std::optional<std::string> failure;

    void release()
    {
        std::lock_guard lock(mutex);
        released = true;
        released_changed.notify_all();
    }
    bool asked_to_stop() const
    {
        std::lock_guard lock(mutex);
        return stopped;
    }
    Result<loop::LoadedArt> load(std::string const&, std::stop_token stop) const override
    {
        std::unique_lock lock(mutex);
        released_changed.wait_for(lock, stop, GUARD, [&] { return released; });
        stopped = stop.stop_requested();
        if (stopped)
            return fail("stopped");
        if (failure)
            return fail(*failure);
        loop::LoadedArt art;
        art.attach = [](render::Frame&) { };
        art.name = "Held";
        return art;
    }
    Result<loop::LoadedArt> load_path(std::filesystem::path const&) const override { return fail("unused"); }
    std::string selection_value(std::filesystem::path const&) const override { return {}; }
    Result<void> export_template(std::span<uint8_t const>, loop::ArtRequest const&) const override { return {}; }
};

} // namespace

TEST_F(Loop, TheAudioTabNamesTheMusicPlaying)
{
    // The cartridge's sound-test row for music $2A.
    std::vector<uint8_t> rom(sound_ids::MUSIC_TABLE + 4 * sound_ids::SOUND_ROW_SIZE, ' ');
    rom[sound_ids::MUSIC_TABLE] = 0x2A;
    std::string_view const title = "Stage One";
    std::copy(title.begin(), title.end(), rom.begin() + sound_ids::MUSIC_TABLE + 2);
    loop::testing::RecordingSound sound;
    sound.music = 0x2A;
    WatchingPanel panel;
    loop::Hooks hooks;
    hooks.companion = &panel;
    loop::WindowConfig options;
    options.devtools = true;
    options.frames = 10;
    options.mute = true;
    auto outcome = run_demo([](ErrorStream const&) {}, options, hooks, &sound, rom);
    ASSERT_TRUE(outcome.ticks.has_value()) << outcome.ticks.error();
    ASSERT_FALSE(panel.tracks.empty());
    EXPECT_EQ(panel.tracks.back(), "Stage One ($2A)");
}

TEST_F(Loop, TheSettingsArtPackLoadsWhileTheGameRuns)
{
    std::ofstream(folder / "settings.ini") << "[art]\npack = held\n";
    HeldArt art;
    WatchingPanel panel;
    loop::Hooks hooks;
    hooks.art = &art;
    hooks.companion = &panel;
    bool ran_while_loading = false;
    auto outcome = run_demo([&](ErrorStream const& stream) {
        // The window shows and ticks run before the pack is there.
        ran_while_loading = stream.wait_for_tick(30);
        art.release();
        auto const deadline = std::chrono::steady_clock::now() + GUARD;
        while (!panel.told("Held as held") && std::chrono::steady_clock::now() < deadline)
            stream.handled();
        tap(SDL_SCANCODE_ESCAPE);
    }, {}, hooks);
    ASSERT_TRUE(outcome.ticks.has_value()) << outcome.ticks.error();
    EXPECT_TRUE(ran_while_loading);
    EXPECT_TRUE(panel.told("Held as held"));

    // A pack that fails leaves the game's own art and says why.
    HeldArt broken;
    broken.failure = "held: no pack.json";
    broken.release();
    hooks.art = &broken;
    outcome = run_demo([&](ErrorStream const& stream) {
        stream.wait_for_text("Could not load artwork: ");
        tap(SDL_SCANCODE_ESCAPE);
    }, {}, hooks);
    ASSERT_TRUE(outcome.ticks.has_value()) << outcome.ticks.error();
    EXPECT_NE(outcome.errors.find("Could not load artwork: held: no pack.json\n"), std::string::npos) << outcome.errors;
}

TEST_F(Loop, QuittingStopsTheSettingsArtPackStillLoading)
{
    std::ofstream(folder / "settings.ini") << "[art]\npack = held\n";
    HeldArt art; // never released: only a stop request ends its load
    loop::Hooks hooks;
    hooks.art = &art;
    auto outcome = run_demo([&](ErrorStream const& stream) {
        stream.wait_for_tick(10);
        tap(SDL_SCANCODE_ESCAPE);
    }, {}, hooks);
    ASSERT_TRUE(outcome.ticks.has_value()) << outcome.ticks.error();
    EXPECT_TRUE(art.asked_to_stop());
    // A stopped load is no failure to report.
    EXPECT_EQ(outcome.errors.find("Could not load artwork"), std::string::npos) << outcome.errors;
}
