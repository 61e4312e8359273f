/*
 * Tests GameMode and GameSession, the two host-facing wrappers around a Game loaded at stage
 * 1-1-0. The tests cover the mode's name and the running game it exposes, the sound command queue,
 * how the view width and its visible limits are clamped, save captures, and when a game over is
 * final. Each test reaches into internal state through inside() to set up its case before it
 * checks the public accessors.
 */
#include "game/mode.h"

#include "fixture/game_data.h"
#include "sound_ids/sound_ids.h"
#include "support.h"

#include <gtest/gtest.h>

namespace quillon::game {
namespace {

using namespace test;

TEST(GameMode, TheHostsViewOfTheGame)
{
    GameMode mode(loaded({ 1, 1, 0 }));
    EXPECT_EQ(mode.name(), "Game");
    ASSERT_TRUE(mode.game());
    modes::RunningGame& game = *mode.game_mut();
    EXPECT_EQ(game.stage(), (StageId { 1, 1, 0 }));
    EXPECT_EQ(game.top_score(), 10000u);
    EXPECT_EQ(game.starting_shurikens(), fixture::game_data::SHURIKEN_ROWS[0]);
    // Fields run {infinite, invincible, level, shurikens, last}, the order used by with() in the
    // options tests; the infinite flag is why the starting stock reads 999 on the next line.
    game.set_options({ true, false, 2, 3, 1 });
    EXPECT_EQ(mode.options(), (game_types::GameOptions { true, false, 2, 3, 1 }));
    EXPECT_EQ(game.starting_shurikens(), 999);

    // The first sounds start the stage's music; a resync starts the event's.
    std::vector<std::uint8_t> sounds;
    mode.take_sound_commands(sounds);
    EXPECT_EQ(sounds, std::vector<std::uint8_t> { game.current_music() });
    mode.sound_signal(1);
    sounds.clear();
    mode.take_sound_commands(sounds);
    EXPECT_EQ(sounds, std::vector<std::uint8_t> { sound_ids::event_sound_id(fixture::default_fixture(), 28).value() });

    // A running game answers update with false; one update advances the run's tick count by
    // exactly one.
    EXPECT_FALSE(mode.update(0, 0));
    EXPECT_EQ(game.run().stats.ticks, 1u);
}

TEST(GameMode, ViewWidthAndVisibleLimits)
{
    GameSession session(loaded({ 1, 1, 0 }));
    Game& game = session.game();
    // With limits -40..600, a requested width of 200 comes back as 320 and the left edge stops at
    // 0, not -40; the right edge is 600 + 320 = 920.
    inside(game).scene().camera_limits = std::pair { -40, 600 };
    EXPECT_TRUE(session.set_view_width(200));
    EXPECT_EQ(game.combat().tick().view_width, 320);
    EXPECT_EQ(game.combat().tick().view_min_x, 0);
    EXPECT_EQ(game.combat().tick().view_max_x, 920);
    // Asking again for the width already in force reports false.
    EXPECT_FALSE(session.set_view_width(320));
    EXPECT_TRUE(session.set_view_width(398));
    inside(game).scene().camera_limits = std::pair { 100, 900 };
    // The same width of 398 reports true here after the limits were moved; 900 + 398 would pass
    // the right edge, so it is cut to 1024.
    EXPECT_TRUE(session.set_view_width(398));
    EXPECT_EQ(game.combat().tick().view_min_x, 100);
    EXPECT_EQ(game.combat().tick().view_max_x, 1024); // the stage's right edge
}

TEST(GameMode, ACaptureIsThePictureOfTheMoment)
{
    GameSession session(loaded({ 1, 1, 0 }));
    devtools::SaveState const first = session.capture_save("Continue");
    EXPECT_EQ(first.name, "Continue");
    EXPECT_EQ(first.stage, (StageId { 1, 1, 0 }));
    EXPECT_EQ(first.tick, 0u);
    // Two captures of the same moment compare equal.
    EXPECT_EQ(session.capture_save("Continue"), first);
    inside(session.game()).presentation().fade_in = { Fade::IN, 3 };
    // The frame checksum covers presentation state such as the fade, not only the play state.
    EXPECT_NE(session.capture_save("Continue").frame_checksum, first.frame_checksum);
}

TEST(GameMode, OverForGoodOnlyWithoutContinues)
{
    GameSession session(loaded({ 1, 1, 0 }));
    // A game over with a continue left is not final; only continues_left of 0 makes it so.
    inside(session.game()).session().game_over = true;
    inside(session.game()).session().continues_left = 1;
    EXPECT_FALSE(session.over_for_good());
    inside(session.game()).session().continues_left = 0;
    EXPECT_TRUE(session.over_for_good());
}

} // namespace
} // namespace quillon::game
