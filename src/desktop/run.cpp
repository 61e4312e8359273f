#include "desktop/run.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <thread>
#include <vector>

#include <fmt/format.h>

#include "desktop/audio.h"
#include "desktop/capture.h"
#include "desktop/crt.h"
#include "desktop/gui.h"
#include "desktop/input.h"
#include "desktop/presentation.h"
#include "desktop/transfer.h"
#include "entry/options.h"
#include "entry/scene.h"
#include "entry/sound_tick.h"
#include "render/frame.h"
#include "settings/rebinder.h"
#include "timing/clock.h"
#include "viewer/scene/effect_switches.h"

namespace quillon::desktop {

namespace {

using Clock = std::chrono::steady_clock;
using settings::Settings;

constexpr auto PRESENT_LEAD = std::chrono::milliseconds(5);
constexpr auto TOAST_TIME = std::chrono::seconds(5);
constexpr uint64_t CHECKPOINT_TICKS = 300;

enum class Pacing { Display, Clock };

struct SdlPad final : Pad {
    SDL_GameController* controller = nullptr;
    SDL_JoystickID id = -1;

    SdlPad(SDL_GameController* c, SDL_JoystickID i) : controller(c), id(i) { }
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

struct SdlSession {
    ~SdlSession() { SDL_Quit(); }
};
struct WindowDeleter {
    void operator()(SDL_Window* w) const { SDL_DestroyWindow(w); }
};
struct RendererDeleter {
    void operator()(SDL_Renderer* r) const { SDL_DestroyRenderer(r); }
};
struct TextureDeleter {
    void operator()(SDL_Texture* t) const { SDL_DestroyTexture(t); }
};
using WindowPtr = std::unique_ptr<SDL_Window, WindowDeleter>;
using RendererPtr = std::unique_ptr<SDL_Renderer, RendererDeleter>;
using TexturePtr = std::unique_ptr<SDL_Texture, TextureDeleter>;

Result<RendererPtr> make_renderer(SDL_Window* window, bool vsync)
{
    SDL_Renderer* renderer = SDL_CreateRenderer(window, -1, vsync ? SDL_RENDERER_PRESENTVSYNC : 0);
    if (!renderer)
        return fail(fmt::format("could not create the renderer: {}", SDL_GetError()));
    return RendererPtr(renderer);
}

Result<TexturePtr> make_texture(SDL_Renderer* renderer, uint32_t w, uint32_t h)
{
    SDL_Texture* texture = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_RGB24, SDL_TEXTUREACCESS_STREAMING, static_cast<int>(w),
        static_cast<int>(h));
    if (!texture)
        return fail(SDL_GetError());
    return TexturePtr(texture);
}

float ms_between(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<float, std::milli>(b - a).count(); }

// Everything the window loop owns for one run. Members are destroyed in
// reverse order: GPU objects before the renderer, the renderer before the window.
class Loop {
public:
    Loop(entry::Options const& options, std::span<uint8_t const> rom, entry::Scene& scene, render::Frame& frame,
        entry::TickSound* soundtrack, Hooks const& hooks)
        : m_options(options), m_rom(rom), m_scene(scene), m_frame(frame), m_soundtrack(soundtrack), m_hooks(hooks)
    {
    }

    Result<uint64_t> run();

private:
    Result<bool> set_up(); // false: the run ended during calibration
    Result<bool> calibrate();
    Result<void> iteration(bool& running);
    void handle_event(SDL_Event const& event, bool& running);
    void handle_key(SDL_Event const& event, bool& running);
    Result<void> present(Clock::time_point reading, bool ticked);
    bool handle_capture(SDL_Event const& event);
    Result<void> panel_frame(SDL_Rect rect, char const* renderer_name);
    void apply_settings_change(Settings const& before);
    uint16_t physical_mask() const { return m_map.mask(m_physical_keys, pad_list(), m_settings.controller); }
    void set_toast(std::string text);
    void say(std::string const& text) { std::cerr << text << '\n'; }
    uint16_t current_mask() const { return m_map.mask(m_keys, pad_list(), m_settings.controller); }
    std::vector<Pad const*> const& pad_list() const;
    PlayHost* host() const { return m_options.play ? m_hooks.play : nullptr; }
    void draw_scene() { m_scene.draw(m_frame); }
    Result<void> recreate_texture();
    Result<void> update_title();
    void open_pad(int device_index);

    entry::Options const& m_options;
    std::span<uint8_t const> m_rom;
    entry::Scene& m_scene;
    render::Frame& m_frame;
    entry::TickSound* m_soundtrack;
    Hooks const& m_hooks;

    std::optional<std::filesystem::path> m_config;
    Settings m_settings;
    InputMap m_map;
    std::string m_plain_title;
    std::string m_shown_title;
    std::string m_art_status;
    std::string m_art_name = "Original";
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
    std::unique_ptr<Tools> m_tools;

