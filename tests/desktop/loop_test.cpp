// The window loop on SDL's dummy video and audio drivers, driven by events
// pushed into SDL's queue from another thread.
#include "loop_driver.h"
#include "support/system.h"

#include <future>
#include <memory>
#include <stop_token>

namespace {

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

// Every name beside it taken: the damaged file stays, and no save of the run replaces it.
TEST_F(Loop, AnUnreadableSettingsFileThatCannotBeMovedAsideIsNeverSavedOver)
{
    fs::path const path = folder / "settings.ini";
    std::string const damaged = "[audio]\nvolume = 50\n# caf\xE9\n";
    std::ofstream(path, std::ios::binary) << damaged;
    std::ofstream(folder / "settings.ini.unreadable") << "first";
    for (int n = 2; n <= 100; ++n)
        std::ofstream(folder / ("settings.ini.unreadable-" + std::to_string(n))) << n;
    auto outcome = run_demo([](ErrorStream const&) {
        tap(SDL_SCANCODE_F9); // volume down: a save
        tap(SDL_SCANCODE_F9);
        tap(SDL_SCANCODE_ESCAPE);
    });
    ASSERT_TRUE(outcome.ticks.has_value()) << outcome.ticks.error();
    std::ifstream file(path, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(file), {}), damaged);
    std::string const said = "settings: could not read " + quillon::test::utf8(path) + ": ";
    auto const at = outcome.errors.find(said);
    ASSERT_NE(at, std::string::npos) << outcome.errors;
    EXPECT_EQ(outcome.errors.find(said, at + 1), std::string::npos) << outcome.errors;
    EXPECT_NE(outcome.errors.find("too many earlier files"), std::string::npos) << outcome.errors;
    EXPECT_NE(outcome.errors.find("settings are not saved"), std::string::npos) << outcome.errors;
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
    quillon::test::set_environment("SDL_AUDIODRIVER", "no-such-driver");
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
        EXPECT_NE(entry.path().filename().string().find("-" + std::to_string(quillon::test::process_id()) + "-"),
                  std::string::npos);
        ++files;
    }
    EXPECT_GE(files, 1u);
}

TEST_F(Loop, QuitDuringCalibrationRunsNoTicks)
{
    quillon::test::unset_environment("QUILLON_VSYNC");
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

TEST_F(Loop, PanelCaptureBindsOneKeyAndF1HidesThePanel)
{
    CapturingPanel panel;
    loop::Hooks hooks;
    hooks.companion = &panel;
    loop::WindowConfig options;
    options.devtools = true; // the panel is shown at start
    auto outcome = run_demo(
        [&](ErrorStream const&) {
            panel.wait_for_capture();
            tap(SDL_SCANCODE_F1); // never a binding: hides the panel and cancels the capture
            tap(SDL_SCANCODE_F1);
            tap(SDL_SCANCODE_F4); // no capture runs any more: nothing is bound
            quit();               // the shown panel may keep Escape
        },
        options, hooks);
    ASSERT_TRUE(outcome.ticks.has_value()) << outcome.ticks.error();
    EXPECT_GT(panel.frames, 0);
    EXPECT_TRUE(panel.seen_capture.has_value());
    EXPECT_FALSE(fs::exists(folder / "settings.ini"));

    CapturingPanel second;
    hooks.companion = &second;
    outcome = run_demo(
        [&](ErrorStream const&) {
            second.wait_for_capture();
            tap(SDL_SCANCODE_F4);
            tap(SDL_SCANCODE_F1);
            tap(SDL_SCANCODE_ESCAPE);
        },
        options, hooks);
    ASSERT_TRUE(outcome.ticks.has_value()) << outcome.ticks.error();
    auto saved = settings::Settings::load(folder / "settings.ini");
    ASSERT_TRUE(saved.has_value());
    EXPECT_EQ(saved->settings.keyboard.names(input::Button::A), std::vector<std::string> { "F4" });
    EXPECT_EQ(saved->settings.keyboard.names(input::Button::B), (std::vector<std::string> { "S", "X" }));
}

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
    // The host writes through the window's writer while the window runs, and on its own once the loop is gone.
    EXPECT_EQ(host.writers, (std::vector<bool> { true, false }));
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
    auto outcome = run_demo(
        [&](ErrorStream const& stream) {
            key(SDL_SCANCODE_RIGHT);
            stream.handled();
            key(SDL_SCANCODE_RIGHT, false);
            tap(SDL_SCANCODE_ESCAPE);
            stream.handled();    // a tick has taken the Start press
            host.mode = "Title"; // a menu: Escape goes back
            tap(SDL_SCANCODE_ESCAPE);
            quit();
        },
        options, hooks);
    ASSERT_TRUE(outcome.ticks.has_value()) << outcome.ticks.error();
    ASSERT_TRUE(outcome.scene.engine_demo());
    EXPECT_EQ(outcome.scene.engine_demo()->x, 10240);
    EXPECT_EQ(host.backs, 1);
}

