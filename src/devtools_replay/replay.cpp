/*
 * Rebuilds a game from a save's history and checks it against the saved stage and frame.
 * replay_save makes one or more attempts. Each runs run_actions, which builds the starting mode
 * with first_mode, a private Modes host and a private DevTools, then applies every action in order
 * through the same calls live play made. An attempt counts only when its final game is at the
 * saved stage and game_frame_checksum equals the saved checksum. One Progress is shared by all
 * attempts and can cancel them; add_resume installs the whole replay as the builders' resume
 * entry.
 */
#include "devtools_replay/replay.h"

#include "boot_screens/orvo_logo.h"
#include "devtools_replay/tools.h"
#include "game/mode.h"
#include "modes/host.h"
#include "modes/scene_context.h"
#include "render/frame.h"
#include "rom/crc32.h"

#include <fmt/format.h>

#include <algorithm>

namespace quillon::devtools_replay {
using namespace quillon::devtools;

namespace {

constexpr std::string_view LEFT_UNCHANGED = "game left unchanged";

// A replay that ran to its end but shows something else.
struct Mismatch { };

// Mirrors how the session began: at the start-up logo with the recorded effects, or in a game
// loaded at the header's start stage.
Result<modes::ModePtr> first_mode(HistoryHeader const& header, rom::RomBytes rom, PlayKit const& kit)
{
    if (header.started_without_game) {
        auto context = TRY(modes::SceneContext::create(rom));
        context.effects = header.effects;
        return modes::ModePtr { boot_screens::OrvoLogo::pick_variant(std::move(context), kit.builders) };
    }
    auto shared = std::make_shared<rom::RomImage const>(rom.begin(), rom.end());
    game::Game game = TRY(game::Game::load_stage(std::move(shared), header.start_stage));
    game.set_effects(header.effects);
    // A session recorded over a running game began as direct play does: a run with the default options,
    // which its Options action then changes.
    game.start_run(game_types::GameOptions {});
    game.set_screens(kit.screens);
    return modes::ModePtr { std::make_unique<game::GameMode>(std::move(game)) };
}

// How far a replay's attempts have got together, told to the watcher.
struct Progress {
    loop::ReplayProgress const& watcher;
    std::uint64_t done = 0;
    std::uint64_t total = 0;

