#pragma once

// How combat looks and how the player's weapons fly: the weapon tuning, the
// video memory bases of a part's object graphics groups, and the tiles that
// stay loaded during combat.

#include "core/result.h"
#include "player_assets/ninjutsu_dma.h"
#include "rom/image.h"
#include "rom/reader.h"

#include <array>
#include <cstdint>
#include <map>
#include <utility>

namespace quillon::combat {

inline constexpr std::uint64_t TURN_VECTORS = 0x24E92; // 16 words: (x, y) per direction code 0..7
inline constexpr std::uint64_t TURN_TABLE = 0x24BA8;   // 28 words: direction code, flip bits
inline constexpr std::uint64_t NINJUTSU_COUNT = 0x6185;
inline constexpr std::uint64_t OBJECT_ART_TABLE = 0x80008;
inline constexpr std::uint64_t RESIDENT_BLOCKS = 0x8001C;
inline constexpr std::uint64_t RESIDENT_AND_POWERED = 0x80000;
// Fixed resident blocks after the table's; the last depends on part flag bit 7.
inline constexpr std::array<std::uint64_t, 4> FIXED_RESIDENT_BLOCKS = { 0x3BFFA, 0x3C422, 0x3C4B8, 0x3C4EC };
inline constexpr std::uint64_t RESIDENT_BLOCK_PLAIN = 0x3C570;
inline constexpr std::uint64_t RESIDENT_BLOCK_BIT7 = 0x3C646;

inline constexpr std::uint16_t OBJECT_ART_BASE = 0x2300; // tile $300 on palette line 1
inline constexpr std::uint16_t VRAM_TILES = 0x800;
inline constexpr std::size_t GRAPHICS_LIST_ENTRIES = 256;
inline constexpr std::uint64_t EXTRA_ART_DMA_LIST = 0x2454A;
inline constexpr std::array<std::uint16_t, 4> EXTRA_ART_MAPPINGS = { 0x62, 0x63, 0x86, 0x87 };

struct WeaponTuning {
    std::array<std::pair<std::int32_t, std::int32_t>, 8> turn_vectors {};
    std::array<std::uint16_t, 28> turn_table {};
    std::uint8_t ninjutsu_stock = 0;
    std::uint8_t ninjutsu_refill = 0;

    bool operator==(WeaponTuning const&) const = default;
};

using Tile = std::array<std::uint8_t, 32>;
using TileMap = player_assets::TileMap; // by video memory tile index

struct ResidentArt {
    TileMap resident_tiles;
    TileMap alternate_tiles; // resident block 7, kept apart
};

Result<WeaponTuning> load_combat_tuning(rom::RomBytes rom);

// Object type -> sprite attribute word of the first tile of its group, for the combat header at `header`.
Result<std::map<std::uint16_t, std::uint16_t>> read_object_art_bases(rom::RomBytes rom, std::uint64_t header);

Result<ResidentArt> read_resident_art(rom::RomBytes rom, std::uint16_t part_flags);

Result<TileMap> read_powered_art(rom::RomBytes rom);

struct ExtraArt {
    TileMap tiles;
    std::map<std::uint16_t, rom::SpriteMapping> mappings;
};

// The tiles of the DMA list at $2454A and four mappings that show them.
Result<ExtraArt> read_extra_art(rom::RomBytes rom);

} // namespace quillon::combat
