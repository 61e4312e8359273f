/*
 * Replays a ROM list of 10-byte transfer records into a sparse map of video memory tiles, and
 * looks tiles up in it. Records are copied in order, so a later record overwrites bytes an earlier
 * one wrote.
 */
#include "player_assets/ninjutsu_dma.h"

#include "rom/reader.h"

namespace quillon::player_assets {
namespace {

// The VDP register 23 write that every transfer record carries.
constexpr std::uint8_t DMA_SOURCE_HIGH_REGISTER = 0x97;

} // namespace

Result<void> read_ninjutsu_dma_list(TileMap& tiles, rom::RomBytes rom, std::uint64_t p)
{
    // Records count from 1, so a list still open after NINJUTSU_DMA_RECORDS records fails.
    for (std::size_t record = 1;; ++record, p += 10) {
        if (!rom::has_bytes(rom, p, 3) || rom[p + 2] != DMA_SOURCE_HIGH_REGISTER)
            return fail("invalid ninjutsu DMA record");
        if (!rom::has_bytes(rom, p, 4))
            return fail("truncated DMA record");
        // Length and source are stored in words: bytes 0x10 0x00 give 16 words, 32 bytes.
        std::uint64_t length = 2 * (std::uint64_t { rom[p + 1] } * 256 + rom[p]);
        std::uint64_t source = 2 * (std::uint64_t { rom[p + 3] } * 65536 + TRY(rom::read_word(rom, p + 4)));
        std::uint64_t destination = TRY(rom::read_word(rom, p + 6));
        if (source + length > rom.size())
            return fail("ninjutsu DMA outside ROM");
        for (std::uint64_t i = 0; i < length; ++i) {
            std::uint64_t d = destination + i;
            // Tiles are created whole, zero where no transfer wrote.
            tiles[static_cast<std::uint16_t>(d / 32)][d % 32] = rom[source + i];
        }
        // A nonzero word after the record ends the list successfully.
        if (TRY(rom::read_word(rom, p + 8)) != 0)
            return {};
        if (record == NINJUTSU_DMA_RECORDS)
            return fail("unterminated ninjutsu DMA list");
    }
}

std::optional<render::Tile> tile_at(TileMap const& tiles, std::uint32_t number)
{
    // Numbers beyond 16 bits are reported absent rather than wrapped onto another key.
    if (number > 0xFFFF)
        return std::nullopt;
    auto found = tiles.find(static_cast<std::uint16_t>(number));
    if (found == tiles.end())
        return std::nullopt;
    return render::Tile { found->second };
}

} // namespace quillon::player_assets
