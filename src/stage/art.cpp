#include "stage/art.h"

#include "rom/reader.h"
#include "stage/data.h"
#include "rom/decompress.h"
#include "rom_regions/regions.h"

#include <algorithm>
#include <fmt/format.h>

namespace quillon::stage {

char const* to_string(ArtGroupKind kind)
{
    switch (kind) {
    case ArtGroupKind::Background: return "Background";
    case ArtGroupKind::Foreground: return "Foreground";
    case ArtGroupKind::Object: return "Object";
    case ArtGroupKind::Boss: return "Boss";
    }
    return "Background";
}

Result<void> install_art_group(StageData& data, ArtGroup group, std::span<std::uint8_t const> bytes)
{
    // The count is compared with the room left instead of being added to first_tile, so a huge
    // count cannot overflow past the check; first_tile is tested first so the subtraction cannot
    // wrap.
    if (group.first_tile > TILE_COUNT || group.tile_count > TILE_COUNT - group.first_tile)
        return fail(fmt::format("{}: invalid tile transfer {}", to_string(data.stage), group.name));
    // Short data is zero-filled and the shortfall recorded: 10 tiles with 300 bytes want 320 and
    // take 300, leaving missing_bytes = 20 and the last 20 bytes of tile 9 zero.
    std::uint64_t wanted = 32 * group.tile_count;
    std::uint64_t taken = std::min<std::uint64_t>(bytes.size(), wanted);
    group.missing_bytes = wanted - taken;
    for (std::uint64_t k = 0; k < group.tile_count; ++k) {
        TileBytes tile {};
        for (std::uint64_t b = 0; b < 32; ++b) {
            std::uint64_t at = 32 * k + b;
            tile[b] = at < taken ? bytes[at] : 0;
        }
        // A later group covering the same tiles overwrites them, while art_groups keeps both
        // entries.
        data.tiles[group.first_tile + k] = tile;
        data.tile_loaded[group.first_tile + k] = 1;
    }
    data.art_groups.push_back(std::move(group));
    return {};
}

void remap_art_rows(std::span<std::uint8_t> bytes, std::size_t length)
{
    length = std::min(length, bytes.size());
    // Each 4-byte row holds eight 4-bit pixels, high nibble first; a partial row at the end is
    // left unchanged.
    for (std::size_t row = 0; row + 4 <= length; row += 4) {
        std::array<std::uint8_t, 8> pixels {};
        for (int i = 0; i < 8; ++i)
            pixels[i] = (bytes[row + i / 2] >> ((i & 1) ? 0 : 4)) & 15;
        // Rightmost first; a carry out of a pixel sets the low bit of the one processed next.
        bool carry = false;
        for (int i = 7; i >= 0; --i) {
            std::uint8_t v = pixels[i] | (carry ? 1 : 0);
            carry = false;
            // Values 0 and 1, after the carry is merged in, stay as they are; others gain 7 modulo
            // 16. E.g. 10 becomes 1 with a carry, so a 0 to its left becomes 1 and a 4 to its left
            // becomes 5 and then 12.
            if (v >= 2) {
                carry = v + 7 > 15;
                v = (v + 7) & 15;
            }
            pixels[i] = v;
        }
        // A carry out of the leftmost pixel wraps round to set the low bit of the rightmost one.
        if (carry)
            pixels[7] |= 1;
        for (int i = 0; i < 4; ++i)
            bytes[row + i] = static_cast<std::uint8_t>(pixels[2 * i] << 4 | pixels[2 * i + 1]);
    }
}

static Result<void> load_art_header_group(StageData& data, rom::RomBytes rom, std::uint64_t table_pointer,
                                          ArtGroupKind kind, char const* name)
{
    std::uint64_t r = data.stage.round_index(), s = data.stage.substage_index();
    std::uint64_t table = TRY(rom_regions::read_pointer(rom, table_pointer));
    // The header table has 16 bytes a round and 4 a substage; each header holds the first tile,
    // the tile count less one, then descriptor-LZ data at header + 4.
    std::uint64_t header = TRY(rom_regions::read_pointer(rom, table + 16 * r + 4 * s));
    std::uint16_t first = TRY(rom::read_word(rom, header));
    std::uint16_t count = TRY(rom::read_word(rom, header + 2));
    auto unpacked = TRY(rom::unpack_descriptor_lz(rom, header + 4, rom::UNPACK_LIMIT));
    ArtGroup group { name, header, unpacked.end, first, count + 1u, 0, false, kind };
    return install_art_group(data, std::move(group), unpacked.bytes);
}

Result<void> load_stage_art(StageData& data, rom::RomBytes rom)
{
    TRY(load_art_header_group(data, rom, BACKGROUND_ART_TABLE, ArtGroupKind::Background, "background"));
    TRY(load_art_header_group(data, rom, FOREGROUND_ART_TABLE, ArtGroupKind::Foreground, "foreground"));

    std::uint64_t a = data.part.objects_address;
    // Up to 4 object records at the part's object address and up to 32 spawn records 32 bytes
    // further on, 8 bytes each; a first word with bit 15 set ends either list early.
    for (std::uint64_t i = 0; i < 4; ++i) {
        auto record = TRY(rom::read_words<4>(rom, a + 8 * i));
        if (record[0] & 0x8000)
            break;
        data.object_records.push_back(record);
    }
    for (std::uint64_t i = 0; i < 32; ++i) {
        auto record = TRY(rom::read_words<4>(rom, a + 32 + 8 * i));
        if (record[0] & 0x8000)
            break;
        data.spawn_records.push_back(record);
    }

    std::uint64_t t = TRY(rom_regions::read_pointer(rom, OBJECT_ART_LISTS));
    std::uint64_t u = TRY(rom_regions::read_pointer(rom, t));
    std::uint64_t v = TRY(rom_regions::read_pointer(rom, t + 4));
    std::uint64_t b = TRY(rom_regions::read_pointer(rom, OBJECT_ART_RECORDS));
    std::uint16_t offset = 0;
    for (auto const& record : data.object_records) {
        // The long at u + record[3], added to v, is where the pointer to this object's art list
        // sits.
        std::uint64_t list_offset = TRY(rom::read_long(rom, u + record[3]));
        std::uint64_t list = TRY(rom_regions::read_pointer(rom, list_offset + v));
        // Entries are 4 bytes, a first tile and an art index into the 6-byte records at b, each of
        // which holds the tile count less one and then a pointer to flag-LZ data.
        for (std::uint64_t entry = list;; entry += 4) {
            std::uint16_t h = TRY(rom::read_word(rom, entry));
            std::uint16_t f = TRY(rom::read_word(rom, entry + 2));
            if (h & 0x8000) {
                // The terminator shifts the next object's tiles.
                offset = static_cast<std::uint16_t>(offset + f);
                break;
            }
            std::uint16_t k = TRY(rom::read_word(rom, b + 6u * f));
            std::uint64_t source = TRY(rom_regions::read_pointer(rom, b + 6u * f + 2));
            auto unpacked = TRY(rom::unpack_flag_lz(rom, source, rom::UNPACK_LIMIT));
            // Only objects whose first record word is nonzero are remapped, and only over the (k +
            // 1) * 32 bytes their tiles take.
            bool remap = record[0] != 0;
            if (remap)
                remap_art_rows(unpacked.bytes, std::min<std::size_t>(unpacked.bytes.size(), (k + 1u) * 32u));
            // The first tile is shifted by the terminator values of all earlier objects, summed
            // modulo 65536.
            ArtGroup group { fmt::format("object ${:02x}", f),
                             source,
                             unpacked.end,
                             static_cast<std::uint16_t>(h + offset),
                             k + 1u,
                             0,
                             remap,
                             ArtGroupKind::Object };
            TRY(install_art_group(data, std::move(group), unpacked.bytes));
        }
    }
    // Boss art is installed last, so it overwrites any object tiles it shares.
    if (data.mode_flags & MODE_BOSS_ARENA)
        TRY(load_boss_art(data, rom, data.stage.round_index()));
    return {};
}

Result<void> load_boss_art(StageData& data, rom::RomBytes rom, std::uint64_t index)
{
    // The boss table holds one entry pointer per index; each entry gives the art-record base and a
    // list of 6-byte entries whose first word is the first tile and second the art index; the
    // third word is not read, and boss art is never remapped.
    std::uint64_t table = TRY(rom_regions::read_pointer(rom, BOSS_ART_TABLE));
    std::uint64_t entry = TRY(rom_regions::read_pointer(rom, table + 4 * index));
    std::uint64_t b = TRY(rom_regions::read_pointer(rom, entry));
    std::uint64_t list = TRY(rom_regions::read_pointer(rom, entry + 4));
    for (std::uint64_t at = list;; at += 6) {
        std::uint16_t h = TRY(rom::read_word(rom, at));
        if (h & 0x8000)
            break;
        std::uint16_t f = TRY(rom::read_word(rom, at + 2));
        std::uint16_t k = TRY(rom::read_word(rom, b + 6u * f));
        std::uint64_t source = TRY(rom_regions::read_pointer(rom, b + 6u * f + 2));
        auto unpacked = TRY(rom::unpack_flag_lz(rom, source, rom::UNPACK_LIMIT));
        ArtGroup group {
            fmt::format("boss ${:02x}", f), source, unpacked.end, h, k + 1u, 0, false, ArtGroupKind::Boss
        };
        TRY(install_art_group(data, std::move(group), unpacked.bytes));
    }
    return {};
}

Result<void> load_stage_palettes(StageData& data, rom::RomBytes rom)
{
    std::uint64_t r = data.stage.round_index();
    bool arena = data.mode_flags & MODE_BOSS_ARENA;
    // E.g. round index 2, an odd substage and part 1 give set 16 * 2 + 0 + 1 = 33, four bytes at
    // PALETTE_SETS + 132; the & 0xFF keeps the set number below 256.
    if (arena)
        data.palette_entry = BOSS_PALETTE_SETS + 4 * r;
    else
        data.palette_entry
            = PALETTE_SETS + 4 * ((16 * r + ((data.stage.substage & 1) ? 0 : 8) + data.stage.part) & 0xFF);
    for (std::size_t k = 0; k < 4; ++k) {
        // Each of the four set bytes names a 32-byte line of 16 colour words.
        data.palette_ids[k] = TRY(rom::read_byte(rom, data.palette_entry + k));
        for (std::size_t c = 0; c < 16; ++c)
            data.palettes[k][c] = TRY(rom::read_word(rom, PALETTE_LINES + 32u * data.palette_ids[k] + 2 * c));
    }
    if (arena)
        return {};
    auto replace_line = [&](std::uint64_t position) -> Result<void> {
        for (std::size_t c = 0; c < 16; ++c)
            data.palettes[1][c] = TRY(rom::read_word(rom, position + 2 * c));
        return {};
    };
    for (auto const& record : data.object_records) {
        if (record[3] == 0xB4 || record[3] == 0xB8)
            return replace_line(PALETTE_B4_B8);
        if (record[3] == 0xF8)
            return replace_line(PALETTE_F8);
        // Otherwise record[0] picks the half: n = 0 copies row words 0..7 into colours 1..8, and n
        // = 1 copies words 1..7 into colours 9..15. record[1] picks the 16-byte row, and later
        // records overwrite earlier ones.
        std::uint16_t n = record[0];
        if (n > 1)
            return fail(fmt::format("{}: unsupported palette remap {}", to_string(data.stage), n));
        std::uint64_t row = PALETTE_REMAP_ROWS + 16u * record[1];
        for (std::uint16_t j = 0; j <= 7 - n; ++j)
            data.palettes[1][8 * n + 1 + j] = TRY(rom::read_word(rom, row + 2u * (n + j)));
    }
    return {};
}

} // namespace quillon::stage
