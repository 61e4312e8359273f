/*
 * Checks the door sequence and the death sequence against exact tick counts, sound cues and
 * spawned objects. `run_door` steps a door sequence one tick at a time and records when it opened,
 * blasted and ended, and each tick on which its step changed. The door tests read those ticks, the
 * player's final position and the pieces left in the ambient objects. The death tests call
 * `death_events` directly, then drive `sound_cues` step by step to follow the timer, its cues and
 * how long each step is held.
 */
#include "game/game.h"

#include "fixture/game_data.h"
#include "input/input.h"
#include "rom/reader.h"
#include "sound_ids/sound_ids.h"
#include "support.h"

#include <gtest/gtest.h>

namespace quillon::game {
namespace {

using namespace test;
namespace gd = fixture::game_data;

using test::event_command;

// What one door run produced; each tick field stays 0 if that event never happened within the
// limit.
struct DoorRun {
    std::vector<int> ticks_of_step_change; // the tick on which each step began
    int opened = 0, blasted = 0, ended = 0;
};

DoorRun run_door(Game& game, int limit)
{
    DoorRun run;
    // Starts from the current step, so a change is only recorded once the sequence leaves it.
    std::uint8_t step = inside(game).door_sequence().step;
    // Stops as soon as the variant drops to DOOR_NONE; the ending tick is recorded on that last
    // pass.
    for (int tick = 1; tick <= limit && inside(game).door_sequence().variant != DOOR_NONE; ++tick) {
        std::size_t const objects = game.combat().objects().ambient_objects.size();
        inside(game).door_sequence_step();
        // Counts the ambient objects this single step added: a burst of 8 is taken as the door
        // opening and a single one as the blast.
        std::size_t const added = game.combat().objects().ambient_objects.size() - objects;
        if (added == 8)
            run.opened = tick;
        if (added == 1)
            run.blasted = tick;
        if (inside(game).door_sequence().variant == DOOR_NONE)
            run.ended = tick;
        if (inside(game).door_sequence().step != step) {
            step = inside(game).door_sequence().step;
            run.ticks_of_step_change.push_back(tick);
        }
    }
    return run;
}

TEST(GameDoorSequence, APartStartDoorHoldsOpensBlastsAndEndsOnItsTicks)
{
    Game game = loaded({ 1, 1, 0 });
    take_sounds(game);
    inside(game).door_sequence()
        = stage_start_words(fixture::default_fixture(), { 1, 1, 0 }, MODE_DOOR_AT_START).value();
    // Positions are in 1/256 pixel units: this puts the player 10 pixels and a quarter pixel right
    // of the door, and the run must push him to exactly 32 pixels left of it.
    inside(game).player().x = (gd::START_DOOR_X + 10) * 256 + 0x40;
    // A copy of the layout from before the run, so the test can check that the door rewrote it.
    std::vector<std::uint8_t> const layout = game.scene().assets.data.layout;
    DoorRun const run = run_door(game, 200);
    EXPECT_EQ(game.player().x, (gd::START_DOOR_X - 32) * 256);
    EXPECT_EQ(run.opened, 47);
    EXPECT_EQ(run.blasted, 48);
    EXPECT_EQ(run.ended, 78);
    EXPECT_EQ(game.requests(), 0);
    EXPECT_EQ(take_sounds(game), std::vector<std::uint8_t> { event_command(22) });

    // Two blocks written, each recorded once for the respawn.
    auto const& data = game.scene().assets.data;
    EXPECT_EQ(data.edits.size(), 2u);
    EXPECT_NE(data.layout, layout);
    auto const& pieces = game.combat().objects().ambient_objects;
    ASSERT_EQ(pieces.size(), 9u);
    EXPECT_EQ(pieces[0].mapping, gd::DOOR_PIECE_MAPPING);
    EXPECT_EQ(pieces[0].timer, 120);
    EXPECT_EQ(pieces[0].attr, 0xE000);
    EXPECT_EQ(pieces[1].x, gd::START_DOOR_X + 8);
    EXPECT_EQ(pieces[1].y, gd::START_DOOR_Y - 4);
    // The piece's vertical acceleration is tied to the random word as it stands after the run,
    // masked to 12 bits with 0x3000 set on top.
    EXPECT_EQ(pieces[0].ay, (game.combat().tick().random.word() & 0xFFF) | 0x3000);
    EXPECT_EQ(pieces[8].mapping, 0x3AE);
    EXPECT_EQ(pieces[8].vx, 0x28000);
    EXPECT_EQ(pieces[8].attr, 0xE000);
    EXPECT_EQ(pieces[8].timer, 60);
}

TEST(GameDoorSequence, TheExitDoorAsksForTheNextPartOrTheStagesEnd)
{
    struct Case {
        StageId stage;
        std::uint8_t requests;
        std::optional<std::size_t> door;
    };
    // Part 1 has a door into part 2; part 2 is the last, so its exit finishes the stage and leaves
    // no door pending.
    for (Case const& c :
         { Case { { 1, 1, 1 }, REQUEST_DOOR, 2 }, Case { { 1, 1, 2 }, REQUEST_STAGE_FINISHED, std::nullopt } }) {
        Game game = loaded(c.stage);
        inside(game).start_door_sequence();
        EXPECT_EQ(inside(game).door_sequence().x, gd::EXIT_DOOR_X);
        // The player starts 40 pixels right of the exit door, which selects the mirrored pattern
        // checked below.
        inside(game).player().x = (gd::EXIT_DOOR_X + 40) * 256;
        DoorRun const run = run_door(game, 400);
        EXPECT_EQ(run.opened, 62);
        EXPECT_EQ(run.blasted, 63);
        EXPECT_EQ(run.ended, 153);
        EXPECT_EQ(game.requests(), c.requests);
        EXPECT_EQ(inside(game).pending_door(), c.door);
        // The player stands right of the door: the pattern is mirrored.
        auto const& pieces = game.combat().objects().ambient_objects;
        ASSERT_EQ(pieces.size(), 9u);
        EXPECT_LT(pieces[0].vx, 0);
        EXPECT_EQ(pieces[8].vx, -0x28000);
        // The mirrored attribute differs from the unmirrored 0xE000 only by the 0x0800 bit.
        EXPECT_EQ(pieces[8].attr, 0xE800);
    }
    // A part index of 3 needs at least 4 parts loaded; that part's exit door uses its own
    // coordinates.
    Game third = loaded({ 1, 1, 0 });
    inside(third).stage().part = 3;
    inside(third).loaded().parts.resize(4);
    inside(third).start_door_sequence();
    EXPECT_EQ(inside(third).door_sequence().x, gd::EXIT_DOOR_3_X);
    EXPECT_EQ(inside(third).door_sequence().y, gd::EXIT_DOOR_3_Y);
}

TEST(GameDeathSequence, EventsByTimer)
{
    struct Case {
        char const* name;
        std::uint16_t timer;
        std::uint8_t lives;
        bool attack;
        std::uint8_t kind;
        DeathEvents events;
    };
    // Each expected result is { sound event or none, slowed, ended }; the kind values are those
    // the sequence is started with.
    for (Case const& c : {
             Case { "the first jingle, not slowed", 32, 0, false, 41, { 26, false, false } },
             Case { "slowed before 1280", 64, 3, true, 41, { std::nullopt, true, false } },
             Case { "a fall is not slowed", 64, 3, false, 43, { std::nullopt, false, false } },
             Case { "a press with lives ends it", 1280, 1, true, 41, { 26, false, true } },
             Case { "a press without lives does not", 1280, 0, true, 41, { std::nullopt, false, false } },
             Case { "2048 with lives", 2048, 1, true, 41, { 25, false, false } },
             Case { "2048 without", 2048, 0, false, 41, { 24, false, false } },
             Case { "the end", 0x2B00, 0, false, 41, { 26, false, true } },
         }) {
        EXPECT_EQ(death_events(c.timer, c.lives, c.attack, c.kind), c.events) << c.name;
    }
}

TEST(GameDeathSequence, ATimelineWithoutLives)
{
    for (std::uint8_t lives : { 0, 2 }) {
        Game game = loaded({ 1, 1, 0 });
        take_sounds(game);
        inside(game).combat().run().lives = lives;
        // Starts a fresh death of kind 41 at timer 0; each `sound_cues` call advances the timer by
        // 32.
        inside(game).death() = { true, 41, 0 };
        std::vector<std::pair<std::uint16_t, std::uint8_t>> cues;
        std::vector<std::uint8_t> holds;
        int steps = 0;
        // The 1000-step cap stops the loop if the timer never reaches its end; a full run takes
        // 0x2B20 / 32 = 345 steps.
        while (!(game.requests() & REQUEST_DIED) && steps < 1000) {
            std::uint16_t const timer = inside(game).death().timer;
            // Cleared before each step, so each entry in `holds` is the hold set by that one step
            // alone.
            inside(game).hold_ticks() = 0;
            inside(game).requests() |= REQUEST_DIED; // unmute to see every cue
            inside(game).sound_cues(0);
            // Read while REQUEST_DIED is still forced on, so the end of the timeline is told apart
            // from the flag this loop set.
            bool const over = inside(game).death().timer == 0x2B20;
            inside(game).requests() &= ~REQUEST_DIED;
            if (over)
                inside(game).requests() |= REQUEST_DIED;
            for (std::uint8_t command : take_sounds(game))
                cues.emplace_back(timer, command);
            holds.push_back(inside(game).hold_ticks());
            ++steps;
        }
        EXPECT_EQ(cues,
                  (std::vector<std::pair<std::uint16_t, std::uint8_t>> { { 32, event_command(26) },
                                                                         { 2048, event_command(lives ? 25 : 24) },
                                                                         { 0x2B00, event_command(26) } }));
        // Steps 0 to 39 cover timers 0 to 1248 and are held for 2; step 40 is timer 1280, where
        // the slowing stops.
        EXPECT_EQ(holds[0], 2);
        EXPECT_EQ(holds[39], 2);
        EXPECT_EQ(holds[40], 0);
    }
}

TEST(GameDeathSequence, APressCutsItShortWithLivesLeft)
{
    Game game = loaded({ 1, 1, 0 });
    inside(game).combat().run().lives = 1;
    // Kind 46 at timer 1280 with one life left: pressing B ends the sequence on this step, which
    // still advances the timer by 32.
    inside(game).death() = { true, 46, 1280 };
    inside(game).sound_cues(input::button_bit(input::Button::B));
    EXPECT_TRUE(game.requests() & REQUEST_DIED);
    EXPECT_EQ(inside(game).death().timer, 1312);
}

TEST(GameDeathSequence, AThrownRiderSlowsUnevenly)
{
    std::vector<std::uint8_t> holds;
    for (std::uint16_t timer = 256; timer < 256 + 8 * 32; timer += 32) {
        // A fresh game for each timer, so each hold comes from one step at that timer with kind
        // 62.
        Game game = loaded({ 1, 1, 0 });
        inside(game).death() = { true, 62, timer };
        inside(game).sound_cues(0);
        holds.push_back(inside(game).hold_ticks());
    }
    // e = 0, 3, 6, 9, ...: one step in three of every eight is slowed by 3.
    EXPECT_EQ(holds, (std::vector<std::uint8_t> { 2, 2, 3, 2, 2, 3, 2, 3 }));
}

} // namespace
} // namespace quillon::game
