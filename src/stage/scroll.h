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

enum class ColumnKind : std::uint8_t { CameraY = 0, CameraYOffset = 1, Constant = 2, ShiftedPlaneY = 3, Columns = 4, Unwritten = 5 };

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

Result<ScrollRule> classify_scroll_routine(std::uint16_t routine, std::uint8_t part);
Result<ScrollRule> part_scroll_rule(RomBytes rom, StageId stage);
std::optional<std::int32_t> evaluate_bands(std::span<ScrollBand const> bands, std::uint64_t line, std::int32_t base, std::uint64_t ticks);
std::array<std::int32_t, SCROLL_COLUMNS> evaluate_column_term(ColumnTerm const& term, ScrollInputs const& inputs);
std::array<std::int32_t, 2 * SCROLL_COLUMNS> override_columns(std::uint16_t counter, std::span<std::int16_t const> sine);
std::pair<std::int32_t, std::int32_t> override_offsets(std::uint64_t line, std::uint16_t counter, std::span<std::int16_t const> sine);

} // namespace quillon::stage
