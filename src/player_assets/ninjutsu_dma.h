#pragma once

// The cartridge's DMA lists of ninjutsu and combat art: records in the player
// transfer layout, replayed into a sparse map of video memory tiles.

#include "core/result.h"
#include "render/sat.h"
#include "rom/image.h"

#include <array>
#include <cstdint>
#include <map>
#include <optional>

namespace quillon::player_assets {

// Video memory tiles by index (byte address / 32).
using TileMap = std::map<std::uint16_t, std::array<std::uint8_t, 32>>;

// The tile at a video memory index, when the map holds it.
std::optional<render::Tile> tile_at(TileMap const& tiles, std::uint32_t number);

// A tile source over one map alone.
class MapTileSource final : public render::TileSource {
public:
    explicit MapTileSource(TileMap const& tiles)
        : m_tiles(tiles)
    {
    }
    std::optional<render::Tile> tile(std::uint32_t number) const override { return tile_at(m_tiles, number); }

private:
    TileMap const& m_tiles;
};

inline constexpr std::size_t NINJUTSU_DMA_RECORDS = 16;

// Copies every record's bytes into the tiles; a tile only partly covered starts as zeros.
Result<void> read_ninjutsu_dma_list(TileMap& tiles, rom::RomBytes rom, std::uint64_t position);

} // namespace quillon::player_assets
