/*
 * Checks the stage object signals and the results of a stage object tick. Signals such as pickups,
 * pins and block edits are queued by `signals` and only carried out by `stage_signals`. Such a
 * queue survives a door, a respawn and a stage advance. `apply_stage_outcome` turns a
 * `TickOutcome` into game changes: exit fades, deaths from hazards, pickup statistics, palette
 * commands and starting a lift's autoscroll. `mark_player` copies collision marks onto the player.
 * The last tests cover water splashes from terrain events and the puff and sound at the start of a
 * jump.
 */
#include "game/game.h"
#include "game/ports.h"

#include "sound_ids/sound_ids.h"
#include "support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>

namespace quillon::game {
namespace {

using namespace test;
using game_types::GameSignal;
namespace signal = game_types::signal;
using stage_objects::TickOutcome;

// 1-1 part 0 with nothing of its own on the stage, so that only what a test puts there acts.
Game game_without_objects()
{
    // Clears the records, devices and pickups; tests that need walkers or blast cells set them up
    // themselves.
    Game game = loaded({ 1, 1, 0 });
    inside(game).objects().records.clear();
    inside(game).objects().devices.clear();
    inside(game).objects().pickups.clear();
    return game;
}

TEST(GameStageSignals, PickupRequests)
{
    struct Case {
        char const* name;
        std::uint8_t kind, variant;
        bool melee_only;
        std::size_t already;
        bool spawned;
    };
    for (Case const& c : {
             Case { "a health pickup", 5, 0, false, 0, true },
             Case { "kind 9 takes the mapping of kind 1", 9, 1, false, 0, true },
             Case { "variant 2 spawns nothing", 5, 2, false, 0, false },
             Case { "stars in a melee-only game: nothing", 0, 0, true, 0, false },
             Case { "stars in a melee-only game: nothing (kind 1)", 1, 0, true, 0, false },
             Case { "a life in a melee-only game", 3, 0, true, 0, true },
             Case { "the eighth", 4, 0, false, 7, true },
             Case { "never a ninth", 4, 0, false, 8, false },
         }) {
        Game game = game_without_objects();
        inside(game).objects().melee_only = c.melee_only;
        // Pickups already present are placed far off the stage at (-4000, -4000).
        inside(game).objects().pickups.resize(c.already, stage_objects::Pickup { .x = -4000, .y = -4000 });
        // Inside a boss part the pickups only move, so the new one is seen as it was made.
        inside(game).objects().boss_part = 1;
        inside(game).signals(std::vector<GameSignal> { signal::SpawnPickup { 300, 350, 0x8000, c.kind, c.variant } });
        // Consumes the queued SpawnPickup; the queue must be empty afterwards, whether or not
        // anything spawned.
        inside(game).stage_signals(0);
        // The kind 4 cases show the limit: with 7 pickups present an eighth is made, with 8 none
        // is.
        ASSERT_EQ(game.objects().pickups.size(), c.already + (c.spawned ? 1 : 0)) << c.name;
        EXPECT_TRUE(inside(game).deferred_signals().empty()) << c.name;
        if (!c.spawned)
            continue;
        auto const& made = game.objects().pickups.back();
        EXPECT_EQ(made.item, c.kind) << c.name;
        // The frame is picked by the kind's low 3 bits, which is why kind 9 uses the frame of kind
        // 1.
        EXPECT_EQ(made.frame, game.objects().tables.item_frames[c.kind & 7]) << c.name;
        EXPECT_EQ(made.y, 350) << c.name;
        EXPECT_EQ(made.alive, 1) << c.name;
    }
}

TEST(GameStageSignals, RequestsOutliveADoorARespawnAndAnAdvance)
{
    // The queue these two signals leave behind, compared in each of the three cases.
    std::vector<StageSignal> const requests { signal::BlockEdit { 40, 70, 3 }, signal::PinDevice { 0, 0, 0, 0, 0 } };
    auto raised = [&] {
        Game game = game_without_objects();
        inside(game).signals(
            std::vector<GameSignal> { signal::BlockEdit { 40, 70, 3 }, signal::PinDevice { 0, 0, 0, 0, 0 } });
        return game;
    };
    Game door = raised();
    inside(door).pending_door() = 1;
    // Entering a door needs a pending door; the queued requests must still be there afterwards.
    inside(door).enter_door();
    EXPECT_EQ(inside(door).deferred_signals(), requests) << "door";

    Game respawn = raised();
    inside(respawn).combat().run().lives = 2;
    inside(respawn).restart_section();
    EXPECT_EQ(inside(respawn).deferred_signals(), requests) << "respawn";

    // `advance_stage` returns either the new game or an error message, shown here if it fails.
    auto advanced = raised().advance_stage({ 1, 2, 0 });
    ASSERT_TRUE(advanced) << advanced.error();
    EXPECT_EQ(inside(*advanced).deferred_signals(), requests) << "advance";
}

TEST(GameStageSignals, PinRequestsPlaceAndRemoveThePlatforms)
{
    Game game = game_without_objects();
    // A pin with a non-zero first field places two devices from records 30 and 31, the second at
    // the second x value, 140.
    inside(game).signals(std::vector<GameSignal> { signal::PinDevice { 1, 100, 200, 140, 210 } });
    inside(game).stage_signals(0);
    ASSERT_EQ(game.objects().devices.size(), 2u);
    EXPECT_EQ(game.objects().devices[0].record, 30u);
    EXPECT_EQ(game.objects().devices[1].record, 31u);
    EXPECT_EQ(game.objects().devices[1].x, 140);
    // A pin with a zero first field removes both devices.
    inside(game).signals(std::vector<GameSignal> { signal::PinDevice { 0, 0, 0, 0, 0 } });
    inside(game).stage_signals(0);
    EXPECT_TRUE(game.objects().devices.empty());
}

// A walker of the stage objects breaks a block that a signal edited on the same tick: the
// signal's edit goes first and the broken block stays; a respawn puts back the original.
TEST(GameStageSignals, SignalEditsComeBeforeTheObjectsEdits)
{
    Game game = game_without_objects();
    auto& data = inside(game).scene().assets.data;
    // The first block that is not air; a horizontal part keeps 32 blocks a column.
    auto const found = std::ranges::find_if(data.layout, [](std::uint8_t block) { return block != 0; });
    ASSERT_NE(found, data.layout.end());
    std::size_t const index = static_cast<std::size_t>(found - data.layout.begin());
    // The centre of the column is index / 32 and the row is index % 32, each 16 pixels, with a
    // small offset so the point falls inside the cell.
    std::int32_t const x = static_cast<std::int32_t>(index / 32) * 16 + 3;
    std::int32_t const y = static_cast<std::int32_t>(index % 32) * 16 + 5;
    std::uint8_t const original = *found;
    // The block's original value is listed as one the walker can break.
    inside(game).objects().blast_cells = { original };
    inside(game).objects().walkers
        = { stage_objects::Walker { .x = x,
                                    .y = y,
                                    .step = 16,
                                    .timer = static_cast<std::int32_t>(game.objects().tables.walker_frames.size()),
                                    .state = stage_objects::WalkerState::Animate } };
    inside(game).signals(std::vector<GameSignal> { signal::BlockEdit { x, y, 0x55 } });
    inside(game).stage_signals(0);
    EXPECT_EQ(data.layout[index], 0);
    ASSERT_EQ(data.edits.size(), 1u);
    // The cell has one record, holding the value from before the first edit, so the respawn below
    // puts back the original and not 0x55.
    EXPECT_EQ(data.edits[0].previous, original);
    inside(game).combat().run().lives = 2;
    inside(game).restart_section();
    EXPECT_EQ(game.scene().assets.data.layout[index], original);
}

TEST(GameStageSignals, ExitFadeOutcomes)
{
    std::size_t const parts = game_without_objects().loaded().parts.size();
    ASSERT_GE(parts, 2u);
    struct Case {
        char const* name;
        std::uint16_t exit_word;
        std::uint8_t requests;
        std::optional<std::size_t> door;
    };
    for (Case const& c : {
             Case { "0 finishes the stage", 0, REQUEST_STAGE_FINISHED, std::nullopt },
             Case { "1 is the door into part 0", 1, REQUEST_DOOR, 0 },
             Case { "the last part", static_cast<std::uint16_t>(parts), REQUEST_DOOR, parts - 1 },
             Case { "past the last part: nothing", static_cast<std::uint16_t>(parts + 1), 0, std::nullopt },
         }) {
        Game game = game_without_objects();
        inside(game).scene().assets.cram[0].fill(0x022);
        inside(game).scene().assets.cram[1].fill(0x0EE);
        TickOutcome outcome;
        outcome.palette_request = 1;
        outcome.palette_value = c.exit_word;
        // Two steps to black; the third changes nothing and decides.
        for (int step = 0; step < 2; ++step) {
            inside(game).apply_stage_outcome(outcome, {});
            EXPECT_EQ(game.requests(), 0) << c.name << " step " << step;
        }
        EXPECT_EQ(game.scene().assets.cram[0][0], 0) << c.name;
        EXPECT_EQ(game.scene().palettes[0][0], render::BLACK) << c.name;
        EXPECT_EQ(game.scene().assets.cram[1][0], 0x0EE) << c.name << ": only line 0 darkens";
        inside(game).apply_stage_outcome(outcome, {});
        // Only the third application, on a line that is already black, acts on the exit word.
        EXPECT_EQ(game.requests(), c.requests) << c.name;
        EXPECT_EQ(inside(game).pending_door(), c.door) << c.name;
    }
}

TEST(GameStageSignals, AHazardKillsOnlyTheLiving)
{
    TickOutcome crushed;
    crushed.player_crushed = 1;

    Game game = game_without_objects();
    inside(game).player().animation.anim_pos = 0x180;
    inside(game).apply_stage_outcome(crushed, {});
    // A crush starts death kind 41 with the player's animation position as the timer, counts one
    // death and marks the round as died.
    EXPECT_EQ(inside(game).death(), (DeathState { true, 41, 0x180 }));
    EXPECT_EQ(game.session().run.stats.deaths, 1u);
    EXPECT_TRUE(game.session().run.round_died);

    Game dying = game_without_objects();
    inside(dying).death() = DeathState { true, 43, 96 };
    inside(dying).apply_stage_outcome(crushed, {});
    // A player who is already dying keeps his death state and no further death is counted.
    EXPECT_EQ(inside(dying).death(), (DeathState { true, 43, 96 }));
    EXPECT_EQ(dying.session().run.stats.deaths, 0u);
}

TEST(GameStageSignals, APassMarksThePlayer)
{
    player::Player busy = player::Player::make(100, 100);
    busy.squat = busy.jump_hold = busy.running = busy.run_armed = busy.push_back_ticks = 1;
    busy.hanging = busy.squatting = busy.squat_started = 1;

    TickOutcome marks;
    marks.ceiling_squeeze = marks.wall_pushed = 1;
    player::Player marked = busy;
    // A ceiling squeeze and a wall push set the wall flags and the direction to 1 but leave
    // movement flags such as `running` alone.
    mark_player(marked, marks);
    EXPECT_EQ(marked.ceiling_squeeze, 1);
    EXPECT_EQ((std::array { marked.wall_blocked, marked.wall_code, marked.wall_low }),
              (std::array<std::uint8_t, 3> { 1, 1, 1 }));
    EXPECT_EQ(marked.wall_dir, 1);
    EXPECT_EQ(marked.running, 1) << "only a crush stops him";

    TickOutcome crushed;
    crushed.player_crushed = 1;
    // A crush clears all eight movement flags along with the squeeze and wall marks.
    mark_player(busy, crushed);
    EXPECT_EQ((std::array { busy.squat, busy.jump_hold, busy.running, busy.run_armed, busy.push_back_ticks,
                            busy.hanging, busy.squatting, busy.squat_started }),
              (std::array<std::uint8_t, 8> {}));
    EXPECT_EQ(busy.ceiling_squeeze, 0);
    EXPECT_EQ(busy.wall_blocked, 0);
}

TEST(GameStageSignals, CollectedPickupsAndTheHiddenLife)
{
    constexpr std::uint64_t BIT_43 = std::uint64_t { 1 } << 43;
    struct Case {
        char const* name;
        stage::StageId stage;
        stage_objects::ItemEvent event;
        bool candidate;
    };
    for (Case const& c : {
             // The hidden life counts only for item 3 in stage 4-2 part 2, inside the box x 656 to
             // 719 and y -64 to 95; each case sits on or just past one edge.
             Case { "top left corner", { 4, 2, 2 }, { 656, 3, -64 }, true },
             Case { "bottom right corner", { 4, 2, 2 }, { 719, 3, 95 }, true },
             Case { "left of the box", { 4, 2, 2 }, { 655, 3, 0 }, false },
             Case { "right of the box", { 4, 2, 2 }, { 720, 3, 0 }, false },
             Case { "above the box", { 4, 2, 2 }, { 700, 3, -65 }, false },
             Case { "below the box", { 4, 2, 2 }, { 700, 3, 96 }, false },
             Case { "not a life", { 4, 2, 2 }, { 700, 2, 0 }, false },
             Case { "another part", { 4, 2, 1 }, { 700, 3, 0 }, false },
         }) {
        Game game = game_without_objects();
        // The rule reads only the stage's id.
        inside(game).stage() = c.stage;
        TickOutcome outcome;
        outcome.collected_items = { 4, c.event.item };
        outcome.item_events = { { 10, 4, 10 }, c.event };
        inside(game).apply_stage_outcome(outcome, {});
        // Both collected items are counted whether or not the hidden life rule matches.
        EXPECT_EQ(game.session().run.stats.pickups, 2u) << c.name;
        EXPECT_EQ((game.session().run.candidates & BIT_43) != 0, c.candidate) << c.name;
    }
}

TEST(GameStageSignals, PaletteCommandsAndTheLiftsMark)
{
    Game game = game_without_objects();
    auto& cram = inside(game).scene().assets.cram;
    cram[0].fill(0x0AA);
    cram[2].fill(0x0BB);
    TickOutcome outcome;
    outcome.commands = { { stage_objects::SET_COLOURS, { 0x000, 0, 3 } },
                         { stage_objects::FILL_LINE, { 2, 0x0EE, 0 } },
                         { stage_objects::FILL_LINE, { 4, 0x0EE, 0 } } };
    outcome.lift_started = 1;
    // A vertical autoscroll that is not yet running; the lift's start sets it running and clears
    // `skip_once`.
    inside(game).camera().autoscroll.vertical = true;
    inside(game).camera().autoscroll.running = false;
    inside(game).camera().autoscroll.skip_once = true;
    inside(game).apply_stage_outcome(outcome, {});
    EXPECT_EQ(cram[0][2], 0);
    EXPECT_EQ(cram[0][3], 0x0AA);
    EXPECT_EQ(cram[2][15], 0x0EE);
    // The displayed palette takes the converted colour of the new colour RAM value.
    EXPECT_EQ(game.scene().palettes[2][15], render::lumora_color(0x0EE));
    EXPECT_TRUE(game.camera().autoscroll.running);
    EXPECT_FALSE(game.camera().autoscroll.skip_once);

    outcome.commands = { { stage_objects::RESTORE_LINE, { 2, 0, 0 } } };
    inside(game).apply_stage_outcome(outcome, {});
    EXPECT_EQ(cram[2], game.scene().assets.data.palettes[2]);

    Game still = game_without_objects();
    inside(still).camera().autoscroll = Autoscroll {};
    inside(still).apply_stage_outcome(outcome, {});
    EXPECT_FALSE(still.camera().autoscroll.running) << "a part without autoscroll does not start one";
}

TEST(GameTerrainEvents, WaterLeavesSplashSpotsOnItsRow)
{
    Game game = game_without_objects();
    inside(game).combat().objects().ambient_objects.clear();
    using player::TerrainEvent;
    // Each event gives x, y and kind; the kind 255 event ends the list, so the event after it
    // makes no splash.
    inside(game).player().terrain_events
        = { TerrainEvent { 100, 335, 2 }, TerrainEvent { 120, 320, 3 },  TerrainEvent { 140, 47, 0 },
            TerrainEvent { 160, -1, 1 },  TerrainEvent { 180, 40, 255 }, TerrainEvent { 200, 40, 2 } };
    inside(game).splash_terrain_events();
    struct Spot {
        std::int32_t x, y;
        std::uint8_t step;
    };
    // Each y is rounded down to its 16-pixel row, e.g. 335 to 320, 47 to 32 and -1 to -16; the
    // step is the event's place in the list, not its kind.
    std::vector<Spot> const expected { { 100, 320, 0 }, { 120, 320, 1 }, { 140, 32, 2 }, { 160, -16, 3 } };
    ASSERT_EQ(game.combat().objects().ambient_objects.size(), expected.size()) << "an event of kind 255 ends the list";
    for (std::size_t i = 0; i < expected.size(); ++i) {
        auto const& made = game.combat().objects().ambient_objects[i];
        EXPECT_EQ(made.kind, combat::AmbientKind::SplashSpot) << i;
        EXPECT_EQ(made.x, expected[i].x) << i;
        EXPECT_EQ(made.y, expected[i].y) << i;
        EXPECT_EQ(made.step, expected[i].step) << i;
        EXPECT_EQ(made.timer, game.combat().data().tables.drip.splash_life) << i;
    }
    // The terrain events are used up by the call.
    EXPECT_TRUE(game.player().terrain_events.empty());
}

TEST(GameJump, TheSquatBeforeAJumpSoundsAndPuffs)
{
    Game game = loaded({ 1, 1, 0 });
    // Thirty empty ticks after starting the run leave the player standing on the ground.
    game.start_run(game.session().options);
    for (int t = 0; t < 30; ++t)
        game.tick(0, 0);
    ASSERT_TRUE(game.player().on_ground);
    std::uint8_t const jump = sound_ids::event_sound_id(game.rom_bytes(), 1).value();
    std::uint16_t const puff = game.combat().data().tables.sparkle_frames.front();
    auto puffs = [&] {
        return std::ranges::count_if(game.combat().objects().ambient_objects,
                                     [&](combat::AmbientObject const& o) { return o.mapping == puff; });
    };
    (void)take_sounds(game);
    std::ptrdiff_t const before = puffs();
    auto const [x, y] = game.player().pixel_position();
    // Holding and pressing 0x10 starts the squat before the jump, which adds one puff and plays
    // the jump sound.
    game.tick(0x10, 0x10);
    ASSERT_EQ(puffs(), before + 1);
    auto const& made = game.combat().objects().ambient_objects.back();
    EXPECT_EQ(made.x, x);
    EXPECT_LE(made.y, y - 16);
    // The puff is 16 or 17 pixels above the player's pixel position, depending on whether it has
    // already risen once.
    EXPECT_GE(made.y, y - 17) << "it rises a pixel a tick";
    auto const sounds = take_sounds(game);
    EXPECT_EQ(std::ranges::count(sounds, jump), 1);
    for (int t = 0; t < 8; ++t) {
        // Keeping the button held without a new press plays no further jump sound.
        game.tick(0x10, 0);
        EXPECT_EQ(std::ranges::count(take_sounds(game), jump), 0) << "one jump, one sound; tick " << t;
    }
}

} // namespace
} // namespace quillon::game
