#pragma once

// The DAC voice: 4-bit delta-coded samples from the cartridge, played at a
// rate derived from the Z80 driver's loop timing.

#include "core/result.h"
#include "rom/image.h"
#include "sound/channel.h"

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace quillon::sound {

// Samples per second for a rate byte (0 counts as 256).
double dac_sample_rate(uint8_t rate_byte);

std::vector<int16_t> decode_dpcm(std::span<uint8_t const> bytes);

// Absent for id $87, which has no sample.
Result<std::optional<DacSample>> read_dac_descriptor(rom::RomBytes rom, uint8_t id);

Result<DacTable> read_dac_table(rom::RomBytes rom);

struct DacNote {
    DacSamples samples;
    double position = 0.0;
    double rate = 0.0;
};

// The sample and rate a DAC track note plays (the note without transpose).
Result<DacNote> dac_note_sample(rom::RomBytes rom, DacTable const& table, uint8_t note);

// The table entry of a sample id, or nothing for ids outside $81..$9D.
std::optional<DacSample> const* dac_table_entry(DacTable const& table, uint8_t id);

StereoValue render_dac(SoundChannel& channel);

// `count` chip samples into `out`; false (and `out` untouched) without a sample.
bool render_dac_block(SoundChannel& channel, size_t count, double* out);

} // namespace quillon::sound
