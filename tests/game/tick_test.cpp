/*
 * Checks what one call to tick() or update() does to a game. The tests cover held ticks, fade
 * counters, the shown score, ammunition options, weapon and ninjutsu control schemes, death,
 * doors, pausing, stage advance and copying. Each test copies a fixture game from loaded(), writes
 * a situation through inside(), runs a few ticks and checks the public state. Hand-overs to other
 * screens are observed by installing recording screens and then calling the transition through
 * handed_to(). This reveals which screen the game chose without leaving it.
 */
#include "game/game.h"

#include "fixture/variant.h"
#include "input/input.h"
#include "modes/mode.h"
#include "render/frame.h"
#include "stage/parts.h"
#include "support.h"

#include <gtest/gtest.h>

namespace quillon::game {
namespace {

using namespace test;
using input::Button;
using input::button_bit;

// The screens the game hands over to, recorded by name.
std::shared_ptr<GameScreens const> recording_screens(std::vector<std::string>& log)
{
    // Each callback appends its name to log and returns the mode it was given unchanged, so no
    // real screen runs. The callbacks capture log by reference, so the vector must outlive the
    // returned screens.
    auto screens = std::make_shared<GameScreens>();
    auto screen = [&log](std::string name) {
        return [&log, name](modes::ModePtr held) {
            log.push_back(name);
            return held;
        };
    };
    screens->pause = screen("pause");
    screens->stage_clear = screen("stage clear");
    screens->game_over = screen("game over");
    return screens;
}

// Returns nullopt when the update made no transition, and "not a map" for any other kind of
// transition. Otherwise it calls the map's next with a null mode, so the installed recording
// screen logs its name, and returns that last logged name.
std::optional<std::string> handed_to(std::optional<modes::Transition> transition, std::vector<std::string>& log)
{
    if (!transition)
        return std::nullopt;
    auto* map = std::get_if<modes::transition::Map>(&transition->kind);
    if (!map)
        return "not a map";
    (void)map->next(nullptr);
    return log.back();
}

// With hold_ticks at 2, the first two calls are both held. They only count down the hold and count
// the run tick. Only the third call plays, so the fade counter moves once (to 1) and the shown
// score takes one step of ten (0 to 10).
TEST(GameTick, HeldTicksSkipPlayButKeepTheBookkeeping)
{
    Game game = loaded({ 1, 1, 0 });
    inside(game).presentation().fade_in = Fade::fade_in();
    inside(game).hold_ticks() = 2;
    inside(game).session().options.shurikens = 8;
    inside(game).combat().run().score = 100;
    game.tick(0, 0);
    EXPECT_EQ(inside(game).hold_ticks(), 1);
    EXPECT_EQ(game.presentation().fade_in.counter, 0);
    EXPECT_EQ(game.combat().run().displayed_score, 0u);
    EXPECT_EQ(game.combat().run().shurikens, 0);
    EXPECT_EQ(game.session().run.stats.ticks, 1u);
    game.tick(0, 0);
    game.tick(0, 0);
    EXPECT_EQ(game.presentation().fade_in.counter, 1);
    EXPECT_EQ(game.combat().run().displayed_score, 10u);
}

// The shown score climbs in steps of ten and stops at the real score without overshooting. 100
// ticks reach 1000, and the 101st lands on 1005. The 1000-tick cap ends the loop if the score
// never arrives. The top score is expected to remain 10000.
TEST(GameTick, TheShownScoreClimbsTenATick)
{
    Game game = loaded({ 1, 1, 0 });
    inside(game).session().extra_life.reset();
    inside(game).combat().run().score = 1005;
    int ticks = 0;
    while (game.combat().run().displayed_score < game.combat().run().score && ticks < 1000) {
        game.tick(0, 0);
        ++ticks;
    }
    EXPECT_EQ(ticks, 101);
    EXPECT_EQ(game.combat().run().displayed_score, 1005u);
    EXPECT_EQ(game.session().top_score, 10000u);
}

// The fade counter rises by one per tick up to 13. The fourteenth tick ends the fade instead of
// showing a count of 14.
TEST(GameTick, TheFadeInEndsAfterFourteenTicks)
{
    Game game = loaded({ 1, 1, 0 });
    inside(game).presentation().fade_in = Fade::fade_in();
    for (int tick = 1; tick <= 13; ++tick)
        game.tick(0, 0);
    EXPECT_EQ(game.presentation().fade_in.counter, 13);
    game.tick(0, 0);
    EXPECT_FALSE(game.presentation().fade_in.running());
}

// A single update applies the options to a stock of 42 shurikens. The case with the first option
// flag set expects 999. The case with 8 in the fourth field expects none. The case with neither
// keeps 42.
TEST(GameTick, AmmunitionRules)
{
    struct Case {
        char const* name;
        game_types::GameOptions options;
        std::uint16_t shurikens;
    };
    // GameOptions is filled positionally here, so reordering its fields changes what each case
    // means.
    for (Case const& c :
         { Case { "melee only", { false, false, 0, 8, 0 }, 0 }, Case { "infinite", { true, false, 0, 3, 0 }, 999 },
           Case { "neither", { false, false, 0, 3, 0 }, 42 } }) {
        Game game = loaded({ 1, 1, 0 });
        inside(game).session().options = c.options;
        inside(game).combat().run().shurikens = 42;
        game.update(0, 0);
        EXPECT_EQ(game.combat().run().shurikens, c.shurikens) << c.name;
    }
}

TEST(GameTick, SixButtonSchemesChooseTheWeaponAndStepTheNinjutsu)
{
    struct Case {
        char const* name;
        std::uint8_t scheme;
        std::uint16_t pressed;
        std::uint8_t weapon_mode;
        std::uint8_t ninjutsu;
    };
    std::uint16_t const x = button_bit(Button::X), y = button_bit(Button::Y), mode = button_bit(Button::Mode);
    // Expected outcomes per case: scheme 0 with X and Mode gives weapon mode 2. In scheme 4, X or
    // Y gives mode 1. In scheme 5, Y leaves mode 0 and Mode steps the ninjutsu byte from 1 to 2.
    // In scheme 4, Mode together with B changes nothing.
    for (Case const& c : { Case { "scheme 0", 0, x | mode, 2, 1 }, Case { "scheme 4, X", 4, x, 1, 1 },
                           Case { "scheme 4, Y", 4, y, 1, 1 }, Case { "scheme 5, Y", 5, y, 0, 1 },
                           Case { "scheme 5, Mode", 5, mode, 0, 2 },
                           Case { "scheme 4, Mode with B", 4, mode | button_bit(Button::B), 0, 1 } }) {
        Game game = loaded({ 1, 1, 0 });
        // Discards the sounds queued while loading, so both the pressed and unpressed games start
        // with an empty queue.
        take_sounds(game);
        inside(game).session().options.control = c.scheme;
        inside(game).combat().weapons().ninjutsu_byte = 1;
        // Play makes sounds of its own on the same tick: the Mode sound is what the press adds.
        Game unpressed = game;
        unpressed.tick(0, 0);
        game.tick(0, c.pressed);
        EXPECT_EQ(game.combat().weapons().weapon_mode, c.weapon_mode) << c.name;
        EXPECT_EQ(game.combat().weapons().ninjutsu_byte, c.ninjutsu) << c.name;
        bool const stepped = c.ninjutsu == 2;
        // Only the case that steps the ninjutsu is expected to queue exactly one sound more than
        // its unpressed twin.
        EXPECT_EQ(take_sounds(game).size(), take_sounds(unpressed).size() + (stepped ? 1u : 0u)) << c.name;
    }
}

// After start_run, the death request starts the fade on the first update. The next 13 updates
// leave the fade running and do not count run ticks. The fourteenth ends the fade, leaves 2 lives
// and clears every request.
TEST(GameTick, TheDeathFadeRunsFourteenUpdatesThenRespawns)
{
    Game game = loaded({ 1, 1, 0 });
    game.start_run({});
    inside(game).requests() = REQUEST_DIED;
    game.update(0, 0); // update n starts the fade
    EXPECT_TRUE(game.presentation().death_fade.running());
    std::uint64_t const ticks = game.session().run.stats.ticks;
    for (int update = 1; update < 14; ++update)
        game.update(0, 0);
    EXPECT_TRUE(game.presentation().death_fade.running());
    EXPECT_EQ(game.session().run.stats.ticks, ticks);
    game.update(0, 0); // n + 14
    EXPECT_FALSE(game.presentation().death_fade.running());
    EXPECT_EQ(game.combat().run().lives, 2);
    EXPECT_EQ(game.requests(), 0);
}

// With no lives left and the death fade already at its final count of 14, update sets game over
// and hands to the game-over screen. A further update hands to it again. When no screen is
// installed, a game-over game returns no transition and counts no tick.
TEST(GameTick, OutOfLivesTheGameOverScreenTakesOver)
{
    std::vector<std::string> log;
    Game game = loaded({ 1, 1, 0 });
    inside(game).screens() = recording_screens(log);
    inside(game).combat().run().lives = 0;
    inside(game).presentation().death_fade = { Fade::OUT, 14 };
    EXPECT_EQ(handed_to(game.update(0, 0), log), "game over");
    EXPECT_TRUE(game.session().game_over);
    EXPECT_EQ(handed_to(game.update(0, 0), log), "game over");

    // Without the screen the game sits still.
    Game alone = loaded({ 1, 1, 0 });
    inside(alone).session().game_over = true;
    EXPECT_FALSE(alone.update(0, 0));
    EXPECT_EQ(alone.session().run.stats.ticks, 0u);
}

// With no fade running, the pending door and the door request are served in the same update,
// landing in part 1. When a door fade is already running, entry waits: 14 updates finish the fade,
// and only then does the game move to part 2.
TEST(GameTick, ADoorRequestFadesThenEntersTheDoor)
{
    Game game = loaded({ 1, 1, 0 });
    inside(game).pending_door() = 1;
    inside(game).requests() = REQUEST_DOOR;
    game.update(0, 0); // the tick serves the door itself
    EXPECT_EQ(game.stage().part, 1);

    Game faded = loaded({ 1, 1, 0 });
    inside(faded).presentation().door_fade = Fade::fade_out();
    inside(faded).pending_door() = 2;
    for (int update = 0; update < 14; ++update)
        faded.update(0, 0);
    EXPECT_EQ(faded.stage().part, 2);
    EXPECT_FALSE(faded.presentation().door_fade.running());
}

TEST(GameTick, StartPausesOnlyInCalmPlay)
{
    std::uint16_t const start = button_bit(Button::Start);
    struct Case {
        char const* name;
        std::uint8_t hold_ticks;
        bool dying;
        std::uint8_t door;
        bool paused;
    };
    // Start is passed as both held and pressed. The pause screen is expected only in the calm
    // case. Hold ticks, an active death or any door variant other than DOOR_NONE each suppress it.
    for (Case const& c : { Case { "calm", 0, false, DOOR_NONE, true }, Case { "held", 1, false, DOOR_NONE, false },
                           Case { "dying", 0, true, DOOR_NONE, false },
                           Case { "a door sequence runs", 0, false, DOOR_AT_START, false } }) {
        std::vector<std::string> log;
        Game game = loaded({ 1, 1, 0 });
        inside(game).screens() = recording_screens(log);
        inside(game).hold_ticks() = c.hold_ticks;
        inside(game).death().active = c.dying;
        inside(game).door_sequence().variant = c.door;
        EXPECT_EQ(handed_to(game.update(start, start), log),
                  c.paused ? std::optional<std::string> { "pause" } : std::nullopt)
            << c.name;
    }
}

// With screens installed, the finish request hands to the stage-clear screen. Without screens,
// finishing part 2 of 1-1 moves the game to 1-2 part 0 on its own. The score is kept, and nothing
// is added to the completed stages.
TEST(GameTick, AFinishedStageAdvancesFromOneToTheNext)
{
    std::vector<std::string> log;
    Game game = loaded({ 1, 1, 0 });
    inside(game).screens() = recording_screens(log);
    inside(game).requests() = REQUEST_STAGE_FINISHED;
    EXPECT_EQ(handed_to(game.update(0, 0), log), "stage clear");

    // Without round screens the tick advances itself.
    Game alone = loaded({ 1, 1, 2 });
    alone.start_run({});
    inside(alone).combat().run().score = 300;
    inside(alone).requests() = REQUEST_STAGE_FINISHED;
    alone.update(0, 0);
    EXPECT_EQ(alone.stage(), (StageId { 1, 2, 0 }));
    EXPECT_EQ(alone.combat().run().score, 300u);
    EXPECT_EQ(alone.session().run.completed_stages, (std::set<std::string> {}));
}

// Stage 7-3 has no following stage. Finishing it marks the game complete without a failure, and
// later ticks still count run ticks.
TEST(GameTick, NoStageAfterTheLastCompletesTheGame)
{
    Game game = loaded({ 7, 3, 0 });
    inside(game).requests() = REQUEST_STAGE_FINISHED;
    game.tick(0, 0);
    EXPECT_TRUE(game.session().game_complete);
    EXPECT_FALSE(game.session().failure);
    std::uint64_t const ticks = game.session().run.stats.ticks;
    game.tick(0, 0);
    EXPECT_EQ(game.session().run.stats.ticks, ticks + 1);
}

// Zeroing the word just before 1-2's first part record does not stop 1-1 part 2 from loading. The
// advance, however, fails with the reported message, leaving the stage where it was and the game
// not complete.
TEST(GameTick, AnAdvanceThatFailsIsAnError)
{
    // Stage 1-2's part list made unreadable after 1-1 loaded.
    fixture::Variant variant;
    auto parts = stage::read_stage_parts(fixture::default_fixture(), 0, 1).value();
    variant.word(parts[0].address - 2, 0);
    auto game = Game::load_stage(std::make_shared<rom::RomImage const>(variant.forged().bytes), { 1, 1, 2 });
    ASSERT_TRUE(game) << game.error();
    inside(*game).requests() = REQUEST_STAGE_FINISHED;
    game->tick(0, 0);
    EXPECT_EQ(game->session().failure, "invalid section count");
    EXPECT_FALSE(game->session().game_complete);
    EXPECT_EQ(game->stage(), (StageId { 1, 1, 2 }));
}

// The hold tick keeps play from running, but the closing work still records 1-3 exactly once. It
// also sets the round-1 bit in cleared.
TEST(GameTick, ARecordedStageIsRecordedOnce)
{
    Game game = loaded({ 1, 3, 1 });
    game.start_run({});
    inside(game).loaded().parts[1].exit = { 0, 0 };
    inside(game).requests() = REQUEST_STAGE_FINISHED;
    inside(game).hold_ticks() = 1; // the request waits; the closing work records it
    game.tick(0, 0);
    EXPECT_EQ(game.session().run.completed_stages, (std::set<std::string> { "1-3" }));
    EXPECT_EQ(game.session().run.cleared, 1);
}

} // namespace
} // namespace quillon::game

