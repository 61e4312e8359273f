/*
 * Checks how Game moves between sections of a run: a door into another part, a respawn after a
 * death, advancing to another substage or round, a continue after game over, and finding the next
 * stage. It also checks the list helpers drop_removed and practice_filter. Most tests start from
 * played(), whose distinctive run values show which values survive a change and which are reset. A
 * change is driven by setting requests and pending_door through inside(), then calling enter_door,
 * restart_section, advance_stage or continue_game. advance_stage and continue_game return a new
 * game, and the old one stays as it was.
 */
#include "game/game.h"

#include "fixture/combat_data.h"
#include "fixture/game_data.h"
#include "fixture/sound_tables.h"
#include "sound_ids/sound_ids.h"
#include "support.h"

#include <gtest/gtest.h>

namespace quillon::game {
namespace {

using namespace test;
namespace gd = fixture::game_data;

// A game in the middle of a run: score, weapons and health changed.
Game played(StageId stage)
{
    Game game = loaded(stage);
    game.start_run({});
    // Drains the music commands from the run start, so later take_sounds calls see only what the
    // section change sends.
    take_sounds(game);
    // Score and displayed score differ on purpose, so resetting either one would show.
    inside(game).combat().run().score = 5000;
    inside(game).combat().run().displayed_score = 4000;
    inside(game).combat().run().health = 3;
    inside(game).combat().run().max_health = 9;
    inside(game).combat().run().shurikens = 7;
    // A stock of 0 lets the respawn test see the refill to ninjutsu_refill.
    inside(game).combat().weapons().ninjutsu_stock = 0;
    inside(game).combat().weapons().ninjutsu_byte = 2;
    inside(game).combat().weapons().player_block.powered = 1;
    // 40 tells the cases apart: a door resets it to 0, while an advance within the round keeps it.
    inside(game).combat().run().invulnerable_timer = 40;
    inside(game).combat().tick().tick_count = 1234;
    inside(game).combat().tick().view_width = 398;
    return game;
}

TEST(GameSections, ADoorCarriesTheRunAndRenewsThePart)
{
    Game game = played({ 1, 1, 0 });
    // These are markers for what a door clears and what it keeps: high_jump stays 1, while the
    // death state and the camera pan are reset.
    inside(game).player().high_jump = 1;
    inside(game).death().active = true;
    inside(game).camera().pan.state = PAN_ARRIVED;
    // pending_door holds the target part; enter_door moves there and clears it.
    inside(game).pending_door() = 1;
    inside(game).requests() = REQUEST_DOOR;
    inside(game).enter_door();
    EXPECT_EQ(game.stage().part, 1);
    EXPECT_EQ(game.requests(), 0);
    EXPECT_FALSE(inside(game).pending_door());
    EXPECT_EQ(game.combat().run().score, 5000u);
    EXPECT_EQ(game.combat().run().health, 3);
    EXPECT_EQ(game.combat().run().shurikens, 7);
    EXPECT_EQ(game.combat().weapons().ninjutsu_stock, 0);
    EXPECT_EQ(game.combat().weapons().ninjutsu_byte, 2);
    EXPECT_EQ(game.combat().weapons().player_block.powered, 1);
    EXPECT_EQ(game.combat().run().invulnerable_timer, 0);
    EXPECT_EQ(game.combat().tick().tick_count, 1234u);
    EXPECT_EQ(game.combat().tick().view_width, 398);
    EXPECT_EQ(game.player().high_jump, 1);
    // The camera jumps to the new part's camera start.
    EXPECT_EQ(game.player().camera_x, game.loaded().parts[1].camera_start.x);
    EXPECT_FALSE(inside(game).death().active);
    EXPECT_EQ(game.camera().pan.state, PAN_NONE);
    EXPECT_EQ(game.presentation().fade_in, Fade::fade_in());
    EXPECT_EQ(game.scene().assets.data.stage, (StageId { 1, 1, 1 }));
    // The markers are those of the part entered, not those of part 0.
    ASSERT_EQ(game.loaded().markers.size(), 1u);
    EXPECT_EQ(game.loaded().markers[0].mapping, 932);
    // 1-1's parts share their music: the door starts nothing.
    EXPECT_TRUE(take_sounds(game).empty());
}

TEST(GameSections, AnotherVisitLoadsThePartAfresh)
{
    Game game = played({ 1, 1, 0 });
    inside(game).pending_door() = 1;
    inside(game).enter_door();
    ASSERT_FALSE(game.combat().objects().slots.empty());
    auto const fresh_slots = game.combat().objects().slots;
    // Damage done on the first visit must not survive a later visit to the same part.
    inside(game).combat().objects().slots[0].state = enemies::STATE_DEFEATED;
    inside(game).combat().objects().slots[0].x += 100;
    inside(game).pending_door() = 0;
    // pending_door 0 leads back to part 0 before part 1 is entered again.
    inside(game).enter_door();
    EXPECT_EQ(game.stage().part, 0);
    inside(game).pending_door() = 1;
    inside(game).enter_door();
    EXPECT_EQ(game.combat().objects().slots, fresh_slots);
    EXPECT_FALSE(game.loaded().section_assets[0] || game.loaded().section_assets[1]);
}

TEST(GameSections, ADoorWithoutAPendingPartOnlyClearsTheRequest)
{
    Game game = played({ 1, 1, 0 });
    // Only the door bit is cleared; the stage-finished bit stays for its own handler.
    inside(game).requests() = REQUEST_DOOR | REQUEST_STAGE_FINISHED;
    inside(game).enter_door();
    EXPECT_EQ(game.requests(), REQUEST_STAGE_FINISHED);
    EXPECT_EQ(game.stage().part, 0);
}

TEST(GameSections, ARespawnTakesALifeAndRefills)
{
    Game game = played({ 1, 1, 0 });
    inside(game).requests() = REQUEST_DIED | REQUEST_DOOR;
    inside(game).pending_door() = 1;
    // The door fade already running is left alone, and a fade-in starts as well.
    inside(game).presentation().door_fade = Fade::fade_out();
    // Moves the player far away, so the reset to the part's start position shows.
    inside(game).player().x += 5000;
    // restart_section returns false while lives remain and true when the game ends.
    EXPECT_FALSE(inside(game).restart_section());
    EXPECT_EQ(game.requests(), 0);
    EXPECT_FALSE(inside(game).pending_door());
    EXPECT_EQ(game.combat().run().lives, gd::LEVEL_LIVES[0] - 1);
    EXPECT_EQ(game.combat().run().score, 5000u);
    EXPECT_EQ(game.combat().run().max_health, 9);
    EXPECT_EQ(game.combat().run().health, 9);
    EXPECT_EQ(game.combat().weapons().ninjutsu_byte, 2);
    EXPECT_EQ(game.combat().weapons().ninjutsu_stock, game.combat().weapons().ninjutsu_refill);
    // With default options, the count refills to the first shuriken row.
    EXPECT_EQ(game.combat().run().shurikens, gd::SHURIKEN_ROWS[0]);
    EXPECT_EQ(game.combat().run().invulnerable_timer, 0);
    // player_start is in pixels while x is 8.8 fixed point, hence the factor 256.
    EXPECT_EQ(game.player().x, game.loaded().parts[0].player_start.x * 256);
    EXPECT_EQ(game.player().camera_x, game.loaded().parts[0].camera_start.x);
    EXPECT_EQ(game.presentation().door_fade, Fade::fade_out());
    EXPECT_EQ(game.presentation().fade_in, Fade::fade_in());
    // The same music starts again.
    EXPECT_EQ(take_sounds(game), std::vector<std::uint8_t> { game.sound().current_music });
}

TEST(GameSections, WithoutLivesARespawnEndsTheGame)
{
    Game game = played({ 1, 1, 0 });
    inside(game).combat().run().lives = 0;
    inside(game).requests() = REQUEST_DIED;
    // Copies the game so that it can show game over leaves combat and position untouched.
    Game const before = game;
    EXPECT_TRUE(inside(game).restart_section());
    EXPECT_TRUE(game.session().game_over);
    EXPECT_EQ(game.requests(), 0);
    EXPECT_EQ(game.combat(), before.combat());
    EXPECT_EQ(game.player().x, before.player().x);
}

TEST(GameSections, AdvancingWithinARoundKeepsTheMusicAndTheRoundFlags)
{
    Game game = played({ 1, 1, 0 });
    // Row 8 is the melee-only row, so the advanced game holds 0 shurikens and has melee_only set.
    inside(game).session().options.shurikens = 8;
    inside(game).session().round.threw = true;
    inside(game).session().run.round_ticks = 600;
    inside(game).session().run.stats.ticks = 900;
    inside(game).session().run.fight.fight_state = 0;
    inside(game).session().run.stage_recorded = true;
    inside(game).session().top_score = 2000;
    auto next = game.advance_stage({ 1, 3, 0 });
    ASSERT_TRUE(next) << next.error();
    EXPECT_EQ(next->sound().current_music, game.sound().current_music);
    EXPECT_TRUE(take_sounds(*next).empty());
    EXPECT_TRUE(next->session().round.threw);
    EXPECT_EQ(next->session().run.round_ticks, 600u);
    EXPECT_EQ(next->session().run.stats.ticks, 900u);
    // The fight tracker returns to IDLE and stage_recorded is cleared, so the new substage is
    // tracked afresh.
    EXPECT_EQ(next->session().run.fight.fight_state, profile::FightTracker::IDLE);
    EXPECT_FALSE(next->session().run.stage_recorded);
    EXPECT_EQ(next->combat().run().score, 5000u);
    EXPECT_EQ(next->combat().run().health, 3);
    EXPECT_EQ(next->combat().run().invulnerable_timer, 40);
    // The top score is raised from 2000 to the run's 5000.
    EXPECT_EQ(next->session().top_score, 5000u);
    // Melee only: the count goes to 0.
    EXPECT_EQ(next->combat().run().shurikens, 0);
    EXPECT_TRUE(next->combat().weapons().melee_only);
    EXPECT_FALSE(next->presentation().fade_in.running());
    // The old game is left as it was.
    EXPECT_EQ(game.stage(), (StageId { 1, 1, 0 }));
    EXPECT_EQ(game.combat().run().shurikens, 7);
}

TEST(GameSections, AdvancingIntoANewRoundStartsItsMusicAndCounters)
{
    Game game = played({ 1, 1, 0 });
    inside(game).session().round.threw = inside(game).session().round.damaged = true;
    inside(game).session().run.round_ticks = 600;
    inside(game).session().run.round_died = true;
    auto next = game.advance_stage({ 2, 1, 0 });
    ASSERT_TRUE(next) << next.error();
    // The new round's music is the fixture's sound for event 27, sent once and alone.
    std::uint8_t const horse = sound_ids::event_sound_id(fixture::default_fixture(), 27).value();
    EXPECT_EQ(take_sounds(*next), std::vector<std::uint8_t> { horse });
    EXPECT_FALSE(next->session().round.threw || next->session().round.damaged);
    EXPECT_EQ(next->session().run.round_ticks, 0u);
    EXPECT_FALSE(next->session().run.round_died);
    // round_start_ammo takes the 7 shurikens carried into the round; initial_ammo keeps the
    // level's first row.
    EXPECT_EQ(next->session().run.round_start_ammo, 7);
    EXPECT_EQ(next->session().run.initial_ammo, gd::SHURIKEN_ROWS[0]);
}

TEST(GameSections, ContinueRestartsTheSubstageWithTheLevelsValues)
{
    // The continue starts from part 2, yet the game restarts at part 0 of the substage.
    Game game = played({ 1, 1, 2 });
    // Level 1 selects the second entries of LEVEL_LIVES and LEVEL_HEALTH.
    inside(game).session().options.level = 1;
    inside(game).combat().run().score = 20000;
    inside(game).combat().run().lives = 0;
    inside(game).session().game_over = true;
    inside(game).session().continues_left = 1;
    inside(game).session().run.round_ticks = 321;
    auto next = game.continue_game();
    ASSERT_TRUE(next) << next.error();
    EXPECT_EQ(next->stage(), (StageId { 1, 1, 0 }));
    EXPECT_EQ(next->combat().run().score, 0u);
    EXPECT_EQ(next->combat().run().lives, gd::LEVEL_LIVES[1]);
    EXPECT_EQ(next->combat().run().health, gd::LEVEL_HEALTH[1]);
    EXPECT_FALSE(next->session().game_over);
    EXPECT_EQ(next->combat().weapons().ninjutsu_byte, 2);
    EXPECT_EQ(next->combat().weapons().player_block.powered, 0);
    EXPECT_EQ(next->session().run.stats.continues, 1u);
    EXPECT_EQ(next->session().run.round_ticks, 321u);
    // The top score keeps 20000 even though the continue resets the score to 0.
    EXPECT_EQ(next->session().top_score, 20000u);
    EXPECT_EQ(next->session().continues_left, 1);
    ASSERT_TRUE(next->session().extra_life);
    EXPECT_EQ(next->session().extra_life->next, 50000u);
}

TEST(GameSections, NextStage)
{
    struct Case {
        StageId stage;
        std::optional<StageId> next;
    };
    // The last part of a substage leads to part 0 of the next substage, and the last substage of a
    // round leads to the next round. 7-3 has no next stage and gives an empty optional.
    for (Case const& c : { Case { { 1, 1, 2 }, StageId { 1, 2, 0 } }, Case { { 1, 3, 1 }, StageId { 2, 1, 0 } },
                           Case { { 7, 3, 0 }, std::nullopt } })
        EXPECT_EQ(loaded(c.stage).find_next_stage().value(), c.next) << stage::to_string(c.stage);
}

TEST(GameSections, ListCleanUps)
{
    std::vector<combat::CombatObject> objects(4);
    for (std::size_t i = 0; i < objects.size(); ++i) {
        objects[i].mapping = static_cast<std::uint16_t>(i);
        objects[i].active = i != 1;
    }
    // The inactive object at index 1 is removed and the order is kept, leaving mappings 0, 2 and
    // 3.
    drop_removed(objects);
    ASSERT_EQ(objects.size(), 3u);
    EXPECT_EQ(objects[1].mapping, 2);

    std::vector<combat::SpawnRecord> records(3);
    records[0].type = 0x40;
    records[1].type = 0x44;
    records[2].type = 0x40;
    std::vector<enemies::EnemySlot> slots(4);
    slots[0].spawn_index = 1;
    slots[1].spawn_index = 2;
    slots[2].spawn_index = 9;
    slots[3].spawn_index = 0;
    // Slot 0 points at a type 0x44 record and slot 2 at index 9, past the records, so both go.
    // Slots 1 and 3 point at type 0x40 records and stay in order.
    practice_filter(slots, records);
    ASSERT_EQ(slots.size(), 2u);
    EXPECT_EQ(slots[0].spawn_index, 2u);
    EXPECT_EQ(slots[1].spawn_index, 0u);
}

} // namespace
} // namespace quillon::game
