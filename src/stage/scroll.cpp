/*
 * Maps a substage's scroll routine address to a ScrollRule, then computes per-line horizontal
 * offsets and per-column vertical values for both planes from that rule and a ScrollState.
 * part_scroll_rule reads the routine word from the cartridge table, and classify_scroll_routine
 * picks the first matching row of a fixed rule table. Each tick, tick_scroll_counters advances the
 * counters the line and column functions then read. Bands of 8-line rows give line offsets, column
 * terms give column values, and sine override and wobble effects are layered on top. Values
 * written with PX are 16.16 fixed point, and the smooth variants interpolate the sine table.
 */
#include "stage/scroll.h"

#include "core/fixed.h"

#include "rom/reader.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <iterator>
#include <fmt/format.h>

namespace quillon::stage {

namespace {

using enum BandSource;

// One pixel in 16.16 fixed point; band rates use these units, so 6 * PX is 6 px per tick.
constexpr std::int32_t PX = 0x10000;
constexpr std::int32_t HALF_PX = 0x8000;

// band and plain differ only in the value after the denominator, 1 here and 0 in plain, which
// picks evaluate_bands's rounding path; plain also takes no rate.
constexpr ScrollBand band(std::uint8_t rows, BandSource source, std::int32_t numerator, std::int32_t denominator,
                          std::int32_t rate = 0)
{
    return { source, rate, numerator, denominator, 1, rows };
}

constexpr ScrollBand plain(std::uint8_t rows, BandSource source, std::int32_t numerator, std::int32_t denominator)
{
    return { source, 0, numerator, denominator, 0, rows };
}

constexpr ScrollBand CAMERA[] = { band(28, Camera, 1, 1) };
constexpr ScrollBand ZERO[] = { band(28, Zero, 1, 1) };

constexpr ScrollBand B_1E18[] = { band(9, Parallax, 3, 8), band(11, Parallax, 1, 4), band(2, Parallax, 3, 8),
                                  band(2, Parallax, 1, 2), band(2, Parallax, 5, 8),  band(2, Parallax, 3, 4) };
constexpr ScrollBand B_1E88[] = { band(7, Parallax, 3, 8), band(5, Parallax, 1, 8), band(10, Parallax, 3, 8),
                                  band(1, Parallax, 1, 2), band(1, Parallax, 5, 8), band(4, Parallax, 3, 4) };
// Ticks bands scale ticks * rate. With 6 * PX at 1/16, ten ticks give 60 px / 16 = 3.75, rounded
// up to 4.
constexpr ScrollBand A_1ED4[] = { band(17, Ticks, 1, 16, 6 * PX), band(11, Ticks, 1, 1, 6 * PX) };
constexpr ScrollBand B_1ED4[]
    = { band(12, Ticks, 1, 64, 6 * PX), band(1, Ticks, 1, 32, 6 * PX), band(4, Ticks, 1, 8, 6 * PX),
        band(3, Ticks, 1, 2, 6 * PX), band(8, Ticks, 3, 2, 6 * PX) };
constexpr ScrollBand B_1F68[] = { plain(28, Parallax, 1, 8) };
constexpr ScrollBand B_202C[] = { band(7, Parallax, 1, 2), band(10, Parallax, 1, 4), band(11, Parallax, 1, 2) };
constexpr ScrollBand B_207C[] = { band(10, Parallax, 1, 2), band(12, Parallax, -1, 8), band(6, Parallax, 1, 2) };
constexpr ScrollBand A_2386[]
    = { band(14, Ticks, 1, 1, HALF_PX), band(8, Ticks, 1, 1, 8 * PX), band(6, Ticks, 3, 2, 8 * PX) };
// Unset rows give no value, so plane A falls back to its base offset there.
constexpr ScrollBand A_23C0[] = { band(3, Ticks, 1, 1, HALF_PX), band(25, Unset, 1, 1) };
constexpr ScrollBand SURF[] = {
    band(5, Ticks, 7, 8, HALF_PX), band(2, Ticks, 6, 8, HALF_PX), band(2, Ticks, 5, 8, HALF_PX),
    band(5, Ticks, 4, 8, HALF_PX), band(2, Ticks, 1, 16, 8 * PX), band(1, Ticks, 1, 4, 8 * PX),
    band(1, Ticks, 3, 8, 8 * PX),  band(1, Ticks, 1, 2, 8 * PX),  band(1, Ticks, 5, 8, 8 * PX),
    band(1, Ticks, 3, 4, 8 * PX),  band(1, Ticks, 7, 8, 8 * PX),  band(2, Ticks, 1, 1, 8 * PX),
    band(2, Ticks, 5, 4, 8 * PX),  band(2, Ticks, 3, 2, 8 * PX),
};
constexpr ScrollBand B_24AE[] = {
    band(5, Ticks, 7, 8, HALF_PX), band(2, Ticks, 6, 8, HALF_PX), band(1, Ticks, 5, 8, HALF_PX),
    band(1, Ticks, 4, 8, HALF_PX), band(1, Ticks, 3, 8, HALF_PX), band(14, Parallax, 1, 8),
    band(1, Parallax, 1, 4),       band(1, Parallax, 3, 8),       band(1, Parallax, 1, 2),
    band(1, Parallax, 5, 8),
};
constexpr ScrollBand B_254A[] = { plain(28, Parallax, 1, 4) };
constexpr ScrollBand B_27AA_0[]
    = { band(8, Ticks, 3, 4, 4 * PX), band(6, Ticks, 5, 8, 4 * PX), band(1, Ticks, 1, 2, 4 * PX),
        band(2, Ticks, 3, 8, 4 * PX), band(3, Ticks, 1, 4, 4 * PX), band(1, Ticks, 1, 8, 4 * PX),
        band(7, Zero, 1, 1) };
constexpr ScrollBand B_27AA_1[] = {
    band(5, Ticks, 3, 4, 4 * PX), band(4, Ticks, 5, 8, 4 * PX), band(1, Ticks, 1, 2, 4 * PX),
    band(3, Ticks, 3, 8, 4 * PX), band(1, Ticks, 1, 4, 4 * PX), band(3, Ticks, 1, 8, 4 * PX),
    band(1, Ticks, 1, 4, 4 * PX), band(3, Ticks, 3, 8, 4 * PX), band(1, Ticks, 1, 2, 4 * PX),
    band(4, Ticks, 5, 8, 4 * PX), band(2, Ticks, 3, 4, 4 * PX),
};
constexpr ScrollBand B_27AA_2[]
    = { band(10, Zero, 1, 1),         band(1, Ticks, 1, 8, 4 * PX), band(3, Ticks, 1, 4, 4 * PX),
        band(2, Ticks, 3, 8, 4 * PX), band(1, Ticks, 1, 2, 4 * PX), band(6, Ticks, 5, 8, 4 * PX),
        band(5, Ticks, 3, 4, 4 * PX) };
constexpr ScrollBand B_291C[] = { band(28, Parallax, 1, 2) };

// Column bands list source, rate, eighths and count, and the counts add up to 20 columns. A
// column's value is source * eighths / 8 in pixels, so 6 gives three quarters of plane B Y.
constexpr ColumnBand TOWER[] = {
    { ColumnSource::PlaneY, 0, 6, 3 }, { ColumnSource::PlaneY, 0, 5, 1 }, { ColumnSource::PlaneY, 0, 4, 2 },
    { ColumnSource::PlaneY, 0, 3, 1 }, { ColumnSource::PlaneY, 0, 2, 1 }, { ColumnSource::PlaneY, 0, 1, 4 },
    { ColumnSource::PlaneY, 0, 2, 1 }, { ColumnSource::PlaneY, 0, 3, 1 }, { ColumnSource::PlaneY, 0, 4, 2 },
    { ColumnSource::PlaneY, 0, 5, 1 }, { ColumnSource::PlaneY, 0, 6, 3 },
};
constexpr std::int32_t MINUS_8 = -8 * PX;
// Ticks columns negate rate * ticks, so with -8 px the source grows 8 px per tick, and at 10 ticks
// an eighths of 7 gives 70 px. The two middle columns follow the column counter instead.
constexpr ColumnBand COLUMN_PARALLAX[] = {
    { ColumnSource::Ticks, MINUS_8, 7, 2 }, { ColumnSource::Ticks, MINUS_8, 6, 2 },
    { ColumnSource::Ticks, MINUS_8, 5, 1 }, { ColumnSource::Ticks, MINUS_8, 4, 1 },
    { ColumnSource::Ticks, MINUS_8, 3, 1 }, { ColumnSource::Ticks, MINUS_8, 2, 1 },
    { ColumnSource::Ticks, MINUS_8, 1, 1 }, { ColumnSource::ColumnCounter, 0, 8, 2 },
    { ColumnSource::Ticks, MINUS_8, 1, 1 }, { ColumnSource::Ticks, MINUS_8, 2, 1 },
    { ColumnSource::Ticks, MINUS_8, 3, 1 }, { ColumnSource::Ticks, MINUS_8, 4, 1 },
    { ColumnSource::Ticks, MINUS_8, 5, 1 }, { ColumnSource::Ticks, MINUS_8, 6, 2 },
    { ColumnSource::Ticks, MINUS_8, 7, 2 },
};

// columns takes constant before shift. With ShiftedPlaneY, shift 4 and plane B Y at 160 px, the
// value is 10.
constexpr ColumnTerm columns(ColumnKind kind, std::int32_t constant = 0, std::uint8_t shift = 0)
{
    return { kind, shift, constant, {} };
}
constexpr ColumnTerm column_bands(std::span<ColumnBand const> bands) { return { ColumnKind::Columns, 0, 0, bands }; }

// One scroll routine's rule, for the parts in `parts` (bit p for part p; ANY_PART for every part). Rows of a
// routine go from the narrowest to ANY_PART; the first that takes the part wins. A rule's routine is the row's
// unless the rule names another (the routine whose rule it shares).
struct RuleRow {
    std::uint16_t routine;
    std::uint64_t parts;
    ScrollRule rule;
};

// classify_scroll_routine tests ANY_PART by equality, so it also takes parts 64 and up, which no
// bit can name.
constexpr std::uint64_t ANY_PART = ~std::uint64_t { 0 };

// parts({ 0, 1, 2 }) is 0b111.
constexpr std::uint64_t parts(std::initializer_list<unsigned> list)
{
    std::uint64_t bits = 0;
    for (unsigned part : list)
        bits |= std::uint64_t { 1 } << part;
    return bits;
}

using enum ColumnKind;

// Because the rule names 0x1F68, part 0 of 0x1F52 reports 0x1F68. Shift 4 makes its plane B
// columns plane B Y divided by 16.
constexpr ScrollRule PLANE_B_Y_SIXTEENTH {
    .plane_a_columns = columns(CameraYOffset),
    .plane_b_columns = columns(ShiftedPlaneY, 0, 4),
    .plane_a_bands = CAMERA,
    .plane_b_bands = B_1F68,
    .routine = 0x1F68,
};

// With routine left at 0, this rule reports whichever routine's row chose it, 0x1F52 or 0x1F84.
constexpr ScrollRule TOWER_RULE {
    .fixed_camera_x = 0,
    .plane_a_columns = columns(CameraY),
    .plane_b_columns = column_bands(TOWER),
    .plane_a_bands = ZERO,
    .plane_b_bands = ZERO,
    .description = "tower: plane B per-column vscroll 3/4..1/8..3/4 of bY",
    .confine_player = true,
};

constexpr std::string_view BOB_TEXT = "counter +4 px per frame; $33C8 sine bob";

// 0x1F52 and 0x1F84 share TOWER_RULE, and part 0 of 0x1F52 shares 0x1F68's rule.
constexpr RuleRow RULES[] = {
    { 0x1E16,
      ANY_PART,
      { .plane_a_columns = columns(Unwritten),
        .plane_b_columns = columns(Unwritten),
        .description = "rts: no scroll writes" } },
    { 0x1E18,
      ANY_PART,
      { .fixed_camera_y = 288,
        .plane_a_columns = columns(Constant, 288),
        .plane_b_columns = columns(Constant, -24),
        .plane_a_bands = CAMERA,
        .plane_b_bands = B_1E18,
        .description = "all rows 3/4 once $FF0199 bit 0 is set" } },
    { 0x1E88,
      ANY_PART,
      { .plane_a_columns = columns(CameraY),
        .plane_b_columns = columns(Constant, -24),
        .plane_a_bands = CAMERA,
        .plane_b_bands = B_1E88 } },
    { 0x1ED4,
      ANY_PART,
      { .fixed_camera_y = 0,
        .plane_a_columns = columns(Constant, 0),
        .plane_b_columns = columns(Constant, 0),
        .plane_a_bands = A_1ED4,
        .plane_b_bands = B_1ED4,
        .description = "horse: counter $FF01B8 += 6 px per frame, no camera X term",
        .confine_player = true } },
    { 0x1F52, parts({ 0 }), PLANE_B_Y_SIXTEENTH },
    { 0x1F52, ANY_PART, TOWER_RULE },
    { 0x1F68, ANY_PART, PLANE_B_Y_SIXTEENTH },
    { 0x1F7E,
      ANY_PART,
      { .plane_a_columns = columns(CameraYOffset),
        .plane_b_columns = columns(Unwritten),
        .plane_a_bands = CAMERA,
        .description = "plane B scroll is not written by this routine" } },
    { 0x1F84, ANY_PART, TOWER_RULE },
    { 0x202C,
      parts({ 0 }),
      { .fixed_camera_y = 288,
        .plane_a_columns = columns(Constant, 288),
        .plane_b_columns = columns(Constant, -24),
        .plane_a_bands = CAMERA,
        .plane_b_bands = B_202C } },
    { 0x202C,
      ANY_PART,
      { .plane_a_columns = columns(CameraY),
        .plane_b_columns = columns(Constant, -24),
        .plane_a_bands = CAMERA,
        .plane_b_bands = B_202C } },
    { 0x207C,
      ANY_PART,
      { .plane_a_columns = columns(CameraY),
        .plane_b_columns = columns(Constant, -24),
        .plane_a_bands = CAMERA,
        .plane_b_bands = B_207C,
        .description = "plane A rows add a +/-4 px sine wave ($FF3A00 phase, table $9748)" } },
    { 0x2366,
      ANY_PART,
      { .fixed_camera_x = 0,
        .fixed_camera_y = 280,
        .plane_a_columns = columns(Constant, 280),
        .plane_b_columns = columns(Unwritten),
        .description = "boss arena: hscroll and plane B vscroll written elsewhere",
        .confine_player = true } },
    { 0x2386,
      ANY_PART,
      { .h_interrupt_line = 200,
        .fixed_camera_y = 0,
        .plane_a_columns = columns(Constant, 0),
        .plane_b_columns = columns(Constant, 32),
        .plane_a_bands = A_2386,
        .plane_b_bands = SURF,
        .description = "surf: counters +8 px and +0.5 px per frame; 4-1 installs an H-interrupt at line 200",
        .confine_player = true } },
    { 0x23C0,
      ANY_PART,
      { .fixed_camera_y = 256,
        .plane_a_columns = columns(Constant, 256),
        .plane_b_columns = columns(Constant, 32),
        .plane_a_bands = A_23C0,
        .plane_b_bands = SURF,
        .description = "surf arena: plane B as 4-1; plane A rows 3..27 and VSRAM are Boss4's hull scroll",
        .confine_player = true } },
    { 0x24AE,
      ANY_PART,
      { .plane_a_columns = columns(CameraY),
        .plane_b_columns = columns(Constant, 0),
        .plane_a_bands = CAMERA,
        .plane_b_bands = B_24AE } },
    { 0x254A,
      parts({ 0, 1, 2 }),
      { .plane_a_columns = columns(CameraYOffset),
        .plane_b_columns = columns(ShiftedPlaneY, 256, 3),
        .plane_a_bands = CAMERA,
        .plane_b_bands = B_254A } },
    { 0x254A,
      ANY_PART,
      { .plane_a_columns = columns(CameraYOffset),
        .plane_b_columns = columns(ShiftedPlaneY, 112, 4),
        .plane_a_bands = CAMERA,
        .plane_b_bands = B_254A } },
    { 0x261C,
      parts({ 0 }),
      { .fixed_camera_x = 0,
        .plane_a_columns = columns(CameraY),
        .plane_b_columns = column_bands(COLUMN_PARALLAX),
        .plane_a_bands = ZERO,
        .plane_b_bands = ZERO,
        .description = "column parallax: plane B per-column fractions of a -8 px/frame counter",
        .confine_player = true } },
    { 0x261C,
      ANY_PART,
      { .fixed_camera_x = 0,
        .fixed_camera_y = 32,
        .plane_a_columns = columns(CameraY),
        .plane_b_columns = column_bands(COLUMN_PARALLAX),
        .plane_a_bands = ZERO,
        .plane_b_bands = ZERO,
        .description = "column parallax: plane B per-column fractions of a -8 px/frame counter",
        .confine_player = true } },
    { 0x2710,
      parts({ 0, 1, 4, 5, 6 }),
      { .fixed_camera_y = 288,
        .plane_a_columns = columns(CameraYOffset),
        .plane_b_columns = columns(ShiftedPlaneY, 0, 2),
        .plane_a_bands = CAMERA,
        .description = "per-line plane B: even lines +0.375, odd lines -0.5 px per frame (plane_b_line_offset)" } },
    { 0x2710,
      ANY_PART,
      { .plane_a_columns = columns(CameraYOffset),
        .plane_b_columns = columns(ShiftedPlaneY, 0, 2),
        .plane_a_bands = CAMERA,
        .description = "per-line plane B: even lines +0.375, odd lines -0.5 px per frame (plane_b_line_offset)" } },
    { 0x2776,
      ANY_PART,
      { .fixed_camera_x = 0,
        .fixed_camera_y = -24,
        .plane_a_columns = columns(Constant, -24),
        .plane_b_columns = columns(Constant, 256),
        .plane_a_bands = ZERO,
        .plane_b_bands = ZERO,
        .confine_player = true } },
    { 0x27AA,
      parts({ 0 }),
      { .fixed_camera_y = 288,
        .plane_a_columns = columns(CameraYOffset),
        .plane_b_columns = columns(Constant, -24),
        .plane_a_bands = CAMERA,
        .plane_b_bands = B_27AA_0,
        .description = BOB_TEXT } },
    { 0x27AA,
      parts({ 1 }),
      { .fixed_camera_x = 0,
        .plane_a_columns = columns(CameraYOffset),
        .plane_b_columns = columns(Constant, -24),
        .plane_a_bands = ZERO,
        .plane_b_bands = B_27AA_1,
        .description = BOB_TEXT,
        .confine_player = true } },
    { 0x27AA,
      ANY_PART,
      { .fixed_camera_y = 288,
        .plane_a_columns = columns(CameraYOffset),
        .plane_b_columns = columns(Constant, 0),
        .plane_a_bands = CAMERA,
        .plane_b_bands = B_27AA_2,
        .description = BOB_TEXT } },
    { 0x291C,
      parts({ 3 }),
      { .fixed_camera_x = 0,
        .plane_a_columns = columns(CameraYOffset),
        .plane_b_columns = columns(ShiftedPlaneY, 0, 2),
        .plane_a_bands = CAMERA,
        .plane_b_bands = B_291C,
        .description = "plane B Y decreases by one each frame",
        .plane_b_y_step = -1,
        .confine_player = true } },
    { 0x291C,
      ANY_PART,
      { .plane_a_columns = columns(CameraYOffset),
        .plane_b_columns = columns(ShiftedPlaneY, 0, 2),
        .plane_a_bands = CAMERA,
        .plane_b_bands = B_291C,
        .description = "plane B Y decreases by one each frame",
        .plane_b_y_step = -1 } },
    { 0x295E,
      ANY_PART,
      { .fixed_camera_x = 0,
        .fixed_camera_y = 272,
        .plane_a_columns = columns(Constant, 0),
        .plane_b_columns = columns(Constant, 0),
        .plane_a_bands = ZERO,
        .plane_b_bands = ZERO,
        .description = "final boss: sine wobble only when $FF005F = 7",
        .confine_player = true } },
};

} // namespace

Result<ScrollRule> classify_scroll_routine(std::uint16_t routine, std::uint8_t part)
{
    auto takes = [&](RuleRow const& row) {
        // part < 64 keeps the shift in range; a larger part matches only ANY_PART rows.
        return row.routine == routine && (row.parts == ANY_PART || (part < 64 && (row.parts >> part & 1)));
    };
    auto const* row = std::find_if(std::begin(RULES), std::end(RULES), takes);
    if (row == std::end(RULES))
        return fail(fmt::format("unknown scroll routine ${:04x}", routine));
    ScrollRule rule = row->rule;
    // Rules that name no routine take the requested one.
    if (rule.routine == 0)
        rule.routine = routine;
    return rule;
}

Result<ScrollRule> part_scroll_rule(rom::RomBytes rom, StageId stage)
{
    std::uint16_t rounds = TRY(rom::read_word(rom, ROUND_COUNT));
    // A round of 0 has index -1, which the >= test alone would pass, so 0 is rejected explicitly;
    // the substage check does the same.
    if (stage.round == 0 || stage.round_index() >= rounds)
        return fail(fmt::format("{}: no such substage", to_string(stage)));
    // substage_count takes the 1-based round.
    std::uint16_t substages = TRY(substage_count(rom, stage.round));
    if (stage.substage == 0 || stage.substage_index() >= substages)
        return fail(fmt::format("{}: no such substage", to_string(stage)));
    std::uint16_t routine
        = TRY(rom::read_word(rom, SCROLL_ROUTINES + 8 * stage.round_index() + 2 * stage.substage_index()));
    return classify_scroll_routine(routine, stage.part);
}

std::optional<std::int32_t> evaluate_bands(std::span<ScrollBand const> bands, std::uint64_t line, std::int32_t base,
                                           std::uint64_t ticks)
{
    std::uint64_t row = line >> 3;
    ScrollBand const* found = nullptr;
    for (auto const& band : bands) {
        if (row < band.rows) {
            found = &band;
            break;
        }
        row -= band.rows;
    }
    // Past the last band this returns nullopt, and each caller picks its own fallback.
    if (!found)
        return std::nullopt;
    std::int64_t x = 0;
    switch (found->source) {
    case Camera:
    // Camera and Parallax scale the caller's base offset, taken to 16.16.
    case Parallax: x = std::int64_t { base } * 65536; break;
    case Ticks: x = wrap_mul(static_cast<std::int64_t>(ticks), found->rate); break;
    case Zero: x = 0; break;
    case Unset: return std::nullopt;
    }
    std::int64_t numerator = found->numerator, denominator = found->denominator;
    // This path computes q = floor(-x * |n| / (d * 65536)). Negating q for a positive numerator
    // gives the ceiling of x * n / d, so base 10 at 3/8 gives floor(-3.75) = -4 and returns 4. A
    // negative numerator returns the floor, and 0 returns 0.
    if (found->negated) {
        std::int64_t magnitude = numerator < 0 ? -numerator : numerator;
        std::int64_t q = floor_div(wrap_neg(wrap_mul(x, magnitude)), denominator * 65536);
        if (numerator > 0)
            return static_cast<std::int32_t>(wrap_neg(q));
        if (numerator < 0)
            return static_cast<std::int32_t>(q);
        return 0;
    }
    // Here the fraction of x is dropped before scaling and the result rounds down, so base 10 at
    // 1/8 gives 1.
    return static_cast<std::int32_t>(floor_div(wrap_mul(x >> 16, numerator), denominator));
}

std::array<std::int32_t, SCROLL_COLUMNS> evaluate_column_term(ColumnTerm const& term, ScrollInputs const& in)
{
    std::array<std::int32_t, SCROLL_COLUMNS> out {};
    std::int32_t value = 0;
    // Every kind but Columns fills all columns with one value.
    switch (term.kind) {
    case ColumnKind::CameraY: value = in.camera_y; break;
    case ColumnKind::CameraYOffset:
        // bob is 16.16, so only its whole pixels are added.
        value = wrap32(std::int64_t { in.camera_y } + in.vertical_offset + (in.bob >> 16));
        break;
    case ColumnKind::Constant: value = term.constant; break;
    // The shift is masked to 0-63, keeping it in range for a 64-bit value.
    case ColumnKind::ShiftedPlaneY: value = wrap32(((in.plane_b_y >> 16) >> (term.shift & 63)) + term.constant); break;
    case ColumnKind::Unwritten: value = 0; break;
    case ColumnKind::Columns: {
        std::size_t column = 0;
        for (auto const& band : term.bands) {
            std::int64_t source;
            if (band.source == ColumnSource::PlaneY)
                source = in.plane_b_y;
            else if (band.source == ColumnSource::Ticks)
                source = wrap_neg(wrap_mul(band.rate, static_cast<std::int64_t>(in.ticks)));
            else
                source = in.column_counter;
            // >> 19 divides by 65536 for pixels and by 8 for eighths, so plane B Y of 100 px at
            // eighths 6 gives 75.
            std::int32_t v = wrap32(wrap_mul(source, band.eighths) >> 19);
            // Columns beyond the bands' total stay 0, and bands beyond the last column are
            // ignored.
            for (unsigned i = 0; i < band.count && column < SCROLL_COLUMNS; ++i)
                out[column++] = v;
            if (column >= SCROLL_COLUMNS)
                break;
        }
        return out;
    }
    }
    out.fill(value);
    return out;
}

static std::int32_t sine_at(std::span<std::int16_t const> sine, std::uint64_t index)
{
    // The index wraps modulo 1024; a table of any other size gives 0 everywhere.
    return sine.size() == 1024 ? sine[index & 1023] : 0;
}

// The 16 values sit 64 entries apart and move 32 entries per counter step, repeating every 16
// columns. Only the first SCROLL_COLUMNS of the doubled array are set; the rest stay 0.
std::array<std::int32_t, 2 * SCROLL_COLUMNS> override_columns(std::uint16_t counter, std::span<std::int16_t const> sine)
{
    std::array<std::int32_t, 2 * SCROLL_COLUMNS> out {};
    std::array<std::int32_t, 16> v {};
    for (std::uint64_t k = 0; k < 16; ++k)
        v[k] = static_cast<std::int8_t>((sine_at(sine, 32u * counter + 64 * k) >> 12) + 4);
    for (std::size_t j = 0; j < SCROLL_COLUMNS; ++j)
        out[j] = v[j % 16];
    return out;
}

std::pair<std::int32_t, std::int32_t> override_offsets(std::uint64_t line, std::uint16_t counter,
                                                       std::span<std::int16_t const> sine)
{
    if (line < 24 || line >= 224)
        return { 0, 0 };
    std::uint64_t h = line - 24;
    // a steps every 8 lines, 64 entries per step. b sums two sine lookups at different line and
    // counter rates, each shifted right by 9.
    auto a = static_cast<std::int16_t>((sine_at(sine, 64 * (h >> 3) + 32u * counter) >> 12) + 4);
    auto b = static_cast<std::int16_t>((sine_at(sine, (19 * h + 4u * counter) >> 1) >> 9)
                                       + (sine_at(sine, (35u * counter + 32 * h) >> 1) >> 9));
    return { a, b };
}

} // namespace quillon::stage

