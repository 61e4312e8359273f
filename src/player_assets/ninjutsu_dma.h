#pragma once

// The cartridge's DMA lists of ninjutsu and combat art: records in the player
// transfer layout, replayed into a sparse map of video memory tiles.

#include "core/result.h"
#include "rom/image.h"

#include <array>
#include <cstdint>
#include <map>

namespace quillon::player_assets {

// Video memory tiles by index (byte address / 32).
using TileMap = std::map<std::uint16_t, std::array<std::uint8_t, 32>>;

inline constexpr std::size_t NINJUTSU_DMA_RECORDS = 16;

// Copies every record's bytes into the tiles; a tile only partly covered starts as zeros.
Result<void> read_ninjutsu_dma_list(TileMap& tiles, rom::RomBytes rom, std::uint64_t position);

} // namespace quillon::player_assets
