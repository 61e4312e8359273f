#pragma once

// One music or effect command rendered in isolation, and the WAV encoder.

#include "core/result.h"
#include "rom/image.h"
#include "sound/channel.h"

#include <cstdint>
#include <iosfwd>
#include <span>
#include <vector>

namespace quillon::sound {

// Interleaved stereo samples of `ticks` driver ticks of the command, from silence.
Result<std::vector<int16_t>> render_sound_cue(rom::RomBytes rom, uint8_t command, uint32_t ticks, uint32_t rate,
                                              Stem stem);

// A RIFF/WAVE file: 44-byte header, PCM, 2 channels, 16 bits.
Result<std::vector<uint8_t>> encode_wav(std::span<int16_t const> samples, uint32_t rate);

// The same file written to `out` as it is encoded, a piece at a time; the
// caller checks the stream.
Result<void> write_wav(std::ostream& out, std::span<int16_t const> samples, uint32_t rate);

// The encoder's size check alone, so a caller can refuse a cue before rendering it.
Result<void> check_wav_size(uint64_t samples);

} // namespace quillon::sound
