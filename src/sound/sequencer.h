#pragma once

// The track interpreter: advances one channel by one driver tick, reading
// durations, notes and commands from its track and running the per-tick
// effects of a sounding note (timeout, vibrato, pitch, PSG volume and panning
// envelopes).

#include "core/result.h"
#include "rom/image.h"
#include "sound/channel.h"

namespace quillon::sound {

Result<void> step_track(SoundChannel& channel, rom::RomBytes rom, DacTable const& dac_samples, DriverState& driver);

Result<uint8_t> read_track_byte(SoundChannel& channel, rom::RomBytes rom);
Result<void> update_channel_frequency(SoundChannel& channel, rom::RomBytes rom);
Result<void> step_psg_envelope(SoundChannel& channel, rom::RomBytes rom);
Result<void> step_pan_envelope(SoundChannel& channel, rom::RomBytes rom, bool new_note);

// One step of the vibrato of a continuing note.
void step_modulation(Modulation& modulation);

// Commands a track may read in one call before it counts as stuck.
inline constexpr int TRACK_COMMAND_LIMIT = 1'024;

} // namespace quillon::sound
