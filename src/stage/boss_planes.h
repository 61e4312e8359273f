#pragma once

// Planes that boss code draws itself: the 3-3 corridor and head, the 4-3
// hull, the 5-3 mech body, and the runtime writes that boss signals request.

#include "core/result.h"
#include "game_types/game_signal.h"
#include "rom/image.h"
#include "stage/planes.h"

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <variant>
#include <vector>

namespace quillon::stage {

struct CorridorPlanes {
    NameTablePlane corridor = NameTablePlane::make(PLANE_A_BASE);
    NameTablePlane head = NameTablePlane::make(PLANE_B_BASE);
    std::int32_t head_x = 0;
    std::int32_t head_y = 0;
};

struct HullPlanes {
    NameTablePlane hull = NameTablePlane::make(PLANE_A_BASE);
};

struct MechPlanes {
    NameTablePlane mech = NameTablePlane::make(PLANE_B_BASE);
    std::int32_t mech_x = 200;
    std::int32_t mech_y = 216;
    std::array<std::array<std::uint16_t, 16>, 2> fade_palettes {};
};

using BossPlanes = std::variant<CorridorPlanes, HullPlanes, MechPlanes>;

struct WordMapCode {
    std::uint64_t data = 0;
    std::uint64_t width = 0;
    std::uint64_t height = 0;
    std::uint32_t command = 0;
    std::uint16_t base = 0;
};

Result<std::optional<BossPlanes>> load_boss_planes(rom::RomBytes rom, std::uint8_t round, std::uint8_t substage);
Result<void> write_byte_map(NameTablePlane& plane, std::uint32_t command, std::uint16_t base, std::uint64_t width,
                            std::uint64_t height, std::span<std::uint8_t const> bytes);
Result<void> write_word_map(NameTablePlane& plane, rom::RomBytes rom, std::uint64_t address);
Result<WordMapCode> read_word_map_code(rom::RomBytes rom, std::uint64_t address);
Result<void> write_lz_word_map(NameTablePlane& plane, rom::RomBytes rom, std::uint64_t code_address);

// A 64 x 64 name table that the plane passes draw in place of a stage plane,
// with scroll tables of its own.
struct BackgroundPlane {
    NameTablePlane plane;    // cells and base
    NameTablePlane pristine; // as built, for restores
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::array<std::int16_t, 224> line_scroll {};
    std::uint16_t column_mode = 0;
    std::array<std::int16_t, 28> row_scroll {};
    std::array<std::int16_t, 20> column_scroll {};
};

struct BackgroundPlanes {
    std::optional<BackgroundPlane> plane_a;
    std::optional<BackgroundPlane> plane_b;
    std::uint64_t palette_lines = 0;
};

BackgroundPlane plane_from_cells(NameTablePlane const& plane);
Result<BackgroundPlane*> plane_at(BackgroundPlanes& planes, std::uint16_t address);

// Draws what a boss-plane signal asks of the boss planes.
Result<void> draw_boss_planes(BackgroundPlanes& planes, rom::RomBytes rom, game_types::BossPlaneSignal const& request);

} // namespace quillon::stage
