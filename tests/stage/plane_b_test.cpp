/*
 * Tests classify_plane_b_routine, which reads a stage's plane B routine from the ROM. It reports
 * the maps the routine loads with their source kinds, a note for routines that draw no map, an
 * optional pattern and plane A overlays. with_routine swaps the routine word of substage 1-1 so
 * that every known routine can be classified on the same stage. lea_operand derives expected map
 * addresses from the routine code itself.
 */
#include "stage/plane_b.h"
#include "support.h"

#include <gtest/gtest.h>

namespace quillon::stage {
namespace {

using namespace test;

// Gives substage 1-1 another plane B routine.
rom::RomImage with_routine(std::uint16_t routine)
{
    rom::RomImage rom = fixture_copy();
    // $2FC8 holds the plane B routine word of substage 1-1, which every EveryClass case
    // classifies.
    put_word(rom, 0x2FC8, routine);
    return rom;
}

// Reads the long two bytes past `at`, the operand that follows the instruction word there.
std::uint64_t lea_operand(rom::RomBytes rom, std::uint64_t at) { return long_at(rom, at + 2); }

TEST(PlaneBRoutines, EveryClass)
{
    rom::RomBytes fixture = fixture::default_fixture();
    struct Case {
        std::uint16_t routine;
        std::uint8_t part;
        std::vector<MapRef> maps;
        char const* note;
    };
    using enum MapSource;
    Case const cases[] = {
        { 0x1AB2, 0, {}, "boss code draws plane B" },
        { 0x319A, 0, {}, "procedural boss backdrop" },
        { 0x326C, 0, {}, "plane B cleared" },
        { 0x303C, 0, { { long_at(fixture, lea_operand(fixture, 0x3000)), Compressed } }, nullptr },
        { 0x310C, 0, { { lea_operand(fixture, 0x3114), Compressed } }, nullptr },
        { 0x310C, 1, { { lea_operand(fixture, 0x3120), Compressed } }, nullptr },
        { 0x310C, 5, { { lea_operand(fixture, 0x3120), Compressed } }, nullptr },
        { 0x32B2, 0, { { long_at(fixture, lea_operand(fixture, 0x32B2)), Indirect } }, nullptr },
        { 0x32B2, 3, { { long_at(fixture, lea_operand(fixture, 0x32B2) + 12), Indirect } }, nullptr },
        { 0x30F4,
          0,
          { { lea_operand(fixture, 0x30F4), Compressed }, { lea_operand(fixture, 0x3100), Compressed } },
          nullptr },
        { 0x312C, 0, { { lea_operand(fixture, 0x312C), Raw }, { lea_operand(fixture, 0x3140), Compressed } }, nullptr },
        { 0x3272, 0, { { lea_operand(fixture, 0x3272), Compressed }, { lea_operand(fixture, 0x327E), Raw } }, nullptr },
        { 0x3292, 0, { { lea_operand(fixture, 0x3292), Raw }, { lea_operand(fixture, 0x32A6), Compressed } }, nullptr },
        { 0x32E6, 0, { { lea_operand(fixture, 0x32E6), Compressed } }, nullptr },
    };
    for (auto const& c : cases) {
        rom::RomImage rom = with_routine(c.routine);
        auto plan = classify_plane_b_routine(rom, { 1, 1, c.part }, 0);
        ASSERT_TRUE(plan) << std::hex << c.routine << ": " << plan.error();
        EXPECT_EQ(plan->maps, c.maps) << std::hex << c.routine << " part " << int(c.part);
        EXPECT_EQ(plan->note.value_or(""), c.note ? c.note : "") << std::hex << c.routine;
        // With mode flags 0 on stage 1-1, none of these routines gives a pattern or an overlay.
        EXPECT_FALSE(plan->pattern);
        EXPECT_TRUE(plan->overlays.empty());
    }
    EXPECT_NE(cases[7].maps, cases[8].maps); // $32B2 gives every part a map of its own
    // An unlisted routine is an error rather than an empty plan.
    EXPECT_EQ(classify_plane_b_routine(with_routine(0x1234), { 1, 1, 0 }, 0).error(), "unknown plane B routine $1234");
}

TEST(PlaneBRoutines, PatternsAndOverlaysOfRoundsTwoAndFour)
{
    rom::RomBytes rom = fixture::default_fixture();
    struct Case {
        StageId id;
        std::uint16_t mode_flags;
        std::uint64_t pattern_at; // 0: none
        std::uint64_t rows;
        std::size_t overlays;
    } const cases[] = {
        { { 2, 1, 0 }, 0x0090, 0x2D3E, 16, 2 }, { { 2, 1, 0 }, 0x0080, 0x2D3E, 16, 0 },
        { { 2, 2, 0 }, 0x0010, 0, 0, 2 },       { { 4, 1, 0 }, 0x0190, 0x2D48, 16, 1 },
        { { 4, 1, 2 }, 0x0190, 0x2D48, 16, 0 },                                   // part 2 never has the overlay
        { { 4, 2, 0 }, 0x0010, 0, 0, 1 },                                         // 4-2 has no pattern
        { { 4, 3, 0 }, 0x0180, 0x2D7A, 32, 0 }, { { 3, 1, 0 }, 0x0010, 0, 0, 0 }, // other rounds: neither
    };
    // In these cases an overlay appears only when bit 4 ($10) of the mode flags is set. For
    // example, 2-1 has two overlays with $90 and none with $80.
    for (auto const& c : cases) {
        auto plan = classify_plane_b_routine(rom, c.id, c.mode_flags);
        ASSERT_TRUE(plan) << to_string(c.id) << ": " << plan.error();
        if (c.pattern_at) {
            ASSERT_TRUE(plan->pattern) << to_string(c.id);
            EXPECT_EQ(plan->pattern->start, lea_operand(rom, c.pattern_at));
            EXPECT_EQ(plan->pattern->rows, c.rows);
        } else {
            EXPECT_FALSE(plan->pattern) << to_string(c.id);
        }
        EXPECT_EQ(plan->overlays.size(), c.overlays) << to_string(c.id);
    }
    auto horse = classify_plane_b_routine(rom, { 2, 1, 0 }, 0x90).value();
    // 128 bytes per row, 64 two-byte cells, so $C000 + 128 * 40 is the first cell of row 40.
    EXPECT_EQ(horse.overlays[0].addresses, (std::vector<std::uint32_t> { 0xC000 + 128 * 40 }));
    EXPECT_EQ(horse.overlays[0].width, 8u);
    EXPECT_EQ(horse.overlays[0].height, 4u);
    EXPECT_EQ(horse.overlays[0].attribute, 0x4000);
    EXPECT_EQ(horse.overlays[1].addresses.size(), 4u);
    // The second overlay copies from the address loaded by the instruction at $2ED0.
    EXPECT_EQ(horse.overlays[1].source, lea_operand(rom, 0x2ED0));
}

TEST(PlaneBRoutines, SetupInstructionChecks)
{
    struct Case {
        char const* name;
        StageId id;
        std::uint16_t mode_flags;
        std::uint64_t at;
        std::uint16_t word;
        char const* message; // nullptr: accepted
    } const cases[] = {
        { "a map's load-address instruction",
          { 1, 1, 0 },
          0,
          0x3000,
          0x4E71,
          "unexpected setup instruction at $003000" },
        { "load into A2 is accepted", { 1, 1, 0 }, 0, 0x3000, 0x45F9, nullptr },
        { "load into A3 is not", { 1, 1, 0 }, 0, 0x3000, 0x47F9, "unexpected setup instruction at $003000" },
        { "the pattern's instruction", { 2, 1, 0 }, 0, 0x2D3E, 0x0000, "unexpected setup instruction at $002d3e" },
        { "an overlay's long move", { 2, 1, 0 }, 0x10, 0x2EB2, 0x223C, "unexpected overlay instruction at $002eb2" },
        { "an overlay's later long move",
          { 2, 1, 0 },
          0x10,
          0x2EF6,
          0x203D,
          "unexpected overlay instruction at $002ef6" },
        { "an overlay's source", { 2, 1, 0 }, 0x10, 0x2ED0, 0x203C, "unexpected setup instruction at $002ed0" },
        { "an overlay's word move", { 4, 1, 0 }, 0x10, 0x2F56, 0x303D, "unexpected setup instruction at $002f56" },
        { "a word move to D7 is accepted", { 4, 1, 0 }, 0x10, 0x2F56, 0x3E3C, nullptr },
    };
    // Each case writes one instruction word into a fresh copy. The message shows which check
    // caught it, an overlay check or the general setup check.
    for (auto const& c : cases) {
        rom::RomImage rom = fixture_copy();
        put_word(rom, c.at, c.word);
        auto plan = classify_plane_b_routine(rom, c.id, c.mode_flags);
        if (c.message) {
            ASSERT_FALSE(plan) << c.name;
            EXPECT_EQ(plan.error(), c.message) << c.name;
        } else {
            EXPECT_TRUE(plan) << c.name << ": " << plan.error();
        }
    }
}

} // namespace
} // namespace quillon::stage
