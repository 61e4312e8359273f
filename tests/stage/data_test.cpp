/*
 * Tests the stage data loader: decode_layout_rle token by token, StageData::load on fixture stages
 * and on patched fixture copies, runtime flag gathering, pattern layouts, camera bounds from part
 * record words, metatile table sizing and the layout edit log. Patched data goes into free space
 * at SCRATCH and is reached by rewriting the pointer that led to the original, so the rest of the
 * stage loads unchanged.
 */
#include "fixture/stage_plan.h"
#include "stage/data.h"
#include "support.h"

#include <gtest/gtest.h>

namespace quillon::stage {
namespace {

using namespace test;

rom::RomImage image_with(std::vector<std::uint8_t> const& stream)
{
    // Puts the stream at offset 0 and pads 16 bytes of 0xEE after it, so a decoder that overruns
    // its stream reads filler instead of hitting the image end.
    rom::RomImage rom(stream.size() + 16, 0xEE);
    std::copy(stream.begin(), stream.end(), rom.begin());
    return rom;
}

// Encodes total bytes of value as run tokens of at most 255 each, a count byte n − 1 then the
// value, so 300 becomes {254, v, 44, v}.
std::vector<std::uint8_t> runs(std::size_t total, std::uint8_t value)
{
    std::vector<std::uint8_t> stream;
    while (total > 0) {
        std::size_t n = std::min<std::size_t>(total, 255);
        stream.push_back(static_cast<std::uint8_t>(n - 1));
        stream.push_back(value);
        total -= n;
    }
    return stream;
}

TEST(LayoutRle, Tokens)
{
    struct Case {
        char const* name;
        std::vector<std::uint8_t> stream;
        std::size_t length;
        std::uint64_t end;
        bool truncated;
    };
    std::vector<std::uint8_t> literal256 = { 0xFF, 0x00 };
    literal256.resize(2 + 256, 7);
    literal256.insert(literal256.end(), { 0xFF, 0xFF });
    auto full = runs(8192, 1);
    full.insert(full.end(), { 0xFF, 0xFF });
    auto over = runs(8193, 1);
    over.insert(over.end(), { 0xFF, 0xFF });
    // end is the offset just past the last token read, counting the $FF $FF end token when it is
    // reached; a literal $FF token takes a count byte, with 0 meaning 256, then that many bytes.
    Case const cases[] = {
        { "a run of $FE writes 255 bytes", { 0xFE, 5, 0xFF, 0xFF }, 255, 4, false },
        { "a run of $00 writes one byte", { 0x00, 5, 0xFF, 0xFF }, 1, 4, false },
        { "a literal count of 0 copies 256 bytes", literal256, 256, 260, false },
        { "literals of 3", { 0xFF, 3, 1, 2, 3, 0xFF, 0xFF }, 3, 7, false },
        { "exactly 8192 bytes then the end token", full, 8192, full.size(), false },
        // 8193 bytes: 32 runs of 255 and one of 33; the last run stops at 8192, past its token.
        { "8193 bytes stop at 8192", over, 8192, 2 * 33, true },
    };
    for (auto const& c : cases) {
        rom::RomImage rom = image_with(c.stream);
        auto layout = decode_layout_rle(rom, 0);
        ASSERT_TRUE(layout) << c.name << ": " << layout.error();
        EXPECT_EQ(layout->bytes.size(), c.length) << c.name;
        EXPECT_EQ(layout->end, c.end) << c.name;
        EXPECT_EQ(layout->truncated, c.truncated) << c.name;
    }
    // The literal of four needs bytes from offset 2 but the image ends at 4, and the error names
    // that first missing offset.
    rom::RomImage cut = { 0xFF, 4, 1, 2 };
    EXPECT_EQ(decode_layout_rle(cut, 0).error(), "truncated ROM byte at $000004");
}

TEST(StageData, LoadsStage11Part0)
{
    auto data = StageData::load(fixture::default_fixture(), { 1, 1, 0 });
    ASSERT_TRUE(data) << data.error();
    EXPECT_EQ(data->part_count, 3u);
    // The layout holds 32 blocks per column, and 1-1 part 0 is 1024 × 512 pixels.
    EXPECT_EQ(data->layout.size(), fixture::STAGE_1_1_COLUMNS * 32);
    EXPECT_EQ(data->width_px(), 1024u);
    EXPECT_EQ(data->height_px(), 512u);
    EXPECT_EQ(data->metatiles.size(), fixture::METATILE_COUNT);
    EXPECT_EQ(data->collision[fixture::METATILE_PLATFORM], 0x31);
    EXPECT_EQ(data->orientation, Orientation::Horizontal);
    EXPECT_EQ(data->special_mode, SpecialMode::Normal);
    EXPECT_EQ(data->scroll_rule.routine, 0x1E18);
    EXPECT_EQ(data->plane_b_maps.size(), 1u);
    // Two placements of the 32 × 16 plane B map, as the stage description lists.
    EXPECT_EQ(data->plane_b.written_cells(), 2u * 32 * 16);
    EXPECT_FALSE(data->plane_a_overlay);
    EXPECT_FALSE(data->boss_planes);
}

TEST(StageData, SpecialModesAndOrientation)
{
    struct Case {
        StageId id;
        SpecialMode mode;
        Orientation orientation;
    } const cases[] = {
        { { 2, 1, 0 }, SpecialMode::Horse, Orientation::Horizontal },
        { { 4, 1, 1 }, SpecialMode::Surf, Orientation::Horizontal },
        { { 1, 3, 1 }, SpecialMode::BossArena, Orientation::Horizontal },
        { { 3, 1, 1 }, SpecialMode::Normal, Orientation::Vertical },
    };
    for (auto const& c : cases) {
        auto data = StageData::load(fixture::default_fixture(), c.id);
        ASSERT_TRUE(data) << data.error();
        EXPECT_EQ(data->special_mode, c.mode) << to_string(c.id);
        EXPECT_EQ(data->orientation, c.orientation) << to_string(c.id);
    }
}

TEST(StageData, RuntimeFlagsGatherThePartsFlagBits)
{
    rom::RomImage rom = fixture_copy();
    // Record words sit at twice their index in bytes, so w4 is at +8 and w7 at +14.
    std::uint64_t record = part_record_at(rom, 1, 1, 1);
    put_word(rom, record + 8, 0xFFFE);  // w4: all but the vertical bit
    put_word(rom, record + 14, 0x0117); // w7: bits 0-2, 4 and 8
    auto data = StageData::load(rom, { 1, 1, 1 });
    ASSERT_TRUE(data) << data.error();
    // $FFFE & $8FCF, bits 0-2 to 12-14, bit 4 to 5, bit 8 to 4.
    EXPECT_EQ(data->runtime_flags, 0x8FCE | 0x7000 | 0x0020 | 0x0010);
}

TEST(StageData, PatternLayoutRepeatsItsRowsOnEveryLine)
{
    auto data = StageData::load(fixture::default_fixture(), { 2, 1, 0 });
    ASSERT_TRUE(data) << data.error();
    // 256 lines of 32 bytes: each line repeats the pattern's 16 bytes and zero-fills the other 16.
    ASSERT_EQ(data->layout.size(), 8192u);
    auto const& pattern = std::get<PatternSource>(data->layout_source);
    EXPECT_EQ(pattern.rows, 16u);
    rom::RomBytes rom = fixture::default_fixture();
    for (std::size_t line = 0; line < 256; line += 85) {
        for (std::size_t i = 0; i < 32; ++i)
            EXPECT_EQ(data->layout[32 * line + i], i < 16 ? rom[pattern.start + i] : 0) << line << "," << i;
    }
}

TEST(CameraBounds, RecordAndPartOverrides)
{
    rom::RomBytes rom = fixture::default_fixture();
    std::array<std::uint16_t, 16> words {};
    words[8] = 300; // w8: y maximum
    // The x range 0..704 and stride 32 are not in the words, so they come from the image passed
    // in.
    auto bounds = read_camera_bounds(rom, part_record_from_words(words));
    EXPECT_EQ(bounds.value(), (CameraBounds { 0, 704, 0, 300, 32 }));
    words[11] = 900; // x maximum override
    EXPECT_EQ(read_camera_bounds(rom, part_record_from_words(words))->x_max, 900);
    words[7] = 0x1000; // an arena without w12: the record's y minimum and w8
    EXPECT_EQ(read_camera_bounds(rom, part_record_from_words(words))->y_min, 0);
    EXPECT_EQ(read_camera_bounds(rom, part_record_from_words(words))->y_max, 300);
    words[12] = 0xFFE0; // an arena with w12: both y limits
    auto arena = read_camera_bounds(rom, part_record_from_words(words)).value();
    EXPECT_EQ(arena.y_min, -32);
    EXPECT_EQ(arena.y_max, -32);
    words[4] = 2; // the third record
    EXPECT_EQ(read_camera_bounds(rom, part_record_from_words(words))->x_min, 0);
}

// Points part 0 of 1-1 at a layout stream placed in free space.
void use_layout(rom::RomImage& rom, std::vector<std::uint8_t> const& stream)
{
    std::copy(stream.begin(), stream.end(), rom.begin() + SCRATCH);
    // The long at 0x4AB36 is the address of the layout pointer, which is redirected to SCRATCH.
    put_long(rom, long_at(rom, 0x4AB36), SCRATCH);
}

// Gives 1-1 a metatile table from start to end.
void use_metatiles(rom::RomImage& rom, std::uint32_t start, std::uint32_t end)
{
    std::uint64_t entry = SCRATCH + 0x100;
    put_long(rom, entry, start);
    put_long(rom, entry + 4, end);
    // The table pair sits 0x100 bytes past SCRATCH, clear of a layout stream placed there.
    put_long(rom, 0xFF23E, static_cast<std::uint32_t>(entry));
}

TEST(StageData, MetatileTableSizes)
{
    struct Case {
        std::uint32_t bytes;
        std::size_t metatiles;
    } const cases[] = { { 2048, 256 }, { 5, 1 }, { 8, 1 }, { 9, 2 } };
    // Metatiles are 8 bytes each and a partial one counts as whole, so 5 and 8 bytes give 1 and 9
    // give 2; 2048 bytes, 256 metatiles, is the largest table accepted.
    for (auto const& c : cases) {
        rom::RomImage rom = fixture_copy();
        // A run of 32 zero bytes is one layout line that uses only metatile 0, so even a
        // one-metatile table passes.
        use_layout(rom, { 31, 0, 0xFF, 0xFF });
        use_metatiles(rom, 0xE0000, 0xE0000 + c.bytes);
        auto data = StageData::load(rom, { 1, 1, 0 });
        ASSERT_TRUE(data) << data.error();
        EXPECT_EQ(data->metatiles.size(), c.metatiles) << c.bytes;
        // The collision table starts where the metatile table ends.
        EXPECT_EQ(data->collision_span.first, 0xE0000u + c.bytes);
    }
}

TEST(StageData, LoadFailures)
{
    struct Case {
        char const* name;
        StageId id;
        // A plain function pointer, so every patch lambda must be captureless.
        void (*patch)(rom::RomImage&);
        char const* message;
    } const cases[] = {
        { "a part past the count", { 1, 1, 5 }, [](rom::RomImage&) {}, "1-1 part 5: substage has 3 parts" },
        { "a stride other than 32",
          { 1, 1, 0 },
          [](rom::RomImage& rom) { put_word(rom, 0x1A0C + 12, 16); },
          "1-1 part 0: unsupported layout stride 16" },
        { "a layout of 33 bytes",
          { 1, 1, 0 },
          [](rom::RomImage& rom) {
              // A run of 33 bytes is one line and one byte over, not a multiple of the 32-byte
              // stride.
              use_layout(rom, { 32, 1, 0xFF, 0xFF });
          },
          "1-1 part 0: incomplete layout line" },
        { "a layout byte equal to the metatile count",
          { 1, 1, 0 },
          [](rom::RomImage& rom) {
              // Layout bytes must be below the metatile count.
              use_layout(rom, { 31, fixture::METATILE_COUNT, 0xFF, 0xFF });
          },
          "1-1 part 0: layout references unknown metatile" },
        { "a metatile table of 2049 bytes",
          { 1, 1, 0 },
          [](rom::RomImage& rom) { use_metatiles(rom, 0xE0000, 0xE0000 + 2049); },
          "1-1 part 0: invalid metatile table" },
        { "a metatile table that ends before it starts",
          { 1, 1, 0 },
          [](rom::RomImage& rom) { use_metatiles(rom, 0xE0010, 0xE0000); },
          "1-1 part 0: invalid metatile table" },
        { "a collision table past the image",
          { 1, 1, 0 },
          [](rom::RomImage& rom) {
              use_layout(rom, { 31, 0, 0xFF, 0xFF });
              // One metatile ends at $FFF08, leaving 248 bytes before $100000 for the collision
              // table that follows it.
              use_metatiles(rom, 0xFFF00, 0xFFF08);
          },
          "short collision table" },
        { "a layout pattern past the image",
          { 2, 1, 0 },
          [](rom::RomImage& rom) { put_long(rom, 0x2D40, 0xFFFF8); },
          "short layout pattern" },
        { "an unknown scroll routine",
          { 1, 1, 0 },
          [](rom::RomImage& rom) { put_word(rom, 0x1D5A, 0x1234); },
          "unknown scroll routine $1234" },
        { "an unknown plane B routine",
          { 1, 1, 0 },
          [](rom::RomImage& rom) { put_word(rom, 0x2FC8, 0x4321); },
          "unknown plane B routine $4321" },
        { "an unterminated layout",
          { 1, 1, 0 },
          [](rom::RomImage& rom) { put_long(rom, long_at(rom, 0x4AB36), 0xFFFFF); },
          "truncated ROM byte at $100000" },
    };
    // Errors raised while reading tables, patterns and routines keep their own text without the
    // stage prefix, and the expected strings reflect that.
    for (auto const& c : cases) {
        rom::RomImage rom = fixture_copy();
        c.patch(rom);
        auto data = StageData::load(rom, c.id);
        ASSERT_FALSE(data) << c.name;
        EXPECT_EQ(data.error(), c.message) << c.name;
    }
}

TEST(StageData, LayoutEditsAreUndoneInOrder)
{
    auto loaded = StageData::load(fixture::default_fixture(), { 1, 1, 0 });
    ASSERT_TRUE(loaded);
    StageData data = std::move(loaded).value();
    auto original = data.layout;
    // Blocks are 16 pixels, so (40, 100) is block (2, 6) and (41, 101) the same block; the first
    // edit saves the original byte and the second only overwrites it.
    data.edit_block(40, 100, 5); // block (2, 6): index 2 * 32 + 6
    data.edit_block(41, 101, 7); // the same block again: recorded once
    data.edit_block(-1, 0, 9);   // ignored
    data.edit_block(0, 512, 9);  // past the 512-pixel side: ignored
    data.edit_block(1024, 0, 9); // past the layout: ignored
    EXPECT_EQ(data.layout[2 * 32 + 6], 7);
    ASSERT_EQ(data.edits.size(), 1u);
    EXPECT_EQ(data.edits[0], (LayoutEdit { 2 * 32 + 6, original[2 * 32 + 6] }));
    // undo_edits writes each saved byte back and empties the log.
    data.undo_edits();
    EXPECT_EQ(data.layout, original);
    EXPECT_TRUE(data.edits.empty());
}

} // namespace
} // namespace quillon::stage
