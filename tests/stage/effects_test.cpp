/*
 * Tests how stage effect code in the ROM image is interpreted. Palette routines give cycle
 * records, a block of tables and a sound byte. Tile animation routines give timed patch entries
 * that copy tiles out of frame buffers. Scenery update lists give sets of placed sprite pieces.
 * Each test starts from the shared fixture, either as read-only bytes or as a mutable copy patched
 * with put_word and put_long, and checks both the decoded fields and the exact error text of each
 * failure path.
 */
#include "stage/palette_fx.h"
#include "stage/scenery.h"
#include "stage/tile_anim.h"
#include "fixture/stage_plan.h"
#include "support.h"

#include <gtest/gtest.h>

namespace quillon::stage {
namespace {

using namespace test;

TEST(PaletteRoutines, KnownRoutinesCopyTheTables)
{
    // Each listed routine is interpreted against the same unpatched fixture, so every case shares
    // one table count and one sound byte and differs only in its cycles.
    rom::RomBytes rom = fixture::default_fixture();
    struct Case {
        std::uint16_t routine;
        std::size_t cycles;
    } const cases[]
        = { { 0x0A00, 0 }, { 0x0BC8, 0 }, { 0x0C5C, 2 }, { 0x0D38, 0 }, { 0x0FA6, 1 }, { 0x1036, 1 }, { 0x106C, 1 },
            { 0x10A2, 0 }, { 0x10C4, 2 }, { 0x10EA, 2 }, { 0x1120, 0 }, { 0x114C, 0 }, { 0x11E0, 1 }, { 0x12B0, 0 } };
    for (auto const& c : cases) {
        auto effect = interpret_palette_routine(rom, c.routine);
        ASSERT_TRUE(effect) << std::hex << c.routine;
        EXPECT_EQ(effect->cycles.size(), c.cycles) << std::hex << c.routine;
        EXPECT_EQ(effect->tables.size(), 2170u);
        // The sound byte comes from a 16-byte row at $5B56, picked by the index byte at $0E75.
        EXPECT_EQ(effect->sound, rom[0x5B56 + 16 * rom[0x0E75]]);
    }
    // Routine $10C4 is one of the cases with two cycles, so indices 0 and 1 both exist here.
    auto cycles = interpret_palette_routine(rom, 0x10C4)->cycles;
    EXPECT_EQ(cycles[0].first, 42);
    EXPECT_EQ(cycles[0].end, 45);
    EXPECT_EQ(cycles[0].reverse, 1);
    EXPECT_EQ(cycles[1].mask, 3);

    rom::RomImage lightning = fixture_copy();
    // Index byte 3 selects row 3, which starts at $5B56 + 16 * 3 = $5B56 + 48.
    lightning[0x0E75] = 3;
    EXPECT_EQ(interpret_palette_routine(lightning, 0x0D38)->sound, lightning[0x5B56 + 48]);
}

TEST(PaletteRoutines, Failures)
{
    // $0A02 lies between two known routines but is not one of them, so it is reported as not
    // interpreted.
    EXPECT_EQ(interpret_palette_routine(fixture::default_fixture(), 0x0A02).error(),
              "palette routine $0a02 is not interpreted");
    // An image of $0E75 bytes ends just before the index byte, so that read fails before the
    // tables are checked.
    EXPECT_EQ(interpret_palette_routine(rom::RomImage(0x0E75, 0), 0x0A00).error(), "truncated ROM byte at $000e75");
    EXPECT_EQ(interpret_palette_routine(rom::RomImage(0x0E76, 0), 0x0A00).error(), "short palette tables");
    // $12FF bytes is still one byte short, while the $1300-byte image below is long enough for the
    // tables.
    EXPECT_EQ(interpret_palette_routine(rom::RomImage(0x12FF, 0), 0x0A00).error(), "short palette tables");
    rom::RomImage tables_only(0x1300, 0);
    // Index $80 gives $5B56 + 16 * $80 = $6356, which is past the $1300-byte image, so the sound
    // read fails there.
    tables_only[0x0E75] = 0x80; // the sound row lies past the image
    EXPECT_EQ(interpret_palette_routine(tables_only, 0x0A00).error(), "truncated ROM byte at $006356");
}

TEST(TileAnimation, Stage11Water)
{
    rom::RomBytes rom = fixture::default_fixture();
    // Routine $390E0 interprets successfully but yields no animation, so the outer result holds an
    // empty value.
    EXPECT_FALSE(interpret_tile_animation_routine(rom, 0x390E0, 0).value());
    auto animation = interpret_tile_animation_routine(rom, 0x390F4, 0).value();
    ASSERT_TRUE(animation);
    EXPECT_EQ(animation->initial_copy, 2u);
    ASSERT_EQ(animation->entries.size(), 1u);
    auto const& water = animation->entries[0];
    EXPECT_EQ(water.start, 6u);
    EXPECT_EQ(water.first_tick, 2u);
    EXPECT_EQ(water.period, 4u);
    EXPECT_EQ(water.patches.size(), 20u);
    EXPECT_EQ(water.patches[0].tiles.size(), 4u);
    EXPECT_EQ(water.patches[0].dest_tile, fixture::ANIMATED_TILE);
    // The entry records the ROM address of its patch records.
    EXPECT_EQ(water.address, 0x39144u);
    ASSERT_EQ(animation->triggered_entries.size(), 1u);
    EXPECT_EQ(animation->triggered_entries[0].patches.size(), 4u);
    EXPECT_EQ(animation->triggered_entries[0].period, 8u);
    // Patch 9 takes the buffer's second frame (record i reads frame i mod 8).
    EXPECT_EQ(water.patches[9].tiles, water.patches[1].tiles);
    EXPECT_NE(water.patches[1].tiles, water.patches[0].tiles);
    EXPECT_EQ(interpret_tile_animation_routine(rom, 0x123456, 0).error(),
              "tile animation routine $123456 is not interpreted");
}

// Patch records at `at`: sources from the buffer start, all to tile $40.
void records(rom::RomImage& rom, std::uint64_t at, unsigned count)
{
    // Each record takes 6 bytes: a long source that steps one 32-byte tile from the buffer start
    // per record, then a word destination.
    for (unsigned i = 0; i < count; ++i) {
        put_long(rom, at + 6 * i, 0xFF5F10 + 32 * i);
        put_word(rom, at + 6 * i + 4, 0x40);
    }
}

// Makes a fixture copy in which the plant and machine routines find usable frame data and patch
// records.
rom::RomImage with_other_animations()
{
    rom::RomImage rom = fixture_copy();
    // Unused slots of the art tables lead to the fixture's water frames (1,024 bytes).
    std::uint64_t foreground = long_at(rom, 0x80010), background = long_at(rom, 0x80014);
    // The long at offset 12 of the foreground table points at the water frames, and that pointer
    // is copied into the other slots.
    std::uint32_t frames = long_at(rom, foreground + 12);
    for (std::uint64_t offset : { 28, 60, 92, 108 })
        put_long(rom, foreground + offset, frames);
    put_long(rom, background + 44, frames);
    // Five four-record groups at 24-byte spacing, one for each of the five plant entries checked
    // below.
    for (std::uint64_t at : { 0x392E2, 0x392FA, 0x39312, 0x3932A, 0x39342 })
        records(rom, at, 4);
    records(rom, 0x39494, 8);
    records(rom, 0x394C4, 6);
    records(rom, 0x394E8, 8);
    records(rom, 0x39518, 2);
    return rom;
}

TEST(TileAnimation, OtherRoutines)
{
    rom::RomImage rom = with_other_animations();
    auto plants = interpret_tile_animation_routine(rom, 0x3929E, 0).value();
    ASSERT_TRUE(plants);
    ASSERT_EQ(plants->entries.size(), 5u);
    EXPECT_EQ(plants->entries[3].patches[0].tiles.size(), 2u);
    EXPECT_EQ(plants->entries[0].period, 16u);
    // Unlike the water routine, the plant routine asks for no initial copy.
    EXPECT_FALSE(plants->initial_copy);

    auto machines = interpret_tile_animation_routine(rom, 0x393CA, 0).value();
    ASSERT_TRUE(machines);
    ASSERT_EQ(machines->entries.size(), 3u);
    EXPECT_EQ(machines->entries[0].address, 0x39494u);
    EXPECT_EQ(machines->entries[0].patches.size(), 8u);
    EXPECT_EQ(machines->entries[2].mode, ANIM_CAMERA_FRAME);
    // The third argument selects a part. For part 1 the first entry comes from the records at
    // $39518 rather than $39494.
    auto part1 = interpret_tile_animation_routine(rom, 0x393CA, 1).value();
    EXPECT_EQ(part1->entries[0].address, 0x39518u);
    EXPECT_EQ(part1->entries[0].patches[0].tiles.size(), 24u);
}

TEST(TileAnimation, PatchChecks)
{
    rom::RomImage rom = fixture_copy();
    // A four-tile buffer of 32 bytes per tile, so valid sources run from $FF5F10 over 128 bytes.
    std::vector<std::uint8_t> buffer(32 * 4, 1);
    // Writes a single record at SCRATCH and loads it with the given tile count.
    auto patch = [&](std::uint32_t source, std::uint16_t dest, std::uint64_t tiles) {
        put_long(rom, SCRATCH, source);
        put_word(rom, SCRATCH + 4, dest);
        return load_animation_patches(rom, buffer, SCRATCH, 1, tiles);
    };
    // Destination 2044 with 4 tiles is accepted, while 2045 is rejected below.
    EXPECT_TRUE(patch(0xFF5F10, 2044, 4));
    // The source is tested before the destination.
    EXPECT_EQ(patch(0xFF5F0F, 2047, 4).error(), "animation source outside buffer");
    EXPECT_EQ(patch(0xFF5F10, 2045, 4).error(), "invalid animation destination");
    // $FF5F30 is one tile into the buffer, so four tiles would need 160 bytes of a 128-byte
    // buffer.
    EXPECT_EQ(patch(0xFF5F30, 0, 4).error(), "truncated animation patch");
    // The source long at $FFFFC still fits, but the destination word at $100000 lies past the
    // image.
    EXPECT_EQ(load_animation_patches(rom, buffer, 0xFFFFC, 1, 1).error(), "truncated ROM word at $100000");

    std::vector<std::uint8_t> grown(4, 9);
    // The buffer is grown to 64 bytes plus 32 per frame. Its existing bytes stay as they were, and
    // index 10 reads 0.
    ASSERT_TRUE(load_animation_frames(rom, grown, 0x80010, 12, 64));
    EXPECT_EQ(grown.size(), 64u + 32 * fixture::ANIMATION_FRAMES_A);
    EXPECT_EQ(grown[3], 9);
    EXPECT_EQ(grown[10], 0);
}

// A scenery list at SCRATCH: the first word, a second word, then 8-byte entries.
std::uint64_t scenery_list(rom::RomImage& rom, std::vector<std::array<std::uint16_t, 4>> const& entries,
                           bool terminated = true)
{
    // A first word of 0 is not negative, so the list is read. A negative first word would make it
    // empty.
    put_word(rom, SCRATCH, 0);
    put_word(rom, SCRATCH + 2, 0);
    std::uint64_t at = SCRATCH + 4;
    for (auto const& entry : entries) {
        for (unsigned k = 0; k < 4; ++k)
            put_word(rom, at + 2 * k, entry[k]);
        at += 8;
    }
    // $FFFF ends the list. Without it the reader stops by its own limit.
    if (terminated)
        put_word(rom, at, 0xFFFF);
    return SCRATCH;
}

// Writes the instruction words the scenery interpreter checks for codes 0, 4 and 12. The error
// texts below show that $337C is the accepted MOVE.W #imm,d(A1) and $45F9 the accepted LEA of code
// 0's table.
rom::RomImage with_scenery_code()
{
    rom::RomImage rom = fixture_copy();
    put_word(rom, 0x39D50, 0x337C);
    put_word(rom, 0x39D52, 1); // mapping of code 0
    put_word(rom, 0x39D56, 0x45F9);
    put_long(rom, 0x39D58, SCRATCH + 0x200);
    for (unsigned n = 0; n < 4; ++n) {
        // Code 0's table holds four (x, y) pairs, with pair n equal to (100n, -8). Pair 2 is
        // therefore (200, -8).
        put_word(rom, SCRATCH + 0x200 + 4 * n, static_cast<std::uint16_t>(100 * n));
        put_word(rom, SCRATCH + 0x202 + 4 * n, static_cast<std::uint16_t>(-8));
    }
    put_word(rom, 0x39D94, 0x337C);
    put_word(rom, 0x39D96, 2); // mapping of code 4
    put_word(rom, 0x39D9A, 0x337C);
    put_word(rom, 0x39D9C, 150); // y of code 4
    put_word(rom, 0x39DD6, 0x337C);
    put_word(rom, 0x39DD8, 90); // y of code 12
    return rom;
}

TEST(Scenery, Sets)
{
    rom::RomImage rom = with_scenery_code();
    // Entries are {code, x, ?, mapping word}. Code 12 takes its mapping from the fourth word, so
    // the third set has mapping 2.
    std::uint64_t list = scenery_list(rom, { { 0, 5, 0, 0 }, { 4, 0xFFF0, 0, 0 }, { 12, 7, 0, 2 } });
    auto sets = interpret_scenery_updates(rom, static_cast<std::uint32_t>(list));
    ASSERT_TRUE(sets) << sets.error();
    ASSERT_EQ(sets->size(), 3u);
    EXPECT_EQ((*sets)[0].kind, 0);
    EXPECT_EQ((*sets)[0].mapping, 1);
    EXPECT_EQ((*sets)[0].positions[2], std::make_pair(200, -8));
    EXPECT_EQ((*sets)[1].kind, 1);
    // x $FFF0 is sign-extended to -16.
    EXPECT_EQ((*sets)[1].x, -16);
    EXPECT_EQ((*sets)[1].y, 150);
    EXPECT_EQ((*sets)[1].mapping, 2);
    EXPECT_EQ((*sets)[2].y, 90);
    EXPECT_EQ((*sets)[2].mapping, 2);
    EXPECT_FALSE((*sets)[2].pieces.empty());

    // Seventeen entries without a terminator give sixteen sets.
    std::vector<std::array<std::uint16_t, 4>> many(17, { 12, 0, 0, 0 });
    // Seventeen entries with no terminator are cut off at sixteen sets.
    EXPECT_EQ(interpret_scenery_updates(rom, static_cast<std::uint32_t>(scenery_list(rom, many, false)))->size(), 16u);

    // A negative first word is an empty list, whatever follows.
    put_word(rom, SCRATCH, 0x8000);
    // $8000 has its sign bit set, so the list is empty even though entries still follow it.
    EXPECT_TRUE(interpret_scenery_updates(rom, static_cast<std::uint32_t>(SCRATCH))->empty());
}

TEST(Scenery, Failures)
{
    struct Case {
        char const* name;
        std::uint16_t update;
        std::uint64_t patch_at;
        std::uint16_t word;
        char const* message;
    } const cases[] = {
        { "an unknown update code", 8, 0, 0, "scenery update $08 at $0ffa04 is not interpreted" },
        { "code 0 without the LEA", 0, 0x39D56, 0x41F9, "expected LEA of the $39D40 table" },
        { "code 0 without its move", 0, 0x39D50, 0x317C, "expected MOVE.W #imm,d(A1) at $039d50, found $317c" },
        { "code 4 reads its y first", 4, 0x39D9A, 0x0000, "expected MOVE.W #imm,d(A1) at $039d9a, found $0000" },
        { "code 4's mapping move", 4, 0x39D94, 0x4E75, "expected MOVE.W #imm,d(A1) at $039d94, found $4e75" },
        { "code 12's move", 12, 0x39DD6, 0x1234, "expected MOVE.W #imm,d(A1) at $039dd6, found $1234" },
        { "a mapping outside the table", 12, SCRATCH + 10, 960, "sprite mapping $3c0 outside the table" },
        { "code 4 does not look at code 0's move", 4, 0x39D50, 0x0000, nullptr },
    };
    // Each case rebuilds the image and a one-entry list, so a patch never carries over into the
    // next case.
    for (auto const& c : cases) {
        rom::RomImage rom = with_scenery_code();
        std::uint64_t list = scenery_list(rom, { { c.update, 0, 0, 0 } });
        // SCRATCH + 10 is the fourth word of the single entry, which holds code 12's mapping. 960
        // is rejected as outside the sprite mapping table.
        if (c.patch_at)
            put_word(rom, c.patch_at, c.word);
        auto sets = interpret_scenery_updates(rom, static_cast<std::uint32_t>(list));
        // A null message marks a case that must succeed. Code 4 still interprets with code 0's
        // move overwritten.
        if (!c.message) {
            EXPECT_TRUE(sets) << c.name << ": " << sets.error();
            continue;
        }
        ASSERT_FALSE(sets) << c.name;
        EXPECT_EQ(sets.error(), c.message) << c.name;
    }
}

} // namespace
} // namespace quillon::stage
