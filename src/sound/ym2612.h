#pragma once

// The YM2612 FM model as the player drives it: four operators a channel with
// envelopes (and SSG-EG), eight algorithms, operator-0 feedback, detune and
// multiple, and the LFO's amplitude and phase modulation.

#include "sound/channel.h"
#include "sound/fm_tables.h"

#include <array>
#include <cstdint>
#include <span>

namespace quillon {

// The chip clocks shared by all channels, advanced once per chip sample.
struct ChipClocks {
    uint32_t lfo_counter = 0;
    uint8_t lfo_step = 0; // 0..127
    uint16_t eg_counter = 0; // 1..4095 once running
    uint8_t eg_divider = 0; // 0..2
    FmTables const* tables = &fm_tables();

    ChipTick advance(uint8_t lfo_register);
};

// Key code 0..31 of a frequency word: block and the top F-number bits.
uint32_t fm_key_code(uint16_t freq_word);

void ym2612_key_on(std::array<FmOperator, 4>& operators, uint16_t freq_word, std::array<uint16_t, 4> const& fm3_offsets);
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

} // namespace quillon
