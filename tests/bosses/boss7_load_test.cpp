/*
 * Checks the Boss7 loader against the default fixture and against images patched or cut short with
 * Variant. The cases cover frame-list parsing, the caps on unterminated lists, fixed-value tables,
 * each loaded field, signed bytes, and the exact truncation messages, which the round factory must
 * return unchanged. pointer_of reads the big-endian animation pointer table to find where the
 * frame lists lie.
 */
#include "bosses/round7/boss7.h"

#include "bosses/factory.h"
#include "fixture/boss7_data.h"
#include "fixture/default_fixture.h"
#include "fixture/variant.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

namespace quillon::bosses::boss7_load_cases {
namespace {

namespace data = fixture::boss7_data;
using fixture::Variant;

// Loads the default fixture, reporting a failed load through gtest.
Boss7 fixture_boss7()
{
    auto loaded = load_boss7(fixture::default_fixture());
    EXPECT_TRUE(loaded) << loaded.error();
    return *loaded;
}

std::uint32_t pointer_of(std::size_t animation)
{
    auto const& rom = fixture::default_fixture();
    // Pointers are four bytes each, so animation 1's pointer starts at 0x34752.
    auto const at = 0x3474E + 4 * animation;
    // Big-endian: the first byte is the most significant.
    return static_cast<std::uint32_t>(rom[at] << 24 | rom[at + 1] << 16 | rom[at + 2] << 8 | rom[at + 3]);
}

TEST(Boss7Tables, FrameLists)
{
    using Frames = std::vector<Boss7Frame>;
    // Each case rewrites the frame list of animation 0 in a quiet corner of the image.
    constexpr std::uint64_t SPARE = 0xF8000;
    struct Case {
        char const* name;
        std::uint16_t box_base;
        std::vector<std::uint8_t> bytes;
        Frames expected;
    };
    auto const b = data::BOX_BASE;
    auto const id = [](int value) { return static_cast<std::uint16_t>(value); };
    for (auto const& c : {
             Case { "a first byte of $FF is an empty animation", b, { 0xFF, 0x12 }, {} },
             Case { "tick bytes 0 and 1 are one tick; $FF is 255 ticks, not an end",
                    b,
                    { 3, 0, 4, 1, 5, 2, 6, 0xFF, 0xFF },
                    { { id(b + 3), 1 }, { id(b + 4), 1 }, { id(b + 5), 2 }, { id(b + 6), 255 } } },
             Case { "a box id past $FFFF wraps", 0xFF80, { 0xFE, 3, 0xFF }, { { id(0xFF80 + 0xFE - 0x10000), 3 } } },
         }) {
        Variant v;
        // The words 0x000F and 0x8000 form animation 0's pointer, 0x000F8000, which is SPARE.
        v.write(SPARE, c.bytes).word(0x3474E, 0x000F).word(0x34750, 0x8000);
        // Frame box ids are box_base plus the frame's first byte.
        auto const animations = read_boss7_animations(v, c.box_base);
        ASSERT_TRUE(animations) << animations.error();
        EXPECT_EQ(animations->front(), c.expected) << c.name;
        // Twenty-four animations are read whatever the list contents.
        EXPECT_EQ(animations->size(), 24u);
    }
    // Without an end the list stops at 64 frames, reading nothing past its 128 bytes.
    Variant open;
    open.word(0x3474E, 0x000F).word(0x34750, 0x8000);
    auto const capped = read_boss7_animations(open, 0);
    ASSERT_TRUE(capped) << capped.error();
    EXPECT_EQ(capped->front().size(), 64u);
    // The pointer becomes 0xFFF80, and 0xFFF80 + 128 is 0x100000, the length of the cut image.
    auto const at_end = read_boss7_animations(open.word(0x34750, 0xFF80).cut(0xFFFFF + 1), 0);
    ASSERT_TRUE(at_end) << "64 pairs end exactly at the image's end";
    // Two bytes later the last pair would run past the end, and the error names the first missing
    // byte.
    auto const past_end = read_boss7_animations(Variant {}.word(0x3474E, 0x000F).word(0x34750, 0xFF82), 0);
    EXPECT_EQ(past_end.error(), "truncated ROM byte at $100000");
}

TEST(Boss7Tables, ListsTheirCapsAndFixedValues)
{
    // A first byte of 0x80 gives an empty sequence; 130 bytes of 0x7F stop at 128.
    EXPECT_TRUE(read_boss7_sequence_list(Variant {}.byte(0x339F2, 0x80))->empty());
    std::vector<std::uint8_t> long_run(130, 0x7F);
    EXPECT_EQ(read_boss7_sequence_list(Variant {}.write(0x339F2, long_run))->size(), 128u);
    EXPECT_EQ(*read_boss7_sequence_list(fixture::default_fixture()),
              std::vector<std::uint8_t>(data::SEQUENCE.begin(), data::SEQUENCE.end()));

    // A first word of 0xFFFF gives no frames; 32 bytes of 0x03 stop at 16 frames.
    EXPECT_TRUE(read_boss7_circle_frames(Variant {}.word(0x36B66, 0xFFFF))->empty());
    std::vector<std::uint8_t> no_end(32, 0x03);
    EXPECT_EQ(read_boss7_circle_frames(Variant {}.write(0x36B66, no_end))->size(), 16u);
    EXPECT_EQ(*read_boss7_circle_frames(fixture::default_fixture()),
              (std::vector<Boss7Frame> { { 0x3AC, 1 }, { 0x3AD, 1 }, { 0x3AE, 1 } }));
    // The words after the end are read all the same.
    EXPECT_EQ(read_boss7_circle_frames(Variant {}.cut(0x36B66 + 30)).error(), "truncated ROM word at $036b84");

    auto const launch = *read_boss7_launch_table(fixture::default_fixture());
    EXPECT_EQ(launch[0], (Boss7Launch { 16, -16, 0x20000, -0x10000 }));
    EXPECT_EQ(launch[2].speed_x, -16) << "$FFFF";
    EXPECT_EQ(launch[2].speed_y, -524288) << "$8000";

    // The last tier's distance and horizontal speed are the record's own zeros.
    std::vector<std::uint8_t> noise(0x14, 0x77);
    auto const tiers = *read_boss7_jump_tiers(Variant {}.write(0x33AF8, noise));
    EXPECT_EQ(tiers[2].min_distance, 0);
    EXPECT_EQ(tiers[2].speed_x, 0);
    EXPECT_EQ(tiers[2].ticks, 0x7777);
    EXPECT_EQ((*read_boss7_jump_tiers(fixture::default_fixture()))[1], (Boss7JumpTier { 48, 2, 0x20000, -0x50000 }));

    // An image that ends inside the player flags reads the missing ones as $FF.
    auto const flags = read_boss7_player_animation_flags(Variant {}.cut(0x344EC + 10));
    EXPECT_EQ(flags[5], 1);
    EXPECT_EQ(flags[9], 0);
    EXPECT_EQ(flags[10], 0xFF);
    EXPECT_EQ(flags[73], 0xFF);
}

TEST(Boss7Loader, FieldsAsTheFixtureHoldsThem)
{
    auto const b = fixture_boss7();
    auto const& rom = fixture::default_fixture();
    // Values are widened to int64 so that fields of every type fit one table.
    struct Row {
        char const* field;
        std::int64_t value;
        std::int64_t expected;
    };
    for (auto const& r : {
             Row { "box_base", b.box_base, data::BOX_BASE },
             { "start_box", b.start_box, data::box(data::F_IDLE) },
             { "hit_points", b.hit_points, data::HIT_POINTS },
             { "roam_width", b.roam_width, data::ROAM_WIDTH },
             { "jump_limit_left, a $FFFF word", b.jump_limit_left, 65535 },
             { "jump_sound, the low byte of $12AB", b.jump_sound, 0xAB },
             { "walk_speed, toward a player on the left", b.walk_speed, -0x10000 },
             { "jump_speed_y, a long", b.jump_speed_y, -0x60000 },
             { "launch_count", b.launch_count, 1 },
             { "spread_count", b.spread_count, 2 },
             { "knockback_hits", b.knockback_hits, data::KNOCKBACK_HITS },
             { "intro_palette_param", b.intro_palette_param, 0x2A },
             { "spread_object_param", b.spread_object_param, rom[0x1FBF6 + 0x60] },
             { "guard_object_param, object id $FF", b.guard_object_param, rom[0x1FCF5] },
             { "launch_mappings[1][1]", b.launch_mappings[1][1], data::BOX_BASE + 61 },
             { "spread_mappings[7][0]", b.spread_mappings[7][0], data::BOX_BASE + 62 },
             { "volley_table[8].direction", b.volley_table[8].direction, 0x61 },
             { "volley_table[8].mapping", b.volley_table[8].mapping, data::BOX_BASE + 64 },
             { "child_offsets[3].x", b.child_offsets[3].x, -16 },
             { "burst_points[15].y", b.burst_points[15].y, -30 },
             { "spread_table[1].direction", b.spread_table[1].direction, 0x48 },
             { "circle_table[7].angle", b.circle_table[7].angle, 896 },
             { "animations", static_cast<std::int64_t>(b.animations.size()), 24 },
             { "row_sound_ids[3]", b.row_sound_ids[3], rom[0x5F76 + 48] },
             { "start_palette[15]", b.start_palette[15], 0x01E0 & 0x0EEE },
             { "defeat_particle_animation", b.defeat_particle_animation, data::BURST_EFFECT * 4 },
         })
        EXPECT_EQ(r.value, r.expected) << r.field;
    EXPECT_EQ(b.animations[data::WALK].front(), (Boss7Frame { data::box(3), 4 }));
    EXPECT_NE(pointer_of(0), pointer_of(1));
    // A second load of the same image compares equal to the first.
    EXPECT_EQ(fixture_boss7(), b) << "the loader keeps nothing of its own";
}

TEST(Boss7Loader, SignedBytesAndReadFailures)
{
    Variant v;
    // 0xFF at each of these seven addresses is read as a signed byte of -1.
    for (std::uint64_t at : { 0x331A9, 0x33425, 0x336B9, 0x34017, 0x3459F, 0x345B9, 0x34389 })
        v.byte(at, 0xFF);
    auto const b = *load_boss7(v);
    for (auto value : { b.hit_points, b.launch_count, b.spread_count, b.second_hit_points, b.hit_streak_ticks,
                        b.knockback_hits, b.deflect_cooldown })
        EXPECT_EQ(value, -1);

    // Frame lists live far up in the fixture; with them moved low, every fixed address stops the load in turn.
    Variant low;
    // The byte at 0x30000 makes the image long enough for the lists placed there.
    low.byte(0x30000, 0xFF);
    for (std::uint64_t i = 0; i < 24; ++i)
        low.word(0x3474E + 4 * i, 0x0003).word(0x34750 + 4 * i, 0x0000);
    auto const first_list = fmt::format("truncated ROM byte at ${:06x}", pointer_of(0));
    struct Case {
        rom::RomImage image;
        char const* message;
    };
    // A word split by the cut is reported at its first byte: cutting at 0x34747 names $034746, and
    // cutting at 0x38ED1 names $038ed0.
    for (auto const& c : { Case { Variant {}.cut(0x34747).bytes, "truncated ROM word at $034746" },
                           Case { Variant {}.cut(pointer_of(0)).bytes, first_list.c_str() },
                           Case { Variant(low).cut(0x36590).bytes, "truncated ROM word at $036590" },
                           Case { Variant(low).cut(0x38ED1).bytes, "truncated ROM word at $038ed0" } }) {
        EXPECT_EQ(load_boss7(c.image).error(), c.message);
        // The factory for round {7, 3, 1}, index 6, returns the loader's message unchanged.
        EXPECT_EQ(boss_handler_for_round(c.image, { 7, 3, 1 }, 6).error(), c.message);
    }
    EXPECT_TRUE(load_boss7(low)) << "the low lists hold";
}

TEST(Boss7Loader, TheFactoryBuildsItForTheLastTwoRoundIndices)
{
    // Round indices 6 and 7 both build this handler, with the same name and both flags set.
    for (std::uint64_t index : { 6u, 7u }) {
        auto const handler = boss_handler_for_round(fixture::default_fixture(), { 7, 3, 1 }, index);
        ASSERT_TRUE(handler) << handler.error();
        EXPECT_EQ((*handler)->name(), "Boss7 $33102");
        EXPECT_TRUE((*handler)->player_contact());
        EXPECT_TRUE((*handler)->engine_motion());
    }
}

} // namespace
} // namespace quillon::bosses::boss7_load_cases
