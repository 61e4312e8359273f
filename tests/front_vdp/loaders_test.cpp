/*
 * Tests the ROM loaders that decode tile blocks, one-bit art, name-table maps and text records
 * into vdp memory, and the small readers for palettes, the font map, bank pointers and logo
 * positions. Each case builds a zero-filled Image with big-endian words at chosen offsets. A map
 * header holds a command long, a base, and the width and height each minus one, with the data ten
 * bytes on. Truncated inputs check that the error names the first offset that could not be read.
 */
#include "fixture/lz_encode.h"
#include "front_vdp/loaders.h"
#include "front_vdp/logo.h"
#include "support/bytes.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace quillon::front_vdp {
namespace {

// A small image with data placed at chosen positions; the rest is zero.
struct Image {
    // The default size of 0x1000 lets reads near 0xFF8 or 0xFFF run off the end in the truncation
    // cases.
    explicit Image(size_t size = 0x1000)
        : bytes(size, 0)
    {
    }
    void put(uint64_t at, std::vector<uint8_t> const& data) { std::copy(data.begin(), data.end(), bytes.begin() + at); }
    void word(uint64_t at, uint16_t value) { test_support::put_word(bytes, at, value); }
    void longword(uint64_t at, uint32_t value)
    {
        // High word first, so the long is stored big-endian.
        word(at, uint16_t(value >> 16));
        word(at + 2, uint16_t(value));
    }
    void header(uint64_t at, uint32_t command, uint16_t base, uint16_t width, uint16_t height)
    {
        longword(at, command);
        word(at + 4, base);
        // Sizes are stored minus one, so a width of 0 stores 0xFFFF, which the huge-header case
        // relies on.
        word(at + 6, uint16_t(width - 1));
        word(at + 8, uint16_t(height - 1));
    }
    rom::RomBytes rom() const { return bytes; }
    std::vector<uint8_t> bytes;
};

std::vector<uint8_t> flag_lz(std::vector<uint8_t> const& data) { return fixture::encode_flag_lz(data).value(); }

std::vector<uint8_t> counting(size_t n, uint8_t from = 1)
{
    std::vector<uint8_t> bytes(n);
    for (size_t i = 0; i < n; ++i)
        bytes[i] = uint8_t(from + i);
    return bytes;
}

TEST(MapHeader, CommandLongAddressesVideoMemory)
{
    Image image;
    image.header(0x100, 0x40000003, 0x2000, 40, 28);
    // Command 0x40000003 gives 0xC000. For 0x60200002, the high word masked to 0x3FFF gives 0x2020
    // and the low bits 2 add 0x8000, making 0xA020.
    EXPECT_EQ(read_map_header(image.rom(), 0x100).value(), (MapHeader { 0xC000, 0x2000, 40, 28 }));
    EXPECT_EQ(command_address(0x60200002), 0xA020);
    // At 0xFF8 the fifth header word, the height, would sit at 0x1000, one past the image.
    EXPECT_EQ(read_map_header(image.rom(), 0xFF8).error(), "truncated ROM word at $001000");
}

TEST(TileLoaders, BlocksArePaddedOrCutToWholeTilesAndWrap)
{
    struct Case {
        std::string name;
        std::vector<uint8_t> decoded;
        uint16_t first_tile, count_minus_one;
        std::vector<std::pair<uint16_t, uint8_t>> expected; // (video address, byte)
    };
    // Tile n starts at video address 32 × n, so tile 4 is at 128 and tile 2047 at 0xFFE0. 0xEE
    // marks bytes the load must not touch.
    std::vector<Case> cases {
        { "ten bytes fill one tile, the rest zero",
          { 1, 2, 3, 4, 5, 6, 7, 7, 7, 7 },
          4,
          0,
          { { 128, 1 }, { 137, 7 }, { 138, 0 }, { 159, 0 }, { 160, 0xEE } } },
        { "forty bytes load only the first 32", counting(40), 4, 0, { { 159, 32 }, { 160, 0xEE } } },
        { "destination 2047 wraps its second tile to 0",
          counting(64),
          2047,
          1,
          { { 0xFFE0, 1 }, { 0xFFFF, 32 }, { 0x0000, 33 }, { 0x001F, 64 }, { 0x0020, 0xEE } } },
    };
    for (auto const& c : cases) {
        for (bool descriptor : { false, true }) {
            Image image;
            image.word(0x200, c.first_tile);
            image.word(0x202, c.count_minus_one);
            // The same decoded bytes are checked through both the descriptor and the flag
            // encodings.
            image.put(0x204, descriptor ? fixture::encode_descriptor_lz(c.decoded) : flag_lz(c.decoded));
            vdp::Vdp vdp;
            vdp.vram.fill(0xEE);
            auto loaded = descriptor ? load_descriptor_lz_tile_block(vdp, image.rom(), 0x200)
                                     : load_flag_lz_tile_block(vdp, image.rom(), 0x200);
            ASSERT_TRUE(loaded) << c.name << ": " << loaded.error();
            for (auto [address, byte] : c.expected)
                EXPECT_EQ(vdp.vram[address], byte)
                    << c.name << (descriptor ? " (descriptor)" : " (flag)") << " at " << address;
        }
    }
}

TEST(TileLoaders, TruncatedBlocksReportTheReaderOrDecoderMessage)
{
    // 0x203 bytes hold the tile word but only one byte of the count word at 0x202.
    Image cut(0x203);
    cut.word(0x200, 5);
    vdp::Vdp vdp;
    EXPECT_EQ(load_flag_lz_tile_block(vdp, cut.rom(), 0x200).error(), "truncated ROM word at $000202");
    EXPECT_EQ(load_flag_lz_tile_block(vdp, cut.rom(), 0x204).error(), "truncated ROM word at $000204");

    Image short_stream(0x208);
    short_stream.put(0x204, { 0x00, 0x00, 0x00, 0x01 }); // one group promised, three bytes present
    // The error names 0x208, the image's size, where the stream ran out.
    EXPECT_EQ(load_flag_lz_tiles(vdp, short_stream.rom(), 0x200, 0).error(), "truncated data at $000208");
    EXPECT_EQ(load_descriptor_lz_tiles(vdp, Image(0x205).rom(), 0x200, 0).error(), "truncated data at $000205");
}

TEST(OneBitArt, EachBitBecomesAPixelHighNibbleFirst)
{
    Image image;
    // The word at 0x300 is the first tile, and the 0 at 0x302 means one tile: eight bytes that
    // expand to 32.
    image.word(0x300, 9);
    image.word(0x302, 0);
    image.put(0x304, { 0xA5, 0xFF, 0, 0, 0, 0, 0, 0x80 });
    // With colours 0 and 1, 0xA5 (bits 1010 0101) gives 0x10, 0x10, 0x01, 0x01, one nibble per bit
    // with the high nibble first.
    auto art = expand_1bpp_art(image.rom(), 0x300, 0, 1).value();
    EXPECT_EQ(art.first_tile, 9);
    ASSERT_EQ(art.bytes.size(), 32u);
    EXPECT_EQ(std::vector<uint8_t>(art.bytes.begin(), art.bytes.begin() + 8),
              (std::vector<uint8_t> { 0x10, 0x10, 0x01, 0x01, 0x11, 0x11, 0x11, 0x11 }));

    // Clear bits take 2 and set bits take 13, so 0xA5's first bits 1, 0 give 0xD2, and 0x80 in the
    // last row gives 0xD2, 0x22 at bytes 28 and 29.
    auto colored = expand_1bpp_art(image.rom(), 0x300, 2, 13).value();
    EXPECT_EQ(colored.bytes[0], 0xD2);
    EXPECT_EQ(colored.bytes[28], 0xD2);
    EXPECT_EQ(colored.bytes[29], 0x22);

    vdp::Vdp vdp;
    ASSERT_TRUE(load_1bpp_font_art(vdp, image.rom(), 0x300, 0, 1));
    // Tile 9 starts at 288, and byte 4 is row 1, from 0xFF with every bit set.
    EXPECT_EQ(vdp.vram[9 * 32 + 4], 0x11);

    // The eight art bytes need the image to reach 0x30C, and 0x30B is one byte short.
    Image cut(0x30B);
    cut.word(0x302, 0);
    EXPECT_EQ(expand_1bpp_art(cut.rom(), 0x300, 0, 1).error(), "1bpp art $000300 truncated");
    EXPECT_EQ(load_1bpp_font_art(vdp, Image(0x301).rom(), 0x300, 0, 1).error(), "truncated ROM word at $000300");
}

TEST(MapLoaders, NameTableWordsWithTheBaseAttribute)
{
    Image image;
    // 3 × 2 byte map at $C000 + row 1, base $2000.
    image.header(0x100, 0x40800003, 0x2000, 3, 2);
    // Each byte plus the base becomes a name-table word, for example 1 + 0x2000 = 0x2001.
    image.put(0x10A, { 1, 2, 3, 4, 5, 6 });
    vdp::Vdp vdp;
    ASSERT_TRUE(load_byte_map(vdp, image.rom(), 0x100));
    EXPECT_EQ(vdp.read_word(0xC080), 0x2001);
    EXPECT_EQ(vdp.read_word(0xC084), 0x2003);
    EXPECT_EQ(vdp.read_word(0xC100), 0x2004) << "rows are 128 bytes apart";
    EXPECT_EQ(vdp.read_word(0xC104), 0x2006);

    // Flag-LZ byte map: eight decoded bytes for a 3 × 3 map; the ninth cell reads 0.
    image.header(0x200, 0x60000003, 0x0100, 3, 3);
    image.put(0x20A, flag_lz(counting(8, 0x10)));
    ASSERT_TRUE(load_flag_lz_byte_map(vdp, image.rom(), 0x200));
    // Row 2, column 1 is cell 7, the last decoded byte 0x17, while cell 8 has no byte.
    EXPECT_EQ(vdp.read_word(0xE000), 0x0110);
    EXPECT_EQ(vdp.read_word(0xE102), 0x0117);
    EXPECT_EQ(vdp.read_word(0xE104), 0x0100) << "cells past the decoded bytes are 0 plus the base";

    // Flag-LZ word map: big-endian words, base added with 16-bit wrap-around.
    image.header(0x300, 0x40000003, 0x8001, 2, 3);
    image.put(0x30A, flag_lz({ 0x12, 0x34, 0xFF, 0xFF, 0x00, 0x07, 0x00, 0x08 }));
    ASSERT_TRUE(load_flag_lz_word_map(vdp, image.rom(), 0x300));
    // 0x1234 + 0x8001 = 0x9235, and 0xFFFF + 0x8001 wraps to 0x8000. Row 1 holds 7 and 8 plus the
    // base, and row 2 lies past the data.
    EXPECT_EQ(vdp.read_word(0xC000), 0x9235);
    EXPECT_EQ(vdp.read_word(0xC002), 0x8000);
    EXPECT_EQ(vdp.read_word(0xC080), 0x8008);
    EXPECT_EQ(vdp.read_word(0xC082), 0x8009);
    EXPECT_EQ(vdp.read_word(0xC100), 0x8001);

    // Writes the stream at 0x30A straight to 0xD000 with base 0 as one row, so 0xD006 holds the
    // fourth word, 0x0008.
    ASSERT_TRUE(write_flag_lz_word_map(vdp, image.rom(), 0x30A, 0xD000, 0, 4, 1));
    EXPECT_EQ(vdp.read_word(0xD006), 0x0008);
}

// Binds a position so raw byte maps fit the case table's loader signature.
std::function<Result<void>(vdp::Vdp&, rom::RomBytes)> load_byte_map_at(uint64_t position)
{
    return [position](vdp::Vdp& vdp, rom::RomBytes rom) { return load_byte_map(vdp, rom, position); };
}

TEST(MapLoaders, BadDataReportsItsMessage)
{
    struct Case {
        std::string name;
        std::function<Result<void>(vdp::Vdp&, rom::RomBytes)> load;
        std::function<void(Image&)> build;
        std::string message;
    };
    // For a raw byte map at 0xFF0, the data from 0xFFA needs eight bytes, running to 0x1002, past
    // the 0x1000 image.
    std::vector<Case> cases {
        { "raw byte map past the end", load_byte_map_at(0xFF0), [](Image& i) { i.header(0xFF0, 0x40000003, 0, 4, 2); },
          "byte map $000ff0 truncated" },
        { "header cut short", load_byte_map_at(0xFFF), [](Image&) {}, "truncated ROM word at $000fff" },
        { "flag-LZ byte map with a bad back-reference",
          [](vdp::Vdp& v, rom::RomBytes r) { return load_flag_lz_byte_map(v, r, 0x100); },
          [](Image& i) {
              i.header(0x100, 0x40000003, 0, 2, 2);
              i.put(0x10A, { 0x00, 0x00, 0x80, 0x00 });
          },
          "back-reference precedes decoded data" },
        { "flag-LZ word map past the end",
          [](vdp::Vdp& v, rom::RomBytes r) { return load_flag_lz_word_map(v, r, 0xFF0); },
          [](Image& i) { i.header(0xFF0, 0x40000003, 0, 2, 2); }, "truncated data at $001000" },
    };
    for (auto const& c : cases) {
        Image image;
        c.build(image);
        vdp::Vdp vdp;
        auto result = c.load(vdp, image.rom());
        ASSERT_FALSE(result) << c.name;
        EXPECT_EQ(result.error(), c.message) << c.name;
    }
}

TEST(MapLoaders, AHugeHeaderEndsLikeTheFullWriteWouldAndQuickly)
{
    // 65536 × 65536 cells of an eight-byte stream: everything past the data is 0 plus the base.
    Image image;
    // Every cell past the eight bytes writes 0 plus base 0x0100, and the full write covers all of
    // video memory, so every word ends as 0x0100.
    image.header(0x100, 0x40000003, 0x0100, 0, 0);
    image.put(0x10A, flag_lz(counting(8)));
    vdp::Vdp vdp;
    vdp.vram.fill(0xEE);
    ASSERT_TRUE(load_flag_lz_byte_map(vdp, image.rom(), 0x100));
    for (unsigned address = 0; address < 0x10000; address += 2)
        ASSERT_EQ(vdp.read_word(uint16_t(address)), 0x0100) << address;

    // One column of 600 rows wraps through video memory: rows 512 on overwrite rows 0 on.
    Image tall;
    // Rows are 128 bytes apart, so row 512 is 0x10000 past 0xC000 and wraps onto row 0. Its cell
    // lies past the eight bytes and writes 0.
    tall.header(0x100, 0x40000003, 0, 1, 600);
    tall.put(0x10A, flag_lz(counting(8)));
    vdp::Vdp reference;
    ASSERT_TRUE(load_flag_lz_byte_map(reference, tall.rom(), 0x100));
    EXPECT_EQ(reference.read_word(0xC000), 0) << "row 512 lands on row 0 and writes it last";
    EXPECT_EQ(reference.read_word(0xC080), 0);
    Image single;
    single.header(0x100, 0x40000003, 0, 1, 8);
    single.put(0x10A, flag_lz(counting(8)));
    // Reusing the same vdp, eight rows write the bytes 1 to 8 down the column, so row 1 at 0xC080
    // now reads 2.
    ASSERT_TRUE(load_flag_lz_byte_map(reference, single.rom(), 0x100));
    EXPECT_EQ(reference.read_word(0xC080), 2);
}

TEST(DataFunctions, PalettesFontMapBankPointersAndPixels)
{
    Image image(0x50000);
    // Set 3's ids are 0, 1, 2 and 255.
    image.put(0x41F1A + 12, { 0, 1, 2, 255 });
    // Set n's four id bytes start at 0x41F1A + 4n, and id k's sixteen-word palette starts at
    // 0x42062 + 32k. Id 255 is therefore 8160 bytes on and fills entries 48 to 63, and entry 31 is
    // palette 1's last word.
    image.word(0x42062, 0x0EEE);
    image.word(0x42062 + 32 + 30, 0x0002);
    image.word(0x42062 + 8160, 0x0E00);
    auto set = read_palette_set(image.rom(), 3).value();
    EXPECT_EQ(set[0], 0x0EEE);
    EXPECT_EQ(set[31], 0x0002);
    EXPECT_EQ(set[48], 0x0E00) << "id 255 reads the palette at $42062 + 8160";

    Image cut(0x42062 + 40);
    cut.put(0x41F1A, { 0, 1 });
    // With ids 0 and 1, the second palette starts at 0x42082, and its fifth word, at 0x4208A, lies
    // past the image.
    EXPECT_EQ(read_palette_set(cut.rom(), 0).error(), "truncated ROM word at $04208a");
    // Each id is read just before its palette, so with the first id present, palette 0 fails
    // first. With no id byte present, the id read fails.
    EXPECT_EQ(read_palette_set(Image(0x41F1C).rom(), 0).error(), "truncated ROM word at $042062");
    EXPECT_EQ(read_palette_set(Image(0x41F1A).rom(), 0).error(), "truncated ROM byte at $041f1a");

    image.put(FONT_MAP, { 7 });
    image.put(FONT_MAP + 0xC1, { 0xF0 });
    std::vector<uint8_t> text { 0, 0xC1 };
    // Each text byte indexes the table at FONT_MAP, so 0 reads 7 and 0xC1 reads 0xF0.
    EXPECT_EQ(read_font_map(image.rom(), text).value(), (std::vector<uint16_t> { 7, 0xF0 }));
    // An image of 0x49E2 bytes is enough for these codes, and one byte less is reported as
    // truncated.
    EXPECT_EQ(read_font_map(Image(0x49E1).rom(), text).error(), "font map truncated");
    EXPECT_TRUE(read_font_map(Image(0x49E2).rom(), text));

    Image banked(0x80100);
    banked.longword(0x80024, 0x80040);
    banked.longword(0x80040 + 8, 0x00012345);
    // The long at 0x80000 + 36 points to 0x80040, and the long 8 bytes past that is the result.
    EXPECT_EQ(read_bank_pointer(banked.rom(), 36, 8).value(), 0x12345u);
    // 0x80040 + 0xC0 is 0x80100, the image's end.
    EXPECT_EQ(read_bank_pointer(banked.rom(), 36, 0xC0).error(), "truncated ROM word at $080100");

    std::vector<uint8_t> lead { 9 }, art { 0xAB, 0x10 }, trail { 7, 8 };
    // Each art nibble is doubled into a byte, so 0xAB becomes 0xAA, 0xBB, between the lead and
    // trail bytes copied as given.
    EXPECT_EQ(expand_4bpp_pixels(lead, art, trail), (std::vector<uint8_t> { 9, 0xAA, 0xBB, 0x11, 0x00, 7, 8 }));
    EXPECT_EQ(expand_4bpp_pixels({}, art, {}), (std::vector<uint8_t> { 0xAA, 0xBB, 0x11, 0x00 }));

    // The second argument is the tile count minus one: two tiles pad to 64 bytes, and one tile
    // cuts 40 bytes down to 32.
    EXPECT_EQ(pad_tile_buffer({ 1, 2 }, 1).size(), 64u);
    EXPECT_EQ(pad_tile_buffer(counting(40), 0), counting(32));

    image.put(0x500 + 1 + 2 * 3, { 5 });
    // The byte at 0x500 + 1 + 2 × 3 = 0x507 is 5, giving 5 × 8 + 128 = 168. An image that ends at
    // 0x507 lacks it.
    EXPECT_EQ(logo_cell_position(image.rom(), 0x500, 1, 3).value(), 5 * 8 + 128);
    EXPECT_EQ(logo_cell_position(Image(0x507).rom(), 0x500, 1, 3).error(), "truncated ROM byte at $000507");
}

TEST(TextRecords, CharactersGoThroughTheScreensTable)
{
    std::array<uint8_t, 128> characters {};
    // Codes are taken AND 0x7F before indexing, so 0xC1 reads entry 0x41 and 0xFF reads entry
    // 0x7F. Each result is added to the base 0x6000.
    characters[0x41] = 0x21;
    characters[0x7F] = 0x30;
    Image image;
    image.header(0x400, 0x40000003, 0x6000, 2, 2);
    image.put(0x40A, { 0x41, 0xC1, 0xFF, 0x00 });
    vdp::Vdp vdp;
    ASSERT_TRUE(write_text_record(vdp.vram, characters, image.rom(), 0x400));
    EXPECT_EQ(vdp.read_word(0xC000), 0x6021);
    EXPECT_EQ(vdp.read_word(0xC002), 0x6021) << "codes are taken AND $7F";
    EXPECT_EQ(vdp.read_word(0xC080), 0x6030);
    EXPECT_EQ(vdp.read_word(0xC082), 0x6000);

    // A header at 0xFF4 puts the four text bytes at 0xFFE to 0x1001, past the image.
    image.header(0xFF4, 0x40000003, 0, 2, 2);
    EXPECT_EQ(write_text_record(vdp.vram, characters, image.rom(), 0xFF4).error(), "text $00ff4 truncated");
}

} // namespace
} // namespace quillon::front_vdp
