/*
 * Checks the desktop audio pieces that work without a sound card, plus opening SDL's dummy driver.
 * mix_tick turns one tick of 1600 interleaved int16 samples into floats scaled by volume, gives
 * silence when the sound-player flag is off, and lays a two-channel beep over it. The beep counts
 * down 800 frames each tick. track_name looks up a song id in a table of 16-byte entries inside a
 * byte image. DesktopAudio::push_tick runs the same per-tick countdown against a real SDL device.
 */
#include <array>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include <gtest/gtest.h>

#include "desktop/audio.h"
#include "support/system.h"

namespace audio_cases {

using namespace quillon::desktop;

TEST(DesktopAudio, Mixing)
{
    std::array<int16_t, 1600> samples {};
    std::vector<float> out;
    uint32_t beep = 0;

    samples[0] = -32768;
    samples[1] = 32767;
    // -32768 becomes exactly -1.0 and 32767 becomes 32767/32768, about 0.99997, so samples are
    // divided by 32768 before the volume is applied.
    mix_tick(samples, true, 1.0f, beep, out);
    ASSERT_EQ(out.size(), 1600u);
    EXPECT_EQ(out[0], -1.0f);
    EXPECT_NEAR(out[1], 0.99997f, 1e-5f);
    mix_tick(samples, true, 0.5f, beep, out);
    EXPECT_EQ(out[0], -0.5f);

    // No sound player and no beep: silence.
    mix_tick(samples, false, 1.0f, beep, out);
    for (float v : out)
        ASSERT_EQ(v, 0.0f);

    // The beep: 0 at its first frame, a 0.06 peak at frame 600, silent after 2400.
    beep = BEEP_FRAMES;
    std::vector<float> all;
    // Four ticks of 800 stereo frames give 3200 frames. all keeps one value per frame, taken from
    // the left channel.
    for (int tick = 0; tick < 4; ++tick) {
        mix_tick(samples, false, 1.0f, beep, out);
        for (size_t i = 0; i < out.size(); i += 2) {
            ASSERT_EQ(out[i], out[i + 1]); // the same on both channels
            all.push_back(out[i]);
        }
    }
    EXPECT_EQ(all[0], 0.0f);
    EXPECT_NEAR(all[600], 0.06f, 1e-5f);
    EXPECT_EQ(all[2400], 0.0f);
    EXPECT_EQ(beep, 0u);

    // Volume 0 or mute silences the beep too.
    beep = BEEP_FRAMES;
    mix_tick(samples, true, 0.0f, beep, out);
    for (float v : out)
        ASSERT_EQ(v, 0.0f);
    // Even while silenced, the beep counter drops by one tick of 800 frames.
    EXPECT_EQ(beep, BEEP_FRAMES - 800);
}

TEST(DesktopAudio, TrackName)
{
    std::vector<uint8_t> rom(0x6000, 0);
    auto entry = [&](size_t index, uint8_t id, char const* title) {
        // Each entry is 16 bytes from 0x5986: the id in byte 0 and a space-padded title in bytes 2
        // to 15.
        size_t at = 0x5986 + index * 16;
        rom[at] = id;
        std::fill(rom.begin() + at + 2, rom.begin() + at + 16, ' ');
        std::copy(title, title + std::strlen(title), rom.begin() + at + 2);
    };
    entry(0, 0x81, "  Opening  ");
    entry(3, 0x2A, "   Stage One");
    entry(4, 0x2A, "Later Duplicate");
    EXPECT_EQ(track_name(rom, std::nullopt), "None");
    // The title is trimmed at both ends, and the first entry with the id wins, so 0x2A gives
    // "Stage One" and not the later duplicate.
    EXPECT_EQ(track_name(rom, 0x2A), "Stage One ($2A)");
    EXPECT_EQ(track_name(rom, 0x81), "Opening ($81)");
    EXPECT_EQ(track_name(rom, 0x3B), "$3B");
    entry(5, 0x44, "");
    rom[0x5986 + 5 * 16] = 0x44;
    rom[0x5986 + 5 * 16 + 2] = 0xFF; // not UTF-8
    rom[0x5986 + 5 * 16 + 3] = 'x';
    // Byte 0xFF is not valid UTF-8 and comes out as U+FFFD, the bytes EF BF BD, followed by the
    // readable "x".
    EXPECT_EQ(track_name(rom, 0x44), "\xEF\xBF\xBDx ($44)");
    // A table cut short by a small image.
    std::vector<uint8_t> small(rom.begin(), rom.begin() + 0x5986 + 3 * 16 + 8);
    EXPECT_EQ(track_name(small, 0x2A), "$2A");
    EXPECT_EQ(track_name(small, 0x81), "Opening ($81)");
}

TEST(DesktopAudio, OpensOnTheDummyDriverAndFailsWithoutOne)
{
    // The dummy driver opens a device without sound hardware, so push_tick can be checked on any
    // machine.
    quillon::test::set_environment("SDL_AUDIODRIVER", "dummy");
    ASSERT_EQ(SDL_Init(0), 0);
    auto audio = DesktopAudio::open();
    ASSERT_TRUE(audio.has_value()) << audio.error();
    std::array<int16_t, 1600> samples {};
    std::vector<float> floats;
    floats.reserve(1600);
    (*audio)->demo_remaining = BEEP_FRAMES;
    (*audio)->push_tick(samples, true, 1.0f, floats);
    EXPECT_EQ((*audio)->demo_remaining, BEEP_FRAMES - 800);
    EXPECT_GE((*audio)->producer().queued_frames(), 800u);
    audio->reset();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);

    quillon::test::set_environment("SDL_AUDIODRIVER", "no-such-driver");
    auto missing = DesktopAudio::open();
    ASSERT_FALSE(missing.has_value());
    EXPECT_FALSE(missing.error().empty());
    SDL_Quit();
}

} // namespace audio_cases
