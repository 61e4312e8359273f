// The window loop's set-up, step by step, and the refresh calibration.

#include <algorithm>
#include <iostream>
#include <string_view>

#include <fmt/format.h>

#include "core/utf8.h"
#include "desktop/presentation.h"
#include "desktop/window_loop.h"
#include "render/frame.h"
#include "platform/process.h"
#include "platform/text.h"

namespace quillon::desktop {

Result<RendererPtr> make_renderer(SDL_Window* window, Vsync vsync)
{
    SDL_Renderer* renderer = SDL_CreateRenderer(window, -1, vsync == Vsync::On ? SDL_RENDERER_PRESENTVSYNC : 0);
    if (!renderer)
        return fail(fmt::format("could not create the renderer: {}", SDL_GetError()));
    return RendererPtr(renderer);
}

Result<TexturePtr> make_texture(SDL_Renderer* renderer, uint32_t w, uint32_t h)
{
    SDL_Texture* texture = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_RGB24, SDL_TEXTUREACCESS_STREAMING,
                                             static_cast<int>(w), static_cast<int>(h));
    if (!texture)
        return fail(SDL_GetError());
    return TexturePtr(texture);
}

Result<bool> WindowLoop::set_up()
{
    load_settings();
    // Another run keeps the folder: this one runs on what it read, as a run without a folder would.
    if (m_config.saving == settings::Saving::Off)
        m_config_path.reset();
    apply_config();
    start_art_load();
    TRY(open_window());
    if (!TRY(choose_pacing()))
        return false;
    start_present_log();
    TRY(start_gui());
    enable_play();
    TRY(open_pads());
    open_audio();
    start_clock();
    // The first picture: everything starts out of date.
    draw_scene();
    m_upload = m_repaint = true;
    return true;
}

// The settings file, or the defaults when there is none or it cannot be read.
void WindowLoop::load_settings()
{
    m_config_path = settings::config_path();
    // Screenshots go beside the settings, or into the current directory without a settings folder. Each is a
    // new file, so a run that saves nothing else still writes them.
    m_screenshot_folder
        = m_config_path ? m_config_path->parent_path() / "screenshots" : std::filesystem::path("screenshots");
    if (!m_config.folder_notice.empty())
        say(m_config.folder_notice);
    // A run that saves nothing is news in the window too; a lock that failed leaves saving on and their own
    // failures to the saves.
    if (m_config.saving == settings::Saving::Off)
        m_folder_notice = m_config.folder_notice;
    if (!m_config_path) {
        say(fmt::format("settings: no config directory; set {} to persist", settings::CONFIG_ENV));
        return;
    }
    auto loaded = settings::Settings::load(*m_config_path);
    if (!loaded) {
        // The player's file stays as it is: this run does not save over it.
        m_settings_kept = settings::Settings::kept_in_place(*m_config_path);
        std::string message
            = fmt::format("settings: could not read {}: {}; using defaults{}", platform::utf8(*m_config_path),
                          loaded.error(), m_settings_kept ? ", and the file is kept: settings are not saved" : "");
        say(message);
        // Changes that will not last are news in the window too, unless the folder's own notice says more.
        if (m_settings_kept && !m_folder_notice)
            m_folder_notice = std::move(message);
        return;
    }
    m_settings = std::move(loaded->settings);
    for (auto const& warning : loaded->warnings)
        say(fmt::format("{}: {}", platform::utf8(*m_config_path), warning));
}

// The command line over the settings, the host's options, the bindings and a frame of the settings' width.
void WindowLoop::apply_config()
{
    if (m_config.widescreen)
        m_settings.widescreen = true;
    if (loop::PlayHost* play = host())
        play->set_options(m_settings.game);
    std::vector<std::string> warnings;
    m_map = InputMap::from(m_settings, &warnings);
    for (auto const& warning : warnings)
        say(warning);
    m_frame = render::Frame(m_settings.frame_width());
}

std::string art_name(loop::LoadedArt const& art)
{
    return fmt::format("{} ({}x, {} tiles, {} player frames)", excerpt(art.name, NAME_SHOWN), art.scale,
                       art.replacement_count, art.player_frame_count);
}

// The art pack the settings name loads beside the window's set-up and the first ticks: a large pack takes
// seconds, and meanwhile the window shows the game's own art.
void WindowLoop::start_art_load()
{
    m_frame.smooth_wave_effects = m_settings.smooth_wave_effects;
    if (m_settings.art_pack.empty() || !m_hooks.art)
        return;
    m_art_loading.start([&library = *m_hooks.art, selection = m_settings.art_pack](
                            std::stop_token stop) { return library.load(selection, std::move(stop)); },
                        ArtLoad::Origin::Settings, m_settings.art_pack);
}

