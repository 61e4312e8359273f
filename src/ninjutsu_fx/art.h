#pragma once

// The sprites a ninjutsu shows while it runs: the tiles the cartridge would
// have put in video memory for it, and the mappings its objects draw.

#include "core/result.h"
#include "player_assets/ninjutsu_dma.h"
#include "rom/image.h"
#include "rom/reader.h"

#include <cstdint>
#include <map>

namespace quillon::ninjutsu_fx {

enum class NinjutsuKind : std::uint8_t { Kind0 = 0, Kind1 = 1, Kind2 = 2, Kind3 = 3 };

using TileMap = player_assets::TileMap;

inline constexpr std::uint64_t ART_TABLE_A = 0x80000;
inline constexpr std::uint64_t ART_TABLE_B = 0x8001C;
// Transfer-list offsets of player frames 124 and 125, counted from the frame descriptor table.
inline constexpr std::uint64_t FRAME_DESCRIPTORS = 0x23ADE;
inline constexpr std::uint64_t FRAME_124_LIST_OFFSET = 0x23CD0;
inline constexpr std::uint64_t FRAME_125_LIST_OFFSET = 0x23CD4;

struct NinjutsuArt {
    TileMap tiles;
    std::map<std::uint16_t, rom::SpriteMapping> mappings;
};

Result<NinjutsuArt> load_ninjutsu_art(rom::RomBytes rom, NinjutsuKind kind);

// One art record (first tile, count - 1, flag-byte LZ tiles) into the map, over what is there.
Result<void> load_art_record(rom::RomBytes rom, TileMap& tiles, std::uint64_t address);
Result<void> load_art_record_a(rom::RomBytes rom, TileMap& tiles, std::uint64_t entry);
Result<void> load_art_record_b(rom::RomBytes rom, TileMap& tiles, std::uint64_t entry);

} // namespace quillon::ninjutsu_fx
