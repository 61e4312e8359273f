#pragma once

// The YM2612 FM model as the player drives it: four operators a channel with
// envelopes (and SSG-EG), eight algorithms, operator-0 feedback, detune and
// multiple, and the LFO's amplitude and phase modulation.

#include "sound/channel.h"
#include "sound/fm_tables.h"

#include <array>
#include <cstdint>
#include <span>

namespace quillon::sound {

// The chip clocks shared by all channels, advanced once per chip sample.
struct ChipClocks {
    uint32_t lfo_counter = 0;
    uint8_t lfo_step = 0;    // 0..127
    uint16_t eg_counter = 0; // 1..4095 once running
    uint8_t eg_divider = 0;  // 0..2

    // Inline: the player runs it for every chip sample.
    ChipTick advance(uint8_t lfo_register)
    {
        static constexpr std::array<uint32_t, 8> LFO_PERIOD = { 108, 77, 71, 67, 62, 44, 8, 5 };
        ChipTick tick;
        if (lfo_register & 8) {
            if (++lfo_counter >= LFO_PERIOD[lfo_register & 7]) {
                lfo_counter = 0;
                lfo_step = (lfo_step + 1) & 127;
            }
        } else {
            lfo_counter = 0;
            lfo_step = 0;
        }
        // The envelope generator runs on every third chip sample.
        if (++eg_divider >= 3) {
            eg_divider = 0;
            eg_counter = static_cast<uint16_t>(eg_counter % 4095 + 1);
            tick.eg_tick = true;
        }
        tick.eg_counter = eg_counter;
        uint8_t const a = (2 * lfo_step) & 0x7E;
        tick.am = (lfo_step & 64) ? a ^ 0x7E : a;
        uint8_t const q = (lfo_step >> 2) & 15;
        int8_t const d = static_cast<int8_t>(q < 8 ? q : q ^ 15);
        tick.pm = (lfo_step & 64) ? static_cast<int8_t>(-d) : d;
        return tick;
    }
};

// Key code 0..31 of a frequency word: block and the top F-number bits.
uint32_t fm_key_code(uint16_t freq_word);

void ym2612_key_on(std::array<FmOperator, 4>& operators, uint16_t freq_word,
                   std::array<uint16_t, 4> const& fm3_offsets);
void ym2612_key_off(SoundChannel& channel);

// One chip sample of an FM channel.
StereoValue render_fm(SoundChannel& channel, ChipTick const& tick);

// A chip sample of an FM channel for every tick, unpanned, into `out`; false
// (and `out` untouched) when the channel is silent throughout.
bool render_fm_block(SoundChannel& channel, std::span<ChipTick const> ticks, double* out);

// One chip sample of any channel, by its kind.
StereoValue render_channel(SoundChannel& channel, ChipTick const& tick);

// The same for every tick, into `out` (both sides carry it; FM pans it after);
// false (and `out` untouched) when the channel is silent throughout.
bool render_voice_block(SoundChannel& channel, std::span<ChipTick const> ticks, double* out);

} // namespace quillon::sound
