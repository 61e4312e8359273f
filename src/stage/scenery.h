#pragma once

// Scenery sets: large background props drawn as sprites, read from the
// substage's scenery update list and the operands of the code that runs it.

#include "core/result.h"
#include "rom/image.h"
#include "rom/reader.h"

#include <array>
#include <cstdint>
#include <vector>

namespace quillon::stage {

struct ScenerySet {
    std::vector<rom::SpritePiece> pieces;
    std::uint8_t kind = 0; // 0 placed per part, 1 tracks plane B
    std::array<std::pair<std::int32_t, std::int32_t>, 4> positions {};
    std::int16_t x = 0;
    std::uint16_t y = 0;
    std::int16_t update = 0;
    std::uint16_t mapping = 0;
};

Result<std::vector<ScenerySet>> interpret_scenery_updates(rom::RomBytes rom, std::uint32_t address);

} // namespace quillon::stage
