#pragma once

// The mode host of a play run: owns the current mode and runs it tick by tick,
// keeps the profile in step with the running game, journals what changes the
// game from outside its own rules, turns the Mode button into Back on menu
// screens, applies the transitions the mode returns, takes checkpoints (the
// profile and the saved run) and marks runs changed by cheats, options or dev
// tools (taint), so that they do not count as standard runs.

#include "devtools/history.h"
#include "loop/hooks.h"
#include "modes/factory.h"
#include "modes/mode.h"
#include "modes/saved_run.h"
#include "profile/store.h"
#include "text/font.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>
#include <vector>

namespace quillon::render {
class Frame;
}

namespace quillon::modes {

class Modes final : public loop::PlayHost {
public:
    static constexpr std::uint16_t TOAST_TICKS = profile::ToastQueue::TICKS;
    static constexpr std::uint16_t MODE_BUTTON = 1u << 11;

    // An empty profile without a file, no saved run, no journal, no text art.
    // `clock` stamps achievement unlocks in seconds since 1970.
    explicit Modes(ModePtr first, SceneBuilders builders = {},
                   std::function<std::uint64_t()> clock = profile::unix_seconds_now);

    void tick(std::uint16_t held, std::uint16_t pressed);
    void set_view_width(std::uint64_t width);
    void draw(render::Frame& frame);

    std::string_view name() const;
    RunningGame const* game() const;
    // The game for a change from outside its rules: taints the run first.
    RunningGame* game_mut();
    // The game for a change that is tainted and journaled on its own (dev tools, replays).
    RunningGame* game_untainted() { return m_mode->game_mut(); }
    double volume_scale() const;
    void sound_signal(std::uint8_t signal);
    // Bytes left by replaced modes first, then the current mode's; appended to `out`.
    void take_sound_commands(std::vector<std::uint8_t>& out);
    // The dev tools installed a loaded or warped game.
    void adopt_game();
    // The old mode's queued sounds are dropped with it.
    void set_mode(ModePtr mode);
    void journal(devtools::SaveAction action);
    bool quit() const { return m_quit; }

    profile::ProfileStore& profile() { return m_profile; }
    profile::ProfileStore const& profile() const { return m_profile; }
    SavedRun& saved_run() { return m_saved_run; }
    SavedRun const& saved_run() const { return m_saved_run; }
    std::optional<devtools::SaveHistory> const& history() const { return m_journal; }
    // Dev tools start journaling anew by replacing the history.
    void set_history(std::optional<devtools::SaveHistory> history) { m_journal = std::move(history); }

    // loop::PlayHost
    void set_options(game_types::GameOptions const& options) override;
    std::optional<game_types::GameOptions> options() const override;
    void display_context(settings::DisplaySettings const& display,
                         std::optional<std::string> const& crt_error) override;
    std::optional<settings::DisplaySettings> take_display_settings() override;
    std::string_view mode_name() const override { return name(); }
    void menu_event(input::MenuEvent const& event) override;
    void checkpoint() override;
    void enable_progress(std::optional<std::filesystem::path> const& continue_file, std::span<std::uint8_t const> rom,
                         loop::SavedRunFile saved_run = loop::SavedRunFile::Used) override;
    std::optional<std::string> profile_read_only() const override;
    std::string_view profile_notice() const override { return m_profile.notice(); }
    std::string_view saved_run_notice() const override { return m_saved_run.notice; }
    void watch_replays(loop::ReplayProgress progress) override { m_replay_progress = std::move(progress); }
    void set_writer(files::Writer* writer) override;
    bool file_written(files::WriteOutcome const& outcome) override;
    // Where the profile, the saved run and the dev tools' slots are written; none: at once.
    files::Writer* writer() const { return m_writer; }

private:
    // Runs a step that may change the game; one that throws leaves it half changed, and the host broken.
    template <typename Step>
    void guarded(Step step);
    void run_tick(std::uint16_t held, std::uint16_t pressed);
    void record_run();
    // A game over for good takes the saved run with it; true when it was over.
    bool forget_finished_run(RunningGame const& game);
    // The journal of a screen without a game keeps nothing.
    void forget_journal_without_game();
    void apply(Transition transition);
    void replace(ModePtr mode);
    void map(transition::Map& map);
    void start_game(SceneContext const& context);
    void continue_run(SceneContext const& context);
    void open_profile(SceneContext const& context, std::uint8_t tab);
    void finish_practice(transition::FinishPractice& finish);
    void start_practice(SceneContext const& context, PracticeKind kind, stage::StageId stage);
    void refuse(SceneContext const& context, std::string notice);
    void practice_menu(SceneContext const& context, PracticeKind kind, std::optional<stage::StageId> stage,
                       std::string message);
    std::uint64_t give_run_id(profile::Run& run);

    profile::ProfileStore m_profile;
    std::vector<std::uint8_t> m_pending_sounds;
    // Sounds of dropped modes, taken so that they never play.
    std::vector<std::uint8_t> m_dropped_sounds;
    SavedRun m_saved_run;
    std::optional<devtools::SaveHistory> m_journal;
    std::optional<text::FontSet> m_text_art;
    ModePtr m_mode;
    SceneBuilders m_builders;
    std::function<std::uint64_t()> m_clock;
    loop::ReplayProgress m_replay_progress;
    files::Writer* m_writer = nullptr;
    bool m_quit = false;
    // A step threw: the game may be half changed, and the journal ends in what did it. Checkpoints save the
    // profile only from then on, so the saved run stays the last good one. The run ends after such a step.
    bool m_broken = false;
};

// Whether the Mode button means Back on the named screen.
bool mode_button_is_back(std::string_view mode_name);

// "{minutes:02}:{seconds:02}.{hundredths:02}" of a tick count at 60 a second.
std::string format_duration(std::uint64_t ticks);

} // namespace quillon::modes
