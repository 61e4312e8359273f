#pragma once

// The window loop's state and steps, shared by the files that implement it (set-up, events, ticks,
// presentation). Only desktop::run uses it.

#include <array>
#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <iostream>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include <SDL.h>

#include "core/result.h"
#include "desktop/art_load.h"
#include "desktop/audio.h"
#include "desktop/capture.h"
#include "desktop/crt.h"
#include "desktop/gui.h"
#include "desktop/input.h"
#include "desktop/performance.h"
#include "desktop/presentation.h"
#include "desktop/run.h"
#include "desktop/sdl.h"
#include "desktop/transfer.h"
#include "desktop/write_reports.h"
#include "files/writer.h"
#include "loop/config.h"
#include "loop/hooks.h"
#include "loop/tick.h"
#include "settings/rebinder.h"
#include "settings/settings.h"
#include "timing/clock.h"

namespace quillon::render {
class Frame;
}

namespace quillon::desktop {

using Clock = std::chrono::steady_clock;

constexpr auto PRESENT_LEAD = std::chrono::milliseconds(5);
constexpr auto TOAST_TIME = std::chrono::seconds(5);
// A replay that takes longer than this shows its progress and can be cancelled.
constexpr auto REPLAY_QUIET_TIME = std::chrono::milliseconds(250);
constexpr auto REPLAY_REDRAW_TIME = std::chrono::milliseconds(33);

enum class Pacing { Display, Clock };

struct SdlPad final : Pad {
    SDL_GameController* controller = nullptr;
    SDL_JoystickID id = -1;

    SdlPad(SDL_GameController* c, SDL_JoystickID i)
        : controller(c)
        , id(i)
    {
    }
    SdlPad(SdlPad const&) = delete;
    ~SdlPad() override { SDL_GameControllerClose(controller); }
    std::string_view name() const override
    {
        char const* text = SDL_GameControllerName(controller);
        return text ? text : "";
    }
    bool button(SDL_GameControllerButton b) const override { return SDL_GameControllerGetButton(controller, b) != 0; }
    int16_t axis(SDL_GameControllerAxis a) const override { return SDL_GameControllerGetAxis(controller, a); }
};

enum class Vsync : bool { Off, On };

Result<RendererPtr> make_renderer(SDL_Window* window, Vsync vsync);

// How much of a pack's name is shown: a name can be megabytes long.
inline constexpr std::size_t NAME_SHOWN = 120;
// "{name} ({scale}x, {n} tiles, {n} player frames)"
std::string art_name(loop::LoadedArt const& art);

inline float ms_between(Clock::time_point a, Clock::time_point b)
{
    return std::chrono::duration<float, std::milli>(b - a).count();
}

// Makes the writer refuse each write once the folder's lock has been removed or replaced since it was taken:
// checked just before the write, on whichever thread writes it, so no save lands after another run may have
// locked the folder. A refusal sets `lost`, where the window loop learns of it without a look at the disk.
files::Writer& keeping_folder(files::Writer& writer, std::shared_ptr<platform::FileLock const> lock,
                              std::shared_ptr<std::atomic<bool>> lost);

// Where a host saves once the loop is gone, after the folder's lock was lost: nowhere. (Without the loop's writer
// a host writes at once, and a save the writer refused is made again when it ends.)
files::Writer& refusing_writer();

// Everything the window loop owns for one run. Members are destroyed in
// reverse order: GPU objects before the renderer, the renderer before the window.
class WindowLoop final : loop::TickOutputs {
public:
    WindowLoop(loop::WindowConfig const& config, std::span<uint8_t const> rom, loop::Scene& scene, render::Frame& frame,
               loop::TickSound* soundtrack, loop::Hooks const& hooks)
        : m_config(config)
        , m_rom(rom)
        , m_scene(scene)
        , m_frame(frame)
        , m_soundtrack(soundtrack)
        , m_hooks(hooks)
        , m_own_writer(hooks.writer ? nullptr : std::make_unique<files::Writer>())
        , m_writer(keeping_folder(hooks.writer ? *hooks.writer : *m_own_writer, config.folder_lock, m_lock_lost))
    {
    }
    // The host outlives the loop: however the run ended, it stops writing through the loop's writer.
    ~WindowLoop() override { finish_writes(Clock::now() + files::Writer::EXIT_WAIT); }
    WindowLoop(WindowLoop const&) = delete;
    WindowLoop& operator=(WindowLoop const&) = delete;

