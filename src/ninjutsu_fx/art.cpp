/*
 * Builds the tiles and sprite mappings for one ninjutsu kind from the ROM. Each kind loads one to
 * three tile sources in a fixed order: records reached through one of two pointer tables, or a
 * player-frame transfer list. Each source writes straight into the same TileMap, so a later one
 * replaces tiles an earlier one wrote. The kind's mapping indices are then read one by one, and
 * any read or unpack failure ends the whole load through TRY.
 */
#include "ninjutsu_fx/art.h"

#include "rom/decompress.h"
#include "rom_regions/regions.h"

#include <algorithm>
#include <vector>

namespace quillon::ninjutsu_fx {
namespace {

// Two pointer reads: the table base stored at table_pointer, then the entry's pointer at table + 4
// * entry; entry 2 reads at table + 8.
Result<void> load_table_entry(rom::RomBytes rom, TileMap& tiles, std::uint64_t table_pointer, std::uint64_t entry)
{
    std::uint64_t table = TRY(rom_regions::read_pointer(rom, table_pointer));
    return load_art_record(rom, tiles, TRY(rom_regions::read_pointer(rom, table + 4 * entry)));
}

Result<void> load_frame_list(rom::RomBytes rom, TileMap& tiles, std::uint64_t offset_word)
{
    // The word at offset_word is an offset from FRAME_DESCRIPTORS, and the player's transfer-list
    // reader writes the tiles at the resulting address.
    return player_assets::read_ninjutsu_dma_list(tiles, rom, FRAME_DESCRIPTORS + TRY(rom::read_word(rom, offset_word)));
}

} // namespace

Result<void> load_art_record(rom::RomBytes rom, TileMap& tiles, std::uint64_t address)
{
    std::uint16_t first = TRY(rom::read_word(rom, address));
    // The stored word is count minus one, so a stored 0 gives one tile; widening before the +1
    // makes a stored 0xFFFF give 65536, not zero.
    std::size_t count = std::size_t { TRY(rom::read_word(rom, address + 2)) } + 1;
    auto unpacked = TRY(rom::unpack_flag_lz(rom, address + 4, rom::UNPACK_LIMIT));
    // Each tile takes 32 bytes, so a stored count of 3 gives 4 tiles and needs at least 128
    // unpacked bytes; any extra bytes are ignored.
    if (unpacked.bytes.size() < 32 * count)
        return fail("truncated ninjutsu art");
    for (std::size_t k = 0; k < count; ++k) {
        // The index is cut to 16 bits, so tiles past index 0xFFFF wrap around to index 0.
        auto& tile = tiles[static_cast<std::uint16_t>(first + k)];
        std::copy_n(unpacked.bytes.begin() + static_cast<std::ptrdiff_t>(32 * k), 32, tile.begin());
    }
    return {};
}

Result<void> load_art_record_a(rom::RomBytes rom, TileMap& tiles, std::uint64_t entry)
{
    return load_table_entry(rom, tiles, ART_TABLE_A, entry);
}

Result<void> load_art_record_b(rom::RomBytes rom, TileMap& tiles, std::uint64_t entry)
{
    return load_table_entry(rom, tiles, ART_TABLE_B, entry);
}

Result<NinjutsuArt> load_ninjutsu_art(rom::RomBytes rom, NinjutsuKind kind)
{
    NinjutsuArt art;
    std::vector<std::uint16_t> mappings;
    switch (kind) {
    case NinjutsuKind::Kind0:
        TRY(load_art_record_b(rom, art.tiles, 1));
        TRY(load_art_record_a(rom, art.tiles, 4));
        mappings = { 0xE1, 0x365, 0x366, 0x367, 0x368 };
        break;
    case NinjutsuKind::Kind1:
        TRY(load_art_record_a(rom, art.tiles, 2));
        mappings = { 0xDD, 0xDE, 0xDF, 0xE0 };
        break;
    case NinjutsuKind::Kind2:
        TRY(load_frame_list(rom, art.tiles, FRAME_125_LIST_OFFSET));
        mappings = { 0x49, 0x08, 0x07 };
        break;
    case NinjutsuKind::Kind3:
        // Later steps overwrite the tiles of earlier ones.
        TRY(load_art_record_a(rom, art.tiles, 5));
        TRY(load_frame_list(rom, art.tiles, FRAME_124_LIST_OFFSET));
        TRY(load_art_record_b(rom, art.tiles, 2));
        mappings = { 0xE2, 0xE3, 0xE4, 0xE5, 0xEB, 0xEC, 0xED, 0x35F, 0x360, 0x361, 0x362 };
        break;
    }
    // The first mapping that fails to read fails the call, and the tiles already loaded are lost
    // with it.
    for (std::uint16_t index : mappings)
        art.mappings.emplace(index, TRY(rom::read_sprite_mapping(rom, index)));
    return art;
}

} // namespace quillon::ninjutsu_fx
