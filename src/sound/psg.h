#pragma once

// The PSG voice: a square-wave tone or a noise shift register, integrated
// exactly over each chip sample so that tones above the chip rate average out
// instead of aliasing.

#include "sound/channel.h"

namespace quillon {

// The PSG counts at its input clock / 16.
inline constexpr double PSG_TICK_RATE = PSG_CLOCK / 16.0;
// PSG ticks in one chip sample (about 4.2).
inline constexpr double PSG_TICKS_PER_CHIP_SAMPLE = PSG_TICK_RATE / CHIP_RATE;

StereoValue render_psg(SoundChannel& channel);

} // namespace quillon
