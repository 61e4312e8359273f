// The window loop's presentation: the picture, screenshots, the panel and overlays, pacing, the title.

#include <algorithm>
#include <thread>

#include <fmt/format.h>

#include "desktop/presentation.h"
#include "desktop/window_loop.h"
#include "render/frame.h"
#include "platform/errors.h"
#include "platform/files.h"
#include "platform/text.h"

namespace quillon::desktop {

namespace {

// The panel's images go into the GUI host on the window's renderer.
class GuiImages final : public loop::Images {
public:
    // Binds the renderer once so the panel's image callbacks never handle it; built on the stack
    // in panel_frame, it holds a reference to the GUI host and must not be kept past that frame.
    GuiImages(Gui& gui, SDL_Renderer* renderer)
        : m_gui(gui)
        , m_renderer(renderer)
    {
    }
    // Each image goes through the GUI host on the bound renderer; the host's error, if any, is
    // returned to the caller unchanged.
    Result<void> set_image(uint32_t id, std::span<uint8_t const> rgb, uint32_t width, uint32_t height) override
    {
        return m_gui.set_image(m_renderer, id, rgb, width, height);
    }

private:
    Gui& m_gui;
    SDL_Renderer* m_renderer;
};

} // namespace

// The order matters: the screenshot is taken before any overlay so it holds only the picture, and
// pacing sleeps after all drawing so the wait falls just before the present. Window changes are
// applied only after the frame is shown, and then every later frame uploads and repaints from
// scratch.
Result<void> WindowLoop::present(Clock::time_point reading, bool ticked)
{
    SDL_Renderer* renderer = m_renderer.get();
    SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
    if (SDL_RenderClear(renderer) != 0)
        return fail(SDL_GetError());
    // A failure here returns before anything is presented, leaving the cleared back buffer
    // unshown.
    SDL_Rect rect = TRY(game_rect(renderer, m_settings));

    auto submit_start = Clock::now();
    // The resolve and upload figures are added to, not replaced: two fallback frames with uploads
    // of 1.5 ms and 2 ms raise upload_ms by 3.5 ms. submit_ms is overwritten each frame and covers
    // the whole draw call, fallback included.
    auto fallback = TRY(draw(renderer, m_texture.get(), m_crt, m_frame, m_settings, m_focused, m_buffers));
    if (fallback) {
        m_performance.resolve_ms += fallback->resolve_ms;
        m_performance.upload_ms += fallback->upload_ms;
        m_performance.upload_bytes += fallback->bytes;
    }
    m_performance.submit_ms = ms_between(submit_start, Clock::now());

    take_screenshot(rect);
    TRY(draw_overlays(rect));
    // Sleeping before the timestamps keeps the pacing wait out of present_ms.
    pace_present(reading, ticked);

    auto present_start = Clock::now();
    SDL_RenderPresent(renderer);
    auto present_end = Clock::now();
    m_performance.present_ms = ms_between(present_start, present_end);
    observe_present(present_end);

    if (m_window_settings_changed) {
        TRY(apply_window_settings(renderer, m_settings));
        m_upload = m_repaint = true;
    }
    return {};
}

// Replay callback; true means keep replaying. A call with done at 0 starts a new replay and clears
// the timer and a previous cancel. Nothing is drawn during the quiet time after the start, and
// after that at most once per redraw interval. Once cancelled, every later call returns false
// without polling again.
bool WindowLoop::replay_progress(uint64_t done, uint64_t total)
{
    auto now = Clock::now();
    if (done == 0) {
        m_replay_start = now;
        m_replay_shown.reset();
        m_replay_cancelled = false;
    }
    if (m_replay_cancelled || now - m_replay_start < REPLAY_QUIET_TIME
        || (m_replay_shown && now - *m_replay_shown < REPLAY_REDRAW_TIME))
        return !m_replay_cancelled;
    m_replay_shown = now;
    bool quit = false;
    SDL_Event event;
    // Polling drains the whole queue: a quit or Escape cancels the replay, and all other events
    // are dropped.
    while (SDL_PollEvent(&event)) {
        if (event.type == SDL_QUIT)
            quit = m_replay_cancelled = true;
        else if (event.type == SDL_KEYDOWN && event.key.keysym.scancode == SDL_SCANCODE_ESCAPE)
            m_replay_cancelled = true;
    }
    // The loop ends once the replay has stopped.
    if (quit) {
        // The quit was taken from the queue above, so it is pushed back for the main loop to see
        // after the replay returns.
        SDL_Event again {};
        again.type = SDL_QUIT;
        SDL_PushEvent(&again);
    }
    // A total of zero shows a full bar instead of dividing by zero.
    draw_replay_progress(total == 0 ? 1.0 : static_cast<double>(done) / static_cast<double>(total));
    // Keys pressed meanwhile are not the game's.
    m_keys.reset();
    m_latch.clear();
    m_repaint = true;
    return !m_replay_cancelled;
}

// Draws the last uploaded game texture with a progress bar and presents it directly, with no
// overlays and no pacing. If the game rectangle cannot be found, nothing is drawn.
void WindowLoop::draw_replay_progress(double fraction)
{
    SDL_Renderer* renderer = m_renderer.get();
    auto rect = game_rect(renderer, m_settings);
    if (!rect)
        return;
    SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
    SDL_RenderClear(renderer);
    SDL_RenderCopy(renderer, m_texture.get(), nullptr, &*rect);
    // The bar is 1/28 of the picture's height, at least 6 px, and sits three bar heights above the
    // bottom with 10% margins on each side. For a 1280x672 picture it is 24 px tall, starts at
    // x+128, is 1024 px wide, and at fraction 0.5 the filled part is 512 px.
    int const height = std::max(6, rect->h / 28);
    SDL_Rect const track { rect->x + rect->w / 10, rect->y + rect->h - 3 * height, rect->w * 8 / 10, height };
    // Clamping keeps the filled part inside the track when fraction is outside 0..1.
    SDL_Rect const done { track.x, track.y, static_cast<int>(track.w * std::clamp(fraction, 0.0, 1.0)), track.h };
    SDL_SetRenderDrawColor(renderer, 8, 12, 24, 255);
    SDL_RenderFillRect(renderer, &track);
    SDL_SetRenderDrawColor(renderer, 255, 210, 100, 255);
    SDL_RenderFillRect(renderer, &done);
    SDL_RenderPresent(renderer);
}

// The screenshot holds the picture alone, before any overlay.
void WindowLoop::take_screenshot(SDL_Rect rect)
{
    if (!m_screenshot_requested)
        return;
    // Cleared before the request, so a failing request is reported once rather than retried every
    // frame.
    m_screenshot_requested = false;
    auto requested = m_screenshots.request(m_renderer.get(), rect, m_screenshot_folder);
    if (!requested) {
        std::string message = fmt::format("Screenshot failed: {}", requested.error());
        say(message);
        set_toast(message);
    }
}

// The panel with the overlay and toast, or the overlay and toast alone; text input only while the panel wants it.
Result<void> WindowLoop::draw_overlays(SDL_Rect rect)
{
    // The renderer's name is passed to the performance overlay, whether that overlay is drawn here
    // or in the panel.
    SDL_RendererInfo info {};
    SDL_GetRendererInfo(m_renderer.get(), &info);
    // The panel draws the overlay and toast itself and manages text input through
    // follow_text_input, so this early return also skips the text-input stop below.
    if (m_panel_shown)
        return panel_frame(rect, info.name);
    // The GUI frame is drawn only when something is there to show.
    if (m_performance.visible || m_toast || m_rebinder) {
        TRY(m_gui->draw(m_renderer.get(), [&] {
            m_performance.show(m_frame.output_width(), m_frame.output_height(), rect.w, rect.h, m_frame.sprite_count(),
                               info.name);
            draw_feedback();
        }));
    }
    // SDL's own state is checked too, so text input started elsewhere is also stopped while the
    // panel is closed.
    if (m_text_input_active || SDL_IsTextInputActive()) {
        SDL_StopTextInput();
        m_text_input_active = false;
    }
    return {};
}

// Under clock pacing a tick's picture is presented a fixed lead after the tick fell due.
void WindowLoop::pace_present(Clock::time_point reading, bool ticked)
{
    // Applies only under clock pacing, and only to a frame in which a tick ran.
    if (m_pacing != Pacing::Clock || !ticked)
        return;
    // reading minus since_tick is when the tick fell due. For a reading taken 3 ms after that, the
    // deadline is reading − 3 ms + PRESENT_LEAD; if that time has already passed, there is no
    // sleep.
    auto deadline = reading + PRESENT_LEAD - m_clock.since_tick();
    auto now = Clock::now();
    if (deadline > now)
        std::this_thread::sleep_for(deadline - now);
}

// The period since the previous present, for the overlay, the panel and the presentation log.
void WindowLoop::observe_present(Clock::time_point present_end)
{
    // The first present only records its time, because a period needs two presents.
    if (m_last_present) {
        auto period = present_end - *m_last_present;
        m_performance.observe(period);
        if (m_hooks.companion)
            m_hooks.companion->observe_present(std::chrono::duration<float, std::milli>(period).count());
        if (m_log_start) {
            using std::chrono::duration_cast;
            using std::chrono::microseconds;
            // One CSV row per present, in the column order of the header printed by
            // start_present_log; the underrun column is 0 when there is no audio.
            say(fmt::format("{},{},{},{},{}", duration_cast<microseconds>(present_end - *m_log_start).count(),
                            duration_cast<microseconds>(period).count(), m_tick.ticks,
                            m_pacing == Pacing::Display ? "display" : "clock",
                            m_audio ? m_audio->producer().underrun_frames() : 0));
        }
    }
    m_last_present = present_end;
}

// The settings are copied before the GUI may edit them, so comparing afterwards finds any change
// made in this frame. The companion's actions are carried out after the GUI frame ends, not inside
// it.
Result<void> WindowLoop::panel_frame(SDL_Rect rect, char const* renderer_name)
{
    // Kept between frames so that an idle panel frame reuses their storage.
    m_panel_before = m_settings;
    fill_panel_info(m_panel_info);
    settings::Settings const& before = m_panel_before;
    loop::PanelInfo const& info = m_panel_info;
    GuiImages images(*m_gui, m_renderer.get());
    TRY(m_hooks.companion->prepare_images(m_rom, m_tools.get(), images));
    loop::Actions actions;
    TRY(m_gui->draw(m_renderer.get(), [&] {
        m_performance.show(m_frame.output_width(), m_frame.output_height(), rect.w, rect.h, m_frame.sprite_count(),
                           renderer_name);
        actions = m_hooks.companion->show(host(), m_tools.get(), m_settings, info);
        draw_feedback();
    }));
    if (actions.art)
        TRY(carry_out_art(*actions.art));
    // A capture starting clears held keys and latched input, so nothing pressed earlier reaches
    // the game through the capture.
    if (actions.capture) {
        m_capture = actions.capture;
        m_keys.reset();
        m_latch.clear();
    }
    follow_text_input();
    // A change is applied and saved at most once per frame, however many controls moved in it.
    if (!(m_settings == before))
        apply_settings_change(before);
    if (actions.scene_changed) {
        draw_scene();
        m_upload = true;
    }
    return {};
}

// The art packs tab's request; the outcome goes back to it as the status line.
Result<void> WindowLoop::carry_out_art(loop::ArtRequest const& request)
{
    using Kind = loop::ArtRequest::Kind;
    // Without an art hook, every request is ignored.
    if (!m_hooks.art)
        return {};
    switch (request.kind) {
    case Kind::Load:
        // Loaded beside the window, which keeps drawing the artwork shown until the pack is ready.
        m_art_loading.start([&library = *m_hooks.art, path = request.path](
                                std::stop_token stop) { return library.load_path(path, std::move(stop)); },
                            ArtLoad::Origin::Panel, platform::utf8(request.path), request.path);
        m_art_status = fmt::format("Loading {}...", platform::utf8(request.path.filename()));
        return {};
    case Kind::Original:
        m_settings.art_pack.clear();
        m_art_status = "Using original artwork.";
        // Cancelling the pending load keeps it from replacing the original artwork afterwards.
        m_art_loading.cancel();
        return install_art(std::nullopt);
    case Kind::Export: {
        // The export runs only if the folders were created; the first failure becomes the status
        // line, and the pack list is refreshed only on success.
        auto exported = platform::create_folders(request.path.parent_path(), platform::FolderAccess::Inherited);
        if (exported)
            exported = m_hooks.art->export_template(m_rom, request);
        if (!exported) {
            m_art_status = fmt::format("Could not export template: {}", exported.error());
            return {};
        }
        m_hooks.companion->refresh_art_packs();
        m_art_status = fmt::format("Template exported to {}. Paint the PNG sheets, then select it from Artwork.",
                                   platform::utf8(request.path));
        return {};
    }
    }
    return {};
}

// A new pack (or none) goes to the panel's gallery and the game's frame, which is fitted to the window again.
Result<void> WindowLoop::install_art(std::optional<loop::LoadedArt> art)
{
    // The pack shown until now goes once every frame has let go of it, off this thread.
    std::shared_ptr<void const> previous = m_frame.art_pack();
    m_art = std::move(art);
    m_art_name = m_art ? art_name(*m_art) : "Original";
    // The companion is told before the frame is attached. The frame is then refitted and the
    // texture rebuilt, since the new pack can change the frame's size.
    if (m_hooks.companion)
        m_hooks.companion->art_changed(m_art ? &*m_art : nullptr, m_settings.art_pack);
    if (m_art)
        m_art->attach(m_frame);
    else
        m_frame.set_art_pack(nullptr);
    m_art_loading.release(std::move(previous));
    TRY(fit_frame_to_window(m_frame, m_renderer.get(), m_settings));
    TRY(recreate_texture());
    draw_scene();
    m_upload = true;
    return {};
}

// What the panel is shown about the run.
void WindowLoop::fill_panel_info(loop::PanelInfo& info) const
{
    info.art_name = m_art_name;
    info.art_status = m_art_status;
    info.ticks = m_tick.ticks;
    // Resized rather than rebuilt, so the strings reuse their storage from frame to frame.
    info.controllers.resize(m_pads.size());
    for (std::size_t i = 0; i < m_pads.size(); ++i)
        info.controllers[i] = m_pads[i]->name();
    info.capture = m_capture;
    info.held = physical_mask();
    info.axes = {};
    for (auto const& pad : m_pads) {
        // Axes come from the first pad matching the chosen controller, or the first pad of all
        // when none is chosen; with no match they stay zero.
        if (m_settings.controller.empty() || pad->name() == m_settings.controller) {
            info.axes = { pad->axis(SDL_CONTROLLER_AXIS_LEFTX), pad->axis(SDL_CONTROLLER_AXIS_LEFTY) };
            break;
        }
    }
    info.track = track_name(m_rom, m_soundtrack ? m_soundtrack->current_music() : std::nullopt);
    info.audio_available = m_audio != nullptr;
    info.queued_audio = m_audio ? m_audio->producer().queued_frames() : 0;
    info.underruns = m_audio ? m_audio->producer().underrun_frames() : 0;
}

// SDL's text input follows Dear ImGui's wish for text.
void WindowLoop::follow_text_input()
{
    bool wants_text = m_gui->wants_text();
    // SDL is called only when the wish changes, not every frame.
    if (wants_text == m_text_input_active)
        return;
    if (wants_text)
        SDL_StartTextInput();
    else
        SDL_StopTextInput();
    m_text_input_active = wants_text;
}

void WindowLoop::apply_settings_change(settings::Settings const& before)
{
    if (loop::PlayHost* play = host(); play && before.game != m_settings.game) {
        // Starts from the host's current options, or from the settings when the host has none, and
        // carries over only the control field from the settings.
        game_types::GameOptions options = play->options().value_or(m_settings.game);
        options.control = m_settings.game.control;
        play->set_options(options);
    }
    mark_window_settings(before);
    m_map = InputMap::from(m_settings);
    if (before.smooth_wave_effects != m_settings.smooth_wave_effects) {
        m_frame.smooth_wave_effects = m_settings.smooth_wave_effects;
        draw_scene();
    }
    // A binding or controller change clears held and latched input and marks inputs for release,
    // so no key stays pressed under the old map.
    if (before.keyboard != m_settings.keyboard || before.gamepad != m_settings.gamepad
        || before.controller != m_settings.controller) {
        m_keys.reset();
        m_latch.clear();
        m_release_inputs = true;
    }
    save_settings();
    m_upload = true;
}

// The window follows fullscreen, and its size follows scale and widescreen while not fullscreen.
void WindowLoop::mark_window_settings(settings::Settings const& before)
{
    // Toggling fullscreen always marks a change; a scale or widescreen change marks one only in a
    // window, so changing scale while fullscreen does nothing here.
    if (before.fullscreen != m_settings.fullscreen
        || (!m_settings.fullscreen && (before.scale != m_settings.scale || before.widescreen != m_settings.widescreen)))
        m_window_settings_changed = true;
}

std::optional<std::string> WindowLoop::rebind_prompt() const
{
    auto const prompt = m_rebinder ? m_rebinder->prompt() : std::nullopt;
    if (!prompt)
        return std::nullopt;
    // For example, "Bind Jump (2/5): press key/button | Backspace: keep | Esc: cancel".
    return fmt::format("Bind {} ({}/{}): press key/button | Backspace: keep | Esc: cancel", prompt->label, prompt->step,
                       prompt->total);
}

void WindowLoop::draw_feedback() const
{
    // Called only inside a GUI draw callback, so the toast and prompt become part of that GUI
    // frame.
    feedback(m_toast);
    if (auto const prompt = rebind_prompt())
        show_prompt(*prompt);
}

// A rebind prompt takes priority over the status. With no status at all, the title is left as it
// is, and an empty status restores the plain title.
Result<void> WindowLoop::update_title()
{
    std::string title;
    if (auto const prompt = rebind_prompt())
        title = fmt::format("Quillon — {}", *prompt);
    if (title.empty()) {
        if (!m_status)
            return {};
        title = m_status->empty() ? m_plain_title : fmt::format("{} | {}", m_plain_title, *m_status);
    }
    // SDL is called only when the text changes; the shown title is recorded only after success, so
    // a failed call is retried on the next call.
    if (title == m_shown_title)
        return {};
    TRY(set_title(m_window.get(), title));
    m_shown_title = std::move(title);
    return {};
}

} // namespace quillon::desktop
