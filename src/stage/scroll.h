#pragma once

// Scroll rules: the substage's scroll routine, recognised by address, as a
// declarative description of how planes A and B scroll.

#include "core/result.h"
#include "rom/image.h"
#include "stage/parts.h"

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace quillon::stage {

enum class BandSource : std::int32_t { Camera = 0, Parallax = 1, Ticks = 2, Zero = 3, Unset = 4 };

struct ScrollBand {
    BandSource source = BandSource::Camera;
    std::int32_t rate = 0; // 16.16 pixels per tick, for Ticks
    std::int32_t numerator = 1;
    std::int32_t denominator = 1;
    std::uint8_t negated = 1;
    std::uint8_t rows = 28;
};

enum class ColumnSource : std::int32_t { PlaneY = 0, Ticks = 1, ColumnCounter = 2 };

struct ColumnBand {
    ColumnSource source = ColumnSource::PlaneY;
    std::int32_t rate = 0;
    std::int32_t eighths = 8;
    std::uint8_t count = 0;
};

enum class ColumnKind : std::uint8_t {
    CameraY = 0,
    CameraYOffset = 1,
    Constant = 2,
    ShiftedPlaneY = 3,
    Columns = 4,
    Unwritten = 5
};

struct ColumnTerm {
    ColumnKind kind = ColumnKind::Unwritten;
    std::uint8_t shift = 0;
    std::int32_t constant = 0;
    std::span<ColumnBand const> bands;
};

struct ScrollRule {
    std::optional<std::uint64_t> h_interrupt_line;
    std::optional<std::int32_t> fixed_camera_x;
    std::optional<std::int32_t> fixed_camera_y;
    ColumnTerm plane_a_columns;
    ColumnTerm plane_b_columns;
    std::span<ScrollBand const> plane_a_bands;
    std::span<ScrollBand const> plane_b_bands;
    std::string_view description;
    std::int32_t plane_b_y_step = 0;
    std::uint16_t routine = 0;
    bool confine_player = false;
};

struct ScrollInputs {
    std::int32_t column_counter = 0; // 16.16
    std::int32_t bob = 0;            // 16.16
    std::int32_t vertical_offset = 0;
    std::uint16_t wave_phase = 0;
    std::uint16_t bob_phase = 0;
    std::int64_t plane_b_y = 0; // 16.16
    std::uint64_t ticks = 0;
    std::int32_t camera_y = 0;
};

inline constexpr std::size_t SCROLL_COLUMNS = 20;

// The boss scroll override, in force while active is 1.
struct ScrollOverride {
    std::uint8_t active = 0;
    std::uint8_t kind = 0;
    std::int16_t amplitude = 0;
    std::uint16_t phase = 0;
};

// The plane A wobble, in force while present is 1.
struct Wobble {
    std::uint8_t present = 0;
    std::int16_t amplitude = 0;
    std::uint16_t phase = 0;
};

// The stage scene's scroll fields: what the line queries read and the
// effect tick advances.
struct ScrollState {
    std::uint64_t ticks = 0;
    std::int64_t plane_b_y = 0; // 16.16
    std::int32_t column_counter = 0;
    std::int32_t bob = 0;
    std::int32_t vertical_offset = 0;
    std::uint16_t wave_phase = 0;
    std::uint16_t bob_phase = 0;
    ScrollOverride scroll_override;
    std::uint16_t override_counter = 0;
    Wobble wobble;
    bool parallax = true;
    std::int32_t camera_x = 0;
    std::int32_t camera_y = 0;
    std::int32_t scroll_x_offset = 0;
    std::optional<std::uint64_t> event_ticks;
};

// One part's scroll rule with the state it is evaluated against.
struct ScrollView {
    ScrollRule const& rule;
    StageId stage;
    std::span<std::int16_t const> sine; // 1024 entries
    ScrollState const& state;
};

ScrollInputs scroll_inputs(ScrollState const& state);

// The plane x shown at screen x 0 on a display line; base is the camera x.
std::int32_t plane_a_line_offset(ScrollView const& view, std::uint64_t line, std::int32_t base);
std::int32_t plane_b_line_offset(ScrollView const& view, std::uint64_t line, std::int32_t base);
float plane_a_line_offset_smooth(ScrollView const& view, std::uint64_t line, std::int32_t base, bool smooth);
// Whether the boss override governs the line and, if so, its offset.
std::pair<bool, float> override_line_offset(ScrollView const& view, std::uint64_t line, bool plane_a, bool smooth);
// The sine table sampled between entries; p counts half entries.
float smooth_sine(std::span<std::int16_t const> sine, float p);

struct EventStep {
    bool started = false; // the 1-1 event began this tick: the camera palette goes off
    bool reload = false;  // the event reached its sixth tick: the event palette is loaded again
};

// The per-tick counters of the effect tick, and the 1-1 event sequence.
EventStep tick_scroll_counters(ScrollState& state, ScrollRule const& rule, StageId stage,
                               std::span<std::int16_t const> sine, bool has_event_map);

Result<ScrollRule> classify_scroll_routine(std::uint16_t routine, std::uint8_t part);
Result<ScrollRule> part_scroll_rule(rom::RomBytes rom, StageId stage);
std::optional<std::int32_t> evaluate_bands(std::span<ScrollBand const> bands, std::uint64_t line, std::int32_t base,
                                           std::uint64_t ticks);
std::array<std::int32_t, SCROLL_COLUMNS> evaluate_column_term(ColumnTerm const& term, ScrollInputs const& inputs);
std::array<std::int32_t, 2 * SCROLL_COLUMNS> override_columns(std::uint16_t counter,
                                                              std::span<std::int16_t const> sine);
std::pair<std::int32_t, std::int32_t> override_offsets(std::uint64_t line, std::uint16_t counter,
                                                       std::span<std::int16_t const> sine);

} // namespace quillon::stage
