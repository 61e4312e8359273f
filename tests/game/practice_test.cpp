// Practice attempts through the real game and the mode host: the menu starts
// them, the game ends them, the host judges them and reopens the menu.

#include "game/mode.h"
#include "game/practice.h"
#include "practice_menu/practice_menu.h"
#include "modes/host.h"
#include "render/frame.h"

#include "support.h"

#include <gtest/gtest.h>

namespace quillon::game::practice_cases {
namespace {

using namespace test;
using modes::PracticeKind;

// Raw bit used as the confirming press when the host test drives the menus.
constexpr std::uint16_t C = 1u << 4;
// Fixed clock value handed to the host and to record_run, so the profile's timestamps are the same
// on every run.
constexpr std::uint64_t NOW = 1'700'000'000;

modes::SceneContext context(game_types::GameOptions options = {})
{
    // A failed context is recorded as a test failure, and the test goes on with a default context
    // so that the remaining checks still report.
    auto made = modes::SceneContext::create(fixture::default_fixture());
    EXPECT_TRUE(made) << made.error();
    modes::SceneContext out = made ? std::move(*made) : modes::SceneContext {};
    out.options = options;
    return out;
}

// Loads the stage and starts a practice attempt of the given kind, racing `best` when one is
// given.
Game attempt(StageId stage, PracticeKind kind, std::optional<profile::Record> best = {},
             game_types::GameOptions options = {})
{
    Game game = loaded(stage);
    game.start_practice(context(options), kind, std::move(best));
    return game;
}

// Pulls the FinishPractice out of a transition. When there is none, it records a failure and
// returns an empty one, so callers can dereference without crashing.
modes::transition::FinishPractice finished(std::optional<modes::Transition> t)
{
    EXPECT_TRUE(t);
    auto* finish = t ? std::get_if<modes::transition::FinishPractice>(&t->kind) : nullptr;
    EXPECT_TRUE(finish);
    return finish ? std::move(*finish) : modes::transition::FinishPractice {};
}

TEST(Practice, ExploreKeepsOnlyThePickupSchedulerAndEndsAtTheFinish)
{
    // 2-1 rides: the finish is 24 pixels before the part's end.
    Game game = attempt({ 2, 1, 0 }, PracticeKind::Explore);
    ASSERT_TRUE(game.session().practice_run);
    EXPECT_TRUE(game.session().run.practice);
    for (auto const& slot : game.combat().objects().slots)
        EXPECT_EQ(game.combat().objects().spawn_records.at(slot.spawn_index).type, 0x40);
    // No transition while the attempt runs; each update counts one tick, and explore records no
    // ghost.
    EXPECT_FALSE(practice_update(game, 0, 0));
    EXPECT_EQ(game.session().practice_run->ticks, 1u);
    EXPECT_TRUE(game.session().practice_run->ghost.empty());

    // The game's own finish bit ends the attempt, completed, on the next update.
    inside(game).requests() |= REQUEST_STAGE_FINISHED;
    auto const end = finished(practice_update(game, 0, 0));
    // Ending the attempt clears practice_run.
    EXPECT_FALSE(game.session().practice_run);
    ASSERT_TRUE(end.outcome);
    EXPECT_TRUE(end.outcome->completed);
    EXPECT_EQ(end.kind, PracticeKind::Explore);
    EXPECT_EQ(end.stage, (StageId { 2, 1, 0 }));
}

TEST(Practice, WhereAnExploreAttemptFinishes)
{
    struct Case {
        StageId stage;
        bool boss;
        // Worked cases: riding on 2-1, a player at exit.x - 24 finishes and one at exit.x - 25
        // does not. In a boss part the bound is camera_x + 280, and 279 falls short. On foot, a
        // non-boss part never finishes, even 400 pixels past the exit.
        std::int32_t x; // from the part's end, or from the camera in a boss part
        bool reached;
    };
    for (auto const& c : std::vector<Case> {
             { { 2, 1, 0 }, false, -24, true }, // riding: 24 pixels before the end
             { { 2, 1, 0 }, false, -25, false },
             { { 2, 1, 0 }, true, 280, true },   // or past the camera in a boss part
             { { 1, 1, 0 }, false, 400, false }, // on foot only a boss part ends it
             { { 1, 1, 0 }, true, 279, false },
             { { 1, 1, 0 }, true, 280, true },
         }) {
        Game game = attempt(c.stage, PracticeKind::Explore);
        // Marks the current part as a boss part so the camera-based bound applies.
        if (c.boss)
            inside(game).loaded().parts[inside(game).stage().part].mode_flags |= MODE_BOSS_PART;
        inside(game).player().camera_x = 100;
        std::int32_t const base = c.boss ? game.player().camera_x : game.live_part().exit.x;
        // The player's x is fixed point with 8 fraction bits, hence the shift.
        inside(game).player().x = (base + c.x) << 8;
        EXPECT_EQ(explore_finish_reached(game), c.reached)
            << int(c.stage.round) << "-" << int(c.stage.substage) << " " << c.boss << " " << c.x;
    }
}

TEST(Practice, ATimeTrialRecordsAGhostFrameEveryUpdate)
{
    Game game = attempt({ 1, 1, 0 }, PracticeKind::TimeTrial);
    EXPECT_FALSE(game.session().practice_run->race);
    EXPECT_TRUE(game.session().practice_run->valid);
    for (int i = 0; i < 10; ++i)
        EXPECT_FALSE(practice_update(game, 0, 0));
    // Ten updates leave 11 ghost frames, one more than the updates, with the newest equal to the
    // current ghost_frame.
    EXPECT_EQ(game.session().practice_run->ghost.size(), 11u);
    EXPECT_EQ(game.session().practice_run->ghost.back(), ghost_frame(game));
    inside(game).requests() |= REQUEST_STAGE_FINISHED;
    auto const end = finished(practice_update(game, 0, 0));
    ASSERT_TRUE(end.outcome);
    // The finishing update adds no tick: the outcome keeps 10 ticks, and its ghost still passes
    // valid_record.
    EXPECT_EQ(end.outcome->ticks, 10u);
    EXPECT_TRUE(profile::valid_record(end.outcome->ticks, end.outcome->ghost));
    EXPECT_TRUE(end.outcome->valid);
}

TEST(Practice, OnlyASoundRecordIsRaced)
{
    std::vector<profile::GhostFrame> frames(11);
    struct Case {
        profile::Record best;
        bool raced;
    };
    for (auto const& c : std::vector<Case> {
             { { 10, frames }, true },
             { { 9, frames }, false }, // ticks not frames - 1
             { { 0, { frames[0] } }, false },
         }) {
        Game game = attempt({ 1, 1, 0 }, PracticeKind::TimeTrial, c.best);
        EXPECT_EQ(game.session().practice_run->race != nullptr, c.raced) << c.best.ticks;
    }
}

TEST(Practice, TheRacedGhostIsDrawnWhereItWasInItsPart)
{
    Game plain = attempt({ 1, 1, 0 }, PracticeKind::TimeTrial);
    profile::GhostFrame ahead = ghost_frame(plain);
    ahead.x += 64;
    // A one-tick record whose frames sit 64 pixels ahead, so its ghost is drawn away from the live
    // ninja.
    Game raced = attempt({ 1, 1, 0 }, PracticeKind::TimeTrial, profile::Record { 1, { ahead, ahead } });
    ASSERT_TRUE(raced.session().practice_run->race);
    profile::GhostFrame elsewhere = ahead;
    elsewhere.part = 1;
    Game other_part = attempt({ 1, 1, 0 }, PracticeKind::TimeTrial, profile::Record { 1, { elsewhere, elsewhere } });

    // Crops the RGB bytes to the top 60 rows (the overlay) or to the full 224 rows of play.
    auto picture = [](Game const& game, bool overlay_only) {
        render::Frame frame;
        game.draw(frame);
        auto const rgb = frame.rgb();
        std::vector<std::uint8_t> out(rgb.begin(), rgb.end());
        out.resize(3 * render::WIDTH * (overlay_only ? 60 : 224));
        return out;
    };
    // A ghost recorded in part 1 is not drawn while the player is in part 0.
    EXPECT_NE(picture(raced, false), picture(other_part, false)); // the ghost itself
    // Both show BEST; only the ghost itself is missing in another part.
    EXPECT_EQ(picture(raced, true), picture(other_part, true));
    // With no record the overlay reads NO GHOST. The one-tick record shows as 00:00.01; at 60
    // ticks a second, as the times below imply, one tick is under a hundredth.
    EXPECT_NE(picture(plain, true), picture(raced, true)); // NO GHOST against BEST 00:00.01
    EXPECT_EQ(ghost_palette()[1], (render::Color { 35, 126, 166 }));
    EXPECT_EQ(ghost_palette()[15], (render::Color { 77, 210, 250 }));
}

TEST(Practice, WhatEndsOrSpoilsAnAttempt)
{
    game_types::GameOptions invincible;
    invincible.invincible = true;
    // Invincibility spoils the time from the start.
    EXPECT_FALSE(attempt({ 1, 1, 0 }, PracticeKind::TimeTrial, {}, invincible).session().practice_run->valid);

    Game died = attempt({ 1, 1, 0 }, PracticeKind::TimeTrial);
    inside(died).requests() |= REQUEST_DIED;
    auto const end = finished(practice_update(died, 0, 0));
    ASSERT_TRUE(end.outcome);
    EXPECT_FALSE(end.outcome->completed);

    // An hour of ghost is all it keeps; past that the time no longer counts.
    Game long_run = attempt({ 1, 1, 0 }, PracticeKind::TimeTrial);
    // Filling the ghost to MAX_GHOST_FRAMES makes the next update keep the size there and mark the
    // attempt invalid.
    inside(long_run).session().practice_run->ghost.resize(profile::MAX_GHOST_FRAMES);
    practice_update(long_run, 0, 0);
    EXPECT_EQ(long_run.session().practice_run->ghost.size(), profile::MAX_GHOST_FRAMES);
    EXPECT_FALSE(long_run.session().practice_run->valid);

    GameSession session(attempt({ 1, 1, 0 }, PracticeKind::TimeTrial));
    EXPECT_TRUE(session.is_practice_attempt());
    // invalidate_practice only clears valid; the attempt is still running until quit_practice ends
    // it as not completed.
    session.invalidate_practice();
    EXPECT_FALSE(session.game().session().practice_run->valid);
    auto quit = session.quit_practice();
    ASSERT_TRUE(quit);
    EXPECT_FALSE(finished(std::move(quit)).outcome->completed);
    EXPECT_FALSE(session.is_practice_attempt());
}

// The real practice menu and practice games; the menu's messages are kept.
modes::SceneBuilders builders(std::vector<std::string>& messages)
{
    // Wraps the real practice menu builder so each message it is given is recorded before
    // forwarding. `messages` is captured by reference, so it must outlive the returned builders;
    // practice_game is plugged in as the game builder.
    auto shared = std::make_shared<modes::SceneBuilders>();
    practice_menu::add_practice_menu(shared);
    auto real = shared->practice_menu;
    modes::SceneBuilders b = *shared;
    b.practice_menu = [real, &messages](modes::SceneContext c, profile::Data d, PracticeKind k,
                                        std::optional<StageId> s, std::string m) {
        messages.push_back(m);
        return real(std::move(c), std::move(d), k, s, std::move(m));
    };
    b.practice_game = practice_game;
    return b;
}

TEST(Practice, TheHostStoresANewBestAndRacesIt)
{
    std::vector<std::string> messages;
    auto b = builders(messages);
    profile::Data cleared_data;
    cleared_data.completed_stages.insert("1-1");
    // The host opens on the practice menu with no kind chosen, and its clock always returns NOW.
    modes::Modes host(b.practice_menu(context(), cleared_data, PracticeKind::Unchosen, std::nullopt, ""), b,
                      [] { return NOW; });
    profile::Run cleared { .id = 1 };
    cleared.completed_stages.insert("1-1");
    // Records 1-1 as cleared in the host's own profile, so the menu offers that stage for a time
    // trial.
    host.profile().record_run(cleared, NOW);

    auto race_once = [&](int updates) {
        host.tick(C, C); // TIME TRIAL was chosen before; now the stage
        EXPECT_EQ(host.name(), "Game");
        for (int i = 0; i < updates; ++i)
            host.tick(0, 0);
        // Past the host's game_mut, which would spoil the time: as the stage's own exit would.
        auto* session = const_cast<GameSession*>(dynamic_cast<GameSession const*>(host.game()));
        EXPECT_TRUE(session);
        if (!session)
            return std::shared_ptr<profile::Record const> {};
        // The race is read before the finish, because finishing clears practice_run.
        auto race = session->game().session().practice_run->race;
        inside(session->game()).requests() |= REQUEST_STAGE_FINISHED;
        host.tick(0, 0);
        EXPECT_EQ(host.name(), "Practice");
        return race;
    };
    host.tick(0, 0);
    host.tick(1u << 3, 1u << 3); // Down to TIME TRIAL
    host.tick(0, 0);
    // Confirms TIME TRIAL; race_once then confirms the stage.
    host.tick(C, C);
    // Nothing is raced on the first attempt since no record exists yet; 120 ticks at 60 a second
    // reads 00:02.00.
    EXPECT_FALSE(race_once(120));
    EXPECT_EQ(messages.back(), "NEW BEST! 00:02.00");
    ASSERT_TRUE(host.profile().data().time_trials.contains("1-1"));
    EXPECT_EQ(host.profile().data().time_trials.at("1-1").ticks, 120u);

    // The second attempt races the stored 120-tick record and takes 150 ticks (00:02.50), so it
    // finishes without replacing the best.
    auto const raced = race_once(150);
    ASSERT_TRUE(raced);
    EXPECT_EQ(raced->ticks, 120u);
    EXPECT_EQ(messages.back(), "FINISHED IN 00:02.50");
    EXPECT_EQ(host.profile().data().time_trials.at("1-1").ticks, 120u);
}

} // namespace
} // namespace quillon::game::practice_cases
