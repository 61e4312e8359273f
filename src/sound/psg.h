#pragma once

// The PSG voice: a square-wave tone or a noise shift register, integrated
// exactly over each chip sample so that tones above the chip rate average out
// instead of aliasing.

#include "sound/channel.h"

#include <cstddef>

namespace quillon::sound {

// The PSG counts at its input clock / 16.
inline constexpr double PSG_TICK_RATE = PSG_CLOCK / 16.0;
// PSG ticks in one chip sample (about 4.2).
inline constexpr double PSG_TICKS_PER_CHIP_SAMPLE = PSG_TICK_RATE / CHIP_RATE;

StereoValue render_psg(SoundChannel& channel);

// `count` chip samples into `out`; false (and `out` untouched) while the channel is not keyed.
bool render_psg_block(SoundChannel& channel, size_t count, double* out);

} // namespace quillon::sound
