/*
 * Checks the title picture that the front VDP loaders build from the default fixture ROM. The
 * tests read back the built VDP's palette, name-table words, sprite links and expanded one-bit
 * art, then the logo animation offsets. They also check the exact error text when the ROM is
 * damaged or cut short, and the checksum of a rendered frame. build_test_screen does all the
 * building, and the tests only inspect its result. Every damaged case writes into its own copy of
 * the fixture, so no damage leaks into later cases.
 */
#include "fixture/default_fixture.h"
#include "fixture/front_screens.h"
#include "fixture/text_data.h"
#include "render/fade.h"
#include "render/frame.h"
#include "front_vdp/loaders.h"
#include "front_vdp/logo.h"
#include "support/bytes.h"
#include "test_screen.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace quillon::front_vdp {
namespace {

namespace screens = fixture::front_screens;
using test_support::long_at;
using test_support::put_long;
using test_support::put_word;

TEST(FixtureScreen, TheTitlePictureLoadsFromTheFixture)
{
    auto const& rom = fixture::default_fixture();
    auto built = build_test_screen(rom);
    ASSERT_TRUE(built) << built.error();
    vdp::Vdp const& vdp = *built;

    // CRAM must equal palette set 2 read directly, so the builder's later steps never overwrote a
    // colour.
    EXPECT_EQ(vdp.cram, read_palette_set(rom, 2).value());
    // "NINJA": the N's top-left cell is gradient band 1 on palette line 2; the middle of its second row is empty.
    EXPECT_EQ(vdp.read_word(0xE420), 0x4000 + screens::LOGO_FIRST_TILE + 1);
    // One 128-byte row down and one word across lands in the N's hollow, which must hold the first
    // logo tile with no band added.
    EXPECT_EQ(vdp.read_word(0xE420 + 128 + 2), 0x4000 + screens::LOGO_FIRST_TILE);
    EXPECT_EQ(vdp.read_word(0xE420 + 3 * 128), 0x4000 + screens::LOGO_FIRST_TILE + 4);
    // "PRESS START" through the font map, palette line 1.
    uint16_t p_tile = fixture::text_data::FONT_FIRST_TILE + fixture::text_data::FONT_CHARACTERS.find('P');
    // Row 21, column 14, at 128 bytes a row and 2 bytes a cell; the tile is the font's first tile
    // plus the index of 'P' in FONT_CHARACTERS.
    EXPECT_EQ(vdp.read_word(0xC000 + 21 * 128 + 14 * 2), 0x2000 + p_tile);
    // The logo's six records then sixteen stars, linked in order.
    EXPECT_EQ(vdp.sat[0][1] & 0x7F, 1);
    // Record 6, just after the six logo records, is the first star and carries SPRITE_FIRST_TILE.
    EXPECT_EQ(vdp.sat[6][2], 0x6000 + screens::SPRITE_FIRST_TILE);
    // Record 21 = 6 + 16 - 1 is the last star, and its zero link ends the chain.
    EXPECT_EQ(vdp.sat[21][1] & 0x7F, 0);
    // One-bit art: the moon's tiles are colour 15, the stars' colour 13.
    bool moon_lit = false;
    // Scans the four moon tiles at 32 bytes each; any 0xFF byte is two colour-15 pixels, which
    // shows the art was expanded into VRAM.
    for (unsigned i = 0; i < 32 * 4; ++i)
        moon_lit |= vdp.vram[screens::MOON_ART_TILE * 32 + i] == 0xFF;
    EXPECT_TRUE(moon_lit);
    // Second star tile, pixel row 3 at 4 bytes a row, second byte: 0x0D pairs a blank pixel with a
    // colour-13 one.
    EXPECT_EQ(vdp.vram[(screens::STAR_ART_TILE + 1) * 32 + 3 * 4 + 1], 0x0D);
}

TEST(FixtureScreen, AnimateLogoMovesOnlyTheSixteenSprites)
{
    auto const& rom = fixture::default_fixture();
    // Zero offsets give the reference positions that the shifted call is compared against.
    auto still = animate_logo(rom, 0, 0).value();
    auto moved = animate_logo(rom, 32, -64).value();
    EXPECT_EQ(moved.records, still.records);
    EXPECT_EQ(moved.sprites[15][0], still.sprites[15][0] + 32);
    // The cast makes the expected value wrap like the stored 16-bit word if the position is below
    // 64.
    EXPECT_EQ(moved.sprites[15][3], uint16_t(still.sprites[15][3] - 64));
    // Word 2 is not shifted by either offset.
    EXPECT_EQ(moved.sprites[15][2], still.sprites[15][2]);
}

TEST(FixtureScreen, BrokenLogoDataReportsItsMessageAndKeepsWhatWasWritten)
{
    struct Case {
        std::string name;
        std::function<void(rom::RomImage&)> damage;
        std::string message;
    };
    std::vector<Case> cases {
        { "byte map 1 runs past the end",
          [](rom::RomImage& image) {
              // A fake map header 32 bytes before the image's end, whose sizes ask for more than
              // remains; map 1's pointer is then aimed at it.
              put_long(image, 0xFFFE0, 0x40000003);
              put_word(image, 0xFFFE6, 39);
              put_word(image, 0xFFFE8, 27);
              put_long(image, 0x3E1B4, 0xFFFE0);
          },
          "logo map 1 truncated" },
        { "byte map 0's header is cut off", [](rom::RomImage& image) { put_long(image, 0x3E1B0, 0xFFFFA); },
          "truncated ROM word at $100000" },
        { "colour-13 art runs past the end",
          [](rom::RomImage& image) {
              // An art header 16 bytes before the end whose counts run past it; the error names
              // this header's address.
              put_word(image, 0xFFFF0, 0x180);
              put_word(image, 0xFFFF2, 3);
              put_long(image, 0x3E1C0, 0xFFFF0);
          },
          "1bpp art $0ffff0 truncated" },
        { "colour-15 art points past the end", [](rom::RomImage& image) { put_long(image, 0x3E1BC, 0x200000); },
          "truncated ROM word at $200000" },
        { "the logo tile stream refers back before its start",
          [](rom::RomImage& image) {
              // The tile block's address is read from its pointer, so the damage lands wherever
              // the fixture stores the block.
              uint32_t block = long_at(image, 0x3E1AC);
              image[block + 6] = 0x80; // first flag bit set: a back-reference first
          },
          "back-reference precedes decoded data" },
    };
    // The map 0 case aims its pointer six bytes before the end, so reading its header hits the
    // word at $100000.
    for (auto const& c : cases) {
        rom::RomImage image = fixture::default_fixture();
        c.damage(image);
        vdp::Vdp vdp;
        auto placed = place_logo_map(vdp, image);
        ASSERT_FALSE(placed) << c.name;
        EXPECT_EQ(placed.error(), c.message) << c.name;
    }

    // The map 1 failure comes after the colour-13 art, the tile block and map 0 went in.
    rom::RomImage image = fixture::default_fixture();
    // Reruns the map 1 damage to see what reached VRAM before the failure.
    cases[0].damage(image);
    vdp::Vdp vdp;
    ASSERT_FALSE(place_logo_map(vdp, image));
    EXPECT_EQ(vdp.vram[(screens::STAR_ART_TILE + 1) * 32 + 3 * 4 + 1], 0x0D);
    // Row 27 of the map at 0xC000 is nonzero, so map 0 was written in full before map 1 failed.
    EXPECT_NE(vdp.read_word(0xC000 + 27 * 128), 0) << "map 0's bottom row";
    EXPECT_EQ(vdp.vram[screens::MOON_ART_TILE * 32 + 32 + 12], 0) << "the colour-15 art never came";
}

TEST(FixtureScreen, ShortImagesFailTheLogoReaders)
{
    auto const& rom = fixture::default_fixture();
    vdp::Vram vram {};
    // Each RomBytes views only a prefix of the fixture, so the reader meets the end at that length
    // and reports where it stopped.
    rom::RomBytes cut_stream(rom.data(), 0x49E48);
    EXPECT_EQ(read_logo_map(vram, cut_stream, 0).error(), "truncated data at $049e48");
    rom::RomBytes cut_map(rom.data(), 0x49E3D);
    // An odd length leaves the word at 0x49E3C with only one byte, so that word read fails.
    EXPECT_EQ(read_logo_map(vram, cut_map, 0).error(), "truncated ROM word at $049e3c");
    rom::RomBytes cut_records(rom.data(), 0x78F0);
    EXPECT_EQ(animate_logo(cut_records, 0, 0).error(), "truncated ROM word at $0078f0");
    rom::RomBytes cut_pointer(rom.data(), 0x3E1AE);
    EXPECT_EQ(decode_logo_map(vram, cut_pointer).error(), "truncated ROM word at $03e1ae");
}

} // namespace
} // namespace quillon::front_vdp

namespace quillon::front_vdp {
namespace {

TEST(FixtureScreen, TheRenderedTitlePictureMatchesItsChecksum)
{
    auto built = build_test_screen(fixture::default_fixture());
    ASSERT_TRUE(built) << built.error();
    render::Frame frame;
    // Zero fade steps render at full brightness.
    built->render(frame, render::Fade::out(0));
    // The picture is written beside the test for a look (docs/images holds a PNG of it).
    auto written = frame.write_ppm_file("vdp_title_screen.ppm");
    ASSERT_TRUE(written) << written.error();
    EXPECT_EQ(frame.checksum(), 1132552006873491664u);

    // Fourteen steps must give a frame identical to a default-constructed one.
    built->render(frame, render::Fade::out(14));
    render::Frame black;
    EXPECT_EQ(frame.checksum(), black.checksum()) << "faded out by 14 steps";
}

} // namespace
} // namespace quillon::front_vdp
