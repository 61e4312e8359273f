/*
 * These tests check how game event kinds map to sound command bytes through 16-byte rows of the
 * music, effect and voice tables in a ROM image, and how direct operands or operands read from
 * code choose a row. The image from numbered_rows gives each row a distinct first byte, so a
 * lookup through the wrong row shows up. On a truncated image, each lookup must fail with the
 * address of the first byte it could not read. The final test runs the same lookups against the
 * default fixture.
 */
#include "sound_ids/sound_ids.h"

#include "fixture/default_fixture.h"
#include "fixture/sound_tables.h"

#include <gtest/gtest.h>

#include <vector>

namespace sound_ids_cases {

using namespace quillon;
using namespace quillon::sound_ids;

namespace {

// An image whose sound rows each play a different command: byte 0 of the row
// at address a is bits 4-11 of a, so a lookup through the wrong row shows.
std::vector<std::uint8_t> numbered_rows(std::size_t size)
{
    std::vector<std::uint8_t> rom(size, 0);
    // Rows are marked from the music table up to below 0x6200 and only inside the image; for
    // example, the row at 0x5BA6 gets (0x5BA6 >> 4) truncated to 0xBA.
    for (std::uint64_t row = MUSIC_TABLE; row + 1 <= size && row < 0x6200; row += SOUND_ROW_SIZE)
        rom[row] = static_cast<std::uint8_t>(row >> 4);
    return rom;
}

template <typename T>
std::string error_of(Result<T> const& result)
{
    // Turning either outcome into a string lets the tests compare errors and successes in the same
    // way.
    return result.has_value() ? std::string("(no error)") : result.error();
}

} // namespace

TEST(SoundIds, EveryEventKindPlaysByte0OfItsRow)
{
    struct Case {
        std::uint8_t kind;
        std::uint16_t address;
        SoundTable table;
        std::uint8_t row;
    };
    using enum SoundTable;
    // Each address is the table base plus 16 * row: effect row 5 is 0x5B56 + 80 = 0x5BA6. Kind 26,
    // the fade-out, is absent, and several kinds share a row.
    Case const cases[] = {
        { 0, 0x5BA6, Effect, 5 },   { 1, 0x5FE6, Voice, 7 },    { 2, 0x5B76, Effect, 2 },   { 3, 0x5B96, Effect, 4 },
        { 4, 0x5B86, Effect, 3 },   { 5, 0x5CF6, Effect, 26 },  { 6, 0x5BB6, Effect, 6 },   { 7, 0x5C06, Effect, 11 },
        { 8, 0x5D46, Effect, 31 },  { 9, 0x5C16, Effect, 12 },  { 10, 0x5F46, Effect, 63 }, { 11, 0x5F56, Effect, 64 },
        { 12, 0x5CE6, Effect, 25 }, { 13, 0x5E46, Effect, 47 }, { 14, 0x5B56, Effect, 0 },  { 15, 0x5EF6, Effect, 58 },
        { 16, 0x5BF6, Effect, 10 }, { 17, 0x5B66, Effect, 1 },  { 18, 0x5C76, Effect, 18 }, { 19, 0x5B66, Effect, 1 },
        { 20, 0x5BD6, Effect, 8 },  { 21, 0x5D06, Effect, 27 }, { 22, 0x5D56, Effect, 32 }, { 23, 0x5AE6, Music, 22 },
        { 24, 0x5A36, Music, 11 },  { 25, 0x5A46, Music, 12 },  { 27, 0x5B06, Music, 24 },  { 28, 0x5A86, Music, 16 },
        { 29, 0x6036, Voice, 12 },  { 30, 0x5F86, Voice, 1 },   { 31, 0x5FB6, Voice, 4 },   { 32, 0x5E66, Effect, 49 },
        { 33, 0x60A6, Voice, 19 },  { 34, 0x5FD6, Voice, 6 },   { 35, 0x6016, Voice, 10 },  { 36, 0x6016, Voice, 10 },
        { 37, 0x6096, Voice, 18 },  { 38, 0x5FD6, Voice, 6 },   { 39, 0x6056, Voice, 14 },  { 40, 0x5BD6, Effect, 8 },
        { 41, 0x5DC6, Effect, 39 }, { 42, 0x5DC6, Effect, 39 }, { 43, 0x5DC6, Effect, 39 }, { 44, 0x6056, Voice, 14 },
        { 45, 0x5C76, Effect, 18 },
    };
    auto rom = numbered_rows(0x10000);
    auto table = event_sound_table(rom);
    ASSERT_TRUE(table.has_value()) << table.error();
    for (auto const& c : cases) {
        SCOPED_TRACE(testing::Message() << "event kind " << int(c.kind));
        EXPECT_EQ(event_sound_id(rom, c.kind).value(), rom[c.address]);
        EXPECT_EQ(sound_row_byte(rom, c.table, c.row).value(), rom[c.address]);
        EXPECT_EQ((*table)[c.kind], rom[c.address]);
    }
    // The fade-out entry is always 0xFC and is not read from any row.
    EXPECT_EQ((*table)[FADE_OUT_EVENT], 0xFC);
}

TEST(SoundIds, EventKindsOutsideTheTablesNeedNoRead)
{
    // This image ends at 0x5986, the start of the music table, so no row can be read from it.
    std::vector<std::uint8_t> short_image(0x5986, 0);
    EXPECT_EQ(event_sound_id(short_image, 26).value(), 0xFC) << "the fade-out reads nothing";
    // Kinds 46 and up are refused by range before any read is tried.
    EXPECT_EQ(error_of(event_sound_id(short_image, 46)), "sound event kind 46 outside 0..45");
    EXPECT_EQ(error_of(event_sound_id(short_image, 255)), "sound event kind 255 outside 0..45");
}

TEST(SoundIds, ShortImagesNameTheFirstMissingByte)
{
    struct Case {
        char const* name;
        std::size_t size;
        std::string error;
    };
    // At size 0x6000, kinds 0-28 all fit, so the first kind in order whose row is missing is kind
    // 29, at 0x6036; at 0x60A6, only kind 33's row is cut off.
    Case const cases[] = {
        { "kind 0 past the end", 0x5BA6, "truncated ROM byte at $005ba6" },
        { "the table stops at the first kind in order whose row is missing", 0x6000, "truncated ROM byte at $006036" },
        { "the last voice row missing", 0x60A6, "truncated ROM byte at $0060a6" },
        { "every row present", 0x60A7, "(no error)" },
    };
    for (auto const& c : cases) {
        auto rom = numbered_rows(c.size);
        EXPECT_EQ(error_of(event_sound_table(rom)), c.error) << c.name;
    }
    EXPECT_EQ(error_of(event_sound_id(numbered_rows(0x5BA6), 0)), "truncated ROM byte at $005ba6");
}

TEST(SoundIds, RowsAndOperandsChooseTheCommand)
{
    auto rom = numbered_rows(0x10000);
    // Address 0x1234 holds 7 and stands for a row-number operand inside the code.
    rom[0x1234] = 7; // a row-number operand inside the code
    rom[0xFFFF] = 0x20;
    EXPECT_EQ(sound_row_byte(rom, SoundTable::Direct, 7).value(), 7);
    EXPECT_EQ(sound_row_byte(rom, SoundTable::Effect, 2).value(), rom[0x5B76]);
    EXPECT_EQ(sound_row_byte(rom, SoundTable::Music, 0).value(), rom[0x5986]);
    EXPECT_EQ(sound_row_byte(rom, SoundTable::Voice, 3).value(), rom[0x5FA6]);

    // lookup_sound_row reads the row number from the given address and then reads that row of the
    // table; for Direct, the operand byte itself is the command.
    EXPECT_EQ(lookup_sound_row(rom, SoundTable::Music, 0x1234).value(), rom[0x5986 + 16 * 7]);
    EXPECT_EQ(lookup_sound_row(rom, SoundTable::Effect, 0x1234).value(), rom[0x5B56 + 16 * 7]);
    EXPECT_EQ(lookup_sound_row(rom, SoundTable::Voice, 0x1234).value(), rom[0x5F76 + 16 * 7]);
    EXPECT_EQ(lookup_sound_row(rom, SoundTable::Direct, 0x1234).value(), 7);
    EXPECT_EQ(error_of(lookup_sound_row(rom, SoundTable::Direct, 0x10000)), "truncated ROM byte at $010000");

    // Row $20 of the voice table lies past the end of this image.
    std::vector<std::uint8_t> short_image(rom.begin(), rom.begin() + 0x6000);
    short_image[0x100] = 0x20;
    // Row 0x20 of the voice table is at 0x5F76 + 0x200 = 0x6176, which lies past the end of the
    // 0x6000-byte image.
    EXPECT_EQ(error_of(lookup_sound_row(short_image, SoundTable::Voice, 0x100)), "truncated ROM byte at $006176");
    // Music row 255 is at 0x5986 + 16 * 255 = 0x6976.
    EXPECT_EQ(error_of(sound_row_byte(short_image, SoundTable::Music, 255)), "truncated ROM byte at $006976");
}

TEST(SoundIds, CollectedEffectRows)
{
    auto rom = numbered_rows(0x10000);
    // The range is half-open, so equal or reversed bounds give an empty result.
    EXPECT_TRUE(collect_sound_row_bytes(rom, 5, 5).value().empty());
    EXPECT_TRUE(collect_sound_row_bytes(rom, 9, 2).value().empty());
    EXPECT_EQ(collect_sound_row_bytes(rom, 0, 3).value(),
              (std::vector<std::uint8_t> { rom[0x5B56], rom[0x5B66], rom[0x5B76] }));
    // 66 rows are asked for here and 66 come back, the same count the fixture test passes as
    // EFFECT_ROWS.
    EXPECT_EQ(collect_sound_row_bytes(rom, 0, 66).value().size(), 66u);

    std::vector<std::uint8_t> short_image(rom.begin(), rom.begin() + 0x5B80);
    // Row 3 of the effect table is at 0x5B86, past the 0x5B80-byte image.
    EXPECT_EQ(error_of(collect_sound_row_bytes(short_image, 0, 4)), "truncated ROM byte at $005b86");
}

TEST(SoundIds, CodesThatSomeEffectRowPlays)
{
    std::vector<std::uint8_t> rom(0x10000, 0);
    for (std::uint8_t row = 0; row < EFFECT_ROWS; ++row)
        rom[EFFECT_TABLE + 16 * row] = static_cast<std::uint8_t>(0xA0 + row % 8); // $A0..$A7
    rom[VOICE_TABLE] = 0xB0; // the first row past the effect table is not an effect
    using Codes = std::vector<std::uint8_t>;
    // The result lists, sorted and each only once, the codes in [first, last] that some effect row
    // plays.
    EXPECT_EQ(sound_rows_for_codes(rom, 0x9D, 0xA3), (Codes { 0xA0, 0xA1, 0xA2, 0xA3 }));
    EXPECT_EQ(sound_rows_for_codes(rom, 0xA6, 0xFF), (Codes { 0xA6, 0xA7 }));
    EXPECT_TRUE(sound_rows_for_codes(rom, 0xA8, 0xD8).empty()) << "no effect row uses these";
    EXPECT_TRUE(sound_rows_for_codes(rom, 0xA3, 0xA0).empty()) << "first above last";
    // The rows use only eight distinct codes, 0xA0 to 0xA7.
    EXPECT_EQ(sound_rows_for_codes(rom, 0, 255).size(), 8u);

    // Rows past the end count as command 0; those inside still count.
    std::vector<std::uint8_t> short_image(rom.begin(), rom.begin() + 0x5B70);
    // Only effect rows 0 and 1, at 0x5B56 and 0x5B66, lie inside this image; every later row reads
    // as 0.
    EXPECT_EQ(sound_rows_for_codes(short_image, 0x00, 0xFF), (Codes { 0x00, 0xA0, 0xA1 }));
}

TEST(SoundIds, TheDefaultFixturePlaysMusicEffectsAndVoices)
{
    namespace data = fixture::sound_tables;
    auto const& rom = fixture::default_fixture();
    auto table = event_sound_table(rom);
    ASSERT_TRUE(table.has_value()) << table.error();
    EXPECT_EQ((*table)[0], data::effect_command(5));
    EXPECT_EQ((*table)[1], data::voice_command(7));
    EXPECT_EQ((*table)[27], data::music_command(24));
    EXPECT_EQ((*table)[26], 0xFC);

    // Of the effect commands, $D7 and $D8 have no row.
    auto effects = sound_rows_for_codes(rom, 0x9D, 0xD8);
    // Of the 60 codes from 0x9D to 0xD8, two have no row, which leaves 58, the last of them 0xD6.
    EXPECT_EQ(effects.size(), 58u);
    EXPECT_EQ(effects.back(), 0xD6);
    // The last collected byte is effect row 65.
    EXPECT_EQ(collect_sound_row_bytes(rom, 0, EFFECT_ROWS).value().back(), data::effect_command(65));
}

} // namespace sound_ids_cases
