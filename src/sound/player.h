#pragma once

// The sound engine: plays the cartridge's music and effects from its own
// sound data. One-byte driver commands: $81..$9C music, $9D..$D8 effects,
// $D9..$FB DAC one-shots, $FC fade out, $FD/$FE stop the effects, $FF stop all.

#include "core/result.h"
#include "rom/image.h"
#include "sound/channel.h"
#include "sound/ym2612.h"

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace quillon {

// One low-pass section of the output filter (the same for both sides).
struct Biquad {
    double b0 = 0.0, b1 = 0.0, b2 = 0.0, a1 = 0.0, a2 = 0.0;
    StereoValue s1, s2;

    static Biquad low_pass(double sample_rate, double corner, double d);
    double step(double x, double& s1, double& s2) const;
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
    void chip_sample();
    std::optional<uint8_t> take_command();

    rom::RomImage m_rom;
    uint32_t m_rate = 48'000;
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
};

} // namespace quillon
