// The host's own requests: a new game, a continue, the profile screens, practice attempts, progress at start and
// the games the dev tools hand it.
#include "modes/host.h"

#include "host_driver.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <limits>

#include "platform/text.h"
#include "support/system.h"

namespace quillon::modes::host_requests_cases {

using namespace test;

namespace action = devtools::action;

// Builders for the host's own requests.
struct Built {
    // Names of the builders the host called, in call order; tests compare it whole to prove which
    // screen was built and with which arguments.
    std::vector<std::string> log;
    // Default game builder: a game mode at stage 1-1 part 0, which the continue tests expect to
    // find in the saved run. Tests replace it to make the start fail.
    std::function<Result<ModePtr>(SceneContext const&)> new_game = [](SceneContext const&) -> Result<ModePtr> {
        auto m = game_mode("Game");
        m->held_game->stage_id = { 1, 1, 0 };
        return ModePtr(std::move(m));
    };

    SceneBuilders builders()
    {
        SceneBuilders b;
        // Each screen builder logs its call and returns a plain screen, so the host's name() shows
        // which one won.
        b.title_with_menu = [this](SceneContext) -> ModePtr {
            log.push_back("title with menu");
            return screen("Title");
        };
        // Wraps the new game in a card, logging the wrapped mode's name; StartGame expects this
        // entry, not the game itself, to be current.
        b.round_card = [this](ModePtr game) -> ModePtr {
            log.push_back(fmt::format("round card around {}", game->name()));
            auto card = std::make_unique<ScriptedMode>("RoundCard");
            // The card takes over the FakeGame the wrapped mode held, so the host still reaches
            // the same run record through the card.
            card->held_game.reset(dynamic_cast<FakeGame*>(game->game_mut()));
            // The double holds the game's record; keep the mode that owned it alive too.
            static_cast<ScriptedMode&>(*game).held_game.release();
            return card;
        };
        // Copied when builders() runs, so a test must set new_game before calling builders() for
        // its own version to be used.
        b.new_game = new_game;
        // The log line carries the tab and notice so a test can check both the host passed on.
        b.profile_screen = [this](SceneContext, profile::Data, std::string notice, std::uint8_t tab) -> ModePtr {
            log.push_back(fmt::format("profile tab {} notice '{}'", tab, notice));
            return screen("Profile");
        };
        // The log line carries the kind as a number, the stage or "none", and the message,
        // matching the strings the practice tests build.
        b.practice_menu = [this](SceneContext, profile::Data, PracticeKind kind, std::optional<stage::StageId> stage,
                                 std::string message) -> ModePtr {
            log.push_back(fmt::format("practice kind {} stage {} '{}'", int(kind),
                                      stage ? stage::to_string(*stage) : "none", message));
            return screen("Practice");
        };
        return b;
    }
};

// Turns a transition maker into a script step that always answers. The transition is built only
// when the mode's tick runs the step, not when it is queued.
std::function<std::optional<Transition>()> answer(std::function<Transition()> make)
{
    return [make] { return std::optional<Transition>(make()); };
}

// One run id is taken before the start, so the new run is registered as id 2. Its start options,
// demo counter and top score are journaled, followed by the RunId.
TEST(StartGame, RegistersTheRunJournalsItsStartAndWrapsItInTheRoundCard)
{
    Built built;
    Hosted h(screen("Title"), built.builders());
    h.host.profile().next_run_id();
    SceneContext ctx = context();
    ctx.options.level = 2;
    ctx.demo_counter = 3;
    ctx.top_score = 50000;
    // Effects go into the history header, not into the GameStart action, as the checks below show.
    ctx.effects = { true, false, true, true };
    // ctx is captured by value, so the step still has it when the tick runs it.
    h.mode->script.push_back(answer([ctx] { return Transition { transition::StartGame { ctx } }; }));
    h.host.tick(0, 0);

    EXPECT_EQ(h.host.name(), "RoundCard");
    EXPECT_EQ(built.log, std::vector<std::string> { "round card around Game" });
    ASSERT_NE(h.host.game(), nullptr);
    EXPECT_EQ(h.host.game()->run().id, 2u);
    ASSERT_TRUE(h.host.history());
    EXPECT_FALSE(h.host.history()->header.started_without_game);
    EXPECT_EQ(h.host.history()->header.effects, ctx.effects);
    EXPECT_EQ(journaled(h.host),
              (std::vector<devtools::SaveAction> {
                  action::GameStart { .options = ctx.options, .demo_counter = 3, .top_score = 50000 },
                  action::RunId { 2 } }));
    // The checkpoint after the start captured the new game.
    EXPECT_TRUE(h.host.saved_run().save);
}

// Both cases use a builder that fails. In the second, the builder is removed, so the host's own
// "no game to run" reason shows instead of the builder's. Either way the title menu is built, no
// game runs and no journal is started.
TEST(StartGame, RefusedStartsShowTheTitleMenuWithTheReason)
{
    struct Case {
        char const* name;
        bool with_builder;
        char const* notice;
    };
    for (auto const& c : { Case { "the game cannot load", true, "truncated ROM word at $012345" },
                           Case { "the host has no game builder", false, "no game to run" } }) {
        Built built;
        // Set before builders() so the copied builder is this failing one.
        built.new_game = [](SceneContext const&) -> Result<ModePtr> { return fail("truncated ROM word at $012345"); };
        SceneBuilders builders = built.builders();
        if (!c.with_builder)
            builders.new_game = nullptr;
        Hosted h(screen("Title"), builders);
        h.mode->script.push_back(answer([] { return Transition { transition::StartGame { context() } }; }));
        h.host.tick(0, 0);
        EXPECT_EQ(h.host.saved_run().notice, c.notice) << c.name;
        EXPECT_EQ(built.log, std::vector<std::string> { "title with menu" }) << c.name;
        EXPECT_EQ(h.host.game(), nullptr) << c.name;
        EXPECT_FALSE(h.host.history()) << c.name;
    }
}

// A saved run whose file cannot be removed never stops a new game: the new run is kept in memory and the notice
// names the file that stays.
TEST_F(ProgressFolder, ANewGameStartsWhenTheOldSavedRunCannotBeRemoved)
{
    // Each case creates something at a path the host cannot clear or write. place returns the
    // saved run's path inside the case's own folder.
    struct Case {
        char const* name;
        std::filesystem::path (*place)(std::filesystem::path const& folder); // the saved run's path
    };
    Case const cases[] = {
        { "a file stands where the settings folder should be",
          [](std::filesystem::path const& in) {
              // A plain file named like the settings folder, so nothing under it can be created or
              // removed.
              std::ofstream(in / "quillon") << "not a folder";
              return in / "quillon" / "continue.qls";
          } },
        { "a folder that is not empty stands in the saved run's place",
          [](std::filesystem::path const& in) {
              // A folder with content at the save file's own path, so removing it as a file fails.
              std::filesystem::create_directories(in / "continue.qls" / "kept");
              return in / "continue.qls";
          } },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        // The case name makes a separate subfolder, so one case's leftovers cannot affect the
        // other.
        std::filesystem::path const at = folder / c.name;
        std::filesystem::create_directories(at);
        std::filesystem::path const file = c.place(at);
        Built built;
        Hosted h(screen("Title"), built.builders());
        h.host.enable_progress(file, {});
        // An old save in memory makes the start try to remove its file first.
        h.host.saved_run().save = devtools::SaveState { .name = "Continue" };
        h.mode->script.push_back(answer([] { return Transition { transition::StartGame { context() } }; }));
        h.host.tick(0, 0);

        EXPECT_EQ(h.host.name(), "RoundCard");
        EXPECT_EQ(built.log, std::vector<std::string> { "round card around Game" });
        ASSERT_TRUE(h.host.saved_run().save) << "the new run, in memory";
        EXPECT_EQ(h.host.saved_run().save->stage, (stage::StageId { 1, 1, 0 }));
        // The removal failed, and then the first checkpoint's write, the same way or its own: the notice names
        // the file and says why.
        std::string_view const notice = h.host.saved_run_notice();
        std::string const named = platform::utf8(file) + ": ";
        EXPECT_TRUE(notice.starts_with("Cannot replace saved run: " + named)
                    || notice.starts_with("Resume kept in memory; cannot save: " + named))
            << notice;
        // The notice must go on past "path: ", so it also says why.
        EXPECT_GT(notice.size(), notice.find(named) + named.size()) << "and why";
    }
}

// Once the next id reaches the largest 64-bit value, a new game takes that value again rather than
// wrapping to 0.
TEST(StartGame, RunIdsStayAtTheLargestOnceThere)
{
    Built built;
    Hosted h(screen("Title"), built.builders());
    // The loop stops on the profile's own next_run value, whatever number of record_run calls it
    // takes to get there.
    while (h.host.profile().data().next_run != std::numeric_limits<std::uint64_t>::max()) {
        // Jump most of the way through the profile's own record path.
        profile::Run run;
        run.id = std::numeric_limits<std::uint64_t>::max();
        h.host.profile().record_run(run, NOW);
    }
    h.mode->script.push_back(answer([] { return Transition { transition::StartGame { context() } }; }));
    h.host.tick(0, 0);
    EXPECT_EQ(h.host.game()->run().id, std::numeric_limits<std::uint64_t>::max());
}

// The resumed run has no id, so the host gives it id 1 and marks it as practice. The music the
// game held is queued again, and its 900 ticks are credited under id 1. The journal keeps the
// replayed Input, then RunId, Taint and Loaded in that order.
TEST(Continue, ARunWithoutIdIsRegisteredTaintedAndRestartsItsMusic)
{
    Built built;
    SceneBuilders builders = built.builders();
    builders.resume = [](devtools::SaveState const&, rom::RomBytes,
                         loop::ReplayProgress const&) -> Result<std::pair<ModePtr, devtools::SaveHistory>> {
        auto m = game_mode("Game");
        m->held_game->music = 0x85;
        m->held_game->run_record.stats.ticks = 900;
        devtools::SaveHistory history;
        history.actions.push_back(action::Input { 1, 1 });
        return std::pair<ModePtr, devtools::SaveHistory> { std::move(m), std::move(history) };
    };
    Hosted h(screen("Title"), builders);
    devtools::SaveState saved;
    // An empty history is enough for the save to count as replayable.
    saved.history = devtools::SaveHistory {};
    h.host.saved_run().save = saved;
    h.mode->script.push_back(answer([] { return Transition { transition::Continue { context() } }; }));
    h.host.tick(0, 0);

    EXPECT_EQ(h.host.name(), "Game");
    auto const* game = dynamic_cast<FakeGame const*>(h.host.game());
    ASSERT_NE(game, nullptr);
    EXPECT_EQ(game->run_record.id, 1u);
    EXPECT_TRUE(game->run_record.practice);
    EXPECT_EQ(game->pending_music, 0x85);
    EXPECT_EQ(h.host.profile().data().credited.at(1).ticks, 900u);
    EXPECT_EQ(journaled(h.host),
              (std::vector<devtools::SaveAction> { action::Input { 1, 1 }, action::RunId { 1 }, action::Taint {},
                                                   action::Loaded {} }));
}

// Each failure puts "Continue unavailable: " before the reason and forgets the save. When the save
// came from a file, the path goes between them. Built has no resume builder, so the last two cases
// fail on "no game to run".
TEST(Continue, FailuresForgetTheSaveAndShowTheTitleMenu)
{
    struct Case {
        char const* name;
        bool saved;
        bool history;
        char const* file; // the saved run's file, named in the notice
        char const* notice;
    };
    for (auto const& c :
         { Case { "nothing saved", false, false, nullptr, "Continue unavailable: No saved run" },
           Case { "a save without history", true, false, nullptr, "Continue unavailable: no replay history" },
           Case { "no game to replay into", true, true, nullptr, "Continue unavailable: no game to run" },
           Case { "a save from its file", true, true, "saves/continue.qls",
                  "Continue unavailable: saves/continue.qls: no game to run" } }) {
        Built built;
        Hosted h(screen("Title"), built.builders());
        if (c.file)
            h.host.saved_run().path = c.file;
        if (c.saved) {
            h.host.saved_run().save = devtools::SaveState {};
            if (c.history)
                h.host.saved_run().save->history = devtools::SaveHistory {};
        }
        h.mode->script.push_back(answer([] { return Transition { transition::Continue { context() } }; }));
        h.host.tick(0, 0);
        EXPECT_EQ(h.host.saved_run().notice, c.notice) << c.name;
        EXPECT_FALSE(h.host.saved_run().save) << c.name;
        EXPECT_EQ(built.log, std::vector<std::string> { "title with menu" }) << c.name;
    }
}

// The watcher given to watch_replays reaches resume as progress. It returns false at 0 of 10, so
// the replay ends with REPLAY_CANCELLED. The host then keeps the save, shows no notice and builds
// the title menu. If the watcher were not passed on, the other failure would set a notice and the
// test would fail.
TEST(Continue, ACancelledReplayKeepsTheSaveOffered)
{
    Built built;
    SceneBuilders builders = built.builders();
    builders.resume = [](devtools::SaveState const&, rom::RomBytes,
                         loop::ReplayProgress const& progress) -> Result<std::pair<ModePtr, devtools::SaveHistory>> {
        if (progress && !progress(0, 10))
            return fail(std::string(loop::REPLAY_CANCELLED));
        return fail("the watcher was not handed on");
    };
    Hosted h(screen("Title"), builders);
    h.host.watch_replays([](std::uint64_t, std::uint64_t) { return false; });
    h.host.saved_run().save = devtools::SaveState {};
    h.host.saved_run().save->history = devtools::SaveHistory {};
    h.mode->script.push_back(answer([] { return Transition { transition::Continue { context() } }; }));
    h.host.tick(0, 0);
    EXPECT_TRUE(h.host.saved_run().save);
    EXPECT_EQ(h.host.saved_run().notice, "");
    EXPECT_EQ(built.log, std::vector<std::string> { "title with menu" });
}

// Tab 1 is passed through, and the notice is empty when nothing went wrong.
TEST(OpenProfile, BuildsTheScreenOnTheTabWithTheNotice)
{
    Built built;
    Hosted h(screen("Title"), built.builders());
    h.mode->script.push_back(answer([] { return Transition { transition::OpenProfile { context(), 1 } }; }));
    h.host.tick(0, 0);
    EXPECT_EQ(h.host.name(), "Profile");
    EXPECT_EQ(built.log, std::vector<std::string> { "profile tab 1 notice ''" });
}

TEST(FinishPractice, TheMessageSaysHowTheAttemptEnded)
{
    // Builds an outcome whose ghost has ticks + 1 frames. For example, 100 ticks gives 101 frames.
    auto outcome = [](bool completed, bool valid, std::uint64_t ticks) {
        PracticeOutcome o;
        o.completed = completed;
        o.valid = valid;
        o.ticks = ticks;
        o.ghost.resize(ticks + 1); // a frame for every tick and the start
        return std::optional<PracticeOutcome>(o);
    };
    std::optional<stage::StageId> const stage { stage::StageId { 2, 1, 0 } };
    struct Case {
        char const* name;
        std::optional<PracticeOutcome> outcome;
        std::optional<stage::StageId> stage;
        PracticeKind kind;
        bool stored_best;
        char const* message;
    };
    // The message depends on the outcome: none gives "", an unfinished attempt asks for a stage,
    // and Explore says complete. An invalid time is not saved. Otherwise the time is compared with
    // the stored best for 2-1. The best is 60 ticks, so 5000 ticks counts as slower, while with no
    // best it is new. Without a stage the time is only reported.
    for (auto const& c : {
             Case { "from the title", std::nullopt, std::nullopt, PracticeKind::Unchosen, false, "" },
             Case { "died", outcome(false, true, 100), stage, PracticeKind::TimeTrial, false,
                    "ATTEMPT ENDED. SELECT A STAGE" },
             Case { "explored", outcome(true, true, 100), stage, PracticeKind::Explore, false, "STAGE COMPLETE" },
             Case { "tainted", outcome(true, false, 100), stage, PracticeKind::TimeTrial, false,
                    "MODIFIED RUN - TIME NOT SAVED" },
             Case { "first time", outcome(true, true, 5000), stage, PracticeKind::TimeTrial, false,
                    "NEW BEST! 01:23.33" },
             Case { "slower than the best", outcome(true, true, 5000), stage, PracticeKind::TimeTrial, true,
                    "FINISHED IN 01:23.33" },
             Case { "without a stage", outcome(true, true, 59), std::nullopt, PracticeKind::TimeTrial, false,
                    "FINISHED IN 00:00.98" },
         }) {
        Built built;
        Hosted h(game_mode("Game"), built.builders());
        // A journal is started so the test can see that finishing practice drops it.
        start_journal(h.host);
        if (c.stored_best) {
            // A clean 60-tick best with 61 ghost frames, matching the ticks + 1 rule.
            profile::PracticeResult best {
                .frames = std::vector<profile::GhostFrame>(61), .ticks = 60, .kind = 1, .clean = true
            };
            ASSERT_TRUE(h.host.profile().record_time_trial("2-1", best));
        }
        h.mode->script.push_back(answer([&c] {
            return Transition { transition::FinishPractice { context(), c.outcome, c.stage, c.kind } };
        }));
        h.host.tick(0, 0);
        // After the attempt the host keeps no history.
        EXPECT_FALSE(h.host.history()) << c.name;
        ASSERT_EQ(built.log.size(), 1u) << c.name;
        EXPECT_EQ(built.log[0],
                  fmt::format("practice kind {} stage {} '{}'", int(c.kind),
                              c.stage ? stage::to_string(*c.stage) : "none", c.message))
            << c.name;
    }
}

TEST(StartPractice, OnlyCompletedFirstPartsOfTheCartridgesStagesArePlayed)
{
    struct Case {
        char const* name;
        stage::StageId stage;
        bool completed;
        bool loads;
        char const* log;
    };
    // Only the first case starts a game. Every refusal rebuilds the practice menu with kind 1
    // (TimeTrial) and an upper-cased message.
    for (auto const& c : {
             Case { "a completed stage", { 1, 1, 0 }, true, true, "practice game 1-1 part 0" },
             Case { "part 1 of a completed stage",
                    { 1, 1, 1 },
                    true,
                    true,
                    "practice kind 1 stage 1-1 part 1 'COMPLETE THIS STAGE IN NORMAL GAME'" },
             Case { "a stage not completed",
                    { 1, 1, 0 },
                    false,
                    true,
                    "practice kind 1 stage 1-1 part 0 'COMPLETE THIS STAGE IN NORMAL GAME'" },
             Case { "not among the cartridge's stages",
                    { 9, 1, 0 },
                    true,
                    true,
                    "practice kind 1 stage 9-1 part 0 'COMPLETE THIS STAGE IN NORMAL GAME'" },
             Case { "a load failure",
                    { 1, 1, 0 },
                    true,
                    false,
                    "practice kind 1 stage 1-1 part 0 'TRUNCATED ROM WORD AT $01ABCD'" },
         }) {
        Built built;
        SceneBuilders builders = built.builders();
        // Captures the case by reference to choose success or failure. The log entry notes "
        // racing" when a best record is passed, and none is here.
        builders.practice_game = [&](SceneContext const&, stage::StageId stage, PracticeKind,
                                     std::optional<profile::Record> best) -> Result<ModePtr> {
            // The failure text is lower case; the expected message shows the host upper-cases it.
            if (!c.loads)
                return fail("truncated ROM word at $01abcd");
            built.log.push_back(fmt::format("practice game {}{}", stage::to_string(stage), best ? " racing" : ""));
            return ModePtr(game_mode("Game"));
        };
        Hosted h(screen("Practice"), builders);
        start_journal(h.host);
        if (c.completed) {
            profile::Run run;
            run.id = h.host.profile().next_run_id();
            // The completed key holds only round and substage, so a part 1 stage shares part 0's
            // record and is still refused.
            run.completed_stages = { profile::stage_key(c.stage.round, c.stage.substage) };
            h.host.profile().record_run(run, NOW);
        }
        h.mode->script.push_back(answer([&c] {
            return Transition { transition::StartPractice { context(), PracticeKind::TimeTrial, c.stage } };
        }));
        h.host.tick(0, 0);
        ASSERT_EQ(built.log.size(), 1u) << c.name;
        EXPECT_EQ(built.log[0], c.log) << c.name;
        bool const started = std::string_view(c.log).starts_with("practice game");
        EXPECT_EQ(h.host.name(), started ? "Game" : "Practice") << c.name;
        if (started) {
            // The recorded run used id 1, so the practice run is registered as id 2 and keeps no
            // journal.
            EXPECT_EQ(h.host.game()->run().id, 2u) << c.name;
            EXPECT_FALSE(h.host.history()) << c.name;
        }
    }
}

TEST_F(ProgressFolder, EnableProgressRegistersARunningGameAsTainted)
{
    // Only a "Game" mode is registered, with id 1, a taint, and its level and ammo copied into the
    // record. A "Demo" keeps id 0 and no journal entries.
    for (auto const* name : { "Game", "Demo" }) {
        Hosted h(game_mode(name));
        FakeGame* game = h.mode->held_game.get();
        game->game_options.level = 3;
        game->starting = 20;
        game->stock = 15;
        start_journal(h.host);
        h.host.enable_progress(continue_file(), {});
        bool const registered = std::string_view(name) == "Game";
        EXPECT_EQ(game->run_record.id, registered ? 1u : 0u) << name;
        EXPECT_EQ(game->run_record.practice, registered) << name;
        if (registered) {
            EXPECT_EQ(game->run_record.level, 3);
            EXPECT_EQ(game->run_record.initial_ammo, 20);
            EXPECT_EQ(game->run_record.round_start_ammo, 15);
            EXPECT_EQ(journaled(h.host), (std::vector<devtools::SaveAction> { action::RunId { 1 }, action::Taint {} }));
        }
        // Cleared between iterations so the second host does not load the first one's profile or
        // saved run.
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
    }
}

// Temporary files whose name carries an ended process's id are removed. Those carrying the running
// process's id, or no id at all, stay.
TEST_F(ProgressFolder, EnableProgressRemovesWhatKilledSavesLeft)
{
    long const ended = quillon::test::ended_process_id();
    std::string const dead = std::to_string(ended), alive = std::to_string(quillon::test::running_process_id());
    std::vector<std::filesystem::path> const stale { folder / ("profile." + dead + "-4.json.tmp"),
                                                     folder / ("continue." + dead + "-0.tmp") };
    std::vector<std::filesystem::path> const kept { folder / ("profile." + alive + "-0.json.tmp"),
                                                    folder / ("continue." + alive + "-1.tmp"),
                                                    folder / "profile.notes.tmp" };
    // "half" stands for a partial write left behind.
    for (auto const& group : { stale, kept })
        for (auto const& file : group)
            std::ofstream(file) << "half";
    Hosted h(screen("Title"));
    h.host.enable_progress(continue_file(), {});
    for (auto const& file : stale)
        EXPECT_FALSE(std::filesystem::exists(file)) << file;
    for (auto const& file : kept)
        EXPECT_TRUE(std::filesystem::exists(file)) << file;
}

// Adopting a game given by the tools registers it as run 1 and taints it in both the record and
// the profile. Its 400 ticks are not added to practice time.
TEST(AdoptGame, RegistersCreditsAndTaints)
{
    Hosted h(game_mode("Game"));
    FakeGame* game = h.mode->held_game.get();
    game->run_record.stats.ticks = 400;
    start_journal(h.host);
    h.host.adopt_game();
    EXPECT_EQ(game->run_record.id, 1u);
    EXPECT_TRUE(game->run_record.practice);
    EXPECT_TRUE(h.host.profile().data().tainted.contains(1));
    // What the run brought along is not counted as play.
    EXPECT_EQ(h.host.profile().data().practice.ticks, 0u);
    EXPECT_EQ(journaled(h.host), (std::vector<devtools::SaveAction> { action::RunId { 1 }, action::Taint {} }));
}

// The expectations fit 60 ticks a second. For example, 5000 ticks is 83.33 s, shown as 01:23.33,
// and 59 ticks is 0.98 s. Minutes go past two digits: 360000 ticks is 100:00.00.
TEST(FormatDuration, MinutesSecondsAndHundredths)
{
    EXPECT_EQ(format_duration(5000), "01:23.33");
    EXPECT_EQ(format_duration(59), "00:00.98");
    EXPECT_EQ(format_duration(3600), "01:00.00");
    EXPECT_EQ(format_duration(3600 * 100), "100:00.00");
}

} // namespace quillon::modes::host_requests_cases