// A finished load is attached (a load the panel superseded never finishes); a failure leaves the artwork shown
// and says so in the window, on the error stream and in the panel.
Result<void> WindowLoop::collect_art()
{
    auto finished = m_art_loading.take();
    if (!finished)
        return {};
    Result<loop::LoadedArt>& art = finished->art;
    m_repaint = true;
    if (finished->origin == ArtLoad::Origin::Panel)
        return panel_art_loaded(finished->path, art);
    if (!art) {
        m_art_status = fmt::format("Could not load artwork: {}", art.error());
        say(m_art_status);
        set_toast(m_art_status);
        m_repaint = true;
        return {};
    }
    return install_art(std::move(*art));
}

// The panel's pack, loaded: it replaces the artwork shown and the setting names it.
Result<void> WindowLoop::panel_art_loaded(std::filesystem::path const& path, Result<loop::LoadedArt>& art)
{
    if (!art) {
        m_art_status = fmt::format("Could not load pack: {}", art.error());
        say(m_art_status);
        return {};
    }
    m_art_status = fmt::format("Loaded {} at {}x.", excerpt(art->name, NAME_SHOWN), art->scale);
    say(m_art_status);
    m_settings.art_pack = m_hooks.art->selection_value(path);
    save_settings();
    return install_art(std::move(*art));
}

// SDL, the window with its title and icon, and the render hints.
Result<void> WindowLoop::open_window()
{
    m_sdl = std::make_unique<SdlSession>();
    TRY(init_video());
    // SDL now turns a request to terminate into a quit, which saves on the way out; a closing terminal or
    // desktop session asks the same.
    platform::route_close_requests();
    m_plain_title = m_config.mode == loop::RunMode::Viewer ? "Quillon — Assets"
        : m_config.play()                                  ? "Quillon"
                                                           : "Quillon — Demo";
    // A scale too large for the display opens the largest window that fits, on the display.
    SDL_Rect const size = fitted_window(m_settings.frame_width(), m_settings.scale, usable_area(nullptr));
    Uint32 flags
        = SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI | (m_settings.fullscreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
    m_window.reset(
        SDL_CreateWindow(m_plain_title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, size.w, size.h, flags));
    if (!m_window)
        return fail(fmt::format("could not create the window: {}", SDL_GetError()));
    if (!m_settings.fullscreen)
        fit_window(m_window.get(), m_settings);
    // Where the pointer rests now: the window opening under it is no motion.
    Point pointer;
    SDL_GetGlobalMouseState(&pointer.x, &pointer.y);
    m_pointer = PointerWatch(pointer);
    m_shown_title = m_plain_title;
    TRY(set_icon(m_window.get()));

    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "0");
    if (!platform::environment_variable("SDL_RENDER_DRIVER"))
        SDL_SetHint(SDL_HINT_RENDER_DRIVER, "opengl");
    return {};
}

// The renderer, and display pacing only when vertical sync is asked for and the display runs at 60 Hz.
// False: the run ended during calibration.
Result<bool> WindowLoop::choose_pacing()
{
    auto const vsync_env = platform::environment_variable("QUILLON_VSYNC");
    bool vsync = vsync_env != "0";
    m_renderer = TRY(make_renderer(m_window.get(), vsync ? Vsync::On : Vsync::Off));
    TRY(fit_frame_to_window(m_frame, m_renderer.get(), m_settings));
    if (!vsync)
        return true;
    bool locked = TRY(calibrate());
    if (!m_window)
        return false; // quit during calibration
    if (locked) {
        m_pacing = Pacing::Display;
    } else {
        m_renderer.reset();
        m_renderer = TRY(make_renderer(m_window.get(), Vsync::Off));
    }
    return true;
}

Result<bool> WindowLoop::calibrate()
{
    draw_scene();
    auto native = m_frame.rgb();
    TexturePtr texture = TRY(make_texture(m_renderer.get(), m_frame.width(), GAME_HEIGHT));
    if (SDL_UpdateTexture(texture.get(), nullptr, native.data(), static_cast<int>(m_frame.width() * 3)) != 0)
        return fail(SDL_GetError());
    timing::RefreshProbe probe;
    std::optional<Clock::time_point> previous_end;
    while (true) {
        // Only a quit is taken here: keys, focus and window events stay queued for the loop, so a key pressed
        // while the display is measured still acts.
        SDL_PumpEvents();
        SDL_Event event;
        if (SDL_PeepEvents(&event, 1, SDL_GETEVENT, SDL_QUIT, SDL_QUIT) == 1) {
            texture.reset();
            m_renderer.reset();
            m_window.reset();
            return false;
        }
        SDL_SetRenderDrawColor(m_renderer.get(), 0, 0, 0, 255);
        SDL_RenderClear(m_renderer.get());
        SDL_Rect rect = TRY(game_rect(m_renderer.get(), m_settings));
        if (SDL_RenderCopy(m_renderer.get(), texture.get(), nullptr, &rect) != 0)
            return fail(SDL_GetError());
        auto start = Clock::now();
        SDL_RenderPresent(m_renderer.get());
        auto end = Clock::now();
        if (previous_end) {
            if (auto verdict = probe.observe(end - *previous_end, end - start))
                return *verdict;
        }
        previous_end = end;
    }
}

