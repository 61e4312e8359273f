#pragma once

// The window loop on SDL's dummy video and audio drivers, driven by events pushed into SDL's queue from another
// thread: the run, its error stream with the presentation log, the pushed keys and a recording mode host.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <mutex>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <thread>
#include <utility>

#include <SDL.h>
#include <gtest/gtest.h>

#include "desktop/run.h"
#include "entry/scene.h"
#include "loop/config.h"
#include "files/writer.h"
#include "loop/hooks.h"
#include "render/frame.h"
#include "settings/settings.h"
#include "sound_ids/sound_ids.h"
#include "loop/recording_sound.h"
#include "support/system.h"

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
        m_reader = std::thread([this] { read(); });
    }
    ~ErrorStream() { finish(); }

    // Everything written, once the loop has ended.
    std::string finish()
    {
        if (m_reader.joinable()) {
            std::cerr.flush();
            m_capture.end(); // closes the pipe's last writer: the reader sees its end
            m_reader.join();
        }
        return m_text;
    }

    // What was written so far.
    std::string text() const
    {
        std::lock_guard lock(m_mutex);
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
        return m_changed.wait_for(lock, GUARD, [&] { return m_text.find(text) != std::string::npos || m_ended; })
            && !m_ended;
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
        std::string line;
        for (std::string got; !(got = m_capture.read_some()).empty();) {
            std::lock_guard lock(m_mutex);
            for (char c : got) {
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

    quillon::test::ErrorCapture m_capture;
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

void focus(bool gained)
{
    SDL_Event event {};
    event.type = SDL_WINDOWEVENT;
    event.window.event = gained ? SDL_WINDOWEVENT_FOCUS_GAINED : SDL_WINDOWEVENT_FOCUS_LOST;
    SDL_PushEvent(&event);
}

class Loop : public ::testing::Test {
protected:
    fs::path folder;
    std::optional<quillon::test::ScopedEnvironment> environment;

    void SetUp() override
    {
        folder = fs::temp_directory_path()
            / ("quillon-loop-" + std::to_string(quillon::test::process_id()) + "-"
               + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(folder);
        fs::create_directories(folder);
        quillon::test::set_environment("SDL_VIDEODRIVER", "dummy");
        quillon::test::set_environment("SDL_AUDIODRIVER", "dummy");
        quillon::test::set_environment("QUILLON_VSYNC", "0");
        // Put back when the test ends: the folder goes then, and tests of other suites read the settings too.
        environment.emplace(std::initializer_list<quillon::platform::EnvironmentChanges::value_type> {
            { "QUILLON_CONFIG", quillon::test::utf8(folder / "settings.ini") },
            { "QUILLON_PRESENT_LOG", std::nullopt } });
    }
    void TearDown() override
    {
        environment.reset();
        fs::remove_all(folder);
    }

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
        quillon::test::set_environment("QUILLON_PRESENT_LOG", "1");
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

// A key down or up; `repeat` as SDL flags a key down when its own state already holds the key.
void key(SDL_Scancode code, bool down = true, bool repeat = false)
{
    SDL_Event event {};
    event.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    event.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    event.key.repeat = repeat ? 1 : 0;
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
    std::atomic<char const*> notice = ""; // the saved run's, changed by the test's script while the loop runs
    std::mutex display_mutex;
    std::optional<settings::DisplaySettings> told;
    int scale_step = 0;
    void set_options(game_types::GameOptions const& options) override { given = options; }
    std::optional<game_types::GameOptions> options() const override { return current; }
    void display_context(settings::DisplaySettings const& display, std::optional<std::string> const&) override
    {
        std::lock_guard lock(display_mutex);
        told = display;
    }
    // The change the Options screen asks for next: the scale one step from the scale it was told.
    std::optional<settings::DisplaySettings> take_display_settings() override
    {
        std::lock_guard lock(display_mutex);
        if (scale_step == 0 || !told)
            return std::nullopt;
        settings::DisplaySettings asked = *told;
        asked.scale = static_cast<uint32_t>(int(asked.scale) + std::exchange(scale_step, 0));
        return asked;
    }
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
    std::string_view profile_notice() const override { return {}; }
    std::string_view saved_run_notice() const override { return notice.load(); }
    void watch_replays(loop::ReplayProgress) override { }
    // Whether each writer handed over was one (true) or none (false).
    std::vector<bool> writers;
    void set_writer(files::Writer* writer) override { writers.push_back(writer != nullptr); }
};

} // namespace