    // With no watcher set, the replay always carries on.
    bool carry_on() { return !watcher || watcher(done, total); }
};

// One pass over the actions; the game it ends with, or why it has none.
Result<game::Game> run_actions(HistoryHeader const& header, std::vector<SaveAction> const& actions, rom::RomBytes rom,
                               PlayKit const& kit, Progress& progress)
{
    modes::ModePtr first = TRY(first_mode(header, rom, kit));
    // Without builders the host gets an empty set, which is also what a resume gets once its
    // builders are gone.
    modes::Modes host(std::move(first), kit.builders ? *kit.builders : modes::SceneBuilders {});
    // The replay's own tools: warps, skips and cheats act on this private host only, never on the
    // live one.
    DevTools tools(rom, kit);
    // Set by a ViewWidth action; every Input re-applies it before ticking, so each recorded tick
    // runs at the last recorded width.
    std::optional<std::uint16_t> width;
    std::vector<std::uint8_t> dropped;

    for (SaveAction const& recorded : actions) {
        // done counts across all attempts, and the watcher is asked only at each multiple of
        // REPORT_EVERY: with 1024, at actions 1024, 2048 and so on, so a cancel lands within that
        // many actions.
        if (++progress.done % REPORT_EVERY == 0 && !progress.carry_on())
            return fail(std::string(loop::REPLAY_CANCELLED));
        Result<void> step = std::visit(
            [&]<typename A>(A const& a) -> Result<void> {
                // Looked up per action, since the previous action may have replaced the mode.
                game::Game* game = current_game(host);
                if constexpr (std::is_same_v<A, action::Input>) {
                    if (width)
                        host.set_view_width(*width);
                    host.tick(a.held, a.pressed);
                    dropped.clear();
                    // Sound commands are drained and dropped each tick; a replay plays no sound.
                    host.take_sound_commands(dropped);
                } else if constexpr (std::is_same_v<A, action::RunId>) {
                    if (!game)
                        return fail("run identity has no gameplay");
                    game->set_run_id(a.id);
                } else if constexpr (std::is_same_v<A, action::Taint>) {
                    // Only marks the game as changed, as the live tick did.
                    host.game_mut();
                } else if constexpr (std::is_same_v<A, action::SoundSignal>) {
                    host.sound_signal(a.signal);
                } else if constexpr (std::is_same_v<A, action::Warp>) {
                    tools.warp(host, a.stage);
                } else if constexpr (std::is_same_v<A, action::Skip>) {
                    tools.skip(host);
                } else if constexpr (std::is_same_v<A, action::Refill>) {
                    tools.refill(host);
                } else if constexpr (std::is_same_v<A, action::Power>) {
                    tools.set_powered(host, a.on);
                } else if constexpr (std::is_same_v<A, action::Invincible>) {
                    tools.set_invincible(host, a.on);
                } else if constexpr (std::is_same_v<A, action::Infinite>) {
                    tools.set_infinite(host, a.on);
                } else if constexpr (std::is_same_v<A, action::Cheats>) {
                    // after_tick applies the cheats to the current game, as it did after the live
                    // tick that journaled them.
                    tools.infinite_lives = a.infinite_lives;
                    tools.lock_health = a.lock_health;
                    tools.after_tick(host);
                } else if constexpr (std::is_same_v<A, action::Loaded>) {
                    if (!game)
                        return fail("save replay lost gameplay");
                    // Matches DevTools::load, which also restarts the music on the loaded game and
                    // sets it as a new mode.
                    game::Game copy = *game;
                    copy.restart_music();
                    host.set_mode(std::make_unique<game::GameMode>(std::move(copy)));
                } else if constexpr (std::is_same_v<A, action::ViewWidth>) {
                    width = a.width;
                    host.set_view_width(a.width);
                } else if constexpr (std::is_same_v<A, action::Menu>) {
                    host.menu_event(a.event);
                } else if constexpr (std::is_same_v<A, action::Options>) {
                    host.set_options(a.options);
                } else {
                    if (!game)
                        return fail("session has no gameplay");
                    game->start_run(a.options);
                    game->set_top_score(a.top_score);
                    game->set_demo_counter(a.demo_counter);
                    modes::ModePtr started = std::make_unique<game::GameMode>(*game);
                    if (kit.builders && kit.builders->round_card)
                        started = kit.builders->round_card(std::move(started));
                    host.set_mode(std::move(started));
                }
                return {};
            },
            recorded);
        TRY(step);
    }
    // The attempt is judged on the final mode's game; a host left on a menu or the logo has none.
    game::Game* game = current_game(host);
    if (!game)
        return fail(fmt::format("save replay has no gameplay (ended in {})", host.name()));
    return *game;
}

} // namespace

std::uint32_t game_frame_checksum(game::Game const& game)
{
    // Drawn at render::WIDTH whatever view width the game had, so the checksum does not depend on
    // it.
    render::Frame frame(render::WIDTH);
    game.draw(frame);
    return rom::crc32(frame.rgb());
}

game::Game* current_game(modes::Modes& host)
{
    // Null whenever game_untainted yields anything that is not a GameSession.
    auto* session = dynamic_cast<game::GameSession*>(host.game_untainted());
    return session ? &session->game() : nullptr;
}

std::string stage_text(stage::StageId stage)
{
    return fmt::format("{}-{} part {}", stage.round, stage.substage, stage.part);
}

Result<Replayed> replay_save(SaveHistory const& history, rom::RomBytes rom, stage::StageId stage,
                             std::uint32_t frame_checksum, PlayKit const& kit, loop::ReplayProgress const& watcher)
{
    // A history that already records its width is replayed once, as it is.
    bool const has_width = std::ranges::any_of(
        history.actions, [](SaveAction const& a) { return std::holds_alternative<action::ViewWidth>(a); });
    // Without one, the first attempt adds nothing, then 320 and then 398 are tried as a ViewWidth
    // put in front.
    std::vector<std::optional<std::uint16_t>> attempts { std::nullopt };
    if (!has_width)
        attempts.insert(attempts.end(), { std::uint16_t { 320 }, std::uint16_t { 398 } });

    // Each attempt is counted with room for one prepended action: 1000 actions and three attempts
    // give a total of 3003.
    Progress progress { watcher, 0, (history.actions.size() + 1) * attempts.size() };
    if (!progress.carry_on())
        return fail(std::string(loop::REPLAY_CANCELLED));
    bool mismatched = false;
    std::string last_error;
    for (auto const& extra : attempts) {
        SaveHistory tried;
        tried.header = history.header;
        tried.actions.reserve(history.actions.size() + 1);
        if (extra)
            tried.actions.push_back(action::ViewWidth { *extra });
        tried.actions.insert(tried.actions.end(), history.actions.begin(), history.actions.end());

        auto game = run_actions(tried.header, tried.actions, rom, kit, progress);
        if (!game) {
            // A failure is final when there is only one attempt or the watcher cancelled;
            // otherwise the next width is tried.
            if (has_width || game.error() == loop::REPLAY_CANCELLED)
                return fail(game.error());
            last_error = game.error();
            continue;
        }
        // The returned history carries the width that matched, so the next save of this game
        // replays without trying widths.
        if (game->stage() == stage && game_frame_checksum(*game) == frame_checksum)
            return Replayed { std::move(*game), std::move(tried) };
        mismatched = true;
    }
    // A run that finished but differed outranks any earlier error in the message.
    if (mismatched)
        return fail(fmt::format("save replay differs from this build; {}", LEFT_UNCHANGED));
    return fail(fmt::format("{}; {}", last_error, LEFT_UNCHANGED));
}

void add_resume(std::shared_ptr<modes::SceneBuilders> const& builders, std::shared_ptr<game::GameScreens const> screens)
{
    // The builders hold this entry: a strong pointer back to them would keep them forever.
    std::weak_ptr<modes::SceneBuilders const> weak = builders;
    // The entry holds only a weak pointer; once the builders are gone weak.lock() yields null, and
    // run_actions then uses empty builders.
    builders->resume
        = [weak,
           screens](devtools::SaveState const& save, rom::RomBytes rom,
                    loop::ReplayProgress const& progress) -> Result<std::pair<modes::ModePtr, devtools::SaveHistory>> {
        if (!save.history)
            return fail("no replay history");
        PlayKit const kit { weak.lock(), screens };
        auto replayed = TRY(replay_save(*save.history, rom, save.stage, save.frame_checksum, kit, progress));
        return std::pair { modes::ModePtr { std::make_unique<game::GameMode>(std::move(replayed.game)) },
                           std::move(replayed.history) };
    };
}

} // namespace quillon::devtools_replay
