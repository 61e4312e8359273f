// The window loop's iteration as its list of steps, and the ticks it runs.

#include "desktop/window_loop.h"

#include <algorithm>
#include <thread>
#include <variant>

#include "desktop/presentation.h"
#include "loop/scene.h"
#include "render/frame.h"

namespace quillon::desktop {

Result<uint64_t> WindowLoop::run()
{
    // However the loop ended, by its own end or an error, the exit saves are made (desktop::run makes them after
    // a throw).
    Result<uint64_t> ran = run_loop();
    wind_up();
    return ran;
}

Result<uint64_t> WindowLoop::run_loop()
{
    if (!TRY(set_up()))
        return uint64_t(0);
    bool running = true;
    while (running)
        TRY(iteration(running));
    return m_tick.ticks;
}

Result<void> WindowLoop::iteration(bool& running)
{
    begin_iteration();
    collect_screenshot();
    TRY(collect_art());
    watch_folder();
    show_folder_notice();
    show_title_notice();
    watch_saved_run();
    watch_profile();
    collect_writes();
    expire_toast();
    tell_display_context();
    handle_events(running);
    if (!running)
        return {};
    TRY(update_title());

    auto reading = Clock::now();
    uint64_t real_ticks = advance_clock(reading);
    bool ticked = TRY(run_ticks(ticks_to_run(real_ticks)));
    if (m_scene.quit_requested()) {
        running = false;
        return {};
    }
    take_display_settings();
    TRY(reset_renderer());
    TRY(fit_to_window());
    if (ticked)
        redraw_after_ticks();
    TRY(upload());
    repaint_overlays(real_ticks);
    if (m_repaint || m_pacing == Pacing::Display) {
        TRY(present(reading, ticked));
        m_repaint = false;
    }
    if (limit_reached()) {
        running = false;
        return {};
    }
    sleep_until_tick(reading);
    return {};
}

// What one iteration finds out starts out unknown.
void WindowLoop::begin_iteration()
{
    m_settings_changed = m_window_settings_changed = m_had_event = false;
    m_status.reset();
}

// A screenshot written in the background is reported once it is done.
void WindowLoop::collect_screenshot()
{
    if (auto message = m_screenshots.poll()) {
        say(*message);
        set_toast(*message);
        m_repaint = true;
    }
}

// Why this run saves nothing shows over whatever comes first: the player may never reach the title.
void WindowLoop::show_folder_notice()
{
    if (!m_folder_notice)
        return;
    set_toast(std::move(*m_folder_notice));
    m_folder_notice.reset();
    m_repaint = true;
}

// A notice kept from the start shows once the title is on screen.
void WindowLoop::show_title_notice()
{
    loop::PlayHost* play = host();
    if (!m_title_notice || !play || play->mode_name() != "Title")
        return;
    set_toast(std::move(*m_title_notice));
    m_title_notice.reset();
    m_repaint = true;
}

// A toast shows for a few seconds only.
void WindowLoop::expire_toast()
{
    if (m_toast && Clock::now() >= m_toast->second) {
        m_toast.reset();
        m_repaint = true;
    }
}

// The host's Options screen shows the display settings and the CRT's state as they are now.
void WindowLoop::tell_display_context()
{
    if (loop::PlayHost* play = host())
        play->display_context(shown_display(), crt_error());
}

settings::DisplaySettings WindowLoop::shown_display() const
{
    settings::DisplaySettings display = m_settings.display();
    display.scale = fitting_scale(m_settings.frame_width(), m_settings.scale, usable_area(m_window.get()));
    return display;
}

// Every pending event; changed settings are saved even when the run ends in this batch, so no change is lost.
void WindowLoop::handle_events(bool& running)
{
    SDL_Event event;
    while (running && SDL_PollEvent(&event))
        handle_event(event, running);
    if (m_settings_changed) {
        save_settings();
        // Saved: the exit's save is for a change an exception kept from here.
        m_settings_changed = false;
        if (loop::PlayHost* play = host(); play && running)
            play->display_context(shown_display(), crt_error());
    }
}

// The ticks that fell due since the last reading, by the display's refresh or by the clock.
uint64_t WindowLoop::advance_clock(Clock::time_point reading)
{
    auto elapsed = reading - m_previous;
    uint64_t real_ticks = m_pacing == Pacing::Display ? m_clock.advance_display(elapsed) : m_clock.advance(elapsed);
    m_previous = reading;
    return real_ticks;
}

// None without focus; the tools may speed up, slow down or pause a play run.
uint64_t WindowLoop::ticks_to_run(uint64_t real_ticks)
{
    uint64_t ticks = !m_focused ? 0 : m_tools ? m_tools->scale_ticks(real_ticks) : real_ticks;
    if (!m_focused)
        m_unfocused_ticks += real_ticks;
    m_performance.ticks = uint32_t(std::min<uint64_t>(ticks, UINT32_MAX));
    m_performance.raster_ms = m_performance.resolve_ms = m_performance.upload_ms = 0;
    m_performance.upload_bytes = 0;
    return ticks;
}

// The ticks, each in the one tick order; true when at least one ran.
Result<bool> WindowLoop::run_ticks(uint64_t ticks)
{
    // Input stays suppressed after a capture or a bindings change until nothing mapped is physically held.
    if (m_release_inputs && physical_mask() == 0)
        m_release_inputs = false;
    if (!m_focused || m_rebinder) {
        // Presses made meanwhile are dropped, not saved for later.
        m_latch.take_tick();
        return false;
    }
    latch_input();
    m_gain = m_settings.gain();
    loop::TickParts const parts {
        .scene = m_scene, .soundtrack = m_soundtrack, .host = host(), .tools = m_tools.get(), .outputs = this
    };
    loop::InputChoice const choice { .scripted = m_config.scripted,
                                     .sound_demo = m_config.sound_demo(),
                                     .live = [this] { return m_latch.take_tick(); } };
    bool ticked = false;
    for (uint64_t i = 0; i < ticks; ++i) {
        TRY(loop::step_tick(parts, choice, m_frame.width(), m_tick));
        ticked = true;
        keep_game_options();
        if (frames_done() || m_scene.quit_requested())
            break;
    }
    return ticked;
}

// The held keys and pads into the latch, or nothing while a capture or a release suppresses input.
void WindowLoop::latch_input()
{
    if (m_capture || m_release_inputs) {
        m_keys.reset();
        m_latch.clear();
        return;
    }
    if (m_panel_shown && m_gui->wants_keyboard())
        m_keys.reset();
    m_latch.set_held(current_mask());
}

// The --frames limit: the ticks run, or, for a window that never gets focus and so runs no tick, the time of
// that many ticks passed without focus.
bool WindowLoop::limit_reached() const
{
    auto const& limit = m_config.frames;
    return limit && (m_tick.ticks >= *limit || (!m_focused && m_unfocused_ticks >= *limit));
}

// The host's game options reach the settings file, never as invincible.
void WindowLoop::keep_game_options()
{
    loop::PlayHost* play = host();
    if (!play)
        return;
    if (auto options = play->options()) {
        options->invincible = false;
        if (*options != m_settings.game) {
            m_settings.game = *options;
            save_settings();
        }
    }
}

Result<void> WindowLoop::scene_ticked(uint64_t, bool beep)
{
    if (beep && m_audio)
        m_audio->demo_remaining = BEEP_FRAMES;
    return {};
}

Result<void> WindowLoop::sound_rendered(std::span<int16_t const, loop::TICK_SAMPLES> samples, bool rendered)
{
    if (m_audio)
        m_audio->push_tick(samples, rendered, m_gain, m_floats);
    return {};
}

// Display changes made on the host's Options screen reach the settings, the window and the picture.
void WindowLoop::take_display_settings()
{
    loop::PlayHost* play = host();
    if (!play)
        return;
    auto display = play->take_display_settings();
    if (!display)
        return;
    // The screen was shown the scale the window shows: a change steps from it as F7 and F8 do, through the scales
    // that fit, and an unchanged one keeps the setting (a larger one waits for a larger display).
    auto const usable = usable_area(m_window.get());
    uint32_t const shown = fitting_scale(m_settings.frame_width(), m_settings.scale, usable);
    display->scale = display->scale == shown
        ? m_settings.scale
        : stepped_scale(m_settings.frame_width(), m_settings.scale, display->scale > shown, usable);
    settings::Settings before = m_settings;
    display->apply(m_settings);
    mark_window_settings(before);
    m_frame.smooth_wave_effects = m_settings.smooth_wave_effects;
    save_settings();
    // The screen shows what was taken, not what it asked for.
    tell_display_context();
    draw_scene();
    m_upload = m_repaint = true;
}

// GPU resources lost with the render targets or the device are rebuilt; the game is untouched.
Result<void> WindowLoop::reset_renderer()
{
    if (!m_reset_renderer)
        return {};
    m_reset_renderer = false;
    m_crt = std::string("Renderer reset");
    TRY(recreate_texture());
    TRY(m_gui->reset_textures(m_renderer.get()));
    if (m_hooks.companion)
        m_hooks.companion->images_lost();
    if (auto crt = Crt::create(m_renderer.get()))
        m_crt = std::move(*crt);
    else
        m_crt = crt.error();
    m_upload = m_repaint = true;
    return {};
}

// The frame follows the window's shape.
Result<void> WindowLoop::fit_to_window()
{
    if (TRY(fit_frame_to_window(m_frame, m_renderer.get(), m_settings))) {
        TRY(recreate_texture());
        draw_scene();
        m_upload = true;
    }
    return {};
}

// The picture after the ticks, timed for the overlay.
void WindowLoop::redraw_after_ticks()
{
    auto start = Clock::now();
    draw_scene();
    m_performance.raster_ms = ms_between(start, Clock::now());
    m_upload = true;
}

// A changed frame goes to the texture.
Result<void> WindowLoop::upload()
{
    if (!m_upload)
        return {};
    m_upload = false;
    Transfer transfer = TRY(m_buffers.upload(m_renderer.get(), m_texture.get(), m_crt, m_frame, m_settings, m_focused));
    m_performance.resolve_ms += transfer.resolve_ms;
    m_performance.upload_ms += transfer.upload_ms;
    m_performance.upload_bytes += transfer.bytes;
    m_repaint = true;
    return {};
}

// The panel, the overlay and a toast change with time and input, so they repaint when either moved on.
void WindowLoop::repaint_overlays(uint64_t real_ticks)
{
    if ((m_panel_shown || m_performance.visible || m_toast || m_rebinder) && (real_ticks > 0 || m_had_event))
        m_repaint = true;
}

// Under clock pacing, sleep until the next tick falls due.
void WindowLoop::sleep_until_tick(Clock::time_point reading)
{
    if (m_pacing != Pacing::Clock)
        return;
    auto wait = m_clock.until_tick() - (Clock::now() - reading);
    if (wait > Clock::duration::zero())
        std::this_thread::sleep_for(wait);
}

std::optional<std::string> WindowLoop::crt_error() const
{
    if (auto const* error = std::get_if<std::string>(&m_crt))
        return *error;
    return std::nullopt;
}

std::vector<Pad const*> const& WindowLoop::pad_list() const
{
    m_pad_view.clear();
    for (auto const& pad : m_pads)
        m_pad_view.push_back(pad.get());
    return m_pad_view;
}

void WindowLoop::set_toast(std::string text) { m_toast = std::pair { std::move(text), Clock::now() + TOAST_TIME }; }

void WindowLoop::report(std::string text)
{
    m_status = text;
    if (text.empty())
        return;
    say(text);
    set_toast(std::move(text));
    m_repaint = true;
}

// Said at once; whether it reached the file is said when the write that carries it is done.
void WindowLoop::report_setting(std::string text)
{
    if (m_config_path) {
        m_setting_report = text;
        m_setting_job.reset();
    }
    report(std::move(text));
}

void WindowLoop::draw_scene() { m_scene.draw(m_frame); }

void WindowLoop::open_pad(int device_index)
{
    if (!SDL_IsGameController(device_index))
        return;
    SDL_JoystickID id = SDL_JoystickGetDeviceInstanceID(device_index);
    for (auto const& pad : m_pads)
        if (pad->id == id)
            return;
    if (SDL_GameController* controller = SDL_GameControllerOpen(device_index))
        m_pads.push_back(
            std::make_unique<SdlPad>(controller, SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(controller))));
}

Result<void> WindowLoop::recreate_texture()
{
    m_texture.reset();
    m_texture = TRY(make_texture(m_renderer.get(), m_frame.output_width(), m_frame.output_height()));
    return {};
}

} // namespace quillon::desktop
