/*
 * Tests read_ninjutsu_dma_list on small synthetic images built by image(). Records are 10 bytes
 * each and start at address 0. Each source byte from $100 holds the low byte of its own address. A
 * record is a length in words (low byte first), the $97 byte, a three-byte word address (the byte
 * source halved, high byte first), a destination and an end word, both high byte first. The tests
 * cover a transfer that starts mid-tile, the 16-record limit and each error message.
 */
#include "player_assets/ninjutsu_dma.h"

#include <gtest/gtest.h>

#include <vector>

namespace quillon::player_assets {
namespace {

// A small image: records from 0, source bytes from $100 (byte i is i).
struct Record {
    std::uint16_t words;  // length
    std::uint32_t source; // byte address
    std::uint16_t destination;
    std::uint16_t end;
};

rom::RomImage image(std::vector<Record> const& records, std::size_t size = 0x400)
{
    rom::RomImage rom(size, 0);
    // Byte i holds i & 0xFF, so copied bytes show where they came from.
    for (std::size_t i = 0x100; i < size; ++i)
        rom[i] = static_cast<std::uint8_t>(i);
    for (std::size_t r = 0; r < records.size(); ++r) {
        auto const& record = records[r];
        // The record holds the source as a word address, so the byte address is halved.
        std::uint32_t word_address = record.source / 2;
        std::uint8_t const bytes[10] = {
            static_cast<std::uint8_t>(record.words),
            static_cast<std::uint8_t>(record.words >> 8),
            0x97,
            static_cast<std::uint8_t>(word_address >> 16),
            static_cast<std::uint8_t>(word_address >> 8),
            static_cast<std::uint8_t>(word_address),
            static_cast<std::uint8_t>(record.destination >> 8),
            static_cast<std::uint8_t>(record.destination),
            static_cast<std::uint8_t>(record.end >> 8),
            static_cast<std::uint8_t>(record.end),
        };
        std::copy(std::begin(bytes), std::end(bytes), rom.begin() + 10 * r);
    }
    return rom;
}

TEST(NinjutsuDma, ATransferIntoTheMiddleOfATileLeavesItsStartZero)
{
    TileMap tiles;
    // 8 words (16 bytes) from $100 go to $6010. That is byte 16 of the 32-byte tile at $6000,
    // which is keyed 0x300.
    auto rom = image({ { 8, 0x100, 0x6010, 1 } });
    ASSERT_TRUE(read_ninjutsu_dma_list(tiles, rom, 0));
    ASSERT_EQ(tiles.size(), 1u);
    auto const& tile = tiles.at(0x300);
    // Bytes 0 to 15 are never written and stay 0. Bytes 16 to 31 receive $100 to $10F, so they
    // hold 0x00 to 0x0F.
    EXPECT_EQ(tile[15], 0);
    EXPECT_EQ(tile[16], 0x00);
    EXPECT_EQ(tile[31], 0x0F);
}

TEST(NinjutsuDma, ListLengthsAndErrors)
{
    auto records = [](std::size_t n, std::uint16_t last_end) {
        std::vector<Record> list(n, Record { 16, 0x100, 0, 0 });
        // Only the last record has a non-zero end word, so 17 records run past the limit of 16
        // before the list ends.
        list.back().end = last_end;
        return list;
    };
    struct Case {
        char const* name;
        rom::RomImage rom;
        // An empty string means the list is expected to be read without error.
        char const* error; // empty: accepted
    } cases[] = {
        { "16 records, the last ending the list", image(records(16, 1)), "" },
        { "a 16th record that does not end it", image(records(17, 1)), "unterminated ninjutsu DMA list" },
        { "a record without the $97 byte",
          [] {
              auto rom = image({ { 16, 0x100, 0, 1 } });
              // The third byte, normally $97, is changed.
              rom[2] = 0x96;
              return rom;
          }(),
          "invalid ninjutsu DMA record" },
        { "an image ending at the record's third byte", image({}, 2), "invalid ninjutsu DMA record" },
        { "an image ending at the record's fourth byte",
          [] {
              auto rom = image({ { 16, 0x100, 0, 1 } });
              rom.resize(3);
              return rom;
          }(),
          "truncated DMA record" },
        { "a source beyond the image", image({ { 16, 0x3F0, 0, 1 } }), "ninjutsu DMA outside ROM" },
        { "a length of 0 copies nothing", image({ { 0, 0x100, 0, 1 } }), "" },
    };
    for (auto& c : cases) {
        TileMap tiles;
        auto read = read_ninjutsu_dma_list(tiles, c.rom, 0);
        if (*c.error == 0)
            EXPECT_TRUE(read) << c.name << ": " << read.error();
        else
            EXPECT_EQ(read.error(), c.error) << c.name;
    }
}

} // namespace
} // namespace quillon::player_assets
