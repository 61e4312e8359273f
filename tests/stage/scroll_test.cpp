/*
 * Checks the stage scroll model. classify_scroll_routine turns a routine address and part number
 * into a ScrollRule of row bands and column terms, and evaluate_bands and evaluate_column_term
 * turn those into pixel offsets. The line-offset functions combine a rule, a StageId, a sine table
 * and a ScrollState, passed together as a ScrollView. tick_scroll_counters advances that
 * ScrollState once per tick. Most line-offset tests set state fields directly instead of ticking,
 * so each check reads a known state.
 */
#include "stage/scroll.h"
#include "support.h"

#include <gtest/gtest.h>

#include <cmath>

namespace quillon::stage {
namespace {

using namespace test;

// Every routine address the classifier is expected to accept. The first test walks each one
// through all eight parts.
constexpr std::uint16_t KNOWN_ROUTINES[]
    = { 0x1E16, 0x1E18, 0x1E88, 0x1ED4, 0x1F52, 0x1F68, 0x1F7E, 0x1F84, 0x202C, 0x207C, 0x2366,
        0x2386, 0x23C0, 0x24AE, 0x254A, 0x261C, 0x2710, 0x2776, 0x27AA, 0x291C, 0x295E };

// Builds one full sine period in 1024 steps, scaled to ±32767. Index 0 is 0, index 128 is 23170
// and index 256 is the peak 32767. The expected values below shift these entries, so sine[256] >>
// 12 is 7 and sine[128] >> 12 is 5.
std::vector<std::int16_t> test_sine()
{
    std::vector<std::int16_t> sine(1024);
    // lround rounds to the nearest integer, so the zero crossings stay exactly 0 and the peak
    // stays exactly 32767.
    for (std::size_t i = 0; i < 1024; ++i)
        sine[i] = static_cast<std::int16_t>(std::lround(32767 * std::sin(2 * 3.14159265358979 * i / 1024)));
    return sine;
}

// Each rule's non-empty band lists must have positive denominators and rows summing to 28. Each
// Columns-kind term must cover 20 columns.
TEST(ScrollRules, EveryKnownRoutineClassifiesWithWholeTables)
{
    for (std::uint16_t routine : KNOWN_ROUTINES) {
        for (std::uint8_t part = 0; part < 8; ++part) {
            auto rule = classify_scroll_routine(routine, part);
            ASSERT_TRUE(rule) << std::hex << routine;
            // Band rows cover the 28 rows of the display; column bands the 20 columns.
            for (auto bands : { rule->plane_a_bands, rule->plane_b_bands }) {
                // An empty band list is allowed, so only non-empty lists are summed.
                if (bands.empty())
                    continue;
                unsigned rows = 0;
                for (auto const& band : bands) {
                    rows += band.rows;
                    EXPECT_GT(band.denominator, 0);
                }
                EXPECT_EQ(rows, 28u) << std::hex << routine << " part " << int(part);
            }
            for (auto const* term : { &rule->plane_a_columns, &rule->plane_b_columns }) {
                // Only the Columns kind carries per-column bands. The other kinds compute one
                // value per column from the inputs.
                if (term->kind != ColumnKind::Columns)
                    continue;
                unsigned columns = 0;
                for (auto const& band : term->bands)
                    columns += band.count;
                EXPECT_EQ(columns, 20u) << std::hex << routine;
            }
        }
    }
    // An unknown address yields an error naming the address in dollar-prefixed hex, not a rule.
    EXPECT_EQ(classify_scroll_routine(0x1234, 0).error(), "unknown scroll routine $1234");
}

// In part 0, 0x1F52 resolves to the rule for 0x1F68, so a rule's routine field can differ from the
// requested address. In part 1 it keeps its own tower rule, which pins camera x at 0 and confines
// the player.
TEST(ScrollRules, PartDependentRules)
{
    auto first = classify_scroll_routine(0x1F52, 0).value();
    EXPECT_EQ(first.routine, 0x1F68);
    EXPECT_EQ(first.plane_b_columns.kind, ColumnKind::ShiftedPlaneY);
    auto tower = classify_scroll_routine(0x1F52, 1).value();
    EXPECT_EQ(tower.routine, 0x1F52);
    EXPECT_EQ(tower.plane_b_columns.kind, ColumnKind::Columns);
    EXPECT_EQ(tower.description, "tower: plane B per-column vscroll 3/4..1/8..3/4 of bY");
    EXPECT_EQ(tower.fixed_camera_x, 0);
    EXPECT_TRUE(tower.confine_player);

    // For 0x2710, parts 0, 1, 4, 5 and 6 pin camera y at 288, while parts 2, 3 and 7 leave it
    // free.
    for (std::uint8_t part = 0; part < 8; ++part) {
        bool pinned = part == 0 || part == 1 || part == 4 || part == 5 || part == 6;
        auto rule = classify_scroll_routine(0x2710, part).value();
        EXPECT_EQ(rule.fixed_camera_y.has_value(), pinned) << int(part);
        if (pinned) {
            EXPECT_EQ(*rule.fixed_camera_y, 288);
        }
    }
    // Other routines set values only for some parts. For example, 0x291C pins camera x in part 3
    // but not in part 2, and 0x254A's plane B column constant is 256 in part 2 and 112 in part 3.
    EXPECT_EQ(classify_scroll_routine(0x261C, 0)->fixed_camera_y, std::nullopt);
    EXPECT_EQ(classify_scroll_routine(0x261C, 2)->fixed_camera_y, 32);
    EXPECT_EQ(classify_scroll_routine(0x291C, 3)->fixed_camera_x, 0);
    EXPECT_EQ(classify_scroll_routine(0x291C, 2)->fixed_camera_x, std::nullopt);
    EXPECT_EQ(classify_scroll_routine(0x291C, 2)->plane_b_y_step, -1);
    EXPECT_EQ(classify_scroll_routine(0x2386, 0)->h_interrupt_line, 200u);
    EXPECT_EQ(classify_scroll_routine(0x254A, 2)->plane_b_columns.constant, 256);
    EXPECT_EQ(classify_scroll_routine(0x254A, 3)->plane_b_columns.constant, 112);
}

// The fifth band field selects rounding. With 1, 3/8 of 100 (37.5) gives 38 and -1/8 of 100
// (-12.5) gives -13. With 0 the result floors, so 1/4 of -3 (-0.75) gives -1.
TEST(ScrollRules, BandFractions)
{
    struct Case {
        char const* name;
        ScrollBand band;
        std::int32_t base;
        std::int32_t expected;
    } const cases[] = {
        { "camera 1/1 returns the base", { BandSource::Camera, 0, 1, 1, 1, 28 }, 123, 123 },
        { "parallax 3/8 of 100 rounds up to 38", { BandSource::Parallax, 0, 3, 8, 1, 28 }, 100, 38 },
        { "parallax -1/8 of 100 is -13", { BandSource::Parallax, 0, -1, 8, 1, 28 }, 100, -13 },
        { "plain 1/4 of 100 is 25", { BandSource::Parallax, 0, 1, 4, 0, 28 }, 100, 25 },
        { "plain 1/4 of -3 floors to -1", { BandSource::Parallax, 0, 1, 4, 0, 28 }, -3, -1 },
        { "a zero numerator gives 0", { BandSource::Parallax, 0, 0, 4, 1, 28 }, 100, 0 },
        { "zero", { BandSource::Zero, 0, 1, 1, 1, 28 }, 100, 0 },
    };
    for (auto const& c : cases) {
        ScrollBand const bands[] = { c.band };
        EXPECT_EQ(evaluate_bands(bands, 0, c.base, 0), c.expected) << c.name;
    }
    ScrollBand const ticks[] = { { BandSource::Ticks, 0x8000, 1, 1, 1, 28 } };
    EXPECT_EQ(evaluate_bands(ticks, 100, 999, 10), 5); // 0.5 px a tick for 10 ticks
    ScrollBand const unset[] = { { BandSource::Camera, 0, 1, 1, 1, 2 }, { BandSource::Unset, 0, 1, 1, 1, 26 } };
    EXPECT_EQ(evaluate_bands(unset, 15, 7, 0), 7);
    EXPECT_EQ(evaluate_bands(unset, 16, 7, 0), std::nullopt);
    EXPECT_EQ(evaluate_bands(unset, 224, 7, 0), std::nullopt); // past the list
    // An empty band list yields no value for any line.
    EXPECT_EQ(evaluate_bands({}, 0, 7, 0), std::nullopt);
}

// bob, plane_b_y and column_counter are 16.16 fixed point. camera_y, vertical_offset and ticks are
// whole numbers.
TEST(ScrollRules, ColumnTerms)
{
    ScrollInputs inputs;
    inputs.camera_y = 100;
    inputs.vertical_offset = 5;
    inputs.bob = -0x18000; // -1.5: whole part -2
    inputs.plane_b_y = 400 << 16;
    inputs.ticks = 16;
    inputs.column_counter = 64 << 16;
    EXPECT_EQ(evaluate_column_term({ ColumnKind::CameraY }, inputs)[19], 100);
    // 100 + 5 + (-2) = 103: this term adds the vertical offset and the bob's whole part to camera
    // y.
    EXPECT_EQ(evaluate_column_term({ ColumnKind::CameraYOffset }, inputs)[0], 103);
    EXPECT_EQ(evaluate_column_term({ ColumnKind::Constant, 0, -24 }, inputs)[7], -24);
    // The shift of 3 takes 400 down to 50, and the constant 256 is then added.
    EXPECT_EQ(evaluate_column_term({ ColumnKind::ShiftedPlaneY, 3, 256 }, inputs)[0], 50 + 256);
    EXPECT_EQ(evaluate_column_term({ ColumnKind::Unwritten }, inputs)[0], 0);

    // The tower's plane B columns take fractions of plane_b_y 400. They fall from 6/8 at column 0
    // to 1/8 at column 9, then rise back to 6/8 at column 19.
    auto tower = evaluate_column_term(classify_scroll_routine(0x1F84, 0)->plane_b_columns, inputs);
    EXPECT_EQ(tower[0], 300); // 6/8 of 400
    EXPECT_EQ(tower[3], 250);
    EXPECT_EQ(tower[9], 50);
    EXPECT_EQ(tower[19], 300);
    // The edge columns take 7/8 of 8 px × 16 ticks = 112. Column 9 takes the counter's whole part,
    // 64.
    auto parallax = evaluate_column_term(classify_scroll_routine(0x261C, 0)->plane_b_columns, inputs);
    EXPECT_EQ(parallax[0], 112); // 7/8 of 8 px x 16 ticks
    EXPECT_EQ(parallax[9], 64);  // the counter
    EXPECT_EQ(parallax[19], 112);
}

// part_scroll_rule reads the substage's scroll routine from the fixture ROM for a { round,
// substage, part } StageId. Rounds or substages the fixture lacks give a "no such substage" error.
TEST(ScrollRules, PartScrollRuleLooksUpTheSubstage)
{
    rom::RomBytes rom = fixture::default_fixture();
    EXPECT_EQ(part_scroll_rule(rom, { 1, 1, 0 })->routine, 0x1E18);
    EXPECT_EQ(part_scroll_rule(rom, { 3, 1, 1 })->routine, 0x1F52);
    EXPECT_EQ(part_scroll_rule(rom, { 8, 1, 0 }).error(), "8-1 part 0: no such substage");
    EXPECT_EQ(part_scroll_rule(rom, { 1, 4, 0 }).error(), "1-4 part 0: no such substage");
    // This image ends inside the word read at $688A, so the lookup reports the truncation instead
    // of returning a rule.
    rom::RomImage cut(0x688B, 0);
    EXPECT_EQ(part_scroll_rule(cut, { 1, 1, 0 }).error(), "truncated ROM word at $00688a");
}

// Keeps a rule, its stage, a sine table and a state together. view() is called afresh for each
// check, so state edits made between checks are always reflected.
struct Scene {
    ScrollRule rule;
    StageId stage;
    std::vector<std::int16_t> sine = test_sine();
    ScrollState state;
    ScrollView view() const { return { rule, stage, sine, state }; }
};

// The rule is classified for the stage's own part, so scene(0x1E18, { 1, 1, 1 }) gets part 1's
// rule.
Scene scene(std::uint16_t routine, StageId stage)
{
    return { classify_scroll_routine(routine, stage.part).value(), stage };
}

TEST(LineOffsets, WaveWobbleAndOverride)
{
    auto wave = scene(0x207C, { 2, 3, 0 });
    // The wave steps every 8 lines; lines from 224 take the band.
    EXPECT_EQ(plane_a_line_offset(wave.view(), 0, 100), 100);
    EXPECT_EQ(plane_a_line_offset(wave.view(), 64, 100), 100 - (wave.sine[128] >> 12)); // ((4 x 64) & $3E0) / 2
    EXPECT_EQ(plane_a_line_offset(wave.view(), 64, 100), plane_a_line_offset(wave.view(), 71, 100));
    EXPECT_EQ(plane_a_line_offset(wave.view(), 230, 100), 100);

    auto plain = scene(0x1E88, { 1, 2, 0 });
    plain.state.wobble = { 1, 1024, 0 };
    EXPECT_EQ(plane_a_line_offset(plain.view(), 11, 50), 50);
    EXPECT_EQ(plane_a_line_offset(plain.view(), 28, 50), 50 - ((1024 * plain.sine[256]) >> 22));
    EXPECT_EQ(plane_a_line_offset(plain.view(), 212, 50), 50);

    // Kind 3 replaces the camera term; other kinds are 0 outside lines 24..223.
    plain.state.scroll_override = { 1, 3, 4096, 0 };
    EXPECT_EQ(plane_a_line_offset(plain.view(), 16, 50), -((4096 * plain.sine[256]) >> 22));
    plain.state.scroll_override = { 1, 7, 0, 0 };
    EXPECT_EQ(plane_a_line_offset(plain.view(), 10, 50), 0);
    EXPECT_EQ(plane_b_line_offset(plain.view(), 230, 50), 0);
    EXPECT_EQ(plane_a_line_offset(plain.view(), 24, 50), -((plain.sine[0] >> 12) + 4));
    // override_line_offset reports whether the override governs the line, together with a float
    // value. The smooth line offset agrees with that value to within 0.01.
    auto [governs, value] = override_line_offset(plain.view(), 24, true, false);
    EXPECT_TRUE(governs);
    EXPECT_EQ(value, -4.0f);
    EXPECT_NEAR(plane_a_line_offset_smooth(plain.view(), 24, 50, true), -4.0f, 0.01f);
}

TEST(LineOffsets, Stage11ParallaxAndEvent)
{
    auto first = scene(0x1E18, { 1, 1, 0 });
    EXPECT_EQ(plane_b_line_offset(first.view(), 0, 100), 38);   // 3/8, rounded up
    EXPECT_EQ(plane_b_line_offset(first.view(), 100, 100), 25); // 1/4
    EXPECT_EQ(plane_b_line_offset(first.view(), 215, 100), 75); // 3/4
    first.state.parallax = false;
    EXPECT_EQ(plane_b_line_offset(first.view(), 0, 100), 25); // every line shows line 72's fraction
    first.state.parallax = true;
    first.state.event_ticks = 2;
    EXPECT_EQ(plane_b_line_offset(first.view(), 0, 100), 75);
    auto later = scene(0x1E18, { 1, 1, 1 });
    EXPECT_EQ(plane_b_line_offset(later.view(), 100, 0), 512); // part x 2048, 1/4
}

TEST(LineOffsets, PerLineRoutine2710)
{
    auto lines = scene(0x2710, { 6, 1, 2 });
    lines.state.ticks = 8;
    EXPECT_EQ(plane_b_line_offset(lines.view(), 10, 0), -3);
    EXPECT_EQ(plane_b_line_offset(lines.view(), 11, 0), 4);
}

TEST(EffectTick, Counters)
{
    auto columns = scene(0x261C, { 5, 2, 0 });
    // The counter starts 100 units short of 0x1200000 (18 px in 16.16) and ends exactly there
    // after one tick. Ticks also rises by one.
    columns.state.column_counter = 0x1200000 - 100;
    tick_scroll_counters(columns.state, columns.rule, columns.stage, columns.sine, false);
    EXPECT_EQ(columns.state.column_counter, 0x1200000);
    EXPECT_EQ(columns.state.ticks, 1u);
    auto later = scene(0x261C, { 5, 2, 1 });
    tick_scroll_counters(later.state, later.rule, later.stage, later.sine, false);
    // In part 1 the same routine leaves the column counter at 0.
    EXPECT_EQ(later.state.column_counter, 0);

    auto wave = scene(0x207C, { 2, 3, 0 });
    // The phase is 16-bit, so 0xFFF8 + 16 wraps to 8.
    wave.state.wave_phase = 0xFFF8;
    // With an override present, the tick also advances override_counter by one.
    wave.state.scroll_override = { 1, 7, 0, 0 };
    tick_scroll_counters(wave.state, wave.rule, wave.stage, wave.sine, false);
    EXPECT_EQ(wave.state.wave_phase, 8);
    EXPECT_EQ(wave.state.override_counter, 1);

    auto bob = scene(0x27AA, { 6, 2, 0 });
    tick_scroll_counters(bob.state, bob.rule, bob.stage, bob.sine, false);
    // After one tick, the bob phase is 2 and the bob takes twice sine[1020] >> 2.
    EXPECT_EQ(bob.state.bob_phase, 2);
    EXPECT_EQ(bob.state.bob, 2 * (bob.sine[1020] >> 2));

    // The 1-1 event starts in part 2 once the camera reaches 256, and reloads its palette at tick 6.
    auto event = scene(0x1E18, { 1, 1, 2 });
    // Camera x 255 is one short of the start threshold, so no event begins. At 256 it starts.
    event.state.camera_x = 255;
    EXPECT_FALSE(tick_scroll_counters(event.state, event.rule, event.stage, event.sine, true).started);
    event.state.camera_x = 256;
    EXPECT_TRUE(tick_scroll_counters(event.state, event.rule, event.stage, event.sine, true).started);
    // Counting the starting tick, the sixth tick of the event is the first to ask for the palette
    // reload.
    for (int i = 0; i < 4; ++i)
        EXPECT_FALSE(tick_scroll_counters(event.state, event.rule, event.stage, event.sine, true).reload);
    EXPECT_TRUE(tick_scroll_counters(event.state, event.rule, event.stage, event.sine, true).reload);
    EXPECT_EQ(event.state.event_ticks, 6u);
}

TEST(Override, ColumnsAndOffsets)
{
    auto sine = test_sine();
    // Column 0 is 4, and column 4 is sine[256] >> 12 + 4 = 11. Column 16 repeats column 0, and
    // entry 20, past the 20 columns, is 0.
    auto columns = override_columns(0, sine);
    EXPECT_EQ(columns[0], 4);
    EXPECT_EQ(columns[4], (sine[256] >> 12) + 4);
    EXPECT_EQ(columns[16], columns[0]);
    EXPECT_EQ(columns[20], 0);
    EXPECT_EQ(override_offsets(23, 5, sine), std::make_pair(0, 0));
    EXPECT_EQ(override_offsets(224, 5, sine), std::make_pair(0, 0));
    EXPECT_NE(override_offsets(100, 5, sine), std::make_pair(0, 0));
}

} // namespace
} // namespace quillon::stage
