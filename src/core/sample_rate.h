#pragma once

#include <cstdint>

namespace quillon {

// The rate the game's sound is rendered at, written to WAV files and carried to the audio device.
inline constexpr std::uint32_t SAMPLE_RATE = 48000;

} // namespace quillon
