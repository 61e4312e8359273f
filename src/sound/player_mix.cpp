// Rendering: the stretches between driver ticks, each channel's voice mixed in
// the chip's order, then filtered, resampled and rounded to 16-bit samples.

#include "sound/player.h"

#include "sound/dac.h"
#include "sound/psg.h"
#include "sound/ym2612.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>

namespace quillon::sound {

namespace {

bool stem_passes(Stem stem, ChannelKind kind)
{
    switch (stem) {
    case Stem::Mix: return true;
    case Stem::Fm: return kind != ChannelKind::Psg;
    case Stem::Psg: return kind == ChannelKind::Psg;
    }
    return true;
}

// Two values at once (both sides of a sample, or two samples of a side), each
// with exactly the operations it would have alone.
using Pair = double __attribute__((vector_size(16)));
using SideWholes = int32_t __attribute__((vector_size(8)));

Pair load_pair(double const* values)
{
    Pair pair;
    std::memcpy(&pair, values, sizeof pair);
    return pair;
}

void store_pair(double* values, Pair pair) { std::memcpy(values, &pair, sizeof pair); }

Pair side_pair(StereoValue const& value)
{
    Pair pair;
    std::memcpy(&pair, &value, sizeof pair);
    return pair;
}

Pair catmull_rom(Pair h0, Pair h1, Pair h2, Pair h3, double t)
{
    return h1 + 0.5 * t * ((h2 - h0) + t * ((2.0 * h0 - 5.0 * h1 + 4.0 * h2 - h3) + t * (3.0 * (h1 - h2) + h3 - h0)));
}

// The output samples of both sides: limited to -1..1, scaled, rounded half away
// from zero (as std::round, without its call); not-a-number is silence.
void to_samples(Pair value, int16_t* out)
{
    Pair const limited = value < -1.0 ? -1.0 : value > 1.0 ? 1.0 : value;
    Pair const scaled = limited * SoundPlayer::OUTPUT_SCALE;
    // The truncated value and the fraction beside it are exact: |scaled| <= 28000.
    SideWholes whole = __builtin_convertvector(scaled, SideWholes);
    Pair const fraction = scaled - __builtin_convertvector(whole, Pair);
    // Comparisons give -1 where they hold.
    whole
        += __builtin_convertvector(fraction <= -0.5, SideWholes) - __builtin_convertvector(fraction >= 0.5, SideWholes);
    whole &= __builtin_convertvector(value == value, SideWholes);
    out[0] = static_cast<int16_t>(whole[0]);
    out[1] = static_cast<int16_t>(whole[1]);
}

} // namespace

Biquad Biquad::low_pass(double sample_rate, double corner, double d)
{
    double const w = 2.0 * std::numbers::pi * corner / sample_rate;
    double const s = std::sin(w);
    double const c = std::cos(w);
    double const alpha = s / d;
    double const a0 = 1.0 + alpha;
    Biquad q;
    q.b0 = (1.0 - c) / 2.0 / a0;
    q.b1 = (1.0 - c) / a0;
    q.b2 = q.b0;
    q.a1 = -2.0 * c / a0;
    q.a2 = (1.0 - alpha) / a0;
    return q;
}

size_t SoundPlayer::taken_over_samples(SoundChannel const& channel, size_t count) const
{
    // An effect on the same hardware channel takes it over while it plays.
    size_t taken = 0;
    for (SoundChannel const& effect : m_sfx) {
        if (!same_hw_channel(effect.hw_channel, channel.hw_channel))
            continue;
        if (effect.active)
            return count;
        if (!effect.dac)
            continue;
        double const size = static_cast<double>(effect.dac->size());
        if (effect.kind != ChannelKind::Dac) {
            // Only the DAC voice moves its position.
            if (size > effect.dac_position)
                return count;
            continue;
        }
        // The positions the effect's voice steps through in this block, before each of its samples.
        double position = effect.dac_position;
        double const step = effect.dac_rate / CHIP_RATE;
        size_t n = 0;
        while (n < count && size > position) {
            position = position + step;
            ++n;
        }
        taken = std::max(taken, n);
    }
    return taken;
}

void SoundPlayer::mix_voice(SoundChannel& channel, double const* voice, double const* gain, double constant_gain,
                            size_t from, size_t count)
{
    // FM channels pan; the other voices reach both sides. A side a channel does not
    // reach gets nothing: adding zero to these sums never changes them.
    bool const to_left = channel.kind != ChannelKind::Fm || (channel.pan & 0x80);
    bool const to_right = channel.kind != ChannelKind::Fm || (channel.pan & 0x40);
    if (!to_left && !to_right)
        return;
    double* const first = to_left ? m_block.left.data() : m_block.right.data();
    double* const second = to_left && to_right ? m_block.right.data() : nullptr;
    // Two samples at a time, each exactly as alone.
    auto add = [&](auto gains) {
        size_t n = from;
        for (; n + 2 <= count; n += 2) {
            Pair const v = gains(n) * load_pair(voice + n);
            store_pair(first + n, load_pair(first + n) + v);
            if (second != nullptr)
                store_pair(second + n, load_pair(second + n) + v);
        }
        if (n < count) {
            double const v = (gain != nullptr ? gain[n] : constant_gain) * voice[n];
            first[n] += v;
            if (second != nullptr)
                second[n] += v;
        }
    };
    if (gain != nullptr)
        add([&](size_t n) { return load_pair(gain + n); });
    else
        add([&](size_t) { return Pair { constant_gain, constant_gain }; });
}

size_t SoundPlayer::plan_block(size_t frames_left, size_t& chips)
{
    Block& b = m_block;
    bool const muted = m_driver.music_muted;
    uint8_t const lfo_register = m_driver.lfo_register;
    double const chip_step = CHIP_RATE / m_rate;
    double const target = m_target_volume;
    // Most blocks hold the music at one level; only a ramp writes a gain a sample.
    bool const ramping = m_volume != target;
    // Locals, so that the compiler keeps them in registers rather than in the player.
    ChipClocks clocks = m_clocks;
    double volume = m_volume;
    double phase = m_chip_phase;
    uint64_t accumulator = m_tick_accumulator;
    size_t count = 0;
    size_t due = 0;
    do {
        phase += chip_step;
        while (phase >= 1.0) {
            phase -= 1.0;
            // Field by field: the compiler would otherwise assemble the tick in memory
            // from narrow stores and read it back whole, which stalls.
            ChipTick const tick = clocks.advance(lfo_register);
            ChipTick& slot = b.ticks[due];
            slot.eg_counter = tick.eg_counter;
            slot.am = tick.am;
            slot.pm = tick.pm;
            slot.eg_tick = tick.eg_tick;
            if (ramping) {
                volume += std::clamp(target - volume, -VOLUME_RAMP, VOLUME_RAMP);
                b.music_gain[due] = muted ? 0.0 : volume;
            }
            ++due;
        }
        b.frame_end[count] = static_cast<uint32_t>(due);
        b.frame_phase[count] = phase;
        ++count;
        // Exactly 60 driver ticks fall in every `rate` output frames.
        accumulator += 60;
        if (accumulator >= m_rate)
            accumulator -= m_rate;
    } while (count < frames_left && accumulator >= 60 && count < BLOCK && due + 8 <= BLOCK);
    b.gain_varies = ramping && !muted;
    b.steady_gain = muted ? 0.0 : volume;
    m_clocks = clocks;
    m_volume = volume;
    m_chip_phase = phase;
    m_tick_accumulator = accumulator;
    chips = due;
    return count;
}

void SoundPlayer::mix_block(size_t chips)
{
    Block& b = m_block;
    std::span<ChipTick const> const ticks(b.ticks.data(), chips);
    // An effect's DAC voice runs outside its stem too: its position decides when
    // the music gets its channel back.
    auto rendered = [&](SoundChannel const& channel, bool effect) {
        return stem_passes(m_stem, channel.kind) || (effect && channel.kind == ChannelKind::Dac);
    };

    // Every channel adds in order, music first; a silent channel or one its stem
    // leaves out would add only zeros, which leave the sums as they are.
    std::fill_n(b.left.begin(), chips, 0.0);
    std::fill_n(b.right.begin(), chips, 0.0);
    auto voice = [&](SoundChannel& channel) -> double const* {
        return render_voice_block(channel, ticks, b.voice.data()) ? b.voice.data() : nullptr;
    };
    for (SoundChannel& channel : m_music) {
        if (!rendered(channel, false))
            continue;
        size_t const taken = taken_over_samples(channel, chips);
        if (double const* v = voice(channel))
            mix_voice(channel, v, b.gain_varies ? b.music_gain.data() : nullptr, b.steady_gain, taken, chips);
    }
    for (SoundChannel& channel : m_sfx) {
        if (!rendered(channel, true))
            continue;
        double const* v = voice(channel);
        if (v != nullptr && stem_passes(m_stem, channel.kind))
            mix_voice(channel, v, nullptr, channel.gain, 0, chips);
    }
}

void SoundPlayer::output_block(int16_t* out, size_t count)
{
    Block const& b = m_block;
    // Both filter sections on both sides, each side exactly as alone; the
    // coefficients are paired once for the block.
    struct Section {
        Pair b0, b1, b2, a1, a2;
    };
    auto section = [](Biquad const& q) {
        return Section { { q.b0, q.b0 }, { q.b1, q.b1 }, { q.b2, q.b2 }, { q.a1, q.a1 }, { q.a2, q.a2 } };
    };
    Section const first_section = section(m_filters[0]);
    Section const second_section = section(m_filters[1]);
    Biquad const& first = m_filters[0];
    Biquad const& second = m_filters[1];
    Pair f1 = side_pair(first.s1), f2 = side_pair(first.s2), g1 = side_pair(second.s1), g2 = side_pair(second.s2);
    Pair h0 = side_pair(m_history[0]), h1 = side_pair(m_history[1]), h2 = side_pair(m_history[2]),
         h3 = side_pair(m_history[3]);
    // Filtering each frame's chip samples beside its interpolation lets the two overlap.
    size_t chip = 0;
    for (size_t i = 0; i < count; ++i) {
        for (; chip < b.frame_end[i]; ++chip) {
            Pair const x = { b.left[chip], b.right[chip] };
            h0 = h1;
            h1 = h2;
            h2 = h3;
            h3 = biquad_step(second_section, biquad_step(first_section, x, f1, f2), g1, g2);
        }
        to_samples(catmull_rom(h0, h1, h2, h3, b.frame_phase[i]), out + 2 * i);
    }
    auto store = [](Pair pair) { return StereoValue { pair[0], pair[1] }; };
    m_filters[0].s1 = store(f1);
    m_filters[0].s2 = store(f2);
    m_filters[1].s1 = store(g1);
    m_filters[1].s2 = store(g2);
    m_history = { store(h0), store(h1), store(h2), store(h3) };
}

Result<void> SoundPlayer::render(std::span<int16_t> output)
{
    if (output.size() % 2 != 0)
        return fail("PCM buffer must contain complete stereo frames");
    size_t const frames = output.size() / 2;
    size_t frame = 0;
    while (frame < frames) {
        if (m_tick_accumulator < 60) {
            if (auto ticked = driver_tick(); !ticked) {
                std::fill(output.begin() + static_cast<ptrdiff_t>(2 * frame), output.end(), int16_t { 0 });
                return ticked;
            }
        }
        // The frames up to the next driver tick (as many as the block holds),
        // rendered channel by channel.
        size_t chips = 0;
        size_t const count = plan_block(frames - frame, chips);
        mix_block(chips);
        output_block(output.data() + 2 * frame, count);
        frame += count;
    }
    return {};
}

} // namespace quillon::sound