namespace quillon::stage {

namespace {

std::int32_t sine_entry(std::span<std::int16_t const> sine, std::int64_t index)
{
    // The signed index becomes unsigned before masking, so -1 reads entry 1023.
    return sine.size() == 1024 ? sine[static_cast<std::uint64_t>(index) & 1023] : 0;
}

// A signed 16 x 16 product shifted down: the cartridge's amplitude scaling.
std::int32_t scaled(std::int16_t amplitude, std::int32_t sine, int shift)
{
    // The product of two 16-bit values fits in 32 bits, and shifting a negative product rounds
    // toward negative infinity.
    return (std::int32_t { amplitude } * sine) >> shift;
}

} // namespace

ScrollInputs scroll_inputs(ScrollState const& state)
{
    // Positional initialisation: the order must follow ScrollInputs's member order, or values land
    // in the wrong fields.
    return { state.column_counter, state.bob,       state.vertical_offset, state.wave_phase,
             state.bob_phase,      state.plane_b_y, state.ticks,           state.camera_y };
}

float smooth_sine(std::span<std::int16_t const> sine, float p)
{
    // p counts two units per entry, so 2048 units span the table. p = 5 lands halfway between
    // entries 2 and 3, and entry 1023 interpolates toward entry 0.
    float q = std::fmod(p, 2048.0f);
    float half = std::floor(q / 2.0f);
    auto i = static_cast<std::uint32_t>(std::clamp(half, 0.0f, 65535.0f));
    float a = static_cast<float>(sine_entry(sine, i)), b = static_cast<float>(sine_entry(sine, i + 1));
    float f = (q - static_cast<float>((2 * i) % 65536)) / 2.0f;
    return a + (b - a) * f;
}

std::pair<bool, float> override_line_offset(ScrollView const& view, std::uint64_t line, bool plane_a, bool smooth)
{
    auto const& o = view.state.scroll_override;
    // The flag says whether an override governs the line. When it does, callers return its value
    // and skip their own bands and wobble.
    if (!o.active)
        return { false, 0.0f };
    std::uint16_t c = view.state.override_counter;
    if (!smooth) {
        // Kind 3 is one sine scaled by amplitude * 2^-22, stepping 16 entries per line from the
        // override's phase. Other kinds use override_offsets, a for plane A and b for plane B.
        // Both are negated.
        if (o.kind == 3)
            return { true,
                     static_cast<float>(-scaled(
                         o.amplitude, sine_entry(view.sine, 16 * static_cast<std::int64_t>(line & 0xFFFFFF) + o.phase),
                         22)) };
        auto [a, b] = override_offsets(line, c, view.sine);
        return { true, static_cast<float>(-(plane_a ? a : b)) };
    }
    if (o.kind == 3) {
        // The doubled phase and 32 units per line keep smooth_sine's two units per entry, so whole
        // lines read the same entries as the integer form.
        float s = smooth_sine(view.sine, 32.0f * static_cast<float>(line) + static_cast<float>((2u * o.phase) % 65536));
        return { true, static_cast<float>(o.amplitude) * s * -std::ldexp(1.0f, -22) };
    }
    if (line < 24 || line >= 224)
        return { true, 0.0f };
    auto h = static_cast<float>(line - 24);
    // 16 units per line is 8 entries per line, where the integer form jumps 64 entries every 8
    // lines. The two agree on every eighth line, and this form fills in between.
    if (plane_a)
        return { true, -(smooth_sine(view.sine, 16.0f * h + static_cast<float>((64u * c) % 65536)) / 4096.0f + 4.0f) };
    // Both terms halve their units as the integer form does with >> 1. The sum is divided by 512
    // where the integer form shifts each term by 9.
    float s = smooth_sine(view.sine, 19.0f * h + static_cast<float>((4u * c) % 65536))
        + smooth_sine(view.sine, 32.0f * h + static_cast<float>((35u * c) % 65536));
    return { true, -s / 512.0f };
}

static std::int32_t wobble_term(ScrollView const& view, std::uint64_t line)
{
    auto const& w = view.state.wobble;
    if (!w.present || line < 12 || line > 211)
        return 0;
    return scaled(w.amplitude, sine_entry(view.sine, 16 * static_cast<std::int64_t>(line - 12) + w.phase), 22);
}

std::int32_t plane_a_line_offset(ScrollView const& view, std::uint64_t line, std::int32_t base)
{
    auto const& state = view.state;
    // An active override replaces the whole plane A offset, and no wobble is subtracted.
    if (state.scroll_override.active)
        return static_cast<std::int32_t>(override_line_offset(view, line, true, false).second);
    std::int32_t value;
    if (view.rule.routine == 0x207C && line < 224) {
        // The wave steps every 8 lines.
        std::uint32_t index = ((((4 * static_cast<std::uint32_t>(line)) & 0x3E0) + state.wave_phase) % 65536) >> 1;
        value = static_cast<std::int32_t>(static_cast<std::uint32_t>(base)
                                          - static_cast<std::uint32_t>(sine_entry(view.sine, index) >> 12));
    } else {
        value = evaluate_bands(view.rule.plane_a_bands, line, base, state.ticks).value_or(base);
    }
    // Subtracting as unsigned wraps modulo 2^32 instead of overflowing a signed int.
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(value)
                                     - static_cast<std::uint32_t>(wobble_term(view, line)));
}