// SDL flags a key down as a repeat whenever its own state holds the key, also when the key went down while the
// window had no focus: the loop's first key down of it with the focus is still a press, a held key's repeats are not.
TEST_F(Loop, AKeyHeldBeforeTheFocusCameIsStillPressedOnce)
{
    RecordingHost host;
    host.mode = "Title"; // Escape goes back: each press counts
    loop::Hooks hooks;
    hooks.play = &host;
    loop::WindowConfig options;
    options.mode = loop::RunMode::Play;
    auto outcome = run_demo(
        [&](ErrorStream const& stream) {
            key(SDL_SCANCODE_ESCAPE);
            key(SDL_SCANCODE_ESCAPE, true, true); // held: one press
            key(SDL_SCANCODE_ESCAPE, false);
            focus(false);
            key(SDL_SCANCODE_ESCAPE); // no focus: not the game's
            focus(true);
            key(SDL_SCANCODE_ESCAPE, true, true); // pressed again with the focus back
            key(SDL_SCANCODE_ESCAPE, false);
            stream.handled();
            quit();
        },
        options, hooks);
    ASSERT_TRUE(outcome.ticks.has_value()) << outcome.ticks.error();
    EXPECT_EQ(host.backs, 2);
}

// The keys and the focus that come while the display is measured reach the loop: Escape then ends the demo before
// its first tick.
TEST_F(Loop, AKeyPressedDuringCalibrationStillActs)
{
    quillon::test::unset_environment("QUILLON_VSYNC");
    bool ended_by_escape = false;
    auto outcome = run_demo([&](ErrorStream const& stream) {
        tap(SDL_SCANCODE_ESCAPE);                     // at once, while the run sets up and measures
        stream.wait_for_text("present_us,period_us"); // measured
        focus(true);
        ended_by_escape = !stream.handled();
        if (!ended_by_escape)
            quit();
    });
    ASSERT_TRUE(outcome.ticks.has_value()) << outcome.ticks.error();
    EXPECT_TRUE(ended_by_escape);
    EXPECT_EQ(*outcome.ticks, 0u);
}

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
        art.attach = [](render::Frame&) {};
        art.name = "Held";
        return art;
    }
    Result<loop::LoadedArt> load_path(std::filesystem::path const&, std::stop_token stop) const override
    {
        return load({}, std::move(stop));
    }
    std::string selection_value(std::filesystem::path const& path) const override { return test::utf8(path); }
    Result<void> export_template(std::span<uint8_t const>, loop::ArtRequest const&) const override { return {}; }
};

// A panel that asks once for the pack at "chosen".
struct ChoosingPanel : WatchingPanel {
    bool asked = false;
    loop::Actions show(loop::PlayHost* play, loop::Tools* tools, settings::Settings& settings,
                       loop::PanelInfo const& info) override
    {
        loop::Actions actions = WatchingPanel::show(play, tools, settings, info);
        if (!std::exchange(asked, true))
            actions.art = loop::ArtRequest { .kind = loop::ArtRequest::Kind::Load, .path = "chosen" };
        return actions;
    }
};