// One line a present on the error stream, for measuring pacing on a real display.
void WindowLoop::start_present_log()
{
    if (platform::environment_variable("QUILLON_PRESENT_LOG")) {
        say("present_us,period_us,ticks,pacing,audio_underrun_frames");
        m_log_start = Clock::now();
    }
}

// The texture, Dear ImGui, the CRT pass (its failure only turns it off) and the panel.
Result<void> WindowLoop::start_gui()
{
    TRY(recreate_texture());
    std::optional<std::filesystem::path> ini;
    if (m_config_path)
        ini = m_config_path->parent_path() / "imgui.ini";
    m_gui = TRY(Gui::create(m_renderer.get(), ini));
    if (auto crt = Crt::create(m_renderer.get()))
        m_crt = std::move(*crt);
    else
        m_crt = crt.error();
    m_panel_shown = m_config.devtools && m_hooks.companion;
    if (m_hooks.companion)
        m_hooks.companion->art_changed(m_art ? &*m_art : nullptr, m_art ? m_settings.art_pack : std::string());
    return {};
}

// A play run's tools with their save folder, and the host's saved run.
void WindowLoop::enable_play()
{
    loop::PlayHost* play = host();
    if (!play)
        return;
    // The host's files and the tools' slots are written off the window's thread from the start.
    play->set_writer(&m_writer);
    if (m_hooks.make_tools) {
        m_tools = m_hooks.make_tools(m_rom);
        std::optional<std::filesystem::path> saves;
        if (m_config_path)
            saves = m_config_path->parent_path() / "saves";
        if (m_tools) {
            m_tools->enable_disk_saves(*play, m_config.effects, saves);
            m_tools->watch_replays([this](uint64_t done, uint64_t total) { return replay_progress(done, total); });
        }
    }
    play->watch_replays([this](uint64_t done, uint64_t total) { return replay_progress(done, total); });
    std::optional<std::filesystem::path> progress;
    if (m_config_path)
        progress = m_config_path->parent_path() / "continue.qls";
    play->enable_progress(progress, m_rom, m_config.saved_run);
    m_play_enabled = true;
    // A saved run that cannot be continued is the title's notice; a toast would cover it there.
    m_saved_run_notice = play->saved_run_notice();
    if (!m_saved_run_notice.empty())
        say(m_saved_run_notice);
    // The profile screens say so too, but a player may play for hours without opening them.
    if (auto notice = play->profile_read_only()) {
        say(fmt::format("profile: {}; progress is not recorded in this run", *notice));
        m_profile_notice = *notice;
        m_title_notice = std::move(*notice);
    }
}

// Every game controller already plugged in; one that fails to open is skipped.
Result<void> WindowLoop::open_pads()
{
    if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0)
        return fail(SDL_GetError());
    int joysticks = SDL_NumJoysticks();
    if (joysticks < 0)
        return fail(SDL_GetError());
    for (int i = 0; i < joysticks; ++i)
        open_pad(i);
    return {};
}

// Sound, unless muted or in the asset viewer; without a device the run goes on silent.
void WindowLoop::open_audio()
{
    if (!m_config.mute && m_config.mode != loop::RunMode::Viewer) {
        auto audio = DesktopAudio::open();
        if (audio)
            m_audio = std::move(*audio);
        else
            say(fmt::format("Audio unavailable; running muted: {}", audio.error()));
    }
    m_floats.reserve(loop::TICK_SAMPLES);
}

// The tick clock from now, one present lead in; the audio waits while the window has no focus.
void WindowLoop::start_clock()
{
    m_clock = {};
    m_clock.advance(PRESENT_LEAD);
    m_previous = Clock::now();
    m_focused = (SDL_GetWindowFlags(m_window.get()) & SDL_WINDOW_INPUT_FOCUS) != 0;
    if (m_audio && !m_focused)
        m_audio->set_paused(true);
}

} // namespace quillon::desktop