float plane_a_line_offset_smooth(ScrollView const& view, std::uint64_t line, std::int32_t base, bool smooth)
{
    // The override is checked first in both modes, so the integer path below finds it inactive.
    auto [governs, value] = override_line_offset(view, line, true, smooth);
    if (governs)
        return value;
    if (!smooth)
        return static_cast<float>(plane_a_line_offset(view, line, base));
    auto const& state = view.state;
    float result;
    // These are the same entries as the integer wave, but without the 0x3E0 mask the wave moves
    // every line rather than every 8.
    if (view.rule.routine == 0x207C && line < 224)
        result = static_cast<float>(base)
            - smooth_sine(view.sine, 4.0f * static_cast<float>(line) + state.wave_phase) / 4096.0f;
    else
        result = static_cast<float>(evaluate_bands(view.rule.plane_a_bands, line, base, state.ticks).value_or(base));
    auto const& w = state.wobble;
    // Reads the same entries as wobble_term, with 32 units per line and the phase doubled, and
    // subtracts by adding the negated term.
    if (w.present && line >= 12 && line <= 211) {
        float s = smooth_sine(view.sine,
                              32.0f * static_cast<float>(line - 12) + static_cast<float>((2u * w.phase) % 65536));
        result += static_cast<float>(w.amplitude) * s * -std::ldexp(1.0f, -22);
    }
    return result;
}

