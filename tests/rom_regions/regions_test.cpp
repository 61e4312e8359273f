/*
 * Checks how cartridge images are sorted by region and how a JP image is rebuilt into the US
 * layout. identify_region accepts only images whose size, maker text and CRC match a supported
 * release. canonical_image passes US and EU images through unchanged. Given a layout whose tables
 * are complete, it turns a 1 MiB JP image into 2 MiB: the first half arranged like the US image,
 * the second half the untouched JP bytes. translate_jp_address, jp_to_canonical and read_pointer
 * then map positions and stored pointers between the two halves, traced here against a small
 * hand-written layout.
 */
#include "rom_regions/regions.h"

#include "fixture/default_fixture.h"
#include "rom/reader.h"

#include "rom/crc32.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

namespace regions_cases {

using namespace quillon;
using namespace quillon::rom_regions;

namespace {

// Gives the error text, or a marker when the result holds a value, so a comparison against an
// expected message fails readably instead of calling error() on a success.
template <typename T>
std::string error_of(Result<T> const& result)
{
    return result.has_value() ? std::string("(no error)") : result.error();
}

// The refusal that the empty, oversized, unmarked 2 MiB and other-maker cases all expect; only an
// unknown CRC gets a message of its own.
std::string const NOT_PLAIN = "Choose a plain 1 MiB Ombrel III / The Super Ombrel II retail cartridge image (.bin).";

// Assumes the fixture builder can produce an image with this CRC; the result is dereferenced
// unchecked.
rom::RomImage fixture_with_crc(std::uint32_t crc) { return *fixture::build_default_fixture(crc); }

// The telling rows, declared complete so the tests can rebuild a JP image.
constexpr JpRange TEST_RANGES[] = {
    { 0x000000, 0x000A86, 0x000000 }, { 0x000B86, 0x000BCC, 0x000A86 }, { 0x000C0C, 0x001E18, 0x000ACC },
    { 0x001E24, 0x002020, 0x001CD8 }, { 0x00A42E, 0x00A62E, 0x00A00C }, { 0x0FD586, 0x0FF2A8, 0x0FD3F8 },
};
// Each range row reads {canonical start, canonical end, JP start}: the third row places JP $0ACC..
// at $0C0C.., so JP $0B00 becomes $0C0C + $34 = $0C40. The fix-ups are canonical positions of
// words holding JP addresses, each rewritten to the address's canonical place after the move.
constexpr std::uint64_t TEST_FIXUPS[] = { 0x00024E, 0x00025C, 0x00026C, 0x000276, 0x00027C, 0x001E30 };
// The third field marks the tables complete; canonical_image without this layout refuses a JP
// image, as the second test shows.
constexpr JpLayout TEST_LAYOUT { TEST_RANGES, TEST_FIXUPS, true };

// A 1 MiB JP image: the default fixture with JP words at the fix-up positions,
// marked stretches, and the JP CRC.
rom::RomImage jp_image()
{
    auto rom = fixture::default_fixture_builder();
    rom.begin("JP test data");
    // The region byte is what lets the rebuilt 2 MiB image still be identified as JP, since an
    // unmarked 2 MiB image is refused.
    rom.write_byte(REGION_BYTE_AT, 'J');
    rom.write_word(0x24E, 0x1CD8);      // fixed case, though row 3 would give $1E24
    rom.write_word(0x25C, 0xA20C);      // the other fixed case
    rom.write_word(0x26C, 0xA00C);      // row 11's JP stretch: $A42E
    rom.write_word(0x276, 0x3000);      // in no JP stretch: stays
    rom.write_word(0x27C, 0x0B00);      // row 2: $0C0C + ($0B00 - $0ACC)
    rom.write_word(0x1CE4, 0x0A90);     // lands at $1E30 through row 3; $0A90 is in row 1's JP stretch
    rom.write_long(0xA86, 0x11223344);  // row 1's JP source
    rom.write_long(0x1CD8, 0x55667788); // row 3's JP source
    // Read through read_pointer at canonical $1E28 (JP $1CDC), this comes back as $139DE2 in the
    // JP half.
    rom.write_long(0x1CDC, 0x00039DE2); // a pointer past the relocated stretches
    rom.write_long(0x1CE0, 0x0000A00C); // a pointer into row 11's JP stretch
    return *rom.build(JP_CRC);
}

} // namespace

// Each image differs from the US fixture in one way only, so the size, the maker byte or the CRC
// alone decides each outcome.
TEST(IdentifyRegion, SupportedAndRefusedImages)
{
    rom::RomImage us = fixture::default_fixture();
    rom::RomImage long_image = us;
    long_image.resize(rom::ROM_SIZE + 512);
    rom::RomImage two_mib = us;
    two_mib.resize(2 * rom::ROM_SIZE);
    rom::RomImage other_maker = us;
    other_maker[0x103] = 'X';
    rom::RomImage other_crc = us;
    // Flipping one bit changes the CRC but neither size nor maker text, so this case reaches the
    // unsupported-CRC message, which embeds the image's own CRC.
    other_crc[0x2000] ^= 1;

    struct Case {
        char const* name;
        rom::RomImage const& image;
        std::string expected; // region name or message
    };
    Case const cases[] = {
        { "US", us, "USA (1993 retail)" },
        { "EU", fixture_with_crc(EU_CRC), "Europe (1993 retail)" },
        { "JP", fixture_with_crc(JP_CRC), "Japan / Korea (The Super Ombrel II, 1993 retail)" },
        { "empty", rom::RomImage {}, NOT_PLAIN },
        { "a copier header", long_image, NOT_PLAIN },
        { "2 MiB without 'J' at $1F0", two_mib, NOT_PLAIN },
        { "another maker text", other_maker, NOT_PLAIN },
        { "another CRC", other_crc,
          fmt::format("Unsupported ROM (CRC32 {:08x}). Supported retail dumps: US 5381506f, EU 0b6d3eb5, JP 5b412816. "
                      "Use a plain binary dump without a copier header or interleaving.",
                      rom::crc32(other_crc)) },
    };
    for (auto const& c : cases) {
        auto region = identify_region(c.image);
        // A success is compared through describe() and a failure through its message, so one
        // expected string covers both.
        EXPECT_EQ(region ? std::string(describe(*region)) : region.error(), c.expected) << c.name;
    }
}

TEST(CanonicalImage, UsAndEuPassUnchangedJpIsRefusedWithThePartialTables)
{
    // US and EU images come back equal to the input, a JP image is refused under the default
    // layout, and a 16-byte image fails identification first.
    for (std::uint32_t crc : { US_CRC, EU_CRC }) {
        rom::RomImage image = fixture_with_crc(crc);
        auto result = canonical_image(image);
        ASSERT_TRUE(result.has_value());
        EXPECT_EQ(*result, image);
    }
    EXPECT_EQ(error_of(canonical_image(jp_image())), std::string(JP_UNSUPPORTED));
    EXPECT_EQ(error_of(canonical_image(rom::RomImage(16))), NOT_PLAIN);
}

TEST(CanonicalImage, RebuildsAJpImageIntoTheUsLayout)
{
    rom::RomImage jp = jp_image();
    auto result = canonical_image(jp, TEST_LAYOUT);
    ASSERT_TRUE(result.has_value()) << result.error();
    rom::RomImage const& canonical = *result;
    // The first MiB follows the US layout; the JP image is copied verbatim into the second.
    ASSERT_EQ(canonical.size(), 2 * rom::ROM_SIZE);
    EXPECT_TRUE(std::equal(jp.begin(), jp.end(), canonical.begin() + rom::ROM_SIZE));
    // The rebuilt image still identifies as JP, and feeding it back returns it unchanged instead
    // of rebuilding it again.
    EXPECT_EQ(*identify_region(canonical), Region::Jp);
    EXPECT_EQ(*canonical_image(canonical, TEST_LAYOUT), canonical);
    // The header block $100-$1FF is taken straight from the JP image.
    EXPECT_TRUE(std::equal(jp.begin() + 0x100, jp.begin() + 0x200, canonical.begin() + 0x100));

    auto word = [&](std::uint64_t at) { return *rom::read_word(canonical, at); };
    EXPECT_EQ(*rom::read_long(canonical, 0xB86), 0x11223344u);  // row 1 moved
    EXPECT_EQ(*rom::read_long(canonical, 0x1E24), 0x55667788u); // row 3 moved
    EXPECT_EQ(*rom::read_long(canonical, 0xA90), 0u);           // a gap keeps the JP bytes in place
    struct Case {
        char const* name;
        std::uint64_t at;
        std::uint16_t expected;
    };
    // Worked: JP $1CD8 ends the $0ACC stretch ($0ACC + $120C) and starts the $1CD8 one; as a fixed
    // case it maps to the earlier stretch's end, $1E18. Canonical $1E30 came from JP $1CE4 via
    // $1E24 + $C, and its value $0A90 maps through the $0A86 stretch to $0B86 + $A = $0B90.
    Case const cases[] = {
        { "$1CD8 is a fixed case", 0x24E, 0x1E18 },
        { "$A20C is a fixed case", 0x25C, 0xA62E },
        { "$A00C through row 11", 0x26C, 0xA42E },
        { "an address in no stretch stays", 0x276, 0x3000 },
        { "$0B00 through row 2", 0x27C, 0x0C40 },
        { "a fix-up inside a moved stretch reads the moved word", 0x1E30, 0x0B90 },
    };
    for (auto const& c : cases)
        EXPECT_EQ(word(c.at), c.expected) << c.name;
}

TEST(JpLayout, TranslationsBothWays)
{
    auto canonical = *canonical_image(jp_image(), TEST_LAYOUT);
    rom::RomImage const& us = fixture::default_fixture();
    struct Case {
        char const* name;
        std::uint64_t position;
        std::uint64_t expected;
    };
    // translate_jp_address gives where a canonical position's bytes sit in the JP half: $1E24 is
    // JP $1CD8, plus $100000. Gaps keep their offset, and positions already in or past the JP half
    // pass through.
    Case const cases[] = {
        { "row 3", 0x001E24, 0x101CD8 },
        { "row 1", 0x000B86, 0x100A86 },
        { "a gap between rows 0 and 1", 0x000A90, 0x100A90 },
        { "the JP half is left alone", 0x100000, 0x100000 },
        { "far past the image", 0x7FFFFF, 0x7FFFFF },
    };
    for (auto const& c : cases) {
        EXPECT_EQ(translate_jp_address(canonical, c.position, TEST_LAYOUT), c.expected) << c.name;
        // A US image has no JP half, so every position comes back unchanged.
        EXPECT_EQ(translate_jp_address(us, c.position, TEST_LAYOUT), c.position) << c.name << " on a US image";
    }
    // $A20B is the last byte of the $A00C stretch ($A00C + $1FF to $A42E + $1FF); $A20C, one past
    // it, is a fixed case sent to the canonical end $A62E; $3000 lies in no stretch and yields
    // nullopt.
    EXPECT_EQ(jp_to_canonical(0x1CD8, TEST_LAYOUT), 0x1E18u);
    EXPECT_EQ(jp_to_canonical(0xA20C, TEST_LAYOUT), 0xA62Eu);
    EXPECT_EQ(jp_to_canonical(0xA00C, TEST_LAYOUT), 0xA42Eu);
    EXPECT_EQ(jp_to_canonical(0xA20B, TEST_LAYOUT), 0xA62Du);
    EXPECT_EQ(jp_to_canonical(0x3000, TEST_LAYOUT), std::nullopt);
}

TEST(ReadPointer, TranslatesOnCanonicalJpImagesOnly)
{
    auto canonical = *canonical_image(jp_image(), TEST_LAYOUT);
    // The US positions $1E24.. read the JP half at $101CD8..
    struct Case {
        char const* name;
        std::uint64_t position;
        std::string expected;
    };
    // read_pointer reads the long at the translated position, then moves the value itself: one in
    // a JP stretch goes through the rows, one from $39DE2 up gains $100000, while 0 and values of
    // $100000 or more are kept.
    Case const cases[] = {
        { "a value from $39DE2 up stays in the JP half", 0x1E28, "139de2" },
        { "a value in a JP stretch moves", 0x1E2C, "a42e" },
        { "0 stays 0", 0x000A90, "0" },
        { "a value of $100000 or more is unchanged", 0x1E24, "55667788" },
        { "a missing word names the translated position", 0x0FFFFE, "truncated ROM word at $200000" },
    };
    for (auto const& c : cases) {
        auto pointer = read_pointer(canonical, c.position, TEST_LAYOUT);
        EXPECT_EQ(pointer ? fmt::format("{:x}", *pointer) : pointer.error(), c.expected) << c.name;
    }
    rom::RomImage const& us = fixture::default_fixture();
    // On a US image with no layout given, read_pointer gives the same value as a plain long read.
    for (std::uint64_t at : { 0x100u, 0x43222u, 0x9748u })
        EXPECT_EQ(*read_pointer(us, at), *rom::read_long_u64(us, at));
}

} // namespace regions_cases
