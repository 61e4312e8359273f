/*
 * Reads combat's fixed data out of the ROM image: weapon turn vectors and turn table, the ninjutsu
 * count, the object graphics bases for a part, and the resident, alternate, powered and extra
 * tiles. Every read goes through TRY, so the first failing read returns its error. Bounds checks
 * against video memory and the unpacked length fail with their own messages. Tiles are 32 bytes
 * each and are stored by video memory tile index through put_tiles.
 */
#include "combat/art.h"

#include "rom/decompress.h"
#include "rom/reader.h"
#include "rom_regions/regions.h"

#include <algorithm>
#include <vector>

namespace quillon::combat {
namespace {

// Part flag bits 12 and 13 keep resident block 7 out of the resident tiles.
constexpr std::uint16_t KEEP_ALTERNATE_APART = 0x3000;
constexpr std::uint16_t PLAIN_BLOCK_CLEAR = 0x0080;

// The caller must ensure bytes holds at least count * 32 bytes. The tile index wraps at 16 bits,
// and a later write to the same index replaces the earlier tile, so the order of blocks decides
// which tile wins.
void put_tiles(TileMap& map, std::vector<std::uint8_t> const& bytes, std::uint16_t first, std::uint32_t count)
{
    for (std::uint32_t t = 0; t < count; ++t) {
        Tile tile;
        std::copy_n(bytes.begin() + 32 * t, 32, tile.begin());
        map[static_cast<std::uint16_t>(first + t)] = tile;
    }
}

} // namespace

Result<WeaponTuning> load_combat_tuning(rom::RomBytes rom)
{
    WeaponTuning tuning;
    for (std::uint64_t k = 0; k < tuning.turn_vectors.size(); ++k) {
        // Unsigned words: $FF80 is $FF800, not a negative vector.
        std::int32_t x
            = static_cast<std::int32_t>(std::uint32_t { TRY(rom::read_word(rom, TURN_VECTORS + 4 * k)) } << 4);
        std::int32_t y
            = static_cast<std::int32_t>(std::uint32_t { TRY(rom::read_word(rom, TURN_VECTORS + 4 * k + 2)) } << 4);
        tuning.turn_vectors[k] = { x, y };
    }
    // rom[] is indexed directly, so the size is checked first. Stock and refill start equal.
    if (rom.size() <= NINJUTSU_COUNT)
        return fail("missing ninjutsu count");
    tuning.ninjutsu_stock = tuning.ninjutsu_refill = rom[NINJUTSU_COUNT];
    for (std::uint64_t i = 0; i < tuning.turn_table.size(); ++i)
        tuning.turn_table[i] = TRY(rom::read_word(rom, TURN_TABLE + 2 * i));
    return tuning;
}

// Walks up to four 8-byte header entries and stops at a first word of 0xFFFF. Each type's base is
// OBJECT_ART_BASE plus the tile counts of the groups before it. For example, a first group of 0x40
// tiles puts the second group at 0x2340. A repeated type keeps the later base.
Result<std::map<std::uint16_t, std::uint16_t>> read_object_art_bases(rom::RomBytes rom, std::uint64_t header)
{
    std::uint64_t table = TRY(rom_regions::read_pointer(rom, OBJECT_ART_TABLE));
    std::uint64_t offsets = TRY(rom_regions::read_pointer(rom, table));
    std::uint64_t base = TRY(rom_regions::read_pointer(rom, table + 4));
    std::map<std::uint16_t, std::uint16_t> bases;
    std::uint32_t running = 0;
    for (std::uint64_t g = 0; g < 4; ++g) {
        if (TRY(rom::read_word(rom, header + 8 * g)) == 0xFFFF)
            break;
        std::uint16_t type = TRY(rom::read_word(rom, header + 8 * g + 6));
        bases[type] = static_cast<std::uint16_t>(OBJECT_ART_BASE + running);
        // The type is used directly as a byte offset into the offset table.
        std::uint64_t offset = TRY(rom::read_long(rom, offsets + type));
        std::uint64_t list = TRY(rom_regions::read_pointer(rom, base + offset));
        for (std::uint64_t entry = 0;; ++entry) {
            if (entry == GRAPHICS_LIST_ENTRIES)
                return fail("unterminated object graphics group");
            // The group's tile count is the second word of the first list entry whose first word
            // is 0xFFFF, and the scan is capped at GRAPHICS_LIST_ENTRIES.
            if (TRY(rom::read_word(rom, list + 4 * entry)) != 0xFFFF)
                continue;
            running += TRY(rom::read_word(rom, list + 4 * entry + 2));
            if (running > 0xFFFF)
                return fail("object graphics base overflow");
            break;
        }
    }
    // The samurai leader draws with the samurai's tiles.
    if (auto samurai = bases.find(0xB4); samurai != bases.end())
        bases[0xB8] = samurai->second;
    return bases;
}

Result<ResidentArt> read_resident_art(rom::RomBytes rom, std::uint16_t part_flags)
{
    // Block order is the eight table blocks, then the first RESIDENT_AND_POWERED block, then the
    // four fixed blocks, then plain or bit-7 by part flags. Each block is a first-tile word and a
    // count-minus-one word, followed by packed tiles at +4.
    std::uint64_t blocks = TRY(rom_regions::read_pointer(rom, RESIDENT_BLOCKS));
    std::uint64_t alternate = TRY(rom_regions::read_pointer(rom, blocks + 0x1C));
    std::vector<std::uint64_t> order;
    for (std::uint64_t k = 0; k < 8; ++k)
        order.push_back(TRY(rom_regions::read_pointer(rom, blocks + 4 * k)));
    order.push_back(TRY(rom_regions::read_pointer(rom, TRY(rom_regions::read_pointer(rom, RESIDENT_AND_POWERED)))));
    order.insert(order.end(), FIXED_RESIDENT_BLOCKS.begin(), FIXED_RESIDENT_BLOCKS.end());
    order.push_back(part_flags & PLAIN_BLOCK_CLEAR ? RESIDENT_BLOCK_BIT7 : RESIDENT_BLOCK_PLAIN);

    ResidentArt art;
    for (std::uint64_t block : order) {
        std::uint32_t first = TRY(rom::read_word(rom, block));
        std::uint32_t count = TRY(rom::read_word(rom, block + 2)) + 1u;
        // Example: first 0x7F0 with count 0x11 reaches 0x801 and fails.
        if (first + count > VRAM_TILES)
            return fail("combat resident art exceeds VRAM");
        auto unpacked = TRY(rom::unpack_flag_lz(rom, block + 4, rom::UNPACK_LIMIT));
        if (unpacked.bytes.size() < std::size_t { count } * 32)
            return fail("truncated combat resident art");
        std::uint16_t start = static_cast<std::uint16_t>(first);
        // The alternate block is recognized by its address matching entry 7 of the table.
        if (block == alternate) {
            put_tiles(art.alternate_tiles, unpacked.bytes, start, count);
            if (!(part_flags & KEEP_ALTERNATE_APART))
                put_tiles(art.resident_tiles, unpacked.bytes, start, count);
        } else {
            put_tiles(art.resident_tiles, unpacked.bytes, start, count);
        }
    }
    return art;
}

// Reads the second entry of the RESIDENT_AND_POWERED table, which uses the same block layout as
// the resident blocks.
Result<TileMap> read_powered_art(rom::RomBytes rom)
{
    std::uint64_t table = TRY(rom_regions::read_pointer(rom, RESIDENT_AND_POWERED));
    std::uint64_t block = TRY(rom_regions::read_pointer(rom, table + 4));
    std::uint16_t first = TRY(rom::read_word(rom, block));
    std::uint32_t count = TRY(rom::read_word(rom, block + 2)) + 1u;
    auto unpacked = TRY(rom::unpack_flag_lz(rom, block + 4, rom::UNPACK_LIMIT));
    if (unpacked.bytes.size() < std::size_t { count } * 32)
        return fail("truncated powered resident art");
    // No video memory bound check for this block.
    TileMap tiles;
    put_tiles(tiles, unpacked.bytes, first, count);
    return tiles;
}

// Fills tiles from the DMA list, then reads one sprite mapping for each of the four ids.
Result<ExtraArt> read_extra_art(rom::RomBytes rom)
{
    ExtraArt art;
    TRY(player_assets::read_ninjutsu_dma_list(art.tiles, rom, EXTRA_ART_DMA_LIST));
    for (std::uint16_t id : EXTRA_ART_MAPPINGS)
        art.mappings.emplace(id, TRY(rom::read_sprite_mapping(rom, id)));
    return art;
}

} // namespace quillon::combat
