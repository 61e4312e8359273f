// The window loop's events: desktop keys, the panel, menu pointers, rebinding and focus.

#include <algorithm>

#include <fmt/format.h>

#include "desktop/presentation.h"
#include "desktop/window_loop.h"
#include "render/frame.h"

namespace quillon::desktop {

void WindowLoop::handle_event(SDL_Event const& given, bool& running)
{
    m_had_event = true;
    // Lost GPU resources are rebuilt after the events.
    if (given.type == SDL_RENDER_TARGETS_RESET || given.type == SDL_RENDER_DEVICE_RESET) {
        m_reset_renderer = true;
        return;
    }
    SDL_Event const event = taken_as_press(given);
    track_physical_keys(event);
    if (handle_desktop_keys(event))
        return;
    if (m_capture && handle_capture(event))
        return;
    if (panel_takes(event))
        return;
    if (loop::PlayHost* play = host(); play && m_focused && !m_rebinder && !m_capture && !m_panel_shown)
        handle_menu_pointer(event, *play);
    handle_main(event, running);
    finish_rebinding();
    if (m_focused && !m_rebinder)
        m_latch.set_held(current_mask());
}

// SDL flags a key down as a repeat by its own key state, which also holds keys that went down while the window
// had no focus (or that X reports held when the focus comes): the first key down the focused loop sees of a key
// is a press, whatever the flag says.
SDL_Event WindowLoop::taken_as_press(SDL_Event event)
{
    if (event.type == SDL_KEYDOWN && m_focused) {
        SDL_Scancode const key = event.key.keysym.scancode;
        if (!m_focused_keys.test(key))
            event.key.repeat = 0;
        m_focused_keys.set(key);
    } else if (event.type == SDL_KEYUP) {
        m_focused_keys.reset(event.key.keysym.scancode);
    } else if (event.type == SDL_WINDOWEVENT && event.window.event == SDL_WINDOWEVENT_FOCUS_LOST) {
        m_focused_keys.reset();
    }
    return event;
}

// What is physically held, kept even while the game's keys are cleared.
void WindowLoop::track_physical_keys(SDL_Event const& event)
{
    if (event.type == SDL_KEYDOWN)
        m_physical_keys.set(event.key.keysym.scancode);
    else if (event.type == SDL_KEYUP)
        m_physical_keys.reset(event.key.keysym.scancode);
    else if (event.type == SDL_WINDOWEVENT && event.window.event == SDL_WINDOWEVENT_FOCUS_LOST)
        m_physical_keys.reset();
}

// The overlay (F2) and screenshots (F12) work everywhere, binding flows included.
bool WindowLoop::handle_desktop_keys(SDL_Event const& event)
{
    if (event.type != SDL_KEYDOWN || event.key.repeat || !m_focused)
        return false;
    SDL_Scancode key = event.key.keysym.scancode;
    if (key != SDL_SCANCODE_F2 && key != SDL_SCANCODE_F12)
        return false;
    if (key == SDL_SCANCODE_F2)
        m_performance.visible = !m_performance.visible;
    else
        m_screenshot_requested = true;
    m_repaint = true;
    return true;
}

// The panel sees every event while shown; its text fields keep typed keys from the game.
bool WindowLoop::panel_takes(SDL_Event const& event)
{
    if (!m_panel_shown)
        return false;
    m_gui->handle_event(event);
    if (!m_capture && !m_rebinder && m_gui->wants_keyboard() && event.type == SDL_KEYDOWN) {
        SDL_Scancode key = event.key.keysym.scancode;
        if (!is_reserved_key(key) || key == SDL_SCANCODE_ESCAPE || key == SDL_SCANCODE_BACKSPACE)
            return true;
    }
    return false;
}

// SDL reports a motion to where the pointer leaves the window just before the window's leave event.
static bool leave_follows()
{
    SDL_Event next;
    return SDL_PeepEvents(&next, 1, SDL_PEEKEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) == 1 && next.type == SDL_WINDOWEVENT
        && next.window.event == SDL_WINDOWEVENT_LEAVE;
}

// The pointer and the wheel in menus, mapped back onto the game picture.
void WindowLoop::handle_menu_pointer(SDL_Event const& event, loop::PlayHost& play)
{
    if (event.type == SDL_MOUSEWHEEL) {
        int32_t delta = event.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? event.wheel.y : -event.wheel.y;
        play.menu_event(loop::MenuScroll { delta });
        draw_scene();
        m_upload = true;
        return;
    }
    if (event.type != SDL_MOUSEMOTION && event.type != SDL_MOUSEBUTTONDOWN)
        return;
    bool button = event.type == SDL_MOUSEBUTTONDOWN;
    if (button && event.button.button != SDL_BUTTON_LEFT && event.button.button != SDL_BUTTON_RIGHT)
        return;
    int window_w = 0, window_h = 0, output_w = 0, output_h = 0;
    SDL_GetWindowSize(m_window.get(), &window_w, &window_h);
    SDL_GetRendererOutputSize(m_renderer.get(), &output_w, &output_h);
    SDL_Rect rect = presentation_rect(static_cast<uint32_t>(std::max(output_w, 0)),
                                      static_cast<uint32_t>(std::max(output_h, 0)), m_settings);
    double curvature = m_settings.crt && live_crt(m_crt) ? m_settings.crt_curvature * 0.0018 : 0.0;
    int32_t x = button ? event.button.x : event.motion.x;
    int32_t y = button ? event.button.y : event.motion.y;
    if (!button) {
        Point window;
        SDL_GetWindowPosition(m_window.get(), &window.x, &window.y);
        if (!m_pointer.moved(window, { x, y }, leave_follows() ? Crossing::Leaving : Crossing::None))
            return;
    }
    auto point = menu_point(x, y, static_cast<uint32_t>(std::max(window_w, 0)),
                            static_cast<uint32_t>(std::max(window_h, 0)), static_cast<uint32_t>(std::max(output_w, 0)),
                            static_cast<uint32_t>(std::max(output_h, 0)), rect, m_frame.width(), curvature);
    if (!point)
        return;
    if (button)
        play.menu_event(loop::MenuClick { point->x, point->y, event.button.button == SDL_BUTTON_RIGHT });
    else
        play.menu_event(loop::MenuHover { point->x, point->y });
    draw_scene();
    m_upload = true;
}

// Quit, keys, controllers and the window's focus.
void WindowLoop::handle_main(SDL_Event const& event, bool& running)
{
    switch (event.type) {
    case SDL_QUIT: running = false; break;
    case SDL_CONTROLLERBUTTONDOWN:
        if (m_focused && m_rebinder) {
            char const* name
                = SDL_GameControllerGetStringForButton(static_cast<SDL_GameControllerButton>(event.cbutton.button));
            if (name)
                m_rebinder->assign(settings::Device::Gamepad, name);
        }
        break;
    case SDL_KEYDOWN: handle_key_down(event, running); break;
    case SDL_KEYUP: m_keys.reset(event.key.keysym.scancode); break;
    case SDL_CONTROLLERDEVICEADDED: open_pad(event.cdevice.which); break;
    case SDL_CONTROLLERDEVICEREMOVED:
        std::erase_if(m_pads, [&](auto const& pad) { return pad->id == event.cdevice.which; });
        break;
    case SDL_WINDOWEVENT: handle_window_event(event); break;
    default: break;
    }
}

// A key for the game, for the rebinder while it runs, or for the desktop.
void WindowLoop::handle_key_down(SDL_Event const& event, bool& running)
{
    if (!m_focused)
        return;
    m_keys.set(event.key.keysym.scancode);
    if (event.key.repeat)
        return;
    if (!m_rebinder) {
        handle_key(event, running);
        return;
    }
    SDL_Scancode key = event.key.keysym.scancode;
    if (key == SDL_SCANCODE_ESCAPE) {
        m_rebinder.reset();
        m_latch.set_held(current_mask());
        m_latch.take_tick();
        m_status = "";
        m_repaint = true;
    } else if (key == SDL_SCANCODE_BACKSPACE) {
        m_rebinder->skip();
    } else if (auto name = bindable_key_name(key)) {
        m_rebinder->assign(settings::Device::Keyboard, *name);
    }
}

// Losing the focus drops held input and pauses the sound; regaining it discards the time spent away.
void WindowLoop::handle_window_event(SDL_Event const& event)
{
    if (event.window.event == SDL_WINDOWEVENT_FOCUS_LOST) {
        m_focused = false;
        m_keys.reset();
        m_latch.clear();
        m_tick.start_pending = false;
        if (m_audio)
            m_audio->set_paused(true);
        m_upload = true;
    } else if (event.window.event == SDL_WINDOWEVENT_FOCUS_GAINED) {
        m_focused = true;
        // No backlog of ticks.
        m_clock = {};
        m_clock.advance(PRESENT_LEAD);
        m_previous = Clock::now();
        if (m_audio)
            m_audio->set_paused(false);
        m_upload = true;
    } else {
        if (event.window.event == SDL_WINDOWEVENT_ENTER)
            m_pointer.entered();
        m_repaint = true;
    }
}

// A finished rebinding is applied; keys still held must not act as presses.
void WindowLoop::finish_rebinding()
{
    if (!m_rebinder || !m_rebinder->is_done())
        return;
    m_rebinder->apply(m_settings);
    m_rebinder.reset();
    m_map = InputMap::from(m_settings);
    m_latch.set_held(current_mask());
    m_latch.take_tick();
    report_setting("controls saved");
    m_settings_changed = true;
}

void WindowLoop::handle_key(SDL_Event const& event, bool& running)
{
    SDL_Scancode key = event.key.keysym.scancode;
    switch (key) {
    case SDL_SCANCODE_ESCAPE:
        if (loop::PlayHost* play = host()) {
            if (play->mode_name() == "Game")
                m_tick.start_pending = true;
            else
                play->menu_event(loop::MenuBack {});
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
        m_repaint = true;
        break;
    case SDL_SCANCODE_F5:
        if (m_tools && host()) {
            m_tools->save(*host(), m_tick.ticks);
            report(m_tools->status());
        }
        break;
    case SDL_SCANCODE_F6:
        if (m_tools && host()) {
            m_tools->load(*host());
            draw_scene();
            m_upload = true;
            report(m_tools->status());
        }
        break;
    case SDL_SCANCODE_F7:
    case SDL_SCANCODE_F8: {
        // The window never grows past its display, so the keys step through the scales it can show and say
        // the one shown.
        auto const usable = usable_area(m_window.get());
        m_settings.scale = stepped_scale(m_settings.frame_width(), m_settings.scale, key == SDL_SCANCODE_F8, usable);
        if (!m_settings.fullscreen)
            m_window_settings_changed = true;
        report_setting(fmt::format("scale {}x", fitting_scale(m_settings.frame_width(), m_settings.scale, usable)));
        m_settings_changed = true;
        m_repaint = true;
        break;
    }
    case SDL_SCANCODE_F9:
    case SDL_SCANCODE_F10: {
        int volume = m_settings.volume + (key == SDL_SCANCODE_F9 ? -10 : 10);
        m_settings.volume = static_cast<uint8_t>(std::clamp(volume, 0, int(settings::MAX_VOLUME)));
        report_setting(fmt::format("volume {}%", m_settings.volume));
        m_settings_changed = true;
        break;
    }
    case SDL_SCANCODE_F11:
        m_settings.fullscreen = !m_settings.fullscreen;
        m_window_settings_changed = true;
        m_settings_changed = true;
        m_repaint = true;
        break;
    default: break;
    }
}

bool WindowLoop::handle_capture(SDL_Event const& event)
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
            if (pad->id != event.cbutton.which
                || (!m_settings.controller.empty() && pad->name() != m_settings.controller))
                continue;
            if (char const* name
                = SDL_GameControllerGetStringForButton(static_cast<SDL_GameControllerButton>(event.cbutton.button)))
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

} // namespace quillon::desktop
