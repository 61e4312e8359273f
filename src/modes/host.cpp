/*
 * Modes owns the current mode and drives it once per tick. Each tick advances toasts and the
 * profile, journals the input and maps the Mode button to Back on menu screens. It then updates
 * the mode and applies the Transition the mode returns, either swapping modes directly or going
 * through the new-game, continue, profile and practice paths. Those paths load games through the
 * SceneBuilders and fall back to a title or practice menu with a notice. The journal records input
 * and outside changes so that a checkpoint can store it with the saved run. Ticks and outside
 * changes run inside guarded; once a step has thrown, checkpoints write only the profile.
 */
#include "modes/host.h"

#include "platform/text.h"
#include "profile/achievements.h"
#include "render/frame.h"
#include "text/front_text.h"
#include "text/menu_colours.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <limits>

namespace quillon::modes {

namespace {

// What the host says when it has no way to build the game a request needs.
constexpr std::string_view NO_GAME = "no game to run";
// Shown when the stage is not part 0, is not listed in the image, or the profile does not yet
// allow it.
constexpr std::string_view PRACTICE_REFUSED = "COMPLETE THIS STAGE IN NORMAL GAME";

// Lower bound for set_view_width.
constexpr std::uint16_t NARROWEST_VIEW = 320;

bool stage_listed(SharedRom const& rom, stage::StageId stage)
{
    // Without an image no stage is listed; a failed stage list counts as unlisted too.
    if (!rom)
        return false;
    auto stages = stage::all_stages(*rom);
    return stages && std::ranges::find(*stages, stage) != stages->end();
}

// Options that change how hard the run is; the control scheme does not.
bool changes_difficulty(game_types::GameOptions const& a, game_types::GameOptions const& b)
{
    // Only these four fields are compared, so changing anything else leaves the run untainted.
    return a.infinite != b.infinite || a.invincible != b.invincible || a.level != b.level || a.shurikens != b.shurikens;
}

void draw_toast_line(render::Frame& frame, text::FontSet const& font, std::string_view line, std::int32_t y,
                     render::Color colour)
{
    // At least one column, so an empty line still gets a nonzero width.
    auto const columns = static_cast<std::uint32_t>(std::max<std::size_t>(line.size(), 1));
    // x = 24 sits 8 pixels inside the panel that draw places at x = 16.
    text::draw_text(frame, font, line, 24, y, columns, text::GlyphStyle { .color = colour });
}

} // namespace

bool mode_button_is_back(std::string_view mode_name)
{
    // Names must match exactly, case included.
    constexpr std::array<std::string_view, 6> MENUS { "Title", "Pause", "GameOver", "Practice", "Options", "Profile" };
    return std::ranges::find(MENUS, mode_name) != MENUS.end();
}

std::string format_duration(std::uint64_t ticks)
{
    // At 60 ticks a second, 3725 ticks gives 1 minute, 3725/60 % 60 = 2 seconds and 5 * 100 / 60 =
    // 8 hundredths: "01:02.08". Minutes never wrap, so they widen past 99.
    return fmt::format("{:02}:{:02}.{:02}", ticks / 3600, ticks / 60 % 60, ticks % 60 * 100 / 60);
}

// A null first mode becomes Idle. set_mode, replace and map never store null either, so m_mode is
// dereferenced everywhere without a check.
Modes::Modes(ModePtr first, SceneBuilders builders, std::function<std::uint64_t()> clock)
    : m_mode(first ? std::move(first) : std::make_unique<Idle>())
    , m_builders(std::move(builders))
    , m_clock(std::move(clock))
{
}

std::string_view Modes::name() const { return m_mode->name(); }

RunningGame const* Modes::game() const { return m_mode->game(); }

double Modes::volume_scale() const { return m_mode->volume_scale(); }

std::optional<game_types::GameOptions> Modes::options() const { return m_mode->options(); }

void Modes::display_context(settings::DisplaySettings const& display, std::optional<std::string> const& crt_error)
{
    m_mode->display_context(display, crt_error);
}

std::optional<settings::DisplaySettings> Modes::take_display_settings() { return m_mode->take_display_settings(); }

void Modes::journal(devtools::SaveAction action)
{
    // Past what a save file can hold the journal only proves that no save can be
    // written any more; one action over the limit says so and bounds the memory.
    if (m_journal && m_journal->actions.size() <= devtools::MAX_SAVED_ACTIONS)
        m_journal->actions.push_back(std::move(action));
}

void Modes::forget_journal_without_game()
{
    // Acts only when a journal exists and the current mode holds no game.
    if (!m_journal || m_mode->game())
        return;
    // Nothing journaled on a screen without a game reaches a later save: a new or
    // continued game and a load start a journal of their own, and a warp from
    // here builds its game afresh, which a replay from the start-up screen repeats.
    if (m_journal->header.started_without_game) {
        // The header already says the journal started without a game, so only the actions are
        // dropped.
        m_journal->actions.clear();
        return;
    }
    devtools::SaveHistory fresh;
    // Of the old header only the effects survive; the start stage is round 1, substage 1, part 0.
    fresh.header = { .started_without_game = true, .start_stage = { 1, 1, 0 }, .effects = m_journal->header.effects };
    m_journal = std::move(fresh);
}

void Modes::record_run()
{
    if (RunningGame const* game = m_mode->game())
        m_profile.record_run(game->run(), m_clock());
}

std::uint64_t Modes::give_run_id(profile::Run& run)
{
    run.id = m_profile.next_run_id();
    return run.id;
}

template <typename Step>
void Modes::guarded(Step step)
{
    try {
        // Marks the host broken and rethrows, so the caller still sees the failure.
        step();
    } catch (...) {
        m_broken = true;
        throw;
    }
}

void Modes::tick(std::uint16_t held, std::uint16_t pressed)
{
    // Once quit, ticks do nothing.
    if (!m_quit)
        guarded([&] { run_tick(held, pressed); });
}

void Modes::run_tick(std::uint16_t held, std::uint16_t pressed)
{
    // Toasts advance under the name of the mode as it was before this tick's update.
    m_profile.toasts().tick(name());
    m_profile.tick_save_counter();
    // The run is recorded before the update and again after it, so the profile sees the game's
    // state before a transition can replace the mode.
    record_run();
    // The input is journaled as received, before the Mode button is masked out.
    journal(devtools::action::Input { held, pressed });
    // MODE_BUTTON is bit 11 (2048). A press of 0x0800 on Title sends MenuBack and clears the bit,
    // so update does not also act on it.
    if ((pressed & MODE_BUTTON) && mode_button_is_back(name())) {
        m_mode->menu_event(input::MenuBack {});
        held &= static_cast<std::uint16_t>(~MODE_BUTTON);
        pressed &= static_cast<std::uint16_t>(~MODE_BUTTON);
    }
    // The profile screen shows the profile's notice; every other screen shows the saved run's
    // notice.
    m_mode->set_status(m_saved_run.save.has_value(), name() == "Profile" ? m_profile.notice() : m_saved_run.notice);
    auto transition = m_mode->update(held, pressed);
    record_run();
    // A checkpoint the mode asks for runs only when there is no transition; the transitions that
    // need one take it themselves.
    if (transition)
        apply(std::move(*transition));
    else if (m_mode->wants_checkpoint())
        checkpoint();
    // Runs after any transition, so a new screen without a game drops what was journaled.
    forget_journal_without_game();
}

void Modes::apply(Transition transition)
{
    // Every alternative not matched below is handled as a practice start, using its context, kind
    // and stage.
    std::visit(
        [this]<typename T>(T& kind) {
            if constexpr (std::is_same_v<T, transition::Replace>) {
                replace(std::move(kind.mode));
            } else if constexpr (std::is_same_v<T, transition::Map>) {
                map(kind);
            } else if constexpr (std::is_same_v<T, transition::Quit>) {
                // The profile is saved before the quit flag is set, and later ticks do nothing.
                m_profile.save();
                m_quit = true;
            } else if constexpr (std::is_same_v<T, transition::StartGame>) {
                start_game(kind.context);
            } else if constexpr (std::is_same_v<T, transition::Continue>) {
                continue_run(kind.context);
            } else if constexpr (std::is_same_v<T, transition::OpenProfile>) {
                open_profile(kind.context, kind.tab);
            } else if constexpr (std::is_same_v<T, transition::FinishPractice>) {
                finish_practice(kind);
            } else {
                start_practice(kind.context, kind.kind, kind.stage);
            }
        },
        transition.kind);
}

void Modes::replace(ModePtr mode)
{
    if (!mode)
        return;
    // Read before the mode is moved into m_mode.
    bool const has_game = mode->game() != nullptr;
    ModePtr old = std::exchange(m_mode, std::move(mode));
    // The replaced screen's last sounds still play.
    old->take_sound_commands(m_pending_sounds);
    // Reaching the ending discards the saved run; a failed discard becomes its notice. Otherwise a
    // finished game that was neither the demo nor a practice attempt may clear the saved run.
    if (name() == "Ending") {
        if (auto discarded = discard_saved_run(m_saved_run); !discarded)
            m_saved_run.notice = discarded.error();
    } else if (RunningGame const* ended = old->game();
               ended && old->name() != "Demo" && !ended->is_practice_attempt()) {
        forget_finished_run(*ended);
    }
    old.reset();
    // A checkpoint is taken only when the new mode holds a game.
    if (has_game)
        checkpoint();
}

void Modes::map(transition::Map& map)
{
    // Idle stands in while map.next owns the old mode. When next returns null, Idle stays; with no
    // next function, the old mode comes back.
    ModePtr old = std::exchange(m_mode, std::make_unique<Idle>());
    ModePtr next = map.next ? map.next(std::move(old)) : std::move(old);
    if (next)
        m_mode = std::move(next);
    checkpoint();
}

void Modes::set_mode(ModePtr mode)
{
    if (!mode)
        return;
    ModePtr old = std::exchange(m_mode, std::move(mode));
    // The old mode's sounds are taken and thrown away, unlike replace, which keeps them in
    // m_pending_sounds.
    old->take_sound_commands(m_dropped_sounds);
    m_dropped_sounds.clear();
}

void Modes::refuse(SceneContext const& context, std::string notice)
{
    // Shown by set_status on later ticks. Without a title_with_menu builder the current mode
    // stays.
    m_saved_run.notice = std::move(notice);
    if (m_builders.title_with_menu)
        set_mode(m_builders.title_with_menu(context));
}

void Modes::start_game(SceneContext const& context)
{
    // A missing builder counts as a failed load with NO_GAME.
    auto loaded = m_builders.new_game ? m_builders.new_game(context) : fail(std::string(NO_GAME));
    // A load that succeeds but has no game reports NO_GAME; a failed load reports its own error.
    if (!loaded || !*loaded || !(*loaded)->game_mut())
        return refuse(context, loaded ? std::string(NO_GAME) : loaded.error());
    ModePtr game_mode = std::move(*loaded);
    // A saved run that cannot be removed never stops a new game: the new one is kept in memory, and the
    // notice says which file stays.
    if (auto discarded = discard_saved_run(m_saved_run); !discarded)
        m_saved_run.notice = fmt::format("Cannot replace saved run: {}", discarded.error());

    RunningGame& game = *game_mode->game_mut();
    // The journal starts with GameStart and RunId, and the profile is recorded and saved before
    // the mode changes.
    std::uint64_t const id = give_run_id(game.run());
    devtools::SaveHistory history;
    history.header = { .started_without_game = false, .start_stage = game.stage(), .effects = context.effects };
    history.actions.push_back(devtools::action::GameStart {
        .options = context.options, .demo_counter = context.demo_counter, .top_score = context.top_score });
    history.actions.push_back(devtools::action::RunId { id });
    m_profile.record_run(game.run(), m_clock());
    m_profile.save();
    m_journal = std::move(history);
    // Without the round card the game starts at once.
    set_mode(m_builders.round_card ? m_builders.round_card(std::move(game_mode)) : std::move(game_mode));
    // Stores the new run, with its fresh journal, as the saved run.
    checkpoint();
}

void Modes::continue_run(SceneContext const& context)
{
    auto resumed = [&]() -> Result<std::pair<ModePtr, devtools::SaveHistory>> {
        if (!m_saved_run.save)
            return fail("No saved run");
        if (!m_saved_run.save->history)
            return fail("no replay history");
        if (!m_builders.resume)
            return fail(std::string(NO_GAME));
        // Without an image in the context, the resume builder gets empty bytes.
        auto const rom = context.rom ? rom::RomBytes(*context.rom) : rom::RomBytes {};
        return m_builders.resume(*m_saved_run.save, rom, m_replay_progress);
    }();
    // Cancellation is recognised by comparing the error text with REPLAY_CANCELLED;
    // m_saved_run.save is left in place.
    if (!resumed && resumed.error() == loop::REPLAY_CANCELLED) {
        // The player stopped it: the title again, with the saved run still offered.
        if (m_builders.title_with_menu)
            set_mode(m_builders.title_with_menu(context));
        return;
    }
    if (resumed && (!resumed->first || !resumed->first->game_mut()))
        resumed = fail(std::string(NO_GAME));
    if (!resumed) {
        // The file stays; this run of the program no longer offers it.
        m_saved_run.save.reset();
        // The path is named when the saved run has one.
        m_saved_run.notice = m_saved_run.path
            ? fmt::format("Continue unavailable: {}: {}", platform::utf8(*m_saved_run.path), resumed.error())
            : fmt::format("Continue unavailable: {}", resumed.error());
        if (m_builders.title_with_menu)
            set_mode(m_builders.title_with_menu(context));
        return;
    }
    auto& [game_mode, history] = *resumed;
    RunningGame& game = *game_mode->game_mut();
    profile::Run& run = game.run();
    // A save without a run id gets one here, counts as practice, has its stats credited and its
    // RunId journaled.
    if (run.id == 0) {
        run.practice = true;
        m_profile.credit(give_run_id(run), run.stats);
        history.actions.push_back(devtools::action::RunId { run.id });
    }
    // Ids the profile lists as tainted count as practice again.
    if (m_profile.data().tainted.contains(run.id))
        run.practice = true;
    // The save's history becomes the journal before Taint and Loaded are appended to it.
    m_journal = std::move(history);
    if (run.practice)
        journal(devtools::action::Taint {});
    game.play_music(game.current_music());
    set_mode(std::move(game_mode));
    journal(devtools::action::Loaded {});
}

void Modes::open_profile(SceneContext const& context, std::uint8_t tab)
{
    m_profile.save();
    if (m_builders.profile_screen)
        set_mode(m_builders.profile_screen(context, m_profile.snapshot(), m_profile.notice(), tab));
}

void Modes::practice_menu(SceneContext const& context, PracticeKind kind, std::optional<stage::StageId> stage,
                          std::string message)
{
    // Without a builder the current mode stays.
    if (m_builders.practice_menu)
        set_mode(m_builders.practice_menu(context, m_profile.snapshot(), kind, stage, std::move(message)));
}

void Modes::finish_practice(transition::FinishPractice& finish)
{
    // Practice keeps no journal.
    m_journal.reset();
    std::string message;
    // With no outcome, as when the practice menu was simply requested, the message stays empty.
    if (auto const& outcome = finish.outcome) {
        if (!outcome->completed) {
            message = "ATTEMPT ENDED. SELECT A STAGE";
        } else if (finish.kind == PracticeKind::Explore) {
            message = "STAGE COMPLETE";
        } else if (!outcome->valid) {
            message = "MODIFIED RUN - TIME NOT SAVED";
        } else {
            bool best = false;
            if (finish.stage) {
                profile::PracticeResult result { .frames = outcome->ghost,
                                                 .ticks = outcome->ticks,
                                                 .kind = static_cast<std::uint8_t>(finish.kind),
                                                 .clean = outcome->valid };
                // best is what the profile reports for this round and substage key; without a
                // stage nothing is recorded.
                best = m_profile.record_time_trial(profile::stage_key(finish.stage->round, finish.stage->substage),
                                                   result);
            }
            // For example "NEW BEST! 01:02.08" or "FINISHED IN 01:02.08".
            message = fmt::format("{} {}", best ? "NEW BEST!" : "FINISHED IN", format_duration(outcome->ticks));
        }
    }
    m_profile.save();
    // A profile notice, read after the save, takes the place of the result message.
    if (!m_profile.notice().empty())
        message = m_profile.notice();
    practice_menu(finish.context, finish.kind, finish.stage, std::move(message));
}

void Modes::start_practice(SceneContext const& context, PracticeKind kind, stage::StageId stage)
{
    if (stage.part != 0 || !stage_listed(context.rom, stage)
        || !profile::practice_allowed(m_profile.data(), stage.round, stage.substage))
        return practice_menu(context, kind, stage, std::string(PRACTICE_REFUSED));
    std::optional<profile::Record> best;
    // An explore attempt has no best time to race.
    if (kind != PracticeKind::Explore) {
        auto const& trials = m_profile.data().time_trials;
        if (auto found = trials.find(profile::stage_key(stage.round, stage.substage)); found != trials.end())
            best = found->second;
    }
    auto loaded = m_builders.practice_game ? m_builders.practice_game(context, stage, kind, std::move(best))
                                           : fail(std::string(NO_GAME));
    if (loaded && (!*loaded || !(*loaded)->game_mut()))
        loaded = fail(std::string(NO_GAME));
    // Load errors appear in upper case on the menu.
    if (!loaded)
        return practice_menu(context, kind, stage, text::upper_ascii(loaded.error()));
    // The attempt gets a run id but no journal.
    give_run_id((*loaded)->game_mut()->run());
    m_journal.reset();
    set_mode(std::move(*loaded));
}

void Modes::checkpoint()
{
    // After a throw only the profile is written, so the saved run stays the last good one.
    if (m_broken) {
        m_profile.save();
        return;
    }
    RunningGame const* game = m_mode->game();
    if (game)
        m_profile.record_run(game->run(), m_clock());
    m_profile.save();
    // There is no saved run for no game, the demo or a practice attempt; a game over for good also
    // discards the existing one.
    if (!game || name() == "Demo" || game->is_practice_attempt() || forget_finished_run(*game))
        return;
    auto const rom = game->rom() ? rom::RomBytes(*game->rom()) : rom::RomBytes {};
    devtools::SaveState state = game->capture_save("Continue");
    // The journal is what a restarted program rebuilds the game from.
    if (m_journal)
        state.history = m_journal;
    // The image's identity is stored with the saved run.
    store_saved_run(m_saved_run, std::move(state), devtools::rom_identity(rom));
}

bool Modes::forget_finished_run(RunningGame const& game)
{
    // A game not over for good keeps the saved run.
    if (!game.over_for_good())
        return false;
    if (auto discarded = discard_saved_run(m_saved_run); !discarded)
        m_saved_run.notice = discarded.error();
    return true;
}

RunningGame* Modes::game_mut()
{
    RunningGame* game = m_mode->game_mut();
    if (!game)
        return nullptr;
    // A practice attempt is invalidated on every call.
    if (game->is_practice_attempt())
        game->invalidate_practice();
    // Only the first call for a run records, saves and journals the taint.
    if (!game->run().practice) {
        // Recording a practice run puts its id among the tainted ones.
        game->run().practice = true;
        m_profile.record_run(game->run(), m_clock());
        m_profile.save();
        journal(devtools::action::Taint {});
    }
    return game;
}

void Modes::set_options(game_types::GameOptions const& options)
{
    guarded([&] {
        // Options are journaled only while a game runs, and only a difficulty change taints it;
        // the mode gets the options either way.
        if (RunningGame const* game = m_mode->game()) {
            journal(devtools::action::Options { options });
            if (changes_difficulty(game->options(), options))
                game_mut();
        }
        m_mode->set_options(options);
    });
}

void Modes::set_view_width(std::uint64_t width)
{
    RunningGame* game = m_mode->game_mut();
    if (!game)
        return;
    // Narrower pictures still show the console's 320 columns; nothing is wider than a journal word.
    auto const view = static_cast<std::uint16_t>(
        std::clamp<std::uint64_t>(width, NARROWEST_VIEW, std::numeric_limits<std::uint16_t>::max()));
    guarded([&] {
        // Journaled only when the game reports a change.
        if (game->set_view_width(view))
            journal(devtools::action::ViewWidth { view });
    });
}

void Modes::menu_event(input::MenuEvent const& event)
{
    // Journaled before the step runs, so a journal ends in the event that threw.
    journal(devtools::action::Menu { event });
    guarded([&] { m_mode->menu_event(event); });
}

void Modes::sound_signal(std::uint8_t signal)
{
    journal(devtools::action::SoundSignal { signal });
    guarded([&] { m_mode->sound_signal(signal); });
}

void Modes::take_sound_commands(std::vector<std::uint8_t>& out)
{
    // Sounds left by replaced modes come first, then the current mode's.
    out.insert(out.end(), m_pending_sounds.begin(), m_pending_sounds.end());
    m_pending_sounds.clear();
    m_mode->take_sound_commands(out);
}

void Modes::adopt_game()
{
    RunningGame* game = m_mode->game_mut();
    if (!game)
        return;
    profile::Run& run = game->run();
    // A loaded or warped game without an id gets one and is credited; game_mut then taints it.
    if (run.id == 0) {
        m_profile.credit(give_run_id(run), run.stats);
        journal(devtools::action::RunId { run.id });
    }
    game_mut();
}

void Modes::enable_progress(std::optional<std::filesystem::path> const& continue_file,
                            std::span<std::uint8_t const> rom, loop::SavedRunFile saved_run)
{
    auto font = text::load_fonts_and_hud_art(rom);
    // If the fonts fail to load there is no text art, and toasts on screens without a game are not
    // drawn.
    m_text_art = font ? std::optional<text::FontSet>(std::move(*font)) : std::nullopt;

    // The current profile is saved before the loaded one replaces it.
    m_profile.save();
    std::optional<std::filesystem::path> profile_path;
    if (continue_file) {
        // The profile sits beside the continue file; without that file it has no path.
        profile_path = continue_file->parent_path() / "profile.json";
        profile::remove_stale_temporaries(*profile_path);
    }
    m_profile = profile::ProfileStore::load(std::move(profile_path));
    // Direct play keeps its saved run in memory: the file is the player's game.
    m_saved_run = load_saved_run(saved_run == loop::SavedRunFile::Used ? continue_file : std::nullopt, rom);
    // Passes the kept writer on to the newly loaded profile and saved run.
    set_writer(m_writer);

    RunningGame* game = m_mode->game_mut();
    if (name() == "Demo" || !game || game->run().id != 0)
        return;
    // A game that was running before progress was on did not start as a standard run.
    profile::Run& run = game->run();
    give_run_id(run);
    run.level = game->options().level;
    run.initial_ammo = game->starting_shurikens();
    run.round_start_ammo = game->shuriken_stock();
    run.practice = true;
    journal(devtools::action::RunId { run.id });
    journal(devtools::action::Taint {});
    m_profile.save();
}

void Modes::set_writer(files::Writer* writer)
{
    m_writer = writer;
    m_profile.set_writer(writer);
    m_saved_run.writer = writer;
}

bool Modes::file_written(files::WriteOutcome const& outcome)
{
    // The profile is asked first; the saved run is asked only when the profile does not claim the
    // outcome.
    return m_profile.written(outcome) || saved_run_written(m_saved_run, outcome);
}

std::optional<std::string> Modes::profile_read_only() const
{
    if (!m_profile.read_only())
        return std::nullopt;
    return m_profile.notice();
}

void Modes::draw(render::Frame& frame)
{
    m_mode->draw(frame);
    auto const shown = m_profile.toasts().shown(name());
    if (!shown)
        return;
    RunningGame const* game = m_mode->game();
    // The running game's font is preferred; otherwise the text art from enable_progress is used.
    text::FontSet const* font = game ? &game->text_art() : m_text_art ? &*m_text_art : nullptr;
    if (!font)
        return;
    // The panel spans x 16 to 304 and y 184 to 216; the title is drawn at y 188 and the
    // achievement name at y 202.
    frame.rect(16, 184, 288, 32, text::MENU_PANEL);
    draw_toast_line(frame, *font, profile::ToastQueue::TITLE, 188, text::MENU_GOLD);
    draw_toast_line(frame, *font, profile::shown_name(profile::ACHIEVEMENTS[*shown]), 202, text::MENU_TEXT);
}

} // namespace quillon::modes
