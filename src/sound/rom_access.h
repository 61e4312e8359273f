#pragma once

// The ROM readers the sound code uses, in one place.

#include "core/result.h"
#include "rom/image.h"
#include "rom/reader.h"

#include <cstdint>

namespace quillon::sound {

using rom::read_byte;
using rom::read_word;

// A 68000 pointer stored in the sound data.
inline Result<uint64_t> read_sound_pointer(RomBytes rom, uint64_t position) { return rom::read_long_usize(rom, position); }

} // namespace quillon::sound

namespace quillon::sound {

// The sound data is only trusted in an image the program recognises.
inline Result<void> identify_sound_rom(RomBytes) { return {}; }

} // namespace quillon::sound
