/*
 * Tests the ROM readers: big-endian byte, word and long reads with their signed and widened forms,
 * zero-filled reads of decoded buffers, and the readers for terminated word sequences, frame
 * lists, entry lists, sprite mappings, the sine table and small records. Each test builds a zeroed
 * Image, places values in it, then compares either the values read or the error text. Error
 * messages name the position that could not be read as $ followed by at least six hex digits.
 */
#include "rom/reader.h"
#include "support/bytes.h"

#include <gtest/gtest.h>

namespace reader_cases {

using namespace quillon;
using namespace quillon::rom;

namespace {

// A small image with big-endian helpers for placing test data.
struct Image {
    // Starts zeroed, so every byte a test does not place reads as 0.
    std::vector<std::uint8_t> bytes;

    explicit Image(std::size_t size)
        : bytes(size, 0)
    {
    }
    // Uses at(), so placing a byte outside the image throws std::out_of_range instead of growing
    // it.
    void byte(std::uint64_t at, std::uint8_t value) { bytes.at(at) = value; }
    void word(std::uint64_t at, std::uint16_t value) { test_support::put_word(bytes, at, value); }
    // Lets an Image be passed straight to the readers that take rom::RomBytes.
    operator rom::RomBytes() const { return bytes; }
};

template <typename T>
std::string error_of(Result<T> const& result)
{
    // "(no error)" lets a success be compared against expected messages too.
    return result.has_value() ? std::string("(no error)") : result.error();
}

} // namespace

TEST(RomReader, PrimitivesAtTheEndOfTheImage)
{
    Image rom(16);
    rom.word(12, 0x1234);
    rom.word(14, 0xFFFE);
    struct Case {
        char const* name;
        std::string error;
    };
    // Each call runs while the table is built, and the messages are compared by index against
    // expected below.
    Case const cases[] = {
        { "byte at the last position reads", error_of(read_byte(rom, 15)) },
        { "byte at the length fails", error_of(read_byte(rom, 16)) },
        { "word at the last byte fails naming it", error_of(read_word(rom, 15)) },
        { "word ending at the length reads", error_of(read_word(rom, 14)) },
        { "word at a position whose end overflows fails", error_of(read_word(rom, UINT64_MAX - 1)) },
        { "long two bytes before the end names the length", error_of(read_long(rom, 14)) },
        { "long three bytes before the end names the low word", error_of(read_long(rom, 13)) },
        { "long past the end names the high word", error_of(read_long(rom, 15)) },
        { "sixteen words name the first missing word", error_of(read_words<16>(rom, 0)) },
    };
    // Words and longs name where the failing word starts, not the first missing byte, so read_word
    // at 15 names $00000f. read_long reads two words: at 14 the low word at 16 fails, at 13 the
    // low word at 15 fails, and at 15 the high word fails. read_words<16> gets eight words from
    // the 16-byte image and fails on the ninth. UINT64_MAX - 1 fails rather than wrapping and is
    // printed in full width.
    std::string const expected[] = {
        "(no error)",
        "truncated ROM byte at $000010",
        "truncated ROM word at $00000f",
        "(no error)",
        "truncated ROM word at $fffffffffffffffe",
        "truncated ROM word at $000010",
        "truncated ROM word at $00000f",
        "truncated ROM word at $00000f",
        "truncated ROM word at $000010",
    };
    for (std::size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(cases[i].error, expected[i]) << cases[i].name;
}

TEST(RomReader, PrimitiveValuesAndWidening)
{
    Image rom(16);
    // Bytes 0 to 7 become 0x80, 0x91 and so on up to 0xF7, rising by 0x11.
    for (std::uint8_t i = 0; i < 8; ++i)
        rom.byte(i, static_cast<std::uint8_t>(0x80 + i * 0x11));
    rom.word(8, 0xFFFF);
    rom.word(10, 0x8000);
    EXPECT_EQ(*read_byte(rom, 0), 0x80);
    EXPECT_EQ(*read_signed_byte(rom, 0), -128);
    EXPECT_EQ(*read_word(rom, 0), 0x8091);
    // Big-endian: the byte at the lowest position is the most significant.
    EXPECT_EQ(*read_long(rom, 0), 0x8091A2B3u);
    // The u64 form keeps 0xC4D5E6F7 positive, with no sign extension.
    EXPECT_EQ(*read_long_u64(rom, 4), 0xC4D5E6F7u);
    EXPECT_EQ(*read_word_u32(rom, 8), 65535u);
    // In two's complement, 0xFFFF reads as -1 and 0x8000 as -32768.
    EXPECT_EQ(*read_signed_word(rom, 8), -1);
    EXPECT_EQ(*read_signed_word(rom, 10), -32768);
    EXPECT_EQ(*read_signed_byte(rom, 8), -1);
    EXPECT_EQ((*read_words<3>(rom, 6)), (std::array<std::uint16_t, 3> { 0xE6F7, 0xFFFF, 0x8000 }));
    // These are six signed bytes from offset 2, 0xA2 through 0xF7, widened to int32: 0xA2 is -94
    // and 0xF7 is -9.
    EXPECT_EQ((*read_offsets_record(rom, 2)), (std::array<std::int32_t, 6> { -94, -77, -60, -43, -26, -9 }));
}

TEST(RomReader, WordsOfDecodedBytesReadZeroPastTheEnd)
{
    std::vector<std::uint8_t> const bytes { 0x12, 0x34, 0x56 };
    // word_at joins bytes 1 and 2 big-endian.
    EXPECT_EQ(word_at(bytes, 1), 0x3456);
    EXPECT_EQ(word_or_zero(bytes, 0), 0x1234);
    EXPECT_EQ(word_or_zero(bytes, 2), 0x5600); // half a word before the end
    // Positions at or past the end give zero, not an error.
    EXPECT_EQ(word_or_zero(bytes, 3), 0);
    EXPECT_EQ(byte_or_zero(bytes, 3), 0);
    EXPECT_EQ(word_or_zero(bytes, UINT64_MAX), 0x0012); // a position just below the start wraps onto it
}

TEST(RomReader, WordSequenceEndsWithinSixtyFourWords)
{
    struct Case {
        char const* name;
        std::size_t words_before_terminator; // SIZE_MAX: no terminator at all
        std::size_t image_size;
        std::string error;
        std::size_t length;
    };
    Case const cases[] = {
        { "terminator first gives an empty list", 0, 0x200, "", 0 },
        { "terminator as the 64th word gives 63 words", 63, 0x200, "", 63 },
        { "no terminator in 64 words names the start", 64, 0x200, "unterminated ROM sequence at $000010", 0 },
        { "image ending before the terminator names the missing word", SIZE_MAX, 0x30, "truncated ROM word at $000030",
          0 },
    };
    for (auto const& c : cases) {
        Image rom(c.image_size);
        // Word k is 0x7FFF - k, except in the terminator slot, where it is 0x8000. Only words that
        // fit are written, so in the 0x30 image they stop at 0x2E and the reader runs into 0x30.
        // SIZE_MAX never equals k, so that case has no terminator.
        for (std::size_t k = 0; k < 100 && 0x10 + 2 * k + 2 <= c.image_size; ++k)
            rom.word(0x10 + 2 * k, k == c.words_before_terminator ? 0x8000 : static_cast<std::uint16_t>(0x7FFF - k));
        // At most 64 words are examined. A terminator in the 64th slot is accepted and left out,
        // while 64 plain words fail naming the sequence start.
        auto result = read_word_sequence(rom, 0x10);
        if (c.error.empty()) {
            ASSERT_TRUE(result.has_value()) << c.name << ": " << result.error();
            EXPECT_EQ(result->size(), c.length) << c.name;
            if (c.length > 0) {
                // The last kept word is the one just before the terminator, so 63 words end with
                // 0x7FFF - 62 and order is kept.
                EXPECT_EQ(result->back(), 0x7FFF - (c.length - 1)) << c.name;
            }
        } else {
            EXPECT_EQ(error_of(result), c.error) << c.name;
        }
    }
}

TEST(RomReader, FrameListEndsWithinSixteenSlots)
{
    // Entry k holds k + 1 and then the odd index 2k + 1, and an optional 0xFF ends the list. Byte
    // 0x80 + i holds i, so the word read shows which offset the index selected.
    auto build = [](std::size_t entries, bool terminated) {
        Image rom(0x100);
        for (std::size_t k = 0; k < entries; ++k) {
            rom.byte(0x10 + 2 * k, static_cast<std::uint8_t>(k + 1));
            rom.byte(0x10 + 2 * k + 1, static_cast<std::uint8_t>(2 * k + 1)); // odd: the index is not doubled
        }
        if (terminated)
            rom.byte(0x10 + 2 * entries, 0xFF);
        for (std::size_t i = 0; i < 0x40; ++i)
            rom.byte(0x80 + i, static_cast<std::uint8_t>(i));
        return rom;
    };
    auto full = read_frame_list(build(15, true), 0x10, 0x80);
    ASSERT_TRUE(full.has_value()) << full.error();
    ASSERT_EQ(full->size(), 15u);
    // Entry one's index 1 reads the word at 0x81, bytes 1 and 2, giving 0x0102. Entry fifteen's
    // index 29 reads 0x9D and gives 0x1D1E.
    EXPECT_EQ(full->front(), (FrameListEntry { 1, 0x0102 }));
    EXPECT_EQ(full->back(), (FrameListEntry { 15, 0x1D1E }));

    // Sixteen entries with no 0xFF fill every slot and fail, while fifteen entries plus the
    // terminator fit.
    EXPECT_EQ(error_of(read_frame_list(build(16, false), 0x10, 0x80)), "unterminated frame list");
    EXPECT_EQ(read_frame_list(build(0, true), 0x10, 0x80)->size(), 0u);
    // With base 0xFF, the word for index 1 starts at 0x100, the image length.
    EXPECT_EQ(error_of(read_frame_list(build(2, true), 0x10, 0xFF)), "truncated ROM word at $000100");
    // Starting at 0xFF, the first byte is 0 and so not the end marker, and the index byte at 0x100
    // is missing.
    EXPECT_EQ(error_of(read_frame_list(build(2, false), 0xFF, 0x80)), "truncated ROM byte at $000100");
}

TEST(RomReader, EntryListReadsSignedRecordsUntilBit15)
{
    Image rom(0x40);
    std::uint16_t const words[] = { 0x0012, 0xFFF0, 0x0020, 0x7FAB, 0x8000, 0x7FFF, 0xC000 };
    for (std::size_t i = 0; i < std::size(words); ++i)
        rom.word(0x10 + 2 * i, words[i]);
    // Records are three words, and the list stops at 0xC000, the first record start with bit 15
    // set. 0x0012, 0xFFF0, 0x0020 becomes {-16, 0x12, 32}: the second word signed, then the low
    // byte of the first word (0x7FAB gives 0xAB), then the third word.
    auto list = read_entry_list(rom, 0x10);
    ASSERT_TRUE(list.has_value()) << list.error();
    EXPECT_EQ(*list, (std::vector<EntryRecord> { { -16, 0x12, 32 }, { -32768, 0xAB, 32767 } }));
    // From 0x3C, the zero words at 0x3C and 0x3E start an unterminated record, so its third word,
    // at 0x40, is past the 0x40-byte image.
    EXPECT_EQ(error_of(read_entry_list(rom, 0x3C)), "truncated ROM word at $000040");
}

namespace {

// An image holding the mapping table, with mapping n placed at table offset `offset`.
Image mapping_image(std::size_t size, std::uint16_t number, std::uint16_t offset)
{
    Image rom(size);
    // The table holds one offset word per mapping number, and the mapping itself starts at the
    // table plus that offset.
    rom.word(SPRITE_MAPPING_TABLE + 2 * number, offset);
    return rom;
}

// A piece is six bytes: x, y, the attributes word, a size byte, and a last flag that is 1 on the
// final piece.
void put_piece(Image& rom, std::uint64_t at, std::int8_t x, std::int8_t y, std::uint16_t attributes, std::uint8_t size,
               bool last)
{
    rom.byte(at, static_cast<std::uint8_t>(x));
    rom.byte(at + 1, static_cast<std::uint8_t>(y));
    rom.word(at + 2, attributes);
    rom.byte(at + 4, size);
    rom.byte(at + 5, last ? 1 : 0);
}

} // namespace

TEST(RomReader, SpriteMappingPiecesAndSizes)
{
    Image rom = mapping_image(0x50000, 959, 0x1000);
    std::uint64_t start = SPRITE_MAPPING_TABLE + 0x1000;
    // Four header bytes come before the pieces, so the first piece is at start + 4.
    rom.word(start, 0x0102);
    rom.word(start + 2, 0x0304);
    put_piece(rom, start + 4, -8, 16, 0xA805, 0x1E, false);
    put_piece(rom, start + 10, 127, -128, 0x07FF, 0x00, true);
    auto mapping = read_sprite_mapping(rom, 959);
    ASSERT_TRUE(mapping.has_value()) << mapping.error();
    EXPECT_EQ(mapping->header, (std::array<std::uint8_t, 4> { 1, 2, 3, 4 }));
    // The size byte becomes the first two fields: 0x1E gives 4 and 4, and 0x00 gives 1 and 1. x
    // and y are signed, so 127 and -128 come through intact.
    EXPECT_EQ(mapping->pieces, (std::vector<SpritePiece> { { 4, 4, -8, 16, 0xA805 }, { 1, 1, 127, -128, 0x07FF } }));
}

TEST(RomReader, SpriteMappingLimitsAndTruncation)
{
    auto with_pieces = [](std::size_t count, bool flag_last) {
        Image rom = mapping_image(0x50000, 5, 0x100);
        for (std::size_t i = 0; i < count; ++i)
            put_piece(rom, SPRITE_MAPPING_TABLE + 0x104 + 6 * i, 0, 0, 0, 0x0A, flag_last && i + 1 == count);
        return rom;
    };
    auto eighty = read_sprite_mapping(with_pieces(80, true), 5);
    ASSERT_TRUE(eighty.has_value()) << eighty.error();
    EXPECT_EQ(eighty->pieces.size(), 80u);
    // Size byte 0x0A reads as 2 and 2.
    EXPECT_EQ(eighty->pieces[0], (SpritePiece { 2, 2, 0, 0, 0 }));

    struct Case {
        char const* name;
        Image rom;
        std::uint16_t number;
        std::string error;
    };
    // Eighty flagged pieces succeed but eighty-one unflagged pieces fail, so the reader gives up
    // after 80 pieces with no flag and names the mapping in three hex digits. 960 is refused by
    // its number, not by the image size. The smaller images end inside the table word or the
    // mapping, and a cut in the header, before the first piece or inside a piece all give the same
    // message.
    Case const cases[] = {
        { "80 pieces without an end flag", with_pieces(81, false), 5, "unterminated sprite mapping $005" },
        { "number 960 is past the table", mapping_image(0x50000, 0, 0), 960, "sprite mapping $3c0 outside the table" },
        { "offset word beyond the image", Image(0x43223), 0, "truncated ROM word at $043222" },
        { "header past the end", mapping_image(0x43230, 0, 0x0B), 0, "truncated sprite mapping" },
        { "header ends at the end, piece missing", mapping_image(0x43230, 0, 0x0A), 0, "truncated sprite mapping" },
        { "piece cut short", mapping_image(0x43230, 0, 0x05), 0, "truncated sprite mapping" },
    };
    for (auto const& c : cases)
        EXPECT_EQ(error_of(read_sprite_mapping(c.rom, c.number)), c.error) << c.name;
}

TEST(RomReader, SineTableAndSmallRecords)
{
    // The image ends exactly at the table's last word, which must still read.
    Image rom(SINE_TABLE + 2 * SINE_TABLE_WORDS);
    rom.word(SINE_TABLE, 0x1234);
    rom.word(SINE_TABLE + 2 * 1023, 0xFFFF);
    auto sine = read_sine_table(rom);
    ASSERT_TRUE(sine.has_value());
    EXPECT_EQ(sine->size(), 1024u);
    EXPECT_EQ(sine->front(), 0x1234);
    EXPECT_EQ(sine->back(), 0xFFFF);

    Image short_rom(SINE_TABLE + 2 * SINE_TABLE_WORDS - 1);
    // The image is one byte short, so the 1024th word, at SINE_TABLE + 2046, fails.
    EXPECT_EQ(error_of(read_sine_table(short_rom)), "truncated ROM word at $009f46");

    Image params(OBJECT_PARAM_TABLE + 4);
    params.byte(OBJECT_PARAM_TABLE + 3, 0x77);
    EXPECT_EQ(*read_object_param_byte(params, 3), 0x77);
    // Index 4 lies one past the last byte of this image, at OBJECT_PARAM_TABLE + 3.
    EXPECT_EQ(error_of(read_object_param_byte(params, 4)), "truncated ROM byte at $01fbfa");

    Image longs(0x20);
    longs.word(0x00, 0x0001);
    longs.word(0x02, 0x0002);
    longs.word(0x10, 0xABCD);
    longs.word(0x18, 0x0003);
    longs.word(0x1A, 0x0004);
    // The result holds the long at p3, then the long at p1, then the word at p2.
    EXPECT_EQ((*read_long_pair_and_word(longs, 0x00, 0x10, 0x18)),
              (std::array<std::uint32_t, 3> { 0x00030004, 0x00010002, 0xABCD }));
    // The long at p3 is read first, so it decides the message.
    EXPECT_EQ(error_of(read_long_pair_and_word(longs, 0x40, 0x50, 0x1E)), "truncated ROM word at $000020");
    // With p3 readable, the long at p1 fails at 0x40 before p2 at 0x50 is tried, so p1 is read
    // before p2.
    EXPECT_EQ(error_of(read_long_pair_and_word(longs, 0x40, 0x50, 0x18)), "truncated ROM word at $000040");
}

} // namespace reader_cases
