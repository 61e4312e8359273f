// What the window loop keeps on the disk: the settings, the folder's lock, the writes' outcomes and the close's
// last saves.

#include "desktop/window_loop.h"

#include <algorithm>

#include <fmt/format.h>

#include "platform/text.h"

namespace quillon::desktop {

files::Writer& keeping_folder(files::Writer& writer, std::shared_ptr<platform::FileLock const> lock,
                              std::shared_ptr<std::atomic<bool>> lost)
{
    if (lock)
        writer.check_each_write([lock = std::move(lock), lost = std::move(lost)]() -> Result<void> {
            if (!lock->still_held()) {
                // Before the refusal's outcome, so the loop knows why when it reads it.
                if (lost)
                    lost->store(true, std::memory_order_release);
                return fail(settings::lost_reason(*lock));
            }
            return {};
        });
    return writer;
}

files::Writer& refusing_writer()
{
    // Finished before its first write, so each is refused at once on the caller's thread, the host's destruction
    // included; it outlives every host.
    static files::Writer writer([](files::WriteJob const&) -> Result<void> { return fail("saving is off"); });
    static bool const finished = (writer.finish(std::chrono::milliseconds(0)), true);
    (void)finished;
    return writer;
}

void WindowLoop::wind_up()
{
    if (std::exchange(m_wound_up, true))
        return;
    // The player is done with the window: it goes now, though the last files may take seconds to reach the disk.
    if (m_window)
        SDL_HideWindow(m_window.get());
    // One bound for everything the close waits for; the writes queued from here on are the close's own.
    Clock::time_point const deadline = Clock::now() + files::Writer::EXIT_WAIT;
    m_writer.closing();
    // A pack still loading is not wanted any more: it stops while the run is wound up.
    m_art_loading.cancel();
    // A change whose save an exception cut short.
    if (m_settings_changed)
        save_settings();
    // Only a run that got to play has a run to save.
    if (loop::PlayHost* play = host(); play && m_play_enabled)
        play->checkpoint();
    // A screenshot still being written is waited for beside the last saves, not before they are queued.
    m_screenshots.finish(deadline);
    finish_writes(deadline);
}

void WindowLoop::watch_folder()
{
    auto const& lock = m_config.folder_lock;
    if (m_folder_lost || !lock || m_config.saving == settings::Saving::Off
        || !m_lock_lost->load(std::memory_order_acquire))
        return;
    m_folder_lost = true;
    // As a run that found the folder held: the settings, the panel's layout and the slots stay in memory. The
    // host's writes are refused by the writer, and its own notices say so.
    m_config_path.reset();
    if (m_gui)
        m_gui->forget_layout();
    if (m_tools)
        m_tools->keep_slots_in_memory();
    std::string notice = settings::lost_notice(*lock);
    say(notice);
    m_folder_notice = std::move(notice);
}

// A checkpoint that could not reach the disk says so over the game; the title shows its notices itself.
void WindowLoop::watch_saved_run()
{
    loop::PlayHost* play = host();
    if (!play || play->saved_run_notice() == m_saved_run_notice)
        return;
    m_saved_run_notice = play->saved_run_notice();
    if (!m_saved_run_notice.empty() && play->mode_name() != "Title") {
        say(m_saved_run_notice);
        set_toast(m_saved_run_notice);
        m_repaint = true;
    }
}

// A profile that stops saving keeps what the run earns in memory and tries again at each save; the player hears
// of it once, not only on the statistics screen.
void WindowLoop::watch_profile()
{
    loop::PlayHost* play = host();
    if (!play || play->profile_notice() == m_profile_notice)
        return;
    m_profile_notice = play->profile_notice();
    if (m_profile_notice.empty())
        return;
    // Once the folder's lock is lost nothing is saved again in this run.
    std::string message = fmt::format("profile: {}; {}", m_profile_notice,
                                      m_folder_lost ? "progress is kept in memory for this run only"
                                                    : "progress is kept and saving is retried");
    say(message);
    set_toast(std::move(message));
    m_repaint = true;
}

// Writes that finished: the host's own files speak through its notices, which the watches above show in the next
// iteration; a slot through the tools' status; the others are said here, each failure once.
void WindowLoop::collect_writes()
{
    for (files::WriteOutcome const& outcome : m_writer.take_outcomes()) {
        if (loop::PlayHost* play = host(); play && play->file_written(outcome))
            continue;
        if (m_tools && m_tools->file_written(outcome)) {
            report(m_tools->status());
            continue;
        }
        if (auto message = settings_written(outcome)) {
            say(*message);
            set_toast(std::move(*message));
            m_repaint = true;
        }
    }
}

// What to say of a write of a file the loop keeps: a failure once, and a changed setting's own fate once the write
// that carries it is done.
std::optional<std::string> WindowLoop::settings_written(files::WriteOutcome const& outcome)
{
    // Refused since the folder's lock is lost: the notice of the loss says it, once, for every file.
    if (auto const& lock = m_config.folder_lock; lock && outcome.error == settings::lost_reason(*lock)) {
        watch_folder();
        if (m_folder_lost)
            return std::nullopt;
    }
    auto news = m_write_reports.news(outcome);
    if (!m_config_path || outcome.path != *m_config_path || !m_setting_job || outcome.job < *m_setting_job)
        return news;
    m_setting_job.reset();
    std::string setting = std::exchange(m_setting_report, {});
    if (outcome.error.empty())
        return news;
    if (news)
        say(*news);
    return fmt::format("{} (not saved: {} cannot be written)", setting, platform::utf8(*m_config_path));
}

// The host saves without the writer from now on when the writer is the loop's own (the host outlives it); what is
// queued gets a bounded wait, and a file still blocked after it is named: it may not be saved.
void WindowLoop::finish_writes(Clock::time_point deadline)
{
    if (std::exchange(m_writes_finished, true))
        return;
    // The last saves are not made in a folder another run may have taken meanwhile.
    watch_folder();
    loop::PlayHost* play = host();
    if (play && m_folder_lost)
        play->set_writer(&refusing_writer());
    else if (play && m_own_writer)
        play->set_writer(nullptr);
    auto const left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    auto const blocked = m_writer.finish(std::max(left, std::chrono::milliseconds(0)));
    for (files::WriteOutcome const& outcome : m_writer.take_outcomes()) {
        if (play && play->file_written(outcome))
            continue;
        if (m_tools && m_tools->file_written(outcome)) {
            say(m_tools->status());
            continue;
        }
        if (auto message = settings_written(outcome))
            say(*message);
    }
    // A failure of the host's files is its notice now.
    if (play && !play->saved_run_notice().empty() && play->saved_run_notice() != m_saved_run_notice)
        say(std::string(play->saved_run_notice()));
    if (play && !play->profile_notice().empty() && play->profile_notice() != m_profile_notice)
        say(fmt::format("profile: {}", play->profile_notice()));
    for (auto const& path : blocked)
        say(fmt::format("still writing {} at exit; it may not be saved", platform::utf8(path)));
}

void WindowLoop::save_settings()
{
    watch_folder();
    if (!m_config_path || m_settings_kept)
        return;
    constexpr std::string_view FAILURE = "settings: could not save ";
    auto bytes = m_settings.file_bytes();
    if (!bytes) {
        auto const outcome = files::outcome_of(*m_config_path, fail(bytes.error()), std::string(FAILURE));
        // Not written at all: the change waiting for a write is not saved either.
        if (!m_setting_report.empty())
            m_setting_job = 0;
        if (auto message = settings_written(outcome))
            say(*message);
        return;
    }
    std::uint64_t const job = m_writer.submit({ .path = *m_config_path,
                                                .bytes = std::move(*bytes),
                                                .write = settings::Settings::write_file,
                                                .failure = std::string(FAILURE) });
    // The first write after a change carries it.
    if (!m_setting_report.empty() && !m_setting_job)
        m_setting_job = job;
}

} // namespace quillon::desktop
