/*
 * Checks how the game filters, queues and hands over sound commands. `request_sound` and
 * `request_sounds` follow the same rules. While a death is active, some command values are dropped
 * until REQUEST_DIED is set. Music requests replace the pending track instead of entering the
 * queue, and the queue keeps at most 256 commands. `take_sounds` drains both the pending track and
 * the queue.
 */
#include "game/game.h"

#include "fixture/default_fixture.h"
#include "sound_ids/sound_ids.h"
#include "support.h"

#include <gtest/gtest.h>

namespace quillon::game {
namespace {

using namespace test;
using Bytes = std::vector<std::uint8_t>;

// A loaded game whose startup sounds have already been drained, so each test sees only what it
// requests.
Game quiet_game()
{
    Game game = loaded({ 1, 1, 0 });
    take_sounds(game);
    return game;
}

TEST(GameSound, CommandClassesWhileAliveAndDying)
{
    struct Case {
        char const* name;
        bool dying;
        bool sequence_over;
        Bytes requested;
        Bytes taken;
    };
    for (Case const& c : {
             // With no death active, every command is kept in request order.
             Case { "alive: everything queues",
                    false,
                    false,
                    { 0x9D, 0xD8, 0xD9, 0xDA, 0xFB, 0xFC, 0x80, 0x00 },
                    { 0x9D, 0xD8, 0xD9, 0xDA, 0xFB, 0xFC, 0x80, 0x00 } },
             Case { "dying: effects and voices are dropped",
                    true,
                    false,
                    { 0x9D, 0xD8, 0xDA, 0xFB, 0x80, 0xD9, 0xFC, 0xFF },
                    { 0x80, 0xD9, 0xFC, 0xFF } },
             Case { "the sequence has run out: everything passes", true, true, { 0x9D, 0xFB }, { 0x9D, 0xFB } },
         }) {
        Game game = quiet_game();
        inside(game).death().active = c.dying;
        // Once REQUEST_DIED is set, the dying filter no longer applies.
        if (c.sequence_over)
            inside(game).requests() |= REQUEST_DIED;
        for (std::uint8_t command : c.requested)
            inside(game).request_sound(command);
        EXPECT_EQ(take_sounds(game), c.taken) << c.name;
        // The list form applies the same rules.
        inside(game).request_sounds(c.requested);
        EXPECT_EQ(take_sounds(game), c.taken) << c.name;
    }
}

TEST(GameSound, MusicChangesThePendingTrackAndIsNeverQueued)
{
    Game game = quiet_game();
    std::uint8_t const playing = game.sound().current_music;
    // Asking for the track that is already playing neither sets a pending track nor queues
    // anything.
    inside(game).request_sound(playing);
    EXPECT_FALSE(game.sound().pending_music);
    EXPECT_TRUE(game.sound().queue.empty());

    inside(game).death().active = true; // music is never muted
    inside(game).request_sound(0xA0);
    inside(game).request_sounds(Bytes { 0x88, 0x8A });
    inside(game).request_sound(0x80);
    // Each new music request replaces the pending track, so only the last one, 0x8A, is handed
    // over.
    EXPECT_EQ(game.sound().current_music, 0x8A);
    // The drain returns the pending track once, together with the queued 0x80; the second drain
    // shows that both were cleared.
    EXPECT_EQ(take_sounds(game), (Bytes { 0x8A, 0x80 }));
    EXPECT_TRUE(take_sounds(game).empty());
}

TEST(GameSound, TheQueueKeepsTheNewest256)
{
    Game game = quiet_game();
    // 300 commands, all below 0x80, so none of them is taken as music.
    for (unsigned i = 0; i < 300; ++i)
        inside(game).request_sound(static_cast<std::uint8_t>(i % 0x80));
    EXPECT_EQ(game.sound().queue.size(), 256u);
    Bytes const taken = take_sounds(game);
    ASSERT_EQ(taken.size(), 256u);
    // The oldest 44 were pushed out, so the first one left is request 44, with value 44.
    EXPECT_EQ(taken.front(), 44u);
    EXPECT_EQ(taken.back(), (299u % 0x80));
}

TEST(GameSound, ResyncStartsTheEventMusicOnlyForANonZeroStatus)
{
    // The command that stands for event 28 in the default fixture's sound table.
    std::uint8_t const resync = sound_ids::event_sound_id(fixture::default_fixture(), 28).value();
    Game game = quiet_game();
    game.resync_music(0);
    EXPECT_FALSE(game.sound().pending_music);
    // A status of 1 makes that event's track current and hands it over once.
    game.resync_music(1);
    EXPECT_EQ(game.sound().current_music, resync);
    EXPECT_EQ(take_sounds(game), Bytes { resync });
    // After the drain, a status of 5 leaves nothing pending.
    game.resync_music(5);
    EXPECT_FALSE(game.sound().pending_music);
}

} // namespace
} // namespace quillon::game