    Result<uint64_t> run();
    // The run's exit saves (the last checkpoint, the settings, the writer's last writes), once, however the run
    // ended; the window is hidden while they are waited for.
    void wind_up();

private:
    // Set-up and the iterations, to the end or the first error.
    Result<uint64_t> run_loop();
    // Set-up (window_setup.cpp).
    Result<bool> set_up(); // false: the run ended during calibration
    void load_settings();
    void apply_config();
    void start_art_load();
    Result<void> collect_art();
    Result<void> panel_art_loaded(std::filesystem::path const& path, Result<loop::LoadedArt>& art);
    Result<void> carry_out_art(loop::ArtRequest const& request);
    Result<void> install_art(std::optional<loop::LoadedArt> art);
    Result<void> open_window();
    Result<bool> choose_pacing();
    Result<bool> calibrate();
    void start_present_log();
    Result<void> start_gui();
    void enable_play();
    Result<void> open_pads();
    void open_audio();
    void start_clock();

    // One iteration (window_loop.cpp).
    Result<void> iteration(bool& running);
    void begin_iteration();
    void collect_screenshot();
    // Whether the writer found the folder's lock removed or replaced; once it did, this run saves nothing there.
    void watch_folder();
    void show_folder_notice();
    void show_title_notice();
    void watch_saved_run();
    void watch_profile();
    void collect_writes();
    std::optional<std::string> settings_written(files::WriteOutcome const& outcome);
    // The player's files reach the disk before the run ends, as far as they can by `deadline`; once.
    void finish_writes(Clock::time_point deadline);
    void expire_toast();
    // A replay's report (window_present.cpp): events pumped, a bar over the last frame; Escape cancels.
    bool replay_progress(uint64_t done, uint64_t total);
    void draw_replay_progress(double fraction);
    void tell_display_context();
    // The display settings as the Options screen shows them: the window's scale as shown, like F7 and F8.
    settings::DisplaySettings shown_display() const;
    void handle_events(bool& running);
    uint64_t advance_clock(Clock::time_point reading);
    uint64_t ticks_to_run(uint64_t real_ticks);
    Result<bool> run_ticks(uint64_t ticks);
    void latch_input();
    void keep_game_options();
    bool frames_done() const { return m_config.frames && m_tick.ticks >= *m_config.frames; }
    bool limit_reached() const;
    void take_display_settings();
    Result<void> reset_renderer();
    Result<void> fit_to_window();
    void redraw_after_ticks();
    Result<void> upload();
    void repaint_overlays(uint64_t real_ticks);
    void sleep_until_tick(Clock::time_point reading);

    // The tick's outputs.
    Result<void> scene_ticked(uint64_t tick, bool beep) override;
    Result<void> sound_rendered(std::span<int16_t const, loop::TICK_SAMPLES> samples, bool rendered) override;

    // Events (window_events.cpp).
    void handle_event(SDL_Event const& given, bool& running);
    SDL_Event taken_as_press(SDL_Event event);
    bool handle_desktop_keys(SDL_Event const& event);
    void track_physical_keys(SDL_Event const& event);
    bool panel_takes(SDL_Event const& event);
    void handle_menu_pointer(SDL_Event const& event, loop::PlayHost& play);
    void handle_main(SDL_Event const& event, bool& running);
    void handle_key_down(SDL_Event const& event, bool& running);
    void handle_window_event(SDL_Event const& event);
    void handle_key(SDL_Event const& event, bool& running);
    bool handle_capture(SDL_Event const& event);
    void finish_rebinding();

    // Presentation (window_present.cpp).
    Result<void> present(Clock::time_point reading, bool ticked);
    void take_screenshot(SDL_Rect rect);
    Result<void> draw_overlays(SDL_Rect rect);
    void pace_present(Clock::time_point reading, bool ticked);
    void observe_present(Clock::time_point present_end);
    Result<void> panel_frame(SDL_Rect rect, char const* renderer_name);
    void fill_panel_info(loop::PanelInfo& info) const;
    void follow_text_input();
    void apply_settings_change(settings::Settings const& before);
    Result<void> update_title();
    // "Bind {} ({}/{}): ..." while a rebinding runs.
    std::optional<std::string> rebind_prompt() const;
    // What the window shows over the picture: the toast and the rebinding prompt.
    void draw_feedback() const;

    uint16_t physical_mask() const { return m_map.mask(m_physical_keys, pad_list(), m_settings.controller); }
    void set_toast(std::string text);
    // The settings go to the writer; its outcome is said when it comes back.
    void save_settings();
    // A result the player asked for: in the title, in the toast and on the error stream.
    void report(std::string text);
    // A changed setting, reported; while the settings file refuses writes, the report says it is not saved.
    void report_setting(std::string text);
    void say(std::string const& text) { std::cerr << text << '\n'; }
    uint16_t current_mask() const { return m_map.mask(m_keys, pad_list(), m_settings.controller); }
    std::vector<Pad const*> const& pad_list() const;
    loop::PlayHost* host() const { return m_config.play() ? m_hooks.play : nullptr; }
    void draw_scene();
    Result<void> recreate_texture();
    void open_pad(int device_index);
    void mark_window_settings(settings::Settings const& before);
    std::optional<std::string> crt_error() const;