    Performance m_performance;
    Capture m_screenshots;
    Buffers m_buffers;
    KeySet m_keys;
    KeySet m_physical_keys;
    InputLatch m_latch;
    timing::FixedClock m_clock;
    Clock::time_point m_previous;
    uint64_t m_total_ticks = 0;
    bool m_focused = false;
    uint64_t m_unfocused_ticks = 0; // ticks that fell due without focus
    std::optional<settings::Rebinder> m_rebinder;
    std::optional<std::pair<input::Button, settings::Device>> m_capture;
    bool m_panel_shown = false;
    bool m_text_input_active = false;
    bool m_release_inputs = false;
    bool m_escape_pause = false;
    std::array<int16_t, entry::TICK_SAMPLES> m_samples {};
    std::vector<float> m_floats;
    bool m_reset_renderer = false;
    std::optional<std::pair<std::string, Clock::time_point>> m_toast;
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

std::vector<Pad const*> const& Loop::pad_list() const
{
    m_pad_view.clear();
    for (auto const& pad : m_pads)
        m_pad_view.push_back(pad.get());
    return m_pad_view;
}

void Loop::set_toast(std::string text) { m_toast = std::pair { std::move(text), Clock::now() + TOAST_TIME }; }

void Loop::open_pad(int device_index)
{
    if (!SDL_IsGameController(device_index))
        return;
    SDL_JoystickID id = SDL_JoystickGetDeviceInstanceID(device_index);
    for (auto const& pad : m_pads)
        if (pad->id == id)
            return;
    if (SDL_GameController* controller = SDL_GameControllerOpen(device_index))
        m_pads.push_back(std::make_unique<SdlPad>(controller, SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(controller))));
}

Result<void> Loop::recreate_texture()
{
    m_texture.reset();
    m_texture = TRY(make_texture(m_renderer.get(), m_frame.output_width(), m_frame.output_height()));
    return {};
}

Result<bool> Loop::set_up()
{
    // 1. Settings.
    m_config = settings::config_path();
    if (m_config) {
        auto loaded = Settings::load(*m_config);
        if (loaded) {
            m_settings = std::move(loaded->settings);
            for (auto const& warning : loaded->warnings)
                say(fmt::format("{}: {}", m_config->string(), warning));
        } else {
            say(fmt::format("settings: could not read {}: {}; using defaults", m_config->string(), loaded.error()));
        }
    } else {
        say(fmt::format("settings: no config directory; set {} to persist", settings::CONFIG_ENV));
    }
    // 2.
    if (m_options.widescreen)
        m_settings.widescreen = true;
    if (PlayHost* play = host())
        play->set_options(m_settings.game);
    // 3.
    std::vector<std::string> warnings;
    m_map = InputMap::from(m_settings, &warnings);
    for (auto const& warning : warnings)
        say(warning);
    m_frame = render::Frame(m_settings.frame_width());
    // 4.
    if (!m_settings.art_pack.empty() && m_hooks.art) {
        auto art = m_hooks.art->load(m_settings.art_pack);
        if (art) {
            art->attach(m_frame);
            m_art_name = fmt::format("{} ({}x, {} tiles, {} player frames)", art->name, art->scale, art->replacement_count,
                art->player_frame_count);
        } else
            m_art_status = fmt::format("Could not load artwork: {}", art.error());
    }
    m_frame.smooth_wave_effects = m_settings.smooth_wave_effects;

    // 5.
    m_sdl = std::make_unique<SdlSession>();
    TRY(init_video());
    m_plain_title = m_options.assets ? "Quillon — Assets" : m_options.play ? "Quillon" : "Quillon — Demo";
    uint32_t scale = std::clamp(m_settings.scale, settings::MIN_SCALE, settings::MAX_SCALE);
    Uint32 flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI | (m_settings.fullscreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
    m_window.reset(SDL_CreateWindow(m_plain_title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
        static_cast<int>(m_settings.frame_width() * scale), static_cast<int>(GAME_HEIGHT * scale), flags));
    if (!m_window)
        return fail(fmt::format("could not create the window: {}", SDL_GetError()));
    m_shown_title = m_plain_title;
    TRY(set_icon(m_window.get()));

    // 6.
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "0");
    if (!std::getenv("SDL_RENDER_DRIVER"))
        SDL_SetHint(SDL_HINT_RENDER_DRIVER, "opengl");

    // 7. and 8.
    char const* vsync_env = std::getenv("QUILLON_VSYNC");
    bool vsync = !(vsync_env && std::string_view(vsync_env) == "0");
    m_renderer = TRY(make_renderer(m_window.get(), vsync));
    TRY(fit_frame_to_window(m_frame, m_renderer.get(), m_settings));
    if (vsync) {
        bool locked = TRY(calibrate());
        if (!m_window)
            return false; // quit during calibration
        if (locked) {
            m_pacing = Pacing::Display;
        } else {
            m_renderer.reset();
            m_renderer = TRY(make_renderer(m_window.get(), false));
        }
    }
    // 9.
    if (std::getenv("QUILLON_PRESENT_LOG")) {
        say("present_us,period_us,ticks,pacing,audio_underrun_frames");
        m_log_start = Clock::now();
    }

    // 10.
    TRY(recreate_texture());
    std::optional<std::filesystem::path> ini;
    if (m_config)
        ini = m_config->parent_path() / "imgui.ini";
    m_gui = TRY(Gui::create(m_window.get(), m_renderer.get(), ini));
    if (auto crt = Crt::create(m_renderer.get()))
        m_crt = std::move(*crt);
    else
        m_crt = crt.error();

    m_panel_shown = m_options.devtools && m_hooks.companion;

    // 11.
    m_screenshot_folder = m_config ? m_config->parent_path() / "screenshots" : std::filesystem::path("screenshots");

    // 12.
    if (PlayHost* play = host()) {
        if (m_hooks.make_tools) {
            m_tools = m_hooks.make_tools(m_rom);
            viewer::scene::EffectSwitches effects { true, true, true, true };
            for (auto const& name : m_options.disabled_effects)
                if (auto const effect = viewer::scene::effect_named(name))
                    effects[*effect] = false;
            std::optional<std::filesystem::path> saves;
            if (m_config)
                saves = m_config->parent_path() / "saves";
            if (m_tools)
                m_tools->enable_disk_saves(*play, effects, saves);
        }
        std::optional<std::filesystem::path> progress;
        if (m_config)
            progress = m_config->parent_path() / "continue.qls";
        play->enable_progress(progress, m_rom);
    }

    // 13.
    if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0)
        return fail(SDL_GetError());
    int joysticks = SDL_NumJoysticks();
    if (joysticks < 0)
        return fail(SDL_GetError());
    for (int i = 0; i < joysticks; ++i)
        open_pad(i);

