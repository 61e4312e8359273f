#pragma once

// The substage's plane B routine, recognised by address: the maps it draws,
// the plane A overlays it copies and the riding stages' layout pattern, taken
// from the operands of its setup instructions.

#include "core/result.h"
#include "rom/image.h"
#include "stage/parts.h"
#include "stage/planes.h"

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace quillon::stage {

struct LayoutPattern {
    std::uint64_t start = 0;
    std::uint64_t rows = 0;

    bool operator==(LayoutPattern const&) const = default;
};

struct OverlayRecord {
    std::vector<std::uint32_t> addresses;
    std::uint64_t source = 0;
    std::uint64_t width = 0;
    std::uint64_t height = 0;
    std::uint16_t attribute = 0;

    bool operator==(OverlayRecord const&) const = default;
};

struct MapRef {
    std::uint64_t header = 0;
    MapSource kind = MapSource::Compressed;

    bool operator==(MapRef const&) const = default;
};

struct PlaneBPlan {
    std::optional<LayoutPattern> pattern;
    std::vector<MapRef> maps;
    std::vector<OverlayRecord> overlays;
    std::optional<std::string> note;
};

// 68000 instruction words the setup code is checked for.
inline constexpr std::uint16_t LEA_A0 = 0x41F9, LEA_A1 = 0x43F9, LEA_A2 = 0x45F9, LEA_A6 = 0x4DF9;
inline constexpr std::uint16_t MOVE_L_D0 = 0x203C;
inline bool is_word_move(std::uint16_t word) { return (word & 0xF1FF) == 0x303C; }

Result<PlaneBPlan> classify_plane_b_routine(rom::RomBytes rom, StageId stage, std::uint16_t mode_flags);
Result<std::uint64_t> read_setup_pointer(rom::RomBytes rom, std::uint64_t position);
Result<OverlayRecord> read_overlay_record(rom::RomBytes rom, std::uint64_t source,
                                          std::vector<std::uint64_t> const& long_moves,
                                          std::array<std::uint64_t, 3> const& word_moves);

} // namespace quillon::stage
