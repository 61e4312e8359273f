/*
 * Renders a keyed PSG channel's square tone or noise into a block of chip samples, averaging the
 * level over each sample. The channel carries the phase between blocks: half_period_left holds the
 * PSG ticks left at the current level, and square_high or noise_shift holds that level, so each
 * call continues where the last one stopped.
 */
#include "sound/psg.h"

#include "sound/fm_tables.h"

#include <algorithm>

namespace quillon::sound {

namespace {

double half_period(SoundChannel const& channel)
{
    double h = 0.0;
    if (channel.noise_mode) {
        // Control values 0, 1 and 2 give fixed half periods of 32, 64 or 128 PSG ticks. Value 3
        // follows the tone frequency, with one shift per full tone period. An unset frequency, or
        // any result under one tick, becomes 1.
        switch (channel.noise_control & 3) {
        case 0: h = 32.0; break;
        case 1: h = 64.0; break;
        case 2: h = 128.0; break;
        default: h = channel.frequency > 0.0 ? PSG_TICK_RATE / channel.frequency : 1.0; break;
        }
    } else {
        h = channel.frequency > 0.0 ? PSG_TICK_RATE / (2.0 * channel.frequency) : 1.0;
    }
    return std::max(h, 1.0);
}

bool level_high(SoundChannel const& channel)
{
    return channel.noise_mode ? (channel.noise_shift & 1) != 0 : channel.square_high;
}

void advance_level(SoundChannel& channel)
{
    if (!channel.noise_mode) {
        channel.square_high = !channel.square_high;
        return;
    }
    uint16_t const s = channel.noise_shift;
    // Bit 2 of the control picks white noise; otherwise the register rotates bit 0 into bit 15.
    if (channel.noise_control & 4) {
        // White noise: the new top bit is bit 0 XOR bit 3.
        channel.noise_shift = static_cast<uint16_t>((((s >> 3) ^ s) << 15) | (s >> 1));
    } else {
        channel.noise_shift = static_cast<uint16_t>((s >> 1) | (s << 15));
    }
}

} // namespace

bool render_psg_block(SoundChannel& channel, size_t count, double* out)
{
    if (!channel.keyed || count == 0)
        return false;
    constexpr double T = PSG_TICKS_PER_CHIP_SAMPLE;
    double const h = half_period(channel);
    unsigned const attenuation = std::min<unsigned>(unsigned { channel.volume } + channel.psg_env_level, 15);
    double const amplitude = psg_volume_table()[attenuation];
    auto signed_length = [&](double length) { return level_high(channel) ? length : -length; };
    // A chip sample that stays within one half period: the level held throughout.
    double const high = amplitude * T / T;
    double const low = amplitude * -T / T;

    double left = channel.half_period_left;
    size_t n = 0;
    while (n < count) {
        if (!(left > 0.0))
            left = h;
        // Whole chip samples within the half period hold the level throughout.
        double const held = level_high(channel) ? high : low;
        for (; n < count && left > T; ++n) {
            out[n] = held;
            left -= T;
        }
        if (n == count)
            break;
        // A level change falls inside this sample, so the signed ticks spent at each level are
        // summed. With h = 1, T about 4.2 and 0.5 tick of high left, v goes +0.5, -1, +1, -1, then
        // +0.7, so v = 0.2. Then 0.3 tick carries over, and the sample is amplitude times 0.2 /
        // 4.2.
        double v = signed_length(left);
        double rest = T - left;
        advance_level(channel);
        while (h <= rest) {
            rest -= h;
            v += signed_length(h);
            advance_level(channel);
        }
        v += signed_length(rest);
        left = h - rest;
        out[n++] = amplitude * v / T;
    }
    channel.half_period_left = left;
    return true;
}

StereoValue render_psg(SoundChannel& channel) { return centred_sample(channel, render_psg_block); }

} // namespace quillon::sound
