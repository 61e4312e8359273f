// The cliff's count-driven picture and the credits scene's floor, wave, roll and runner.

#include "ending/cliff.h"
#include "ending/ending.h"
#include "ending/scene.h"
#include "fixture/default_fixture.h"
#include "fixture/sprite_mappings.h"
#include "front_vdp/loaders.h"
#include "render/fade.h"
#include "rom/reader.h"

#include <gtest/gtest.h>

namespace quillon {
namespace {

using ending::Cliff;
using ending::EndingScene;

// Builds the default fixture image; every test takes its ROM from here, so creation, palette reads
// and mapping lookups all see the same bytes.
rom::RomBytes fx() { return fixture::default_fixture(); }

// Creates a cliff and steps it through each count from 1 to count in order, so state that moves
// per count, such as the colour cycle, builds up step by step; a count of 0 returns the cliff as
// created.
Cliff cliff_at(std::uint32_t count)
{
    auto cliff = Cliff::create(fx());
    EXPECT_TRUE(cliff.has_value()) << (cliff ? "" : cliff.error());
    for (std::uint32_t c = 1; c <= count; ++c)
        cliff->step(c);
    return std::move(*cliff);
}

// Entries filled from 6 on by following the links.
unsigned filled_entries(vdp::Vdp const& screen)
{
    unsigned filled = 0;
    // Counts the unbroken run of non-zero entries from entry 6, past the fixed sprites in 0 to 5,
    // stopping at the first all-zero entry or the table's end; link bytes are not read, so a gap
    // ends the count.
    for (unsigned i = 6; i < vdp::Vdp::SPRITE_COUNT && screen.sat[i] != std::array<std::uint16_t, 4> {}; ++i)
        ++filled;
    return filled;
}

TEST(Cliff, PanSlidesThePictureIntoPlace)
{
    struct Case {
        std::uint32_t count;
        std::int16_t scroll;
    };
    // The expected scrolls fit -80 + (count - 78) × 80 / 256, truncated: 94 gives -80 + 5 = -75,
    // 333 gives -80 + 79 = -1, and from 334 the picture rests at 0.
    for (auto [count, scroll] : { Case { 0, -80 }, Case { 77, -80 }, Case { 78, -80 }, Case { 94, -75 },
                                  Case { 333, -1 }, Case { 334, 0 }, Case { 2000, 0 } }) {
        auto cliff = Cliff::create(fx()).value();
        // One step with the target count is enough, so the pan comes from the count passed, not
        // from how many steps came before.
        cliff.step(count);
        EXPECT_EQ(cliff.screen().line_scroll[0].plane_a, scroll) << count;
        EXPECT_EQ(cliff.screen().line_scroll[223].plane_a, scroll) << count;
    }
}

TEST(Cliff, PaletteFadesInFlashesAndReturns)
{
    auto const set = front_vdp::read_palette_set(fx(), ending::CLIFF_PALETTE_SET).value();
    auto cliff = Cliff::create(fx()).value();
    std::array<std::uint16_t, 64> const black {};
    for (std::uint32_t c = 1; c <= 32; ++c)
        cliff.step(c);
    EXPECT_EQ(cliff.screen().cram, black);

    // Seven steps from 33 to 46, one every two counts, then the full palette at 47.
    int changes = 0;
    for (std::uint32_t c = 33; c <= 46; ++c) {
        auto const before = cliff.screen().cram;
        cliff.step(c);
        changes += cliff.screen().cram != before;
        EXPECT_EQ(cliff.screen().cram != before, c % 2 == 0) << c;
    }
    EXPECT_EQ(changes, 7);
    EXPECT_NE(cliff.screen().cram, cliff.target_palette()) << "half faded at 46";
    cliff.step(47);
    EXPECT_EQ(cliff.screen().cram, cliff.target_palette());
    // Colours 8..12 of line 2 rotate every fourth count; the rest stay the set's.
    EXPECT_EQ(cliff.target_palette()[0], set[0]);
    // Entry 47 lies just past the rotated span 40 to 44, so, like entry 0, it must equal the set
    // unchanged.
    EXPECT_EQ(cliff.target_palette()[47], set[47]);

    for (std::uint32_t c = 48; c <= 1051; ++c)
        cliff.step(c);
    // By count 1051 the palette has flashed: entries 0 to 31 are 0 and entries 32 to 63 are all
    // 0x0EEE.
    for (unsigned i = 0; i < 64; ++i)
        EXPECT_EQ(cliff.screen().cram[i], i < 32 ? 0x000 : 0x0EEE) << i;
    for (std::uint32_t c = 1052; c <= 1107; ++c)
        cliff.step(c);
    EXPECT_NE(cliff.screen().cram, cliff.target_palette()) << "seven steps of eight counts are not enough";
    // The full palette returns at count 1108, the same update on which the timeline test expects
    // the pages to begin.
    cliff.step(1108);
    EXPECT_EQ(cliff.screen().cram, cliff.target_palette());
}

TEST(Cliff, ColourCycleRotatesFiveColoursLeft)
{
    auto const set = front_vdp::read_palette_set(fx(), ending::CLIFF_PALETTE_SET).value();
    auto const cliff = cliff_at(4); // counts 0 and 4: two rotations
    for (unsigned k = 0; k < 5; ++k)
        EXPECT_EQ(cliff.target_palette()[40 + k], set[40 + (k + 2) % 5]) << k;
}

TEST(Cliff, ParticlesAppearTwoCountsApartAndFillTheTableInOrder)
{
    auto const drifter = fixture::fixture_sprite_mapping(ending::DRIFTER_MAPPING).pieces.size();
    auto const particle = fixture::fixture_sprite_mapping(ending::PARTICLE_MAPPING).pieces.size();
    struct Case {
        std::uint32_t count;
        std::size_t particles;
    };
    // Particles appear from count 334, one every two counts, and stop at 31: 394 = 334 + 2 × 30
    // brings the 31st, and 900 still has 31.
    for (auto [count, particles] :
         { Case { 333, 0 }, Case { 334, 1 }, Case { 336, 2 }, Case { 393, 30 }, Case { 394, 31 }, Case { 900, 31 } }) {
        auto cliff = Cliff::create(fx()).value();
        cliff.step(count);
        // The drifter's pieces plus each particle's pieces, capped at 74, the room left after the
        // six fixed sprites; before 334 nothing is drawn past entry 5.
        std::size_t const expected = count < 334 ? 0 : std::min<std::size_t>(drifter + particles * particle, 74);
        ASSERT_EQ(filled_entries(cliff.screen()), expected) << count;
        auto const& sat = cliff.screen().sat;
        // The low byte of each entry's second word links to entry i + 1, and the last filled entry
        // links to 0, ending the chain.
        for (std::size_t i = 6; i < 6 + expected; ++i)
            EXPECT_EQ(sat[i][1] & 0xFF, i + 1 == 6 + expected ? 0u : i + 1) << count << " entry " << i;
    }
    // The drifter's first piece: x + (t >> 3) + 144, y + (t >> 2), palette and priority added.
    auto cliff = Cliff::create(fx()).value();
    // Here t is 374 - 334 = 40, so the piece sits 40 >> 3 = 5 right and 40 >> 2 = 10 down; both
    // coordinates get 128 added and are kept to nine bits.
    cliff.step(334 + 40);
    auto const piece = fixture::fixture_sprite_mapping(ending::DRIFTER_MAPPING).pieces.front();
    auto const& first = cliff.screen().sat[6];
    EXPECT_EQ(first[0], (piece.y_offset + 10 + 128) & 0x1FF);
    EXPECT_EQ(first[2], static_cast<std::uint16_t>(piece.attributes + 0x6000));
    EXPECT_EQ(first[3], (piece.x_offset + 5 + 144 + 128) & 0x1FF);
    // The fixed sprites stay in entries 0 to 5.
    EXPECT_EQ(cliff.screen().sat[0], rom::read_words<4>(fx(), ending::FIXED_SPRITES).value());
}

TEST(Cliff, AMappingWithTooManyPiecesIsRefused)
{
    // The drifter pointed at a mapping of 75 pieces: one more than the sprite table leaves room for.
    auto with_pieces = [](std::size_t count) {
        auto rom = fixture::default_fixture();
        std::uint64_t const at = 0x52F00;
        // The drifter's mapping-table entry is rewritten below as a big-endian 16-bit offset from
        // the table's start to this address.
        auto const offset = static_cast<std::uint16_t>(at - rom::SPRITE_MAPPING_TABLE);
        auto const entry = rom::SPRITE_MAPPING_TABLE + 2 * ending::DRIFTER_MAPPING;
        rom[entry] = std::uint8_t(offset >> 8);
        rom[entry + 1] = std::uint8_t(offset);
        // Pieces are six bytes from at + 4; byte 5 of each is 0 except on the last, which is 1, so
        // the mapping reads as exactly count pieces.
        for (std::size_t i = 0; i < count; ++i)
            rom[at + 4 + 6 * i + 5] = i + 1 == count ? 1 : 0;
        return rom;
    };
    // 74 pieces exactly fill the room after the fixed sprites and are accepted; 75 make create
    // fail.
    EXPECT_TRUE(Cliff::create(with_pieces(74)).has_value());
    EXPECT_FALSE(Cliff::create(with_pieces(75)).has_value());
}

std::vector<std::vector<std::uint8_t>> credit_lines(std::size_t count)
{
    std::vector<std::vector<std::uint8_t>> lines;
    for (std::size_t i = 0; i < count; ++i)
        lines.emplace_back(19, std::uint8_t('A' + i % 26));
    return lines;
}

TEST(EndingScene, FloorAndWindowAreSetUp)
{
    auto const lines = credit_lines(2);
    auto const scene = EndingScene::setup(fx(), lines).value();
    auto const& screen = scene.screen();
    // Three rows of 64 cells, 128 bytes apart: the first is 0x2140 plus a byte read backwards from
    // FLOOR_PATTERN_END, repeating every eight columns (x = 0 and x = 8 read the same byte); the
    // two below are constant.
    for (std::uint16_t x = 0; x < 64; ++x) {
        std::uint8_t const b = fx()[ending::FLOOR_PATTERN_END - x % 8];
        EXPECT_EQ(screen.read_word(0xEA00 + 2 * x), 0x2140 + b) << x;
        EXPECT_EQ(screen.read_word(0xEA80 + 2 * x), 0x21F2);
        EXPECT_EQ(screen.read_word(0xEB00 + 2 * x), 0x21F3);
    }
    for (int line : { 0, 32, 33, 189, 190, 223 })
        EXPECT_EQ(screen.line_scroll[line].plane_a, line >= 33 && line <= 189 ? 0 : 256) << line;
    EXPECT_EQ(screen.cram, front_vdp::read_palette_set(fx(), ending::SCENE_PALETTE_SET).value());
}

TEST(EndingScene, CreditLinesArePlacedTwoRowsApartAndWrapAfter32)
{
    auto const lines = credit_lines(34);
    auto scene = EndingScene::setup(fx(), lines).value();
    auto const font = front_vdp::read_font_map(fx(), lines[0]).value();
    // Each line takes two rows of 64 cells, 256 bytes, so line n starts at 0xC000 + 256 × n + 20;
    // its cells carry bit 15, and the three rows below are written as blank cells with bit 15.
    scene.render(1, 0, false, 112);
    EXPECT_EQ(scene.lines_written(), 1u);
    EXPECT_EQ(scene.screen().read_word(0xC000 + 20), font[0] | 0x8000);
    EXPECT_EQ(scene.screen().read_word(0xC000 + 20 + 2 * 18), font[18] | 0x8000);
    EXPECT_EQ(scene.screen().read_word(0xC000 + 18), 0) << "column 9 stays empty";
    for (int row = 1; row <= 3; ++row)
        EXPECT_EQ(scene.screen().read_word(std::uint16_t(0xC000 + 20 + 128 * row)), 0x8000) << row;

    scene.render(33, 0, false, 112);
    EXPECT_EQ(scene.lines_written(), 33u);
    auto const line32 = front_vdp::read_font_map(fx(), lines[32]).value();
    EXPECT_EQ(scene.screen().read_word(0xC000 + 20), line32[0] | 0x8000) << "line 32 takes line 0's rows";
    // Its blank rows below clear line 1's row, long rolled off the window by then.
    EXPECT_EQ(scene.screen().read_word(0xC000 + 256 + 20), 0x8000);
    auto const line2 = front_vdp::read_font_map(fx(), lines[2]).value();
    EXPECT_EQ(scene.screen().read_word(0xC000 + 512 + 20), line2[0] | 0x8000);
    // A short line leaves its missing cells blank.
    std::vector<std::vector<std::uint8_t>> short_line { std::vector<std::uint8_t>(3, 'A') };
    auto short_scene = EndingScene::setup(fx(), short_line).value();
    short_scene.render(1, 0, false, 112);
    EXPECT_EQ(short_scene.screen().read_word(0xC000 + 20 + 2 * 3), 0x8000);
}

TEST(EndingScene, RollFloorWaveAndRunnerFollowTheFrame)
{
    auto const lines = credit_lines(1);
    auto scene = EndingScene::setup(fx(), lines).value();
    auto const sine = rom::read_sine_table(fx()).value();
    std::int32_t wave = 0;
    for (std::uint32_t frame = 1; frame <= 40; ++frame) {
        auto const previous = scene.screen().line_scroll;
        // The last argument, 112 + frame, places the runner; with a second argument of 100 the
        // vertical scroll stays 404 on every frame.
        scene.render(1, 100, false, 112 + frame);
        auto const& screen = scene.screen();
        EXPECT_EQ(screen.vertical_scroll[0], 404);
        auto const s = static_cast<std::int16_t>(sine[(256 + 576 * frame) % 1024]);
        wave += 4 * s + (s >> 2);
        EXPECT_EQ(screen.line_scroll[159].plane_b, std::int16_t((wave >> 16) - 16)) << frame;
        EXPECT_EQ(screen.line_scroll[31].plane_b, previous[32].plane_b) << "the wave moves up a line";
        // Two floor bands scroll left at 1.5 and 2.5 pixels a frame, rounding up: frame 1 gives -2
        // and -3, frame 2 gives -3 and -5.
        EXPECT_EQ(screen.line_scroll[160].plane_b, std::int16_t(-((3 * std::int32_t(frame) + 1) / 2))) << frame;
        EXPECT_EQ(screen.line_scroll[168].plane_b, std::int16_t(-((5 * std::int32_t(frame) + 1) / 2))) << frame;
        EXPECT_EQ(screen.line_scroll[169].plane_b, 0);
        // The runner: mapping 938 + (frame >> 3) & 3 at x + c, y + 162.
        auto const runner = fixture::fixture_sprite_mapping(std::uint16_t(938 + ((frame >> 3) & 3)));
        auto const& piece = runner.pieces.front();
        EXPECT_EQ(screen.sat[6][3], (piece.x_offset + 112 + std::int32_t(frame) + 128) & 0x1FF);
        EXPECT_EQ(screen.sat[6][0], (piece.y_offset + 162 + 128) & 0x1FF);
        EXPECT_EQ(screen.sat[6][2], std::uint16_t(piece.attributes + 0x200));
    }
}

TEST(EndingScene, TheFadeFlagBrightensLineOneTowardTheRollPalette)
{
    auto const lines = credit_lines(1);
    auto scene = EndingScene::setup(fx(), lines).value();
    auto const roll = rom::read_words<16>(fx(), ending::ROLL_PALETTE).value();
    auto const start = scene.screen().cram;
    // With the flag set the palette moves on every fourth render only: the fourth moves colours 16
    // to 31 one fade_step toward the roll palette and leaves colour 0 alone.
    for (int i = 0; i < 3; ++i)
        scene.render(1, 0, true, 112);
    EXPECT_EQ(scene.screen().cram, start) << "only every fourth render";
    scene.render(1, 0, true, 112);
    for (unsigned i = 0; i < 16; ++i)
        EXPECT_EQ(scene.screen().cram[16 + i], render::fade_step(start[16 + i], roll[i])) << i;
    EXPECT_EQ(scene.screen().cram[0], start[0]);
    // 32 more renders give eight more steps, nine in all, enough for line one to reach the roll
    // palette masked to 0x0EEE.
    for (int i = 0; i < 8 * 4; ++i)
        scene.render(1, 0, true, 112);
    for (unsigned i = 0; i < 16; ++i)
        EXPECT_EQ(scene.screen().cram[16 + i], roll[i] & 0x0EEE) << i;
}

} // namespace
} // namespace quillon
