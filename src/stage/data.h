/*
 * Declares StageData, the decoded form of one stage part, together with its layout source types,
 * camera bounds, edit record and the loaders that fill it. The layout is a flat byte vector of
 * metatile numbers in lines of LAYOUT_STRIDE. block_index maps pixels into that vector, and
 * edit_block and undo_edits change it while keeping each block's original byte.
 */
#pragma once

// One stage part as the cartridge describes it.

#include "core/result.h"
#include "rom/image.h"
#include "stage/art.h"
#include "stage/boss_planes.h"
#include "stage/parts.h"
#include "stage/plane_b.h"
#include "stage/planes.h"
#include "stage/scroll.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace quillon::stage {

using TileBytes = std::array<std::uint8_t, 32>;
// Sizes both tiles and tile_loaded, one entry per tile.
inline constexpr std::size_t TILE_COUNT = 2048;
// The cap on RLE output and the exact size of a pattern layout: 8192 / 32 = 256 lines, or 4096
// pixels on the long side.
inline constexpr std::size_t LAYOUT_LIMIT = 8192;
// The layout is held in lines of 32 blocks across the stage's 512-pixel side.
inline constexpr std::size_t LAYOUT_STRIDE = 32;

// Set from bit 0 of part word 4; Vertical makes x the 512-pixel side.
enum class Orientation : std::uint8_t { Horizontal = 0, Vertical = 1 };
enum class SpecialMode : std::uint8_t { Normal = 0, Horse = 1, Surf = 2, BossArena = 3 };
char const* to_string(Orientation orientation);
char const* to_string(SpecialMode mode);

// Holds signed values widened from ROM words; load succeeds only when stride equals LAYOUT_STRIDE.
struct CameraBounds {
    std::int32_t x_min = 0, x_max = 0;
    std::int32_t y_min = 0, y_max = 0;
    std::uint16_t stride = 0;

    bool operator==(CameraBounds const&) const = default;
};

// On truncation, end is where decoding stopped, not the stream's end.
struct RleSource {
    std::uint64_t start = 0;
    std::uint64_t end = 0;
    bool truncated = false;

    bool operator==(RleSource const&) const = default;
};

// rows is the byte count copied to the start of every layout line.
struct PatternSource {
    std::uint64_t start = 0;
    std::uint64_t rows = 0;

    bool operator==(PatternSource const&) const = default;
};

using LayoutSource = std::variant<RleSource, PatternSource>;

using Metatile = std::array<std::uint16_t, 4>; // top left, top right, bottom left, bottom right
using ObjectRecord = std::array<std::uint16_t, 4>;

// previous is the byte from before the first edit at index; later edits at the same index add no
// entry.
struct LayoutEdit {
    std::uint64_t index = 0;
    std::uint8_t previous = 0;

    bool operator==(LayoutEdit const&) const = default;
};

struct StageData {
    StageId stage;
    std::uint64_t part_count = 0;
    PartRecord part;
    ScrollRule scroll_rule;
    StageRoutines routines;
    Orientation orientation = Orientation::Horizontal;
    SpecialMode special_mode = SpecialMode::Normal;
    std::uint16_t mode_flags = 0;
    std::uint16_t runtime_flags = 0;
    std::uint16_t autoscroll = 0;
    CameraBounds camera_bounds;
    std::vector<std::uint8_t> layout;
    LayoutSource layout_source;
    std::vector<Metatile> metatiles;
    std::pair<std::uint64_t, std::uint64_t> metatile_span;
    std::array<std::uint8_t, 256> collision {};
    std::pair<std::uint64_t, std::uint64_t> collision_span;
    std::vector<TileBytes> tiles = std::vector<TileBytes>(TILE_COUNT);
    std::vector<std::uint8_t> tile_loaded = std::vector<std::uint8_t>(TILE_COUNT);
    std::vector<ArtGroup> art_groups;
    std::vector<ObjectRecord> object_records;
    std::vector<ObjectRecord> spawn_records;
    std::uint64_t palette_entry = 0;
    std::array<std::uint8_t, 4> palette_ids {};
    std::array<std::array<std::uint16_t, 16>, 4> palettes {};
    std::vector<PlaneMap> plane_b_maps;
    NameTablePlane plane_b = NameTablePlane::make(PLANE_B_BASE);
    std::optional<std::string> plane_b_note;
    std::uint16_t plane_b_routine = 0;
    std::optional<NameTablePlane> plane_a_overlay;
    std::optional<BossPlanes> boss_planes;
    // Holds at most one entry per layout index, in the order the indices were first edited.
    std::vector<LayoutEdit> edits;

    static Result<StageData> load(rom::RomBytes rom, StageId stage);

    // Width and height of the stage in pixels.
    std::uint32_t width_px() const;
    std::uint32_t height_px() const;
    // Index of the block holding pixel (x, y), or none outside the layout.
    // Inline: the terrain probes ask it many times a tick.
    std::optional<std::uint64_t> block_index(std::int32_t x, std::int32_t y) const
    {
        // Negative coordinates would wrap when cast to unsigned, so they are rejected first.
        if (x < 0 || y < 0)
            return std::nullopt;
        // Blocks are 16 pixels square. Example: for a horizontal stage, pixel (100, 40) is block
        // (6, 2), so across is 2, along is 6 and the index is 6 * 32 + 2 = 194.
        std::uint64_t const bx = static_cast<std::uint64_t>(x) / 16, by = static_cast<std::uint64_t>(y) / 16;
        // The short side of the layout is 32 blocks (512 pixels).
        bool const horizontal = orientation == Orientation::Horizontal;
        std::uint64_t const across = horizontal ? by : bx;
        std::uint64_t const along = horizontal ? bx : by;
        // A position beyond the 512-pixel side is outside, even when its index would still fall
        // inside the vector.
        if (across >= LAYOUT_STRIDE)
            return std::nullopt;
        std::uint64_t const index = along * LAYOUT_STRIDE + across;
        // This rejects positions past the end of the long side.
        if (index >= layout.size())
            return std::nullopt;
        return index;
    }

    // A stage event replacing one block; ignored outside the layout.
    void edit_block(std::int32_t x, std::int32_t y, std::uint8_t metatile);
    // Puts back every edited block, in the order edited.
    void undo_edits();

    std::string describe() const;
};

// Holds four 16-byte records, selected by view_flags & 3.
inline constexpr std::uint64_t CAMERA_BOUNDS_TABLE = 0x1A0C;
// Uses 16 bytes per round and one 4-byte pointer per substage.
inline constexpr std::uint64_t METATILE_TABLE = 0xFF23E;

Result<CameraBounds> read_camera_bounds(rom::RomBytes rom, PartRecord const& part);

struct RleLayout {
    std::vector<std::uint8_t> bytes;
    std::uint64_t end = 0;
    bool truncated = false;
};

Result<RleLayout> decode_layout_rle(rom::RomBytes rom, std::uint64_t start);

Result<void> write_plane_a_overlay(StageData& data, rom::RomBytes rom, std::vector<OverlayRecord> const& overlays);
Result<void> write_final_boss_arena(StageData& data, rom::RomBytes rom);

} // namespace quillon::stage
