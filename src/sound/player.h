#pragma once

// The sound engine: plays the cartridge's music and effects from its own
// sound data. One-byte driver commands: $81..$9C music, $9D..$D8 effects,
// $D9..$FB DAC one-shots, $FC fade out, $FD/$FE stop the effects, $FF stop all.

#include "core/result.h"
#include "core/sample_rate.h"
#include "rom/image.h"
#include "sound/channel.h"
#include "sound/ym2612.h"

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace quillon::sound {

// One step of a biquad section with coefficients `q`: on one side's values, or
// on both sides' at once with the coefficients paired.
template <typename Coefficients, typename T>
T biquad_step(Coefficients const& q, T x, T& s1, T& s2)
{
    T const y = q.b0 * x + s1;
    s1 = s2 + q.b1 * x - q.a1 * y;
    s2 = q.b2 * x - q.a2 * y;
    return y;
}

// One low-pass section of the output filter (the same for both sides).
struct Biquad {
    double b0 = 0.0, b1 = 0.0, b2 = 0.0, a1 = 0.0, a2 = 0.0;
    StereoValue s1, s2;

    static Biquad low_pass(double sample_rate, double corner, double d);
    double step(double x, double& state1, double& state2) const { return biquad_step(*this, x, state1, state2); }
};

class SoundPlayer {
public:
    static constexpr uint32_t MIN_RATE = 8'000;
    static constexpr uint32_t MAX_RATE = 192'000;
    static constexpr size_t QUEUE_LIMIT = 32;
    // Output samples are scaled to this peak.
    static constexpr double OUTPUT_SCALE = 28'000.0;
    // The music volume moves at most this much a chip sample (0 to 1 in 80 ms).
    static constexpr double VOLUME_RAMP = 0.0002346666833540753;

    static Result<SoundPlayer> create(rom::RomBytes rom, uint32_t rate);

    void queue_command(uint8_t command);
    Result<void> start_music(uint8_t command);
    Result<void> start_sfx(uint8_t command);
    Result<bool> claim_sfx_priority(uint8_t command);
    void stop_all();
    std::optional<uint8_t> current_music() const;
    void set_volume(double volume);
    // Interleaved stereo (left first) at the player's rate; runs the driver
    // ticks that fall due.
    Result<void> render(std::span<int16_t> output);

    // The status byte a track set with $E2; the host reads it after a render and clears it.
    uint8_t take_status();

    Stem stem() const { return m_stem; }
    // Channels outside the stem are not rendered at all: choose it before rendering.
    void set_stem(Stem stem) { m_stem = stem; }
    uint32_t rate() const { return m_rate; }
    std::vector<SoundChannel> const& music() const { return m_music; }
    std::vector<SoundChannel> const& sfx() const { return m_sfx; }
    DriverState const& driver() const { return m_driver; }
    uint8_t sfx_priority() const { return m_sfx_priority; }
    double volume() const { return m_volume; }
    uint64_t tick_accumulator() const { return m_tick_accumulator; }
    size_t queued_commands() const { return m_queue_size; }
    DacTable const& dac_samples() const { return m_dac_samples; }
    Biquad const& filter_section(size_t i) const { return m_filters[i]; }

private:
    SoundPlayer() = default;

    Result<void> driver_tick();
    Result<void> perform_command(uint8_t command, bool& started_music);
    Result<void> play_dac_one_shot(uint8_t command);
    void fade_out();
    void stop_effects();
    size_t plan_block(size_t frames_left, size_t& chips);
    void mix_block(size_t chips);
    void output_block(int16_t* out, size_t count);
    void mix_voice(SoundChannel& channel, double const* voice, double const* gain, double constant_gain, size_t from,
                   size_t count);
    size_t taken_over_samples(SoundChannel const& channel, size_t count) const;
    std::optional<uint8_t> take_command();

    rom::RomImage m_rom;
    uint32_t m_rate = SAMPLE_RATE;
    DacTable m_dac_samples;
    std::vector<SoundChannel> m_music;
    std::vector<SoundChannel> m_sfx;
    std::array<uint8_t, QUEUE_LIMIT> m_queue {};
    size_t m_queue_head = 0;
    size_t m_queue_size = 0;
    uint64_t m_tick_accumulator = 0;
    std::optional<uint8_t> m_music_id;
    DriverState m_driver;
    uint8_t m_sfx_priority = 0;
    Stem m_stem = Stem::Mix;
    double m_volume = 1.0;
    double m_target_volume = 1.0;

    double m_chip_phase = 0.0;
    ChipClocks m_clocks;
    std::array<StereoValue, 4> m_history {};
    std::array<Biquad, 2> m_filters {};

    // Work space of one block of output frames, sized once at creation: a block
    // ends at the next driver tick, when a track may change any channel. Its chip
    // samples are planned (clocks and music volume), rendered channel by channel
    // and mixed, then filtered and resampled.
    static constexpr size_t BLOCK = 1024;
    struct Block {
        std::vector<ChipTick> ticks;
        // The music's gain a chip sample while it varies, else the one it holds.
        std::vector<double> music_gain;
        bool gain_varies = false;
        double steady_gain = 0.0;
        std::vector<double> voice;
        std::vector<double> left;
        std::vector<double> right;
        std::vector<uint32_t> frame_end;
        std::vector<double> frame_phase;
    };
    Block m_block;
};

} // namespace quillon::sound