    // 14.
    if (!m_options.mute && !m_options.assets) {
        auto audio = DesktopAudio::open();
        if (audio)
            m_audio = std::move(*audio);
        else
            say(fmt::format("Audio unavailable; running muted: {}", audio.error()));
    }
    m_floats.reserve(entry::TICK_SAMPLES);

    // 15.
    m_clock = {};
    m_clock.advance(PRESENT_LEAD);
    m_previous = Clock::now();
    m_focused = (SDL_GetWindowFlags(m_window.get()) & SDL_WINDOW_INPUT_FOCUS) != 0;
    if (m_audio && !m_focused)
        m_audio->set_paused(true);

    // 16.
    draw_scene();
    m_upload = m_repaint = true;
    return true;
}

Result<bool> Loop::calibrate()
{
    draw_scene();
    auto native = m_frame.rgb();
    TexturePtr texture = TRY(make_texture(m_renderer.get(), m_frame.width(), GAME_HEIGHT));
    if (SDL_UpdateTexture(texture.get(), nullptr, native.data(), static_cast<int>(m_frame.width() * 3)) != 0)
        return fail(SDL_GetError());
    timing::RefreshProbe probe;
    std::optional<Clock::time_point> previous_end;
    while (true) {
        SDL_Event event;
        while (SDL_PollEvent(&event)) {
            if (event.type == SDL_QUIT) {
                texture.reset();
                m_renderer.reset();
                m_window.reset();
                return false;
            }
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

void Loop::handle_key(SDL_Event const& event, bool& running)
{
    SDL_Scancode key = event.key.keysym.scancode;
    switch (key) {
    case SDL_SCANCODE_ESCAPE:
        if (PlayHost* play = host()) {
            if (play->mode_name() == "Game")
                m_escape_pause = true;
            else
                play->menu_event(MenuBack {});
        } else {
            running = false;
        }
        break;
    case SDL_SCANCODE_F1:
        if (!m_hooks.companion)
            break;
        m_panel_shown = !m_panel_shown;
        if (m_capture) {
            m_capture.reset();
            m_release_inputs = true;
        }
        m_keys.reset();
        m_latch.clear();
        m_status = m_tools && m_tools->paused() && !m_panel_shown ? "PAUSED by dev tools (F1)" : "";
        m_repaint = true;
        break;
    case SDL_SCANCODE_F3:
        m_capture.reset();
        m_rebinder.emplace(m_settings);
        break;
    case SDL_SCANCODE_F5:
        if (m_tools && host()) {
            m_tools->save(*host(), m_total_ticks);
            m_status = m_tools->status();
        }
        break;
    case SDL_SCANCODE_F6:
        if (m_tools && host()) {
            m_tools->load(*host());
            draw_scene();
            m_upload = true;
            m_status = m_tools->status();
        }
        break;
    case SDL_SCANCODE_F7:
    case SDL_SCANCODE_F8:
        if (key == SDL_SCANCODE_F7)
            m_settings.scale = std::max(settings::MIN_SCALE, std::min(m_settings.scale, settings::MAX_SCALE + 1) - 1);
        else
            m_settings.scale = std::min(settings::MAX_SCALE, std::max(m_settings.scale, settings::MIN_SCALE - 1) + 1);
        if (!m_settings.fullscreen)
            m_window_settings_changed = true;
        m_status = fmt::format("scale {}x", m_settings.scale);
        m_settings_changed = true;
        m_repaint = true;
        break;
    case SDL_SCANCODE_F9:
    case SDL_SCANCODE_F10: {
        int volume = m_settings.volume + (key == SDL_SCANCODE_F9 ? -10 : 10);
        m_settings.volume = static_cast<uint8_t>(std::clamp(volume, 0, int(settings::MAX_VOLUME)));
        m_status = fmt::format("volume {}%", m_settings.volume);
        m_settings_changed = true;
        break;
    }
    case SDL_SCANCODE_F11:
        m_settings.fullscreen = !m_settings.fullscreen;
        m_window_settings_changed = true;
        m_settings_changed = true;
        m_repaint = true;
        break;
    default:
        break;
    }
}

void Loop::handle_event(SDL_Event const& event, bool& running)
{
    m_had_event = true;
    // 1. Lost GPU resources are rebuilt after the events.
    if (event.type == SDL_RENDER_TARGETS_RESET || event.type == SDL_RENDER_DEVICE_RESET) {
        m_reset_renderer = true;
        return;
    }
    // 2. What is physically held, kept even while the game's keys are cleared.
    if (event.type == SDL_KEYDOWN)
        m_physical_keys.set(event.key.keysym.scancode);
    else if (event.type == SDL_KEYUP)
        m_physical_keys.reset(event.key.keysym.scancode);
    else if (event.type == SDL_WINDOWEVENT && event.window.event == SDL_WINDOWEVENT_FOCUS_LOST)
        m_physical_keys.reset();

    // 3. The overlay and screenshots work everywhere, binding flows included.
    if (event.type == SDL_KEYDOWN && !event.key.repeat && m_focused) {
        SDL_Scancode key = event.key.keysym.scancode;
        if (key == SDL_SCANCODE_F2 || key == SDL_SCANCODE_F12) {
            if (key == SDL_SCANCODE_F2)
                m_performance.visible = !m_performance.visible;
            else
                m_screenshot_requested = true;
            m_repaint = true;
            return;
        }
    }

    // 4. A single binding being captured for the panel.
    if (m_capture && handle_capture(event))
        return;
    // 5. The panel's text fields keep typed keys from the game.
    if (m_panel_shown) {
        m_gui->handle_event(event);
        if (!m_capture && !m_rebinder && m_gui->wants_keyboard() && event.type == SDL_KEYDOWN) {
            SDL_Scancode key = event.key.keysym.scancode;
            if (!is_reserved_key(key) || key == SDL_SCANCODE_ESCAPE || key == SDL_SCANCODE_BACKSPACE)
                return;
        }
    }

    // 6. The pointer in menus.
    PlayHost* play = host();
    if (m_focused && play && !m_rebinder && !m_capture && !m_panel_shown) {
        if (event.type == SDL_MOUSEMOTION || event.type == SDL_MOUSEBUTTONDOWN) {
            bool button = event.type == SDL_MOUSEBUTTONDOWN;
            if (!button || event.button.button == SDL_BUTTON_LEFT || event.button.button == SDL_BUTTON_RIGHT) {
                int window_w = 0, window_h = 0, output_w = 0, output_h = 0;
                SDL_GetWindowSize(m_window.get(), &window_w, &window_h);
                SDL_GetRendererOutputSize(m_renderer.get(), &output_w, &output_h);
                SDL_Rect rect = presentation_rect(static_cast<uint32_t>(std::max(output_w, 0)), static_cast<uint32_t>(std::max(output_h, 0)), m_settings);
                double curvature = m_settings.crt && live_crt(m_crt) ? m_settings.crt_curvature * 0.0018 : 0.0;
                int32_t x = button ? event.button.x : event.motion.x;
                int32_t y = button ? event.button.y : event.motion.y;
                if (auto point = menu_point(x, y, static_cast<uint32_t>(std::max(window_w, 0)), static_cast<uint32_t>(std::max(window_h, 0)),
                        static_cast<uint32_t>(std::max(output_w, 0)), static_cast<uint32_t>(std::max(output_h, 0)), rect, m_frame.width(), curvature)) {
                    if (button)
                        play->menu_event(MenuClick { point->x, point->y, event.button.button == SDL_BUTTON_RIGHT });
                    else
                        play->menu_event(MenuHover { point->x, point->y });
                    draw_scene();
                    m_upload = true;
                }
            }
        } else if (event.type == SDL_MOUSEWHEEL) {
            int32_t delta = event.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? event.wheel.y : -event.wheel.y;
            play->menu_event(MenuScroll { delta });
            draw_scene();
            m_upload = true;
        }
    }

    // 7. The main handling.
    switch (event.type) {
    case SDL_QUIT:
        running = false;
        break;
    case SDL_CONTROLLERBUTTONDOWN:
        if (m_focused && m_rebinder) {
            char const* name = SDL_GameControllerGetStringForButton(static_cast<SDL_GameControllerButton>(event.cbutton.button));
            if (name)
                m_rebinder->assign(settings::Device::Gamepad, name);
        }
        break;
    case SDL_KEYDOWN:
        if (!m_focused)
            break;
        m_keys.set(event.key.keysym.scancode);
        if (event.key.repeat)
            break;
        if (m_rebinder) {
            SDL_Scancode key = event.key.keysym.scancode;
            if (key == SDL_SCANCODE_ESCAPE) {
                m_rebinder.reset();
                m_latch.set_held(current_mask());
                m_latch.take_tick();
                m_status = "";
            } else if (key == SDL_SCANCODE_BACKSPACE) {
                m_rebinder->skip();
            } else if (auto name = bindable_key_name(key)) {
                m_rebinder->assign(settings::Device::Keyboard, *name);
            }
        } else {
            handle_key(event, running);
        }
        break;
    case SDL_KEYUP:
        m_keys.reset(event.key.keysym.scancode);
        break;
    case SDL_CONTROLLERDEVICEADDED:
        open_pad(event.cdevice.which);
        break;
    case SDL_CONTROLLERDEVICEREMOVED:
        std::erase_if(m_pads, [&](auto const& pad) { return pad->id == event.cdevice.which; });
        break;
    case SDL_WINDOWEVENT:
        if (event.window.event == SDL_WINDOWEVENT_FOCUS_LOST) {
            m_focused = false;
            m_keys.reset();
            m_latch.clear();
            m_escape_pause = false;
            if (m_audio)
                m_audio->set_paused(true);
            m_upload = true;
        } else if (event.window.event == SDL_WINDOWEVENT_FOCUS_GAINED) {
            m_focused = true;
            // Time spent away is discarded: no backlog of ticks.
            m_clock = {};
            m_clock.advance(PRESENT_LEAD);
            m_previous = Clock::now();
            if (m_audio)
                m_audio->set_paused(false);
            m_upload = true;
        } else {
            m_repaint = true;
        }
        break;
    default:
        break;
    }

    // 8. A finished rebinding is applied; keys still held must not act as presses.
    if (m_rebinder && m_rebinder->is_done()) {
        m_rebinder->apply(m_settings);
        m_rebinder.reset();
        m_map = InputMap::from(m_settings);
        m_latch.set_held(current_mask());
        m_latch.take_tick();
        m_status = "controls saved";
        m_settings_changed = true;
    }
    // 9.
    if (m_focused && !m_rebinder)
        m_latch.set_held(current_mask());
}

bool Loop::handle_capture(SDL_Event const& event)
{
    auto [button, device] = *m_capture;
    std::optional<std::optional<std::string>> yielded; // a name, or an emptied binding
    if (event.type == SDL_KEYDOWN && !event.key.repeat && m_focused && event.key.keysym.scancode != SDL_SCANCODE_F1) {
        SDL_Scancode key = event.key.keysym.scancode;
        if (key == SDL_SCANCODE_ESCAPE) {
            m_capture.reset();
            m_release_inputs = true;
            return true;
        }
        if (key == SDL_SCANCODE_BACKSPACE)
            yielded = std::optional<std::string>();
        else if (device == settings::Device::Keyboard)
            if (auto name = bindable_key_name(key))
                yielded = name;
    } else if (event.type == SDL_CONTROLLERBUTTONDOWN && m_focused && device == settings::Device::Gamepad) {
        for (auto const& pad : m_pads) {
            if (pad->id != event.cbutton.which || (!m_settings.controller.empty() && pad->name() != m_settings.controller))
                continue;
            if (char const* name = SDL_GameControllerGetStringForButton(static_cast<SDL_GameControllerButton>(event.cbutton.button)))
                yielded = std::optional<std::string>(name);
        }
    }
    if (!yielded)
        return false; // F5, F6 and the others still act during a capture
    if (*yielded)
        m_settings.bindings(device).assign(button, **yielded);
    else
        m_settings.bindings(device).set(button, {});
    m_capture.reset();
    m_release_inputs = true;
    m_keys.reset();
    m_latch.clear();
    m_map = InputMap::from(m_settings);
    m_settings_changed = true;
    return true;
}

void Loop::apply_settings_change(Settings const& before)
{
    if (PlayHost* play = host(); play && before.game != m_settings.game) {
        game_types::GameOptions options = play->options().value_or(m_settings.game);
        options.control = m_settings.game.control;
        play->set_options(options);
    }
    if (before.fullscreen != m_settings.fullscreen
        || (!m_settings.fullscreen && (before.scale != m_settings.scale || before.widescreen != m_settings.widescreen)))
        m_window_settings_changed = true;
    m_map = InputMap::from(m_settings);
    if (before.smooth_wave_effects != m_settings.smooth_wave_effects) {
        m_frame.smooth_wave_effects = m_settings.smooth_wave_effects;
        draw_scene();
    }
    if (before.keyboard != m_settings.keyboard || before.gamepad != m_settings.gamepad || before.controller != m_settings.controller) {
        m_keys.reset();
        m_latch.clear();
        m_release_inputs = true;
    }
    save_settings(m_config, m_settings);
    m_upload = true;
}

Result<void> Loop::panel_frame(SDL_Rect rect, char const* renderer_name)
{
    Settings before = m_settings;
    PanelInfo info;
    info.art_name = m_art_name;
    info.art_status = m_art_status;
    info.ticks = m_total_ticks;
    for (auto const& pad : m_pads)
        info.controllers.emplace_back(pad->name());
    info.capture = m_capture;
    info.held = physical_mask();
    for (auto const& pad : m_pads) {
        if (m_settings.controller.empty() || pad->name() == m_settings.controller) {
            info.axes = { pad->axis(SDL_CONTROLLER_AXIS_LEFTX), pad->axis(SDL_CONTROLLER_AXIS_LEFTY) };
            break;
        }
    }
    info.track = "None";
    info.audio_available = m_audio != nullptr;
    info.queued_audio = m_audio ? m_audio->producer().queued_frames() : 0;
    info.underruns = m_audio ? m_audio->producer().underrun_frames() : 0;

    std::optional<std::string> toast;
    if (m_toast)
        toast = m_toast->first;
    PanelActions actions;
    TRY(m_gui->draw([&] {
        m_performance.show(m_frame.output_width(), m_frame.output_height(), rect.w, rect.h, renderer_name);
        actions = m_hooks.companion->show(m_settings, info);
        feedback(toast);
    }));
    if (actions.capture) {
        m_capture = actions.capture;
        m_keys.reset();
        m_latch.clear();
    }
    bool wants_text = m_gui->wants_text();
    if (wants_text != m_text_input_active) {
        if (wants_text)
            SDL_StartTextInput();
        else
            SDL_StopTextInput();
        m_text_input_active = wants_text;
    }
    if (!(m_settings == before))
        apply_settings_change(before);
    if (actions.scene_changed) {
        draw_scene();
        m_upload = true;
    }
    return {};
}

Result<void> Loop::update_title()
{
    std::string title;
    if (m_rebinder) {
        if (auto prompt = m_rebinder->prompt())
            title = fmt::format("Quillon — Bind {} ({}/{}): press key/button | Backspace: keep | Esc: cancel", prompt->label,
                prompt->step, prompt->total);
    }
    if (title.empty()) {
        if (!m_status)
            return {};
        title = m_status->empty() ? m_plain_title : fmt::format("{} | {}", m_plain_title, *m_status);
    }
    if (title == m_shown_title)
        return {};
    TRY(set_title(m_window.get(), title));
    m_shown_title = std::move(title);
    return {};
}

Result<void> Loop::present(Clock::time_point reading, bool ticked)
{
    SDL_Renderer* renderer = m_renderer.get();
    SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
    if (SDL_RenderClear(renderer) != 0)
        return fail(SDL_GetError());
    SDL_Rect rect = TRY(game_rect(renderer, m_settings));

    auto submit_start = Clock::now();
    auto fallback = TRY(draw(renderer, m_texture.get(), m_crt, m_frame, m_settings, m_focused, m_buffers));
    if (fallback) {
        m_performance.resolve_ms += fallback->resolve_ms;
        m_performance.upload_ms += fallback->upload_ms;
        m_performance.upload_bytes += fallback->bytes;
    }
    m_performance.submit_ms = ms_between(submit_start, Clock::now());

    // The screenshot holds the picture alone, before any overlay.
    if (m_screenshot_requested) {
        m_screenshot_requested = false;
        auto requested = m_screenshots.request(renderer, rect, m_screenshot_folder);
        if (!requested) {
            std::string message = fmt::format("Screenshot failed: {}", requested.error());
            say(message);
            set_toast(message);
        }
    }

    SDL_RendererInfo info {};
    SDL_GetRendererInfo(renderer, &info);
    if (m_panel_shown) {
        TRY(panel_frame(rect, info.name));
    } else {
        if (m_performance.visible || m_toast) {
            std::optional<std::string> toast;
            if (m_toast)
                toast = m_toast->first;
            TRY(m_gui->draw([&] {
                m_performance.show(m_frame.output_width(), m_frame.output_height(), rect.w, rect.h, info.name);
                feedback(toast);
            }));
        }
        if (m_text_input_active || SDL_IsTextInputActive()) {
            SDL_StopTextInput();
            m_text_input_active = false;
        }
    }

    if (m_pacing == Pacing::Clock && ticked) {
        // Present a fixed lead after the tick fell due.
        auto deadline = reading + PRESENT_LEAD - m_clock.since_tick();
        auto now = Clock::now();
        if (deadline > now)
            std::this_thread::sleep_for(deadline - now);
    }

    auto present_start = Clock::now();
    SDL_RenderPresent(renderer);
    auto present_end = Clock::now();
    m_performance.present_ms = ms_between(present_start, present_end);
    if (m_last_present) {
        auto period = present_end - *m_last_present;
        double period_ms = std::chrono::duration<double, std::milli>(period).count();
        m_performance.observe(period_ms);
        if (m_hooks.companion)
            m_hooks.companion->observe_present(period_ms);
        if (m_log_start) {
            using std::chrono::duration_cast;
            using std::chrono::microseconds;
            say(fmt::format("{},{},{},{},{}", duration_cast<microseconds>(present_end - *m_log_start).count(),
                duration_cast<microseconds>(period).count(), m_total_ticks, m_pacing == Pacing::Display ? "display" : "clock",
                m_audio ? m_audio->producer().underrun_frames() : 0));
        }
    }
    m_last_present = present_end;

    if (m_window_settings_changed) {
        TRY(apply_window_settings(renderer, m_settings));
        m_upload = m_repaint = true;
    }
    return {};
}

Result<void> Loop::iteration(bool& running)
{
    // 1.
    m_settings_changed = m_window_settings_changed = m_had_event = false;
    m_status.reset();
    // 2.
    if (auto message = m_screenshots.poll()) {
        say(*message);
        set_toast(*message);
        m_repaint = true;
    }
    // 3.
    if (m_toast && Clock::now() >= m_toast->second) {
        m_toast.reset();
        m_repaint = true;
    }
    // 4.
    PlayHost* play = host();
    auto crt_error = [&]() -> std::optional<std::string> {
        if (auto* error = std::get_if<std::string>(&m_crt))
            return *error;
        return std::nullopt;
    };
    if (play)
        play->display_context(m_settings.display(), crt_error());
    // 5.
    SDL_Event event;
    while (running && SDL_PollEvent(&event))
        handle_event(event, running);
    // 6. Saved even when the run ends in this batch of events: no change is lost.
    if (m_settings_changed) {
        save_settings(m_config, m_settings);
        if (play && running)
            play->display_context(m_settings.display(), crt_error());
    }
    if (!running)
        return {};
    // 7.
    TRY(update_title());

    // 8.
    auto reading = Clock::now();
    auto elapsed = reading - m_previous;
    uint64_t real_ticks = m_pacing == Pacing::Display ? m_clock.advance_display(elapsed) : m_clock.advance(elapsed);
    m_previous = reading;
    // 9.
    uint64_t ticks = !m_focused ? 0 : m_tools ? m_tools->scale_ticks(real_ticks) : real_ticks;
    if (!m_focused)
        m_unfocused_ticks += real_ticks;
    m_performance.ticks = ticks;
    m_performance.raster_ms = m_performance.resolve_ms = m_performance.upload_ms = 0;
    m_performance.upload_bytes = 0;
    // 10.
    if (m_release_inputs && physical_mask() == 0)
        m_release_inputs = false;
    bool suppressed = m_capture.has_value() || m_release_inputs;

    // 11.
    bool ticked = false;
    std::optional<uint64_t> limit = m_options.frames;
    if (!m_focused || m_rebinder) {
        m_latch.take_tick();
    } else {
        if (suppressed) {
            m_keys.reset();
            m_latch.clear();
        } else {
            if (m_panel_shown && m_gui->wants_keyboard())
                m_keys.reset();
            m_latch.set_held(current_mask());
        }
        float gain = m_settings.gain();
        for (uint64_t i = 0; i < ticks; ++i) {
            input::Input input;
            if (m_options.scripted)
                input = m_options.sound && !m_options.play ? entry::sound_demo_input(m_total_ticks) : m_scene.scripted_input(m_total_ticks);
            else
                input = m_latch.take_tick();
            if (m_escape_pause) {
                m_escape_pause = false;
                input.pressed |= input::button_bit(input::Button::Start);
            }
            if (m_tools && play)
                m_tools->before_tick(*play);
            bool beep = m_scene.tick(input, m_frame.width());
            if (beep && m_audio)
                m_audio->demo_remaining = BEEP_FRAMES;
            if (m_tools && play)
                m_tools->after_tick(*play);
            ticked = true;
            bool rendered = TRY(entry::render_sound_tick(m_soundtrack, m_scene, input, m_options.sound, m_samples));
            if (m_audio)
                m_audio->push_tick(m_samples, rendered, gain, m_floats);
            ++m_total_ticks;
            if (play) {
                if (m_total_ticks % CHECKPOINT_TICKS == 0)
                    play->checkpoint();
                if (auto options = play->options()) {
                    options->invincible = false;
                    if (*options != m_settings.game) {
                        m_settings.game = *options;
                        save_settings(m_config, m_settings);
                    }
                }
            }
            if ((limit && m_total_ticks >= *limit) || m_scene.quit_requested())
                break;
        }
    }
    // 12.
    if (m_scene.quit_requested()) {
        running = false;
        return {};
    }
    // 13.
    if (play) {
        if (auto display = play->take_display_settings()) {
            Settings before = m_settings;
            display->apply(m_settings);
            if (before.fullscreen != m_settings.fullscreen
                || (!m_settings.fullscreen && (before.scale != m_settings.scale || before.widescreen != m_settings.widescreen)))
                m_window_settings_changed = true;
            m_frame.smooth_wave_effects = m_settings.smooth_wave_effects;
            save_settings(m_config, m_settings);
            draw_scene();
            m_upload = m_repaint = true;
        }
    }
    // 14.
    if (m_reset_renderer) {
        m_reset_renderer = false;
        m_crt = std::string("Renderer reset");
        TRY(recreate_texture());
        TRY(m_gui->reset_textures());
        if (auto crt = Crt::create(m_renderer.get()))
            m_crt = std::move(*crt);
        else
            m_crt = crt.error();
        m_upload = m_repaint = true;
    }
    // 15.
    if (TRY(fit_frame_to_window(m_frame, m_renderer.get(), m_settings))) {
        TRY(recreate_texture());
        draw_scene();
        m_upload = true;
    }
    // 16.
    if (ticked) {
        auto start = Clock::now();
        draw_scene();
        m_performance.raster_ms = ms_between(start, Clock::now());
        m_upload = true;
    }
    // 17.
    if (m_upload) {
        m_upload = false;
        Transfer transfer = TRY(m_buffers.upload(m_renderer.get(), m_texture.get(), m_crt, m_frame, m_settings, m_focused));
        m_performance.resolve_ms += transfer.resolve_ms;
        m_performance.upload_ms += transfer.upload_ms;
        m_performance.upload_bytes += transfer.bytes;
        m_repaint = true;
    }
    // 18.
    if ((m_panel_shown || m_performance.visible || m_toast) && (real_ticks > 0 || m_had_event))
        m_repaint = true;
    // 19.
    if (m_repaint || m_pacing == Pacing::Display) {
        TRY(present(reading, ticked));
        m_repaint = false;
    }
    // 20. A window that never gets focus runs no tick; the limit then ends the
    // run once the time of that many ticks has passed without focus.
    if (limit && (m_total_ticks >= *limit || (!m_focused && m_unfocused_ticks >= *limit))) {
        running = false;
        return {};
    }
    // 21. Sleep until the next tick falls due.
    if (m_pacing == Pacing::Clock) {
        auto wait = m_clock.until_tick() - (Clock::now() - reading);
        if (wait > Clock::duration::zero())
            std::this_thread::sleep_for(wait);
    }
    return {};
}

Result<uint64_t> Loop::run()
{
    if (!TRY(set_up()))
        return uint64_t(0);
    bool running = true;
    while (running)
        TRY(iteration(running));
    m_screenshots.finish();
    if (PlayHost* play = host())
        play->checkpoint();
    return m_total_ticks;
}

} // namespace

void save_settings(std::optional<std::filesystem::path> const& path, settings::Settings const& settings)
{
    if (!path)
        return;
    if (auto saved = settings.save(*path); !saved)
        std::cerr << fmt::format("settings: could not save {}: {}", path->string(), saved.error()) << '\n';
}

Result<uint64_t> run(entry::Options const& options, std::span<uint8_t const> rom, entry::Scene& scene, render::Frame& frame,
    entry::TickSound* soundtrack, Hooks const& hooks)
{
    Loop loop(options, rom, scene, frame, soundtrack, hooks);
    return loop.run();
}

} // namespace quillon::desktop
