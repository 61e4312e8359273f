/*
 * Tests the mode helpers against a fake game and test modes. Cases cover music resync from a
 * signal byte and a track byte read out of the ROM image, and draining sound bytes from a held
 * mode and then the screen. They also cover reading and writing options only through a held game,
 * and the Idle mode, which ignores every input. Each test builds its own game or mode, so no state
 * passes between tests.
 */
#include "modes/mode.h"

#include "doubles.h"

#include <gtest/gtest.h>

namespace quillon::modes {
namespace {

using test::FakeGame;

TEST(ResyncMusic, OnlyANonZeroSignalStartsADifferentTrack)
{
    // The image is one byte longer than index $5A86, so the byte set below lies inside it. The
    // last case cuts the image to $5A86 bytes, which leaves that byte outside and no track to
    // read.
    rom::RomImage long_image(0x5A87, 0);
    long_image[0x5A86] = 0x8C;
    struct Case {
        char const* name;
        std::uint8_t signal;
        std::uint8_t current;
        std::size_t rom_size;
        std::optional<std::uint8_t> pending;
    };
    // Only the first case expects a pending track: the signal is non-zero, the current $81 differs
    // from the ROM byte $8C, and that byte lies within the image.
    for (auto const& c : { Case { "a signal re-reads the track", 1, 0x81, 0x5A87, 0x8C },
                           Case { "no signal", 0, 0x81, 0x5A87, std::nullopt },
                           Case { "the track already plays", 1, 0x8C, 0x5A87, std::nullopt },
                           Case { "an image too short for the byte", 1, 0x81, 0x5A86, std::nullopt } }) {
        FakeGame game;
        game.rom_image = std::make_shared<rom::RomImage const>(long_image.begin(), long_image.begin() + c.rom_size);
        game.music = c.current;
        resync_music(game, c.signal);
        EXPECT_EQ(game.pending_music, c.pending) << c.name;
        // When nothing is pending the music must stay as it was, so value_or lets one line check
        // both outcomes.
        EXPECT_EQ(game.music, c.pending.value_or(c.current)) << c.name;
    }
}

TEST(WrappedSounds, HeldModesBytesFirstThenTheScreensOwnBothEmptied)
{
    auto held = test::game_mode();
    held->sounds = { 1, 2 };
    std::vector<std::uint8_t> own { 3 };
    std::vector<std::uint8_t> out;
    // The held mode's 1, 2 come before the screen's own 3, and both sources end empty, so a later
    // drain repeats nothing.
    drain_wrapped_sounds(held.get(), own, out);
    EXPECT_EQ(out, (std::vector<std::uint8_t> { 1, 2, 3 }));
    EXPECT_TRUE(own.empty());
    EXPECT_TRUE(held->sounds.empty());

    own = { 4 };
    out.clear();
    // With no held mode only the screen's own bytes come out.
    drain_wrapped_sounds(nullptr, own, out);
    EXPECT_EQ(out, std::vector<std::uint8_t> { 4 });
}

TEST(HeldOptions, ReadAndWrittenThroughTheHeldGameOnly)
{
    auto held = test::game_mode();
    game_types::GameOptions options { .infinite = true, .invincible = false, .level = 2, .shurikens = 8, .control = 1 };
    set_held_options(held.get(), options);
    EXPECT_EQ(held->held_game->game_options, options);
    EXPECT_EQ(held_options(held.get()), options);

    auto screen = test::screen("Title");
    // A screen without a held game drops the write and reports no options, and so does a null
    // mode.
    set_held_options(screen.get(), options);
    EXPECT_EQ(held_options(screen.get()), std::nullopt);
    set_held_options(nullptr, options);
    EXPECT_EQ(held_options(nullptr), std::nullopt);
}

TEST(Idle, HasNoOptionsNoSoundsAndStays)
{
    Idle idle;
    idle.set_options({ .level = 3 });
    EXPECT_EQ(idle.options(), std::nullopt);
    std::vector<std::uint8_t> out;
    idle.take_sound_commands(out);
    EXPECT_TRUE(out.empty());
    // update returns false for these inputs, and the mode has no game to expose.
    EXPECT_FALSE(idle.update(0x40, 0x40));
    EXPECT_EQ(idle.game(), nullptr);
    EXPECT_EQ(idle.volume_scale(), 1.0);
}

} // namespace
} // namespace quillon::modes