std::int32_t plane_b_line_offset(ScrollView const& view, std::uint64_t line, std::int32_t base)
{
    auto const& state = view.state;
    if (state.scroll_override.active)
        return static_cast<std::int32_t>(override_line_offset(view, line, false, false).second);
    // 1-1 skips its bands. l picks the line whose fraction applies: 72, the 1/4 step, with
    // parallax off, and 208, the 3/4 step, once event_ticks reaches 2.
    if (view.stage.round == 1 && view.stage.substage == 1) {
        std::uint64_t l = !state.parallax ? 72 : (state.event_ticks && *state.event_ticks >= 2) ? 208 : line;
        // Each part adds 2048 px before scaling, so part 2 starts 4096 px further along.
        std::int64_t x = std::int64_t { view.stage.part } * 2048 + base;
        std::int64_t numerator, denominator;
        if (l < 72)
            numerator = 3, denominator = 8;
        else if (l < 160)
            numerator = 1, denominator = 4;
        else if (l < 176)
            numerator = 3, denominator = 8;
        else if (l < 192)
            numerator = 1, denominator = 2;
        else if (l < 208)
            numerator = 5, denominator = 8;
        else
            numerator = 3, denominator = 4;
        // Rounded towards positive infinity.
        std::int64_t product = x * numerator;
        // Division truncates toward zero, which is already the ceiling for a negative product;
        // only a positive remainder needs the increment. x = 10 at 3/8 gives 30 / 8 = 3, raised to
        // 4.
        std::int64_t q = product / denominator;
        if (product % denominator != 0 && product > 0)
            ++q;
        return static_cast<std::int32_t>(q);
    }
    std::uint64_t l = state.parallax ? line : 72;
    if (view.rule.routine == 0x2710) {
        // Only column 0 of the plane B column term sets the parity.
        std::int32_t c0 = evaluate_column_term(view.rule.plane_b_columns, scroll_inputs(state))[0];
        // When l + c0 is even the rate is 0x6000, 0.375 px per tick; otherwise it is -0x8000.
        // After negation, 16 ticks give -6 on an even sum and 8 on an odd one.
        std::int64_t f = ((static_cast<std::int64_t>(l) + c0) & 1) == 0 ? 0x6000 : -0x8000;
        return static_cast<std::int32_t>(wrap_neg(wrap_mul(static_cast<std::int64_t>(state.ticks), f) >> 16));
    }
    std::int32_t shifted = static_cast<std::int32_t>(static_cast<std::uint32_t>(base)
                                                     + static_cast<std::uint32_t>(state.scroll_x_offset));
    // Past the last band or on an Unset band, plane B gets 0, where plane A keeps its base.
    return evaluate_bands(view.rule.plane_b_bands, l, shifted, state.ticks).value_or(0);
}