namespace quillon::game {
namespace {

// Draws the game into a 320-wide frame and reduces it to a checksum, so two games can be compared
// by what they show.
std::uint64_t checksum_of(Game const& game)
{
    render::Frame frame(320);
    game.draw(frame);
    return frame.checksum();
}

// Thirty updates of door sequence, fade-in and score climb come first, so the copy is taken in the
// middle of all three. Both games then run 60 more updates and must agree on the picture, run
// record, combat, layout, door sequence and queued sounds.
TEST(GameTick, ACopyRunsOnLikeItsOriginal)
{
    Game game = test::loaded({ 1, 1, 0 });
    game.start_run({});
    inside(game).door_sequence()
        = stage_start_words(fixture::default_fixture(), { 1, 1, 0 }, MODE_DOOR_AT_START).value();
    inside(game).combat().run().score = 2000;
    inside(game).presentation().fade_in = Fade::fade_in();
    for (int tick = 0; tick < 30; ++tick)
        game.update(0, 0);
    Game copy = game;
    for (int tick = 0; tick < 60; ++tick) {
        game.update(0, 0);
        copy.update(0, 0);
    }
    EXPECT_EQ(checksum_of(copy), checksum_of(game));
    EXPECT_EQ(copy.session().run, game.session().run);
    EXPECT_EQ(copy.combat(), game.combat());
    EXPECT_EQ(copy.scene().assets.data.layout, game.scene().assets.data.layout);
    EXPECT_EQ(inside(copy).door_sequence(), inside(game).door_sequence());
    EXPECT_EQ(test::take_sounds(copy), test::take_sounds(game));
}

} // namespace
} // namespace quillon::game
