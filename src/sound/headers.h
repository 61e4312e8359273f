#pragma once

// The music and sound-effect header tables: a check that every header and
// track lies inside the image, and the listing the asset report appends.

#include "core/result.h"
#include "rom/image.h"

#include <cstdint>
#include <string>
#include <vector>

namespace quillon::sound {

struct SoundHeader {
    uint8_t id = 0; // the command
    uint64_t start = 0;
    uint64_t end = 0; // just past the last channel entry
    uint64_t voices = 0;
    std::vector<uint64_t> tracks; // in entry order
};

struct SoundHeaders {
    std::vector<SoundHeader> music; // $81..$9C
    std::vector<SoundHeader> sfx;   // $9D..$D8
    uint64_t z80_start = 0;
    uint64_t z80_end = 0;
};

Result<SoundHeaders> parse_sound_headers(rom::RomBytes rom);
std::string describe_sound_headers(SoundHeaders const& headers);

} // namespace quillon::sound