EventStep tick_scroll_counters(ScrollState& state, ScrollRule const& rule, StageId stage,
                               std::span<std::int16_t const> sine, bool has_event_map)
{
    // ticks counts calls, and every Ticks band and Ticks column reads it.
    state.ticks += 1;
    // The override counter moves only for an active kind 7 override, and it wraps at 16 bits.
    if (state.scroll_override.active && state.scroll_override.kind == 7)
        state.override_counter = static_cast<std::uint16_t>(state.override_counter + 1);
    switch (rule.routine) {
    // 16 units is 8 sine entries per tick.
    case 0x207C: state.wave_phase = static_cast<std::uint16_t>(state.wave_phase + 16); break;
    case 0x27AA: {
        std::int32_t p = state.bob_phase;
        state.bob_phase = static_cast<std::uint16_t>(state.bob_phase + 2);
        // The step uses the phase before its increment, so phase 0 reads entry 1020. The & 0x3FE
        // keeps the index even and inside the table, and bob, a 16.16 value, gains 2 * (sine >>
        // 2).
        std::int32_t step = 2 * (sine_entry(sine, (1020 - 2 * p) & 0x3FE) >> 2);
        state.bob = static_cast<std::int32_t>(static_cast<std::uint32_t>(state.bob) + static_cast<std::uint32_t>(step));
        break;
    }
    // Only part 0 moves the counter; other parts keep their current value.
    case 0x261C:
        // 0.039 px per tick, up to 288 px.
        if (stage.part == 0)
            state.column_counter = static_cast<std::int32_t>(
                std::min<std::int64_t>(std::int64_t { state.column_counter } + 2560, 0x1200000));
        break;
    default: break;
    }
    EventStep step;
    // The event starts once: on the first tick of part 2 with an event map and camera X of 256 or
    // more. That tick sets event_ticks to 1 without counting.
    if (has_event_map && stage.part == 2 && !state.event_ticks && state.camera_x >= 256) {
        state.event_ticks = 1;
        step.started = true;
    } else if (state.event_ticks) {
        *state.event_ticks += 1;
        // reload is true only on the call where event_ticks reaches 6, five calls after the start.
        step.reload = *state.event_ticks == 6;
    }
    return step;
}

} // namespace quillon::stage