    loop::WindowConfig const& m_config;
    std::span<uint8_t const> m_rom;
    loop::Scene& m_scene;
    render::Frame& m_frame;
    loop::TickSound* m_soundtrack;
    loop::Hooks const& m_hooks;
    // Set by the writer's check when the folder's lock is no longer the file at its path. The window thread only
    // reads it: a look at the disk there could stop the window on a share that does not answer.
    std::shared_ptr<std::atomic<bool>> m_lock_lost = std::make_shared<std::atomic<bool>>(false);
    // Everything that writes through it (the host, the tools) is detached or gone before it ends.
    std::unique_ptr<files::Writer> m_own_writer;
    files::Writer& m_writer;
    WriteReports m_write_reports;
    bool m_writes_finished = false;
    // The last setting changed and the number of the first write that carries it, until that write is done.
    std::string m_setting_report;
    std::optional<std::uint64_t> m_setting_job;
    bool m_wound_up = false;
    // The host was handed its writer and its saved run: from then on the close checkpoints it.
    bool m_play_enabled = false;
    // The folder's lock was found removed or replaced: saving went off mid-run.
    bool m_folder_lost = false;

    std::optional<std::filesystem::path> m_config_path;
    // An unreadable settings file that could not be moved aside: never saved over.
    bool m_settings_kept = false;
    settings::Settings m_settings;
    InputMap m_map;
    std::string m_plain_title;
    std::string m_shown_title;
    std::string m_art_status;
    std::string m_art_name = "Original";
    std::optional<loop::LoadedArt> m_art;
    // The settings' pack or the panel's choice while it loads; a newer choice supersedes it.
    ArtLoad m_art_loading;
    Pacing m_pacing = Pacing::Clock;
    std::optional<Clock::time_point> m_log_start;
    std::filesystem::path m_screenshot_folder;

    std::unique_ptr<SdlSession> m_sdl;
    WindowPtr m_window;
    RendererPtr m_renderer;
    TexturePtr m_texture;
    CrtSlot m_crt = std::string("CRT not started");
    std::unique_ptr<Gui> m_gui;
    std::unique_ptr<DesktopAudio> m_audio;
    std::vector<std::unique_ptr<SdlPad>> m_pads;
    mutable std::vector<Pad const*> m_pad_view;
    std::unique_ptr<loop::Tools> m_tools;

    Performance m_performance;
    Capture m_screenshots;
    Buffers m_buffers;
    KeySet m_keys;
    KeySet m_physical_keys;
    KeySet m_focused_keys; // keys whose key down the loop saw while it had focus, until they are released
    PointerWatch m_pointer;
    InputLatch m_latch;
    timing::FixedClock m_clock;
    Clock::time_point m_previous;
    // The tick count, the Start press Escape leaves for the next tick, one tick of sound.
    loop::TickState m_tick;
    bool m_focused = false;
    uint64_t m_unfocused_ticks = 0; // ticks that fell due without focus
    std::optional<settings::Rebinder> m_rebinder;
    std::optional<std::pair<input::Button, settings::Device>> m_capture;
    bool m_panel_shown = false;
    settings::Settings m_panel_before;
    loop::PanelInfo m_panel_info;
    bool m_text_input_active = false;
    bool m_release_inputs = false;
    std::vector<float> m_floats;
    float m_gain = 1.0f;
    bool m_reset_renderer = false;
    Toast m_toast;
    // Shown as a toast when the title first appears: a profile that records nothing this run.
    std::optional<std::string> m_title_notice;
    // Why this run saves nothing (or could not lock its folder): shown once the window can show it.
    std::optional<std::string> m_folder_notice;
    // The saved run's notice last seen: a new one is shown where the player looks.
    std::string m_saved_run_notice;
    // The profile's notice last seen, likewise.
    std::string m_profile_notice;
    Clock::time_point m_replay_start {};
    std::optional<Clock::time_point> m_replay_shown;
    bool m_replay_cancelled = false;
    bool m_screenshot_requested = false;
    bool m_upload = false;
    bool m_repaint = false;
    std::optional<Clock::time_point> m_last_present;

    // Per iteration.
    std::optional<std::string> m_status;
    bool m_settings_changed = false;
    bool m_window_settings_changed = false;
    bool m_had_event = false;
};

} // namespace quillon::desktop