TEST_F(Loop, APackChosenInThePanelLoadsWhileTheGameRunsAndQuittingStopsIt)
{
    HeldArt art;
    ChoosingPanel panel;
    loop::Hooks hooks;
    hooks.art = &art;
    hooks.companion = &panel;
    loop::WindowConfig options;
    options.devtools = true; // the panel is shown at start
    bool ran_while_loading = false;
    auto outcome = run_demo(
        [&](ErrorStream const& stream) {
            ran_while_loading = stream.wait_for_tick(30);
            art.release();
            stream.wait_for_text("Loaded Held at 1x.");
            stream.handled();
            quit();
        },
        options, hooks);
    ASSERT_TRUE(outcome.ticks.has_value()) << outcome.ticks.error();
    EXPECT_TRUE(ran_while_loading);
    // The original artwork stayed until the pack was there.
    EXPECT_EQ(panel.art, (std::vector<std::string> { "original", "Held as chosen" }));
    auto saved = settings::Settings::load(folder / "settings.ini");
    ASSERT_TRUE(saved.has_value());
    EXPECT_EQ(saved->settings.art_pack, "chosen");

    HeldArt held; // never released: only a stop request ends its load
    ChoosingPanel again;
    hooks.art = &held;
    hooks.companion = &again;
    fs::remove(folder / "settings.ini");
    outcome = run_demo(
        [&](ErrorStream const& stream) {
            stream.wait_for_tick(30);
            quit();
        },
        options, hooks);
    ASSERT_TRUE(outcome.ticks.has_value()) << outcome.ticks.error();
    EXPECT_TRUE(held.asked_to_stop());
    EXPECT_EQ(again.art, std::vector<std::string> { "original" });
    EXPECT_EQ(outcome.errors.find("Could not load pack"), std::string::npos) << outcome.errors;
}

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
    auto outcome = run_demo(
        [&](ErrorStream const& stream) {
            // The window shows and ticks run before the pack is there.
            ran_while_loading = stream.wait_for_tick(30);
            art.release();
            auto const deadline = std::chrono::steady_clock::now() + GUARD;
            while (!panel.told("Held as held") && std::chrono::steady_clock::now() < deadline)
                stream.handled();
            tap(SDL_SCANCODE_ESCAPE);
        },
        {}, hooks);
    ASSERT_TRUE(outcome.ticks.has_value()) << outcome.ticks.error();
    EXPECT_TRUE(ran_while_loading);
    EXPECT_TRUE(panel.told("Held as held"));

    // A pack that fails leaves the game's own art and says why.
    HeldArt broken;
    broken.failure = "held: no pack.json";
    broken.release();
    hooks.art = &broken;
    outcome = run_demo(
        [&](ErrorStream const& stream) {
            stream.wait_for_text("Could not load artwork: ");
            tap(SDL_SCANCODE_ESCAPE);
        },
        {}, hooks);
    ASSERT_TRUE(outcome.ticks.has_value()) << outcome.ticks.error();
    EXPECT_NE(outcome.errors.find("Could not load artwork: held: no pack.json\n"), std::string::npos) << outcome.errors;
}

TEST_F(Loop, QuittingStopsTheSettingsArtPackStillLoading)
{
    std::ofstream(folder / "settings.ini") << "[art]\npack = held\n";
    HeldArt art; // never released: only a stop request ends its load
    loop::Hooks hooks;
    hooks.art = &art;
    auto outcome = run_demo(
        [&](ErrorStream const& stream) {
            stream.wait_for_tick(10);
            tap(SDL_SCANCODE_ESCAPE);
        },
        {}, hooks);
    ASSERT_TRUE(outcome.ticks.has_value()) << outcome.ticks.error();
    EXPECT_TRUE(art.asked_to_stop());
    // A stopped load is no failure to report.
    EXPECT_EQ(outcome.errors.find("Could not load artwork"), std::string::npos) << outcome.errors;
}

