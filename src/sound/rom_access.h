#pragma once

// The ROM readers the sound code uses, in one place.

#include "core/result.h"
#include "rom/image.h"
#include "rom/reader.h"
#include "rom_regions/regions.h"

#include <cstdint>

namespace quillon::sound {

using rom::read_byte;
using rom::read_word;

// A 68000 pointer stored in the sound data.
inline Result<uint64_t> read_sound_pointer(rom::RomBytes rom, uint64_t position) { return rom_regions::read_pointer(rom, position); }

// The sound data is only trusted in an image the program recognises.
inline Result<void> identify_sound_rom(rom::RomBytes rom)
{
    TRY(rom_regions::identify_region(rom));
    return {};
}

} // namespace quillon::sound
