#pragma once

// The record of one music or sound-effect channel, the driver-wide state the
// tracks may change, and the small value types the voices share.

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace quillon::sound {

// Which voices reach the output.
enum class Stem : uint8_t { Mix = 0, Fm = 1, Psg = 2 };

enum class ChannelKind : uint8_t { Dac = 0, Fm = 1, Psg = 2 };

enum class EgPhase : uint8_t { Attack = 1, Decay = 2, Sustain = 3, Release = 4 };

struct FmOperator {
    uint32_t phase = 0;    // 20 bits used
    uint16_t level = 1023; // envelope attenuation, 0 loudest
    EgPhase eg_phase = EgPhase::Release;
    uint8_t dt_mul = 0;
    uint8_t ks_ar = 0;
    uint8_t am_d1r = 0;
    uint8_t d2r = 0;
    uint8_t d1l_rr = 0;
    uint8_t tl = 0;
    uint8_t ssg_eg = 0;
    bool ssg_inverted = false;

    // The phase step last computed, and what it was computed from.
    uint64_t step_key = 0;
    uint32_t step = 0;
};

// Decoded DPCM samples, shared read-only by the table and every channel playing them.
using DacSamples = std::shared_ptr<std::vector<int16_t> const>;

struct DacSample {
    DacSamples samples;
    uint8_t rate_byte = 0;
};

// Sample ids $81..$9D in order; $87 is always empty.
inline constexpr uint8_t FIRST_DAC_SAMPLE = 0x81;
inline constexpr size_t DAC_SAMPLE_COUNT = 29;
using DacTable = std::array<std::optional<DacSample>, DAC_SAMPLE_COUNT>;

struct Modulation {
    uint8_t mod_delay = 0;
    uint8_t mod_speed = 0;
    uint8_t mod_change = 0;
    uint8_t mod_steps = 0;
    bool mod_enabled = false;
    uint8_t mod_delay_left = 0;
    uint8_t mod_speed_left = 0;
    uint8_t mod_steps_left = 0;
    int8_t mod_step = 0;
    int16_t mod_offset = 0;
};

struct SoundChannel {
    // Track interpreter.
    uint64_t position = 0;
    uint64_t voice_table = 0;
    std::array<uint64_t, 8> call_stack {};
    uint8_t call_depth = 0;
    std::array<uint8_t, 8> loop_counters {};
    bool active = false;
    bool ended = false;
    ChannelKind kind = ChannelKind::Fm;
    uint8_t hw_channel = 0;
    uint8_t transpose = 0;
    uint8_t volume = 0; // attenuation, 0 loudest
    uint8_t multiplier = 0;
    uint16_t duration_left = 1;
    uint8_t last_duration = 0;
    uint8_t last_note = 0x80;
    bool note_seen = false;
    bool keyed = false;
    uint8_t timeout = 0;
    uint8_t timeout_left = 0;
    int8_t detune = 0;
    Modulation modulation;
    uint8_t pitch_env = 0;
    uint8_t pitch_env_pos = 0;
    uint8_t pitch_env_scale = 0;
    int16_t pitch_offset = 0;
    uint8_t psg_env = 0;
    uint8_t psg_env_pos = 0;
    uint8_t psg_env_level = 0;
    uint8_t pan = 0xC0; // bit 7 left, bit 6 right
    uint8_t pan_env_mode = 0;
    uint8_t pan_env_index = 0;
    uint8_t pan_env_start = 0;
    uint8_t pan_env_limit = 0;
    uint8_t pan_env_period = 0;
    uint8_t pan_env_count = 0;
    uint8_t pan_env_tick = 0;
    std::array<uint8_t, 4> aux {};
    std::array<uint16_t, 4> fm3_offsets {};
    bool noise_mode = false;
    uint8_t noise_control = 0;
    uint16_t freq_word = 0; // block in bits 11..13, F-number in bits 0..10
    double frequency = 0.0; // PSG tone, Hz

    // FM voice.
    std::array<FmOperator, 4> operators {};
    uint8_t algorithm = 0;
    uint8_t feedback = 0;
    uint8_t ams_pms = 0;
    std::array<int32_t, 2> feedback_history {};

    // PSG voice.
    double half_period_left = 0.0;
    bool square_high = false;
    uint16_t noise_shift = 0x8000;

    // DAC voice.
    DacSamples dac;
    double dac_position = 0.0;
    double dac_rate = 0.0;

    // Mixing (sound effects only).
    double gain = 1.0;
};

struct DriverState {
    bool music_muted = false;
    std::optional<uint8_t> pending_command;
    std::optional<uint8_t> multiplier_override;
    std::optional<std::pair<uint8_t, uint8_t>> volume_adjust; // FM and DAC amount, PSG amount
    uint8_t tempo = 0;
    uint8_t tempo_counter = 0;
    uint8_t status = 0;
    uint8_t fade_steps = 0;
    uint8_t fade_delay = 0;
    uint8_t lfo_register = 0; // bit 3 on, bits 0..2 rate
};

// What the chip clocks hand every voice for one chip sample.
struct ChipTick {
    uint16_t eg_counter = 0;
    uint8_t am = 0; // 0..126
    int8_t pm = 0;  // -7..7
    bool eg_tick = false;
};

struct StereoValue {
    double left = 0.0;
    double right = 0.0;
};

// One chip sample of a voice both sides hear alike, from its block renderer.
template <typename BlockRenderer>
StereoValue centred_sample(SoundChannel& channel, BlockRenderer render)
{
    double value = 0.0;
    return render(channel, 1, &value) ? StereoValue { value, value } : StereoValue {};
}

// The sound chip's own sample rate: 7,670,454 Hz / 144.
inline constexpr double CHIP_RATE = 7'670'454.0 / 144.0;
// The PSG's input clock.
inline constexpr double PSG_CLOCK = 3'579'545.0;

// Two hardware channel ids name the same channel after $E0 is folded onto $C0.
inline bool same_hw_channel(uint8_t a, uint8_t b)
{
    auto fold = [](uint8_t id) { return id == 0xE0 ? uint8_t { 0xC0 } : id; };
    return fold(a) == fold(b);
}

} // namespace quillon::sound