// NTFS allows a lone surrogate in a name, which no UTF-8 spells: the messages name such a settings file as the
// program's other texts do (WTF-8).
TEST_F(Loop, ASettingsFileInAFolderWhoseNameIsNotUnicodeIsNamed)
{
    fs::path const odd = folder / quillon::test::path_of("settings " + quillon::test::not_unicode());
    struct Case {
        char const* name;
        fs::path file;
        std::string text; // written to the file; none: a folder in its place
        std::string said; // the start of the line that names it
    };
    Case const cases[] = {
        // Windows opens AUX in every folder, so the file is refused there even where the folder cannot be made.
        { "a settings file that cannot be read", odd / "aux.ini", "", "settings: could not read " },
        { "a settings file with a bad line", odd / "settings.ini", "[display]\nscale = 99\n", "" },
    };
    std::vector<std::string> skipped;
    for (Case const& c : cases) {
        std::error_code error;
        fs::remove_all(odd, error);
        fs::create_directories(c.text.empty() ? c.file : odd, error);
        if (!c.text.empty()) {
            if (error) {
                skipped.push_back(std::string(c.name) + ": this system cannot make the folder: " + error.message());
                continue;
            }
            std::ofstream(c.file) << c.text;
        }
        quillon::test::set_environment("QUILLON_CONFIG", quillon::test::utf8(c.file));
        loop::WindowConfig options;
        options.frames = 5;
        auto outcome = run_demo([](ErrorStream const&) {}, options);
        ASSERT_TRUE(outcome.ticks.has_value()) << c.name << ": " << outcome.ticks.error();
        EXPECT_NE(outcome.errors.find(c.said + quillon::test::utf8(c.file) + ": "), std::string::npos)
            << c.name << ": " << outcome.errors;
    }
    fs::remove_all(odd);
    if (!skipped.empty())
        GTEST_SKIP() << quillon::test::joined(skipped);
}

// A panel that asks once for the pack at `path` and keeps the artwork statuses it is shown.
struct PackPanel : WatchingPanel {
    fs::path path;
    bool asked = false;
    std::vector<std::string> statuses;
    loop::Actions show(loop::PlayHost* play, loop::Tools* tools, settings::Settings& settings,
                       loop::PanelInfo const& info) override
    {
        loop::Actions actions = WatchingPanel::show(play, tools, settings, info);
        std::lock_guard lock(mutex);
        statuses.push_back(info.art_status);
        if (!std::exchange(asked, true))
            actions.art = loop::ArtRequest { .kind = loop::ArtRequest::Kind::Load, .path = path };
        return actions;
    }
    bool shown(std::string const& status)
    {
        std::lock_guard lock(mutex);
        return std::find(statuses.begin(), statuses.end(), status) != statuses.end();
    }
};

TEST_F(Loop, APackWhoseNameIsNotUnicodeIsNamedWhileItLoads)
{
    HeldArt art;
    PackPanel panel;
    panel.path = folder / quillon::test::path_of("pack " + quillon::test::not_unicode() + ".zip");
    std::string const loading = "Loading pack " + quillon::test::not_unicode() + ".zip...";
    loop::Hooks hooks;
    hooks.art = &art;
    hooks.companion = &panel;
    loop::WindowConfig options;
    options.devtools = true;
    auto outcome = run_demo(
        [&](ErrorStream const& stream) {
            auto const deadline = std::chrono::steady_clock::now() + GUARD;
            while (!panel.shown(loading) && std::chrono::steady_clock::now() < deadline && stream.handled())
                ;
            art.release();
            quit();
        },
        options, hooks);
    ASSERT_TRUE(outcome.ticks.has_value()) << outcome.ticks.error();
    EXPECT_TRUE(panel.shown(loading));
}

// Runs until it is killed, its error stream whatever the test's was when it started.
void wait_for_ever(std::string const&, quillon::test::ChildChannel& channel)
{
    if (!channel.send())
        return;
    while (true)
        pause_ms(1000);
}

quillon::test::ChildEntry const WAITER("error capture: waiter", wait_for_ever);

// A program started while the loop's error stream is captured (on Windows, Wine's desktop process, started by the
// first window) keeps a copy of the stream as long as it runs: the capture still ends when the test ends it.
TEST(ErrorCapture, EndsWhileAProgramStartedDuringItStillRuns)
{
    auto capture = std::make_shared<quillon::test::ErrorCapture>();
    std::promise<std::string> read;
    auto text = read.get_future();
    std::thread reader([capture, &read] {
        std::string all;
        for (std::string got; !(got = capture->read_some()).empty();)
            all += got;
        read.set_value(all);
    });
    std::cerr << "before the program\n";
    std::optional<quillon::test::ChildProcess> waiter(std::in_place, "error capture: waiter", "");
    bool const started = waiter->started() && waiter->receive();
    std::cerr << "after it started\n";
    capture->end();
    bool const ended = text.wait_for(GUARD) == std::future_status::ready;
    waiter.reset(); // its copy of the stream goes with it
    reader.join();
    ASSERT_TRUE(started);
    EXPECT_TRUE(ended) << "the capture did not end while the program it started still ran";
    EXPECT_EQ(text.get(), "before the program\nafter it started\n");
}

} // namespace
