/*
 * Tests for the mode host, each driving one Hosted host over a ScriptedMode and often a FakeGame.
 * A test queues script steps that answer the host's tick with a transition, or calls the host's
 * entry points directly. It then checks the current mode's name, what the double recorded, the
 * journal, the saved run, the profile and, under ProgressFolder, the files in the temporary
 * folder. The journal is only kept once start_journal or set_history has given the host a history.
 * Checkpoints fill saved_run().save, and the file is written only after enable_progress.
 */
#include "modes/host.h"

#include "host_driver.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <limits>
#include <stdexcept>

#include "platform/text.h"

namespace quillon::modes {
namespace {

using test::FakeGame;
using test::Hosted;
using test::NOW;
using test::ProgressFolder;
using test::ScriptedMode;
using test::context;
using test::game_mode;
using test::journaled;
using test::pixel_at;
using test::screen;
using test::start_journal;

namespace action = devtools::action;

// On the six menu screens the mode sees 0x0001 in both inputs instead of 0x0801 and gets one Back
// event. Other modes see the input unchanged and get no event.
TEST(ModeButton, IsBackOnlyOnTheMenuScreens)
{
    struct Case {
        char const* name;
        bool back;
    };
    for (auto const& c :
         { Case { "Title", true }, Case { "Pause", true }, Case { "GameOver", true }, Case { "Practice", true },
           Case { "Options", true }, Case { "Profile", true }, Case { "Game", false }, Case { "RoundCard", false },
           Case { "Intro", false }, Case { "Demo", false } }) {
        // Over a game, so that the journal keeps what the tick recorded.
        Hosted h(game_mode(c.name));
        start_journal(h.host);
        h.host.tick(0x0801, 0x0801);
        ASSERT_EQ(h.mode->updates.size(), 1u) << c.name;
        // updates holds the pair the mode was ticked with; both halves are checked.
        EXPECT_EQ(h.mode->updates[0].second, c.back ? 0x0001 : 0x0801) << c.name;
        EXPECT_EQ(h.mode->updates[0].first, c.back ? 0x0001 : 0x0801) << c.name;
        EXPECT_EQ(h.mode->events.size(), c.back ? 1u : 0u) << c.name;
        // The journal keeps the tick's input as it came, and the Back event is not journaled.
        EXPECT_EQ(journaled(h.host), (std::vector<devtools::SaveAction> { action::Input { 0x0801, 0x0801 } }))
            << c.name;
    }
}

// With a notice and a save in place, the profile screen's status carries an empty text, while any
// other mode gets the saved run's notice.
TEST(Status, ProfileScreenSeesTheProfileNoticeOthersTheSavedRuns)
{
    for (auto const* name : { "Profile", "Title" }) {
        Hosted h(screen(name));
        h.host.saved_run().notice = "Continue unavailable: damaged";
        h.host.saved_run().save = devtools::SaveState {};
        h.host.tick(0, 0);
        ASSERT_EQ(h.mode->statuses.size(), 1u);
        EXPECT_TRUE(h.mode->statuses[0].first);
        EXPECT_EQ(h.mode->statuses[0].second, std::string(name) == "Profile" ? "" : "Continue unavailable: damaged");
    }
}

// Each toast shows for 240 ticks. After 1 tick the first is showing (timer 240), with both still
// waiting. At 241 the first is gone and the second starts again at 240. At 481 both are done. On
// Practice, Profile and Options the queue does not move.
TEST(Toast, EachUnlockShowsForItsTicksAndWaitsOnFullScreens)
{
    struct Case {
        char const* mode;
        std::uint64_t ticks;
        std::size_t waiting;
        std::uint16_t timer;
    };
    for (auto const& c : {
             Case { "Game", 1, 2, 240 },
             Case { "Game", 240, 2, 1 },
             Case { "Game", 241, 1, 240 },
             Case { "Game", 481, 0, 0 },
             Case { "Practice", 600, 2, 0 },
             Case { "Profile", 600, 2, 0 },
             Case { "Options", 600, 2, 0 },
         }) {
        Hosted h(screen(c.mode));
        h.host.profile().toasts().push(0);
        h.host.profile().toasts().push(1);
        for (std::uint64_t t = 0; t < c.ticks; ++t)
            h.host.tick(0, 0);
        EXPECT_EQ(h.host.profile().toasts().waiting().size(), c.waiting) << c.mode << " after " << c.ticks;
        EXPECT_EQ(h.host.profile().toasts().timer(), c.timer) << c.mode << " after " << c.ticks;
    }
}

// A toast is drawn over the mode after the mode's own draw, in a game's font. A screen without a
// game has no font, and the profile screen shows none. The panel and two glyph pixels are checked
// for their colours only when a toast is expected.
TEST(Toast, DrawnOverTheModeWithTheGamesFontOrTheHosts)
{
    struct Case {
        char const* name;
        bool with_game;
        char const* mode;
        bool shown;
    };
    for (auto const& c : { Case { "a game's font", true, "Game", true },
                           Case { "no font without a game or text art", false, "Title", false },
                           Case { "not on the profile screen", true, "Profile", false } }) {
        Hosted h(c.with_game ? game_mode(c.mode) : screen(c.mode));
        h.host.profile().toasts().push(2);
        render::Frame frame(320);
        h.host.draw(frame);
        EXPECT_EQ(h.mode->draws, 1) << c.name;
        auto const panel = pixel_at(frame, 17, 185);
        EXPECT_EQ(panel == (render::Color { 8, 12, 24 }), c.shown) << c.name;
        // Glyph pixels of the title line and of the name, in their colours.
        EXPECT_EQ(pixel_at(frame, 24, 188) == (render::Color { 255, 210, 100 }), c.shown) << c.name;
        EXPECT_EQ(pixel_at(frame, 24, 202) == (render::Color { 220, 224, 232 }), c.shown) << c.name;
    }
}

// next_run_id leaves the profile dirty. 299 ticks write nothing, and the 300th writes
// profile.json, even on the profile screen.
TEST_F(ProgressFolder, ProfileIsSavedEvery300TicksWhateverTheMode)
{
    Hosted h(screen("Profile"));
    h.host.enable_progress(continue_file(), {});
    h.host.profile().next_run_id();
    ASSERT_TRUE(h.host.profile().dirty());
    for (int t = 0; t < 299; ++t)
        h.host.tick(0, 0);
    EXPECT_FALSE(std::filesystem::exists(folder / "profile.json"));
    h.host.tick(0, 0);
    EXPECT_TRUE(std::filesystem::exists(folder / "profile.json"));
}

// A Map or a Replace into a game leads to a checkpoint named "Continue". A Replace into a screen
// does not, and staying does only when the mode asks for one.
TEST(Transitions, CheckpointFollowsMapAlwaysReplaceIntoAGameAndStayOnlyOnRequest)
{
    struct Case {
        char const* name;
        std::function<std::optional<Transition>()> answer;
        bool wants_checkpoint;
        char const* next_mode;
        bool saved;
    };
    auto replace_with = [](bool game) {
        return [game]() -> std::optional<Transition> {
            return Transition { transition::Replace { game ? game_mode("Game") : screen("Title") } };
        };
    };
    auto map_to_pause = []() -> std::optional<Transition> {
        return Transition { transition::Map { [](ModePtr held) -> ModePtr {
            // The held mode is dropped and a fresh Pause game mode is returned.
            auto pause = game_mode("Pause");
            (void)held;
            return pause;
        } } };
    };
    auto stay = []() -> std::optional<Transition> { return std::nullopt; };
    for (auto const& c : {
             Case { "map", map_to_pause, false, "Pause", true },
             Case { "replace into a game", replace_with(true), false, "Game", true },
             Case { "replace into a screen", replace_with(false), false, "Title", false },
             Case { "stay", stay, false, "Game", false },
             Case { "stay, asking for a checkpoint", stay, true, "Game", true },
         }) {
        Hosted h(game_mode("Game"));
        h.mode->script.push_back(c.answer);
        h.mode->checkpoint_wanted = c.wants_checkpoint;
        h.host.tick(0, 0);
        EXPECT_EQ(h.host.name(), c.next_mode) << c.name;
        EXPECT_EQ(h.host.saved_run().save.has_value(), c.saved) << c.name;
        if (c.saved) {
            EXPECT_EQ(h.host.saved_run().save->name, "Continue") << c.name;
        }
    }
}

// While the Map function runs, the host names itself "Idle" and the function holds the game. The
// mode it returns becomes current again.
TEST(Transitions, MapHandsTheModeOverWhileIdleStandsIn)
{
    Hosted h(game_mode("Game"));
    std::string seen;
    Modes* host = &h.host;
    h.mode->script.push_back([&]() -> std::optional<Transition> {
        return Transition { transition::Map { [&, host](ModePtr held) -> ModePtr {
            seen = std::string(host->name()) + " holding " + std::string(held->name());
            return held;
        } } };
    });
    h.host.tick(0, 0);
    EXPECT_EQ(seen, "Idle holding Game");
    EXPECT_EQ(h.host.name(), "Game");
}

// The replaced mode's sounds come before the new mode's. set_mode discards pending sounds, so
// Title's sound never comes out.
TEST(Transitions, ReplacedModesSoundsPlayFirstAndSetModeDropsThem)
{
    Hosted h(screen("Intro"));
    h.mode->sounds = { 0x81 };
    h.mode->script.push_back([]() -> std::optional<Transition> {
        auto next = screen("Story");
        next->sounds = { 0x90 };
        return Transition { transition::Replace { std::move(next) } };
    });
    h.host.tick(0, 0);
    std::vector<std::uint8_t> out;
    h.host.take_sound_commands(out);
    EXPECT_EQ(out, (std::vector<std::uint8_t> { 0x81, 0x90 }));

    auto title = screen("Title");
    title->sounds = { 0x82 };
    h.host.set_mode(std::move(title));
    auto options = screen("Options");
    h.host.set_mode(std::move(options));
    out.clear();
    h.host.take_sound_commands(out);
    EXPECT_TRUE(out.empty());
}

TEST(Transitions, QuitStopsTheHost)
{
    Hosted h(screen("Title"));
    h.mode->script.push_back([]() -> std::optional<Transition> { return Transition { transition::Quit {} }; });
    h.host.tick(0, 0);
    EXPECT_TRUE(h.host.quit());
    // After Quit, further ticks do not reach the mode, so it keeps its single update.
    h.host.tick(1, 1);
    EXPECT_EQ(h.mode->updates.size(), 1u);
}

// A checkpoint writes the file first. Then either a Replace into "Ending", a checkpoint after game
// over, or leaving a game-over game must remove both the in-memory save and continue.qls.
TEST_F(ProgressFolder, TheEndingAndAFinalGameOverRemoveTheSavedRun)
{
    enum class End { Ending, CheckpointAfterGameOver, GameOverLeftForTheLogo };
    for (End const end : { End::Ending, End::CheckpointAfterGameOver, End::GameOverLeftForTheLogo }) {
        SCOPED_TRACE(int(end));
        Hosted h(game_mode("GameOver"));
        h.host.enable_progress(continue_file(), {});
        h.host.checkpoint();
        ASSERT_TRUE(h.host.saved_run().save);
        ASSERT_TRUE(std::filesystem::exists(continue_file()));
        auto leave_for = [&](char const* next) {
            h.mode->script.push_back(
                [next]() -> std::optional<Transition> { return Transition { transition::Replace { screen(next) } }; });
            h.host.tick(0, 0);
        };
        if (end == End::Ending) {
            leave_for("Ending");
        } else {
            // END, or the countdown run out: the game over screen leaves no continue.
            test::current_game(h.host)->game_over = true;
            if (end == End::CheckpointAfterGameOver)
                h.host.checkpoint();
            else
                leave_for("OrvoLogo");
        }
        EXPECT_FALSE(h.host.saved_run().save);
        EXPECT_FALSE(std::filesystem::exists(continue_file()));
    }
}

// Only a game that is not the demo and not a practice attempt is saved. A wrapped game such as
// Pause counts.
TEST(Checkpoint, NoSavedRunFromTheDemoAPracticeAttemptOrWithoutAGame)
{
    struct Case {
        char const* name;
        std::unique_ptr<ScriptedMode> (*make)();
        bool saved;
    };
    for (auto const& c : {
             Case { "a game", [] { return game_mode("Game"); }, true },
             Case { "a wrapped game", [] { return game_mode("Pause"); }, true },
             Case { "the attract demo", [] { return game_mode("Demo"); }, false },
             Case { "a practice attempt",
                    [] {
                        auto m = game_mode("Game");
                        m->held_game->practice_attempt = true;
                        return m;
                    },
                    false },
             Case { "no game", [] { return screen("Title"); }, false },
         }) {
        Hosted h(c.make());
        h.host.checkpoint();
        EXPECT_EQ(h.host.saved_run().save.has_value(), c.saved) << c.name;
    }
}

// A control-only change is journaled but does not taint. Raising the level taints run 7 once, with
// Taint journaled after that Options. Once the run is marked practice, the easier change adds only
// its Options.
TEST(Taint, OptionsThatChangeDifficultyTaintOnceControlAloneNever)
{
    Hosted h(game_mode("Game"));
    FakeGame* game = h.mode->held_game.get();
    game->run_record.id = 7;
    start_journal(h.host);

    game_types::GameOptions control_only = game->game_options;
    control_only.control = 3;
    h.host.set_options(control_only);
    EXPECT_FALSE(game->run_record.practice);
    EXPECT_EQ(journaled(h.host), (std::vector<devtools::SaveAction> { action::Options { control_only } }));

    game_types::GameOptions harder = control_only;
    harder.level = 2;
    h.host.set_options(harder);
    EXPECT_TRUE(game->run_record.practice);
    EXPECT_TRUE(h.host.profile().data().tainted.contains(7));
    // The double's own options are the mode's: the host passes them on.
    EXPECT_EQ(h.mode->mode_options, harder);

    // The new options are compared against these, so the next change is made from "harder".
    game->game_options = harder;
    game_types::GameOptions easier = harder;
    easier.level = 0;
    h.host.set_options(easier);
    EXPECT_EQ(journaled(h.host),
              (std::vector<devtools::SaveAction> { action::Options { control_only }, action::Options { harder },
                                                   action::Taint {}, action::Options { easier } }));
}

// Reaching a practice attempt through game_mut voids its time. The run was already practice, so no
// Taint is journaled, and with no game the result is null.
TEST(Taint, ToolsChangingAPracticeAttemptVoidItsTime)
{
    Hosted h(game_mode("Game"));
    FakeGame* game = h.mode->held_game.get();
    game->practice_attempt = true;
    game->run_record.practice = true;
    start_journal(h.host);
    EXPECT_EQ(h.host.game_mut(), game);
    EXPECT_FALSE(game->practice_valid);
    // Already tainted: nothing more is journaled.
    EXPECT_TRUE(journaled(h.host).empty());

    Hosted none(screen("Title"));
    EXPECT_EQ(none.host.game_mut(), nullptr);
}

// Widths up to 320, including 0, give 320 and are not journaled. Larger ones pass through, capped
// at 65535, and are journaled once as ViewWidth. None of them taints the run.
TEST(ViewWidth, ClampedToTheConsoleWidthAndJournaledWhenSomethingChanged)
{
    struct Case {
        std::uint64_t width;
        std::uint16_t given;
        bool journaled;
    };
    for (auto const& c : { Case { 0, 320, false }, Case { 320, 320, false }, Case { 321, 321, true },
                           Case { 398, 398, true }, Case { 1'000'000, 65535, true } }) {
        Hosted h(game_mode("Game"));
        start_journal(h.host);
        h.host.set_view_width(c.width);
        FakeGame* game = h.mode->held_game.get();
        EXPECT_EQ(game->widths_given, std::vector<std::uint16_t> { c.given }) << c.width;
        EXPECT_EQ(journaled(h.host).size(), c.journaled ? 1u : 0u) << c.width;
        if (c.journaled) {
            EXPECT_EQ(journaled(h.host)[0], devtools::SaveAction { action::ViewWidth { c.given } });
        }
        // Never a taint: the picture's width is not a cheat.
        EXPECT_FALSE(game->run_record.practice);
    }
}

TEST(Journal, MenuEventsAndSoundSignalsAreJournaledThenPassedOn)
{
    Hosted h(screen("Title"));
    // Sent before the journal starts, so only the scroll and the sound signal are in it.
    h.host.menu_event(input::MenuClick { 3, 4, true });
    start_journal(h.host);
    h.host.menu_event(input::MenuScroll { -1 });
    h.host.sound_signal(5);
    EXPECT_EQ(h.mode->events.size(), 2u);
    EXPECT_EQ(
        journaled(h.host),
        (std::vector<devtools::SaveAction> { action::Menu { input::MenuScroll { -1 } }, action::SoundSignal { 5 } }));
}

// After set_mode to a screen without a game, the journal is emptied. Its header switches to
// started_without_game at stage 1-1 part 0 and keeps the effects. A thousand ticks with menu
// events then add nothing.
TEST(Journal, ScreensWithoutAGameKeepNothingInIt)
{
    Hosted h(game_mode("Game"));
    h.host.set_history(devtools::SaveHistory {
        .header
        = { .started_without_game = false, .start_stage = { 2, 1, 0 }, .effects = { true, false, true, false } },
        .actions = {} });
    h.host.tick(1, 1);
    EXPECT_EQ(journaled(h.host).size(), 1u);
    // The game is gone (a quit to the title): what follows can never reach a save.
    h.host.set_mode(screen("Title"));
    for (int tick = 0; tick < 1000; ++tick) {
        h.host.menu_event(input::MenuHover { 1, 2 });
        h.host.tick(0, 0);
    }
    ASSERT_TRUE(h.host.history());
    EXPECT_TRUE(journaled(h.host).empty());
    EXPECT_EQ(h.host.history()->header,
              (devtools::HistoryHeader {
                  .started_without_game = true, .start_stage = { 1, 1, 0 }, .effects = { true, false, true, false } }));
}

// A step that throws may leave the game half changed and the journal ending in what did it: the exit's checkpoint
// after it saves the profile and leaves the saved run as the last good checkpoint made it.
TEST_F(ProgressFolder, AStepThatThrowsLeavesTheLastGoodSavedRun)
{
    struct Case {
        char const* step;
        void (*fault)(Hosted&);
    };
    for (auto const& c : {
             Case { "a tick",
                    [](Hosted& h) {
                        // The step changes the game's score before throwing, so the game is left
                        // half changed.
                        h.mode->script.push_back([game = h.mode->held_game.get()]() -> std::optional<Transition> {
                            game->score_value = 500;
                            throw std::runtime_error("a fault in the tick");
                        });
                        h.host.tick(2, 2);
                    } },
             Case { "a menu event",
                    [](Hosted& h) {
                        h.mode->faulty_events = true;
                        h.host.menu_event(input::MenuClick { 1, 2, false });
                    } },
         }) {
        SCOPED_TRACE(c.step);
        // Removed so each case's first checkpoint writes a new file.
        std::filesystem::remove(continue_file());
        Hosted h(game_mode("Game"));
        h.host.enable_progress(continue_file(), {});
        start_journal(h.host);
        h.host.tick(1, 1);
        h.host.checkpoint();
        auto const bytes = [&] {
            std::ifstream in(continue_file(), std::ios::binary);
            return std::string(std::istreambuf_iterator<char>(in), {});
        };
        std::string const good = bytes();
        ASSERT_FALSE(good.empty());
        EXPECT_THROW(c.fault(h), std::runtime_error);
        h.host.checkpoint();
        ASSERT_TRUE(h.host.saved_run().save && h.host.saved_run().save->history);
        EXPECT_EQ(h.host.saved_run().save->history->actions,
                  (std::vector<devtools::SaveAction> { action::Input { 1, 1 } }));
        EXPECT_TRUE(bytes() == good) << "the file is the last good checkpoint's";
    }
}

// The journal is filled to MAX_SAVED_ACTIONS, and three ticks leave it at one past that. The
// checkpoint then keeps the save in memory, sets a notice ending in SESSION_TOO_LONG and leaves
// the file's write time unchanged.
TEST_F(ProgressFolder, AJournalPastWhatASaveHoldsStopsAndSaysWhyNothingIsSaved)
{
    Hosted h(game_mode("Game"));
    h.host.enable_progress(continue_file(), {});
    h.host.checkpoint();
    ASSERT_TRUE(std::filesystem::exists(continue_file()));
    auto const written = std::filesystem::last_write_time(continue_file());
    // About nine hours of ticks, set up directly.
    devtools::SaveHistory full;
    full.actions.assign(devtools::MAX_SAVED_ACTIONS, action::Input {});
    h.host.set_history(std::move(full));
    for (int tick = 0; tick < 3; ++tick)
        h.host.tick(0, 0);
    EXPECT_EQ(journaled(h.host).size(), devtools::MAX_SAVED_ACTIONS + 1);
    h.host.checkpoint();
    EXPECT_EQ(h.host.saved_run_notice(),
              fmt::format("Resume kept in memory; cannot save: {}: {}", platform::utf8(continue_file()),
                          devtools::SESSION_TOO_LONG));
    EXPECT_TRUE(h.host.saved_run().save) << "kept in memory";
    EXPECT_EQ(std::filesystem::last_write_time(continue_file()), written) << "the last good file stays";
}

} // namespace
} // namespace quillon::modes
