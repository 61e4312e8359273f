/*
 * Tests read_text_block and read_round_screen_texts on the default fixture and on Variant images
 * whose block header was rewritten or whose end was cut. A block header holds a command long, then
 * width - 1 and height - 1 as words at +6 and +8, with the characters following from +10. The
 * cases check the size, the video address taken from the command, and the error text for a block
 * or header past the image end.
 */
#include "text/text_block.h"

#include "fixture/text_data.h"
#include "variant.h"

#include <gtest/gtest.h>

namespace text_block_cases {

using namespace quillon;
using namespace quillon::text;
using namespace quillon::text::testing;
namespace data = quillon::fixture::text_data;

namespace {

std::vector<std::uint8_t> bytes_of(std::string_view text) { return { text.begin(), text.end() }; }

// A block header over the fixture's round clear title.
void header(Variant& rom, std::uint64_t at, std::uint32_t command, std::uint16_t width, std::uint16_t height)
{
    // The command is stored as two words, high word first, and each size as one less than its true
    // value.
    rom.word(at, static_cast<std::uint16_t>(command >> 16)).word(at + 2, static_cast<std::uint16_t>(command));
    rom.word(at + 6, static_cast<std::uint16_t>(width - 1)).word(at + 8, static_cast<std::uint16_t>(height - 1));
}

} // namespace

TEST(TextBlock, RoundClearTextsOfTheFixture)
{
    auto [title, tally]
        = read_round_screen_texts(rom::RomBytes(fixture::default_fixture()), ROUND_CLEAR_TITLE, ROUND_CLEAR_TALLY);
    ASSERT_TRUE(title && tally);
    EXPECT_EQ(*title, (TextBlock { bytes_of(data::CLEAR_TITLE), 11, 1, data::CLEAR_TITLE_ADDRESS }));
    std::string rows;
    for (auto row : data::CLEAR_TALLY_ROWS)
        rows += row;
    EXPECT_EQ(*tally, (TextBlock { bytes_of(rows), 24, 14, data::CLEAR_TALLY_ADDRESS }));
}

TEST(TextBlock, SizeAndVideoAddressFromTheHeader)
{
    struct Case {
        char const* name;
        std::uint32_t command;
        std::uint16_t width;
        std::uint16_t height;
        std::uint16_t video_address;
    };
    // The address keeps command bits 29-16 as its low 14 bits and takes bits 15-14 from command
    // bits 1-0: 0x44080003 gives 0x0408 plus 0xC000, which is 0xC408.
    Case const cases[] = {
        { "one character", 0x40000003, 1, 1, 0xC000 },
        { "rows of a plane A block", 0x44080003, 4, 2, 0xC408 },
        { "address bits 15-14 from command bits 1-0", 0x7FFE0002, 2, 1, 0xBFFE },
        { "bits outside the address are ignored", 0xFFFFFFFF, 1, 2, 0xFFFF },
    };
    for (auto const& c : cases) {
        Variant rom;
        header(rom, ROUND_CLEAR_TITLE, c.command, c.width, c.height);
        auto block = read_text_block(rom, ROUND_CLEAR_TITLE);
        ASSERT_TRUE(block.has_value()) << c.name << ": " << block.error();
        auto characters = bytes_of(data::CLEAR_TITLE.substr(0, std::size_t { c.width } * c.height));
        EXPECT_EQ(*block, (TextBlock { characters, c.width, c.height, c.video_address })) << c.name;
    }
}

TEST(TextBlock, Errors)
{
    struct Case {
        char const* name;
        std::size_t size;
        std::uint64_t position;
        std::uint16_t width;
        std::uint16_t height;
        std::string error;
    };
    // At 0xEFF0 the 10-byte header and 3 x 2 characters end exactly at 0xF000, so width 7 is one
    // byte too many. The header is rewritten only when all 10 bytes fit. Otherwise the reader hits
    // the cut at 0xF000 inside the size or command words.
    Case const cases[] = {
        { "characters end at the image end", 0xF000, 0xEFF0, 3, 2, "(no error)" },
        { "one character past the end", 0xF000, 0xEFF0, 7, 1, "text block $0EFF0 truncated" },
        { "the largest block", 0xF000, 0xEFF0, 0xFFFF, 0xFFFF, "text block $0EFF0 truncated" },
        { "upper-case digits, at least five", 0xF0000, 0xECCC0, 0x8000, 2, "text block $ECCC0 truncated" },
        { "header cut inside the size words", 0xF000, 0xEFF8, 1, 1, "truncated ROM word at $00f000" },
        { "no command long", 0xF000, 0xEFFE, 1, 1, "truncated ROM word at $00f000" },
        { "position past the image", 0xF000, 0x123456, 1, 1, "truncated ROM word at $123456" },
    };
    for (auto const& c : cases) {
        Variant rom;
        if (c.position + 10 <= c.size)
            header(rom, c.position, 0x40000003, c.width, c.height);
        rom.cut(c.size);
        EXPECT_EQ(error_of(read_text_block(rom, c.position)), c.error) << c.name;
    }
}

TEST(TextBlock, RoundScreenTextsFailOneByOne)
{
    // A first block too large for the image leaves the second intact.
    Variant rom;
    // Height 0xFFFF with a cut at 0x10000 makes only the title block too large.
    rom.word(ROUND_CLEAR_TITLE + 8, 0xFFFF).cut(0x10000);
    auto [damaged, tally] = read_round_screen_texts(rom::RomBytes(rom), ROUND_CLEAR_TITLE, ROUND_CLEAR_TALLY);
    EXPECT_FALSE(damaged);
    ASSERT_TRUE(tally);
    EXPECT_EQ(tally->height, 14u);

    // A second position at the image end fails alone, and a missing image yields two empty
    // results.
    auto [first, missing] = read_round_screen_texts(rom::RomBytes(rom), ROUND_CLEAR_TALLY, 0x10000);
    EXPECT_TRUE(first);
    EXPECT_FALSE(missing);

    auto [none, neither] = read_round_screen_texts(std::nullopt, ROUND_CLEAR_TITLE, ROUND_CLEAR_TALLY);
    EXPECT_FALSE(none || neither);
}

} // namespace text_block_cases
