/*
 * Tests PlayerAssets::load on the default fixture and on edited copies. Each of the 202 frames
 * gets a mapping, cells, a DMA transfer list and art ranges. Frames 64 and 182 show tiles that
 * only another frame's transfers wrote. add_short_list and use_list add a one-tile transfer list
 * after the fixture's list and point a frame's descriptor at it. load_variant re-forges the
 * checksum of an edited image so the load gets past the region check to the check under test.
 * Other tests read a list ending at the top of video memory and compare describe() with a golden
 * file.
 */
#include "player_assets/assets.h"

#include "fixture/default_fixture.h"
#include "fixture/player_data.h"
#include "support/bytes.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace quillon::player_assets {
namespace {

using player_animation::FRAME_DESCRIPTORS;
using test_support::put_word;

// A second transfer list after the fixture's one: only tile 1 from the same art.
constexpr std::uint64_t SHORT_LIST = fixture::PLAYER_DMA_FIRST + 10;

// The fixture's first 10-byte record is copied, then its length word is set to 16 words, low byte
// first. 16 words are 32 bytes, one tile.
void add_short_list(rom::RomImage& rom)
{
    for (int i = 0; i < 10; ++i)
        rom[SHORT_LIST + i] = rom[fixture::PLAYER_DMA_FIRST + i];
    rom[SHORT_LIST] = 16, rom[SHORT_LIST + 1] = 0;
}

void use_list(rom::RomImage& rom, unsigned frame, std::uint64_t list)
{
    // Each frame descriptor is 4 bytes. Its second word is the list's offset from
    // FRAME_DESCRIPTORS, so frame 3's list word sits at FRAME_DESCRIPTORS + 14.
    put_word(rom, FRAME_DESCRIPTORS + 4 * frame + 2, static_cast<std::uint16_t>(list - FRAME_DESCRIPTORS));
}

// Broken variants go through the load as they are; the CRC no longer matches,
// so the region check is passed by forging it again.
Result<PlayerAssets> load_variant(rom::RomImage rom)
{
    // The image is brought to ROM_SIZE before the checksum is forged over it.
    rom.resize(rom::ROM_SIZE);
    fixture::forge_crc(rom, 0x5381506f);
    return PlayerAssets::load(rom);
}

TEST(PlayerAssets, FixtureFrames)
{
    auto assets = PlayerAssets::load(fixture::default_fixture());
    ASSERT_TRUE(assets.has_value()) << assets.error();
    ASSERT_EQ(assets->frames.size(), 202u);
    // Frame n uses mapping n % 3, and these are the cell counts of mappings 0, 1 and 2.
    std::size_t const cells_of_mapping[] = { 1, 23, 4 };
    for (unsigned n = 0; n < 202; ++n) {
        auto const& f = assets->frames[n];
        EXPECT_EQ(f.frame, n);
        EXPECT_EQ(f.mapping_index, n % 3);
        EXPECT_EQ(f.cells.size(), cells_of_mapping[n % 3]) << n;
        // Only frames 64 and 182 rely on tiles that another frame's transfers wrote.
        EXPECT_EQ(f.retains_dma, n == 64 || n == 182) << n;
        EXPECT_EQ(f.dma, (Range { fixture::PLAYER_DMA_FIRST, fixture::PLAYER_DMA_FIRST + 10 }));
        EXPECT_EQ(f.art.size(), 1u);
    }
    // Frame 64 takes its tiles from the frame before it. Frame 182 takes them from a later frame,
    // 191.
    EXPECT_EQ(assets->frames[64].retained_from, 63u);
    EXPECT_EQ(assets->frames[182].retained_from, 191u);
    // Mapping 1's second piece: 4 x 4 from tile $14, flipped, at (0, -16).
    auto const& f1 = assets->frames[1];
    // The pair is the first and end cell index. Cells 4 to 19 are the 16 cells of the 4 x 4 piece.
    EXPECT_EQ(f1.pieces[1].cells, (std::pair<std::size_t, std::size_t> { 4, 20 }));
    // Flipped, the first cell of a 4-wide piece at x 0 sits in its rightmost column: 0 + 8 * 3 =
    // 24.
    EXPECT_EQ(f1.cells[4].x, 24);
    EXPECT_EQ(f1.cells[4].y, -16);
    EXPECT_TRUE(f1.cells[4].hflip);
    EXPECT_EQ(f1.cells[4].line, 1);
    // Extra frames pair a number with a frame that has no frame index of its own.
    ASSERT_EQ(assets->extra_frames.size(), 2u);
    EXPECT_EQ(assets->extra_frames[0].first, 29);
    EXPECT_EQ(assets->extra_frames[0].second.retained_from, 132u);
    EXPECT_FALSE(assets->extra_frames[0].second.frame.has_value());
    EXPECT_EQ(assets->extra_frames[1].first, 31);
    EXPECT_EQ(assets->extra_frames[1].second.retained_from, 182u);
    EXPECT_EQ(assets->tables->animations.size(), 76u);
}

TEST(PlayerAssets, RetainedTransfers)
{
    // Frame 64 shows tiles only frame 63 wrote; frame 65 does not see them.
    rom::RomImage rom = fixture::default_fixture();
    add_short_list(rom);
    // Frame 64 (mapping 1, 23 cells) gets only one tile from its own list, yet it still loads
    // because frame 63's transfers remain.
    use_list(rom, 64, SHORT_LIST);
    use_list(rom, 65, SHORT_LIST);
    // The descriptor's first word is the mapping index. Frame 65 is given mapping 1, but it keeps
    // nothing from frame 64, so tile $10 is missing.
    put_word(rom, FRAME_DESCRIPTORS + 4 * 65, 1);
    auto assets = load_variant(rom);
    ASSERT_FALSE(assets.has_value());
    EXPECT_EQ(assets.error(), "player frame 65 missing tile $10 byte 0");

    // Frame 182 shows tiles that only frame 191's list writes.
    rom::RomImage later = fixture::default_fixture();
    add_short_list(later);
    use_list(later, 182, SHORT_LIST);
    // Frame 182 normally uses mapping 2. It is switched to mapping 1 with the one-tile list and
    // still loads through frame 191's transfers.
    put_word(later, FRAME_DESCRIPTORS + 4 * 182, 1);
    auto loaded = load_variant(later);
    ASSERT_TRUE(loaded.has_value()) << loaded.error();
    // Its art is only the 32 bytes its own short list copies, starting where frame 0's art starts.
    EXPECT_EQ(loaded->frames[182].art,
              (std::vector<Range> { { loaded->frames[0].art[0].first, loaded->frames[0].art[0].first + 32 } }));
    // The same edit on frame 181 fails, because frame 181 retains nothing.
    use_list(later, 181, SHORT_LIST);
    put_word(later, FRAME_DESCRIPTORS + 4 * 181, 1);
    EXPECT_EQ(load_variant(later).error(), "player frame 181 missing tile $10 byte 0");
}

TEST(PlayerAssets, BrokenDataFailsWithItsMessage)
{
    struct Case {
        char const* name;
        void (*edit)(rom::RomImage&);
        char const* message;
    };
    // R is the first byte of the fixture's first transfer record: the length at +0, the $97 check
    // byte at +2, the source from +3 and the destination at +6.
    constexpr std::uint64_t R = fixture::PLAYER_DMA_FIRST;
    Case const cases[] = {
        { "mapping 959", [](rom::RomImage& r) { put_word(r, FRAME_DESCRIPTORS + 8, 959); },
          "invalid player mapping index" },
        { "list below the table", [](rom::RomImage& r) { use_list(r, 3, R - 2); },
          "player DMA record outside transfer table" },
        { "list past the table", [](rom::RomImage& r) { use_list(r, 3, DMA_LAST + 2); },
          "player DMA record outside transfer table" },
        { "register", [](rom::RomImage& r) { r[R + 2] = 0x96; }, "invalid player DMA register" },
        { "zero length", [](rom::RomImage& r) { r[R] = 0, r[R + 1] = 0; },
          "odd destination or oversized player DMA transfer" },
        { "odd destination", [](rom::RomImage& r) { r[R + 7] |= 1; },
          "odd destination or oversized player DMA transfer" },
        { "one word past video memory",
          [](rom::RomImage& r) {
              // The destination is set so the transfer ends one word past 65536. A 16-word length
              // gives 65536 - 32 + 2 = 65506, ending at 65538.
              put_word(r, R + 6, static_cast<std::uint16_t>(65536 - (r[R] | r[R + 1] << 8) * 2 + 2));
          },
          "odd destination or oversized player DMA transfer" },
        { "source past the image", [](rom::RomImage& r) { r[R + 3] = 0x7F; }, "player DMA outside ROM" },
        { "missing tile", [](rom::RomImage& r) { r[R] = 16, r[R + 1] = 0; }, "player frame 1 missing tile $10 byte 0" },
    };
    for (auto const& c : cases) {
        rom::RomImage rom = fixture::default_fixture();
        c.edit(rom);
        auto assets = load_variant(rom);
        ASSERT_FALSE(assets.has_value()) << c.name;
        EXPECT_EQ(assets.error(), c.message) << c.name;
    }
    // The limits themselves are accepted.
    rom::RomImage edge = fixture::default_fixture();
    // Mapping index 958 is accepted, while 959 above is rejected.
    put_word(edge, FRAME_DESCRIPTORS + 8, 958);
    EXPECT_TRUE(load_variant(edge).has_value());
}

TEST(PlayerAssets, ATransferEndingAtTheTopOfVideoMemory)
{
    rom::RomImage rom = fixture::default_fixture();
    add_short_list(rom);                    // 32 bytes
    // Zeroing the fixture record's last byte makes its list continue into the short list placed
    // right after it.
    rom[fixture::PLAYER_DMA_FIRST + 9] = 0; // the fixture's list goes on into it
    // 32 bytes at 65536 - 32 end exactly at the top of video memory, which is accepted.
    put_word(rom, SHORT_LIST + 6, 65536 - 32);
    auto list = read_player_dma_list(rom, 0);
    ASSERT_TRUE(list.has_value()) << list.error();
    EXPECT_EQ(list->transfers.size(), 2u);
    // The list ends after the second 10-byte record.
    EXPECT_EQ(list->end, SHORT_LIST + 10);
    EXPECT_EQ(list->transfers[1].destination, 65536u - 32);
}

TEST(PlayerAssets, DescribeMatchesTheGoldenText)
{
    auto assets = PlayerAssets::load(fixture::default_fixture());
    ASSERT_TRUE(assets.has_value()) << assets.error();
    std::string text = assets->describe();
    std::ifstream golden(PLAYER_GOLDEN_DIR "/describe.txt");
    std::stringstream expected;
    expected << golden.rdbuf();
    // With QUILLON_UPDATE_GOLDEN set, the golden file is rewritten with the current text and the
    // test returns without comparing.
    if (std::getenv("QUILLON_UPDATE_GOLDEN")) {
        std::ofstream(PLAYER_GOLDEN_DIR "/describe.txt") << text;
        return;
    }
    EXPECT_EQ(text, expected.str());
}

} // namespace
} // namespace quillon::player_assets
