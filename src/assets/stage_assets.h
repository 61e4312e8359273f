#pragma once

// Everything about one stage part besides the scene itself: its stage data,
// the substage's effects, a tile image ready for drawing, the tile ranges of
// each art kind and the palettes. It is also the stage's collision map.

#include "assets/collision_map.h"
#include "core/result.h"
#include "render/color.h"
#include "rom/image.h"
#include "stage/data.h"
#include "stage/palette_fx.h"
#include "stage/scenery.h"
#include "stage/tile_anim.h"

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

namespace quillon::assets {

using stage::StageId;
using CramLines = std::array<std::array<std::uint16_t, 16>, 4>;

// Half-open; [0, 0) when empty.
struct TileRange {
    std::uint64_t first = 0;
    std::uint64_t end = 0;

    bool operator==(TileRange const&) const = default;
};

inline constexpr std::uint64_t EVENT_MAP_SOURCE = 0x3E432;
inline constexpr std::uint64_t EVENT_MAP_DATA = 0x3E450;
inline constexpr std::size_t EVENT_MAP_WORDS = 400; // 16 columns x 25 rows
inline constexpr std::uint64_t EVENT_PALETTE_IDS = 0x4307E;

struct EventBackground {
    std::vector<std::uint16_t> map;
    std::uint64_t source = EVENT_MAP_SOURCE;
    std::uint64_t end = 0;
    CramLines palettes {};
};

struct StageEffects {
    stage::StageRoutines routines;
    stage::PaletteEffect palette_effect;
    std::optional<stage::TileAnimation> tile_animation;
    std::vector<stage::ScenerySet> scenery;
    std::optional<EventBackground> event_background;
    std::vector<std::int16_t> sine;
};

Result<StageEffects> load_stage_effects(rom::RomBytes rom, StageId stage, bool boss_art);
Result<EventBackground> load_event_background(rom::RomBytes rom);

std::array<render::Palette, 4> palettes_of(CramLines const& cram);

class StageAssets final : public CollisionMap {
public:
    static Result<StageAssets> load(rom::RomBytes rom, StageId stage);

    stage::StageData data;
    StageEffects effects;
    std::vector<stage::TileBytes> tiles;
    CramLines cram {};
    // The CRAM lines as colours; whoever changes `cram` converts them again.
    std::array<render::Palette, 4> palettes {};
    TileRange foreground;
    TileRange background;
    TileRange objects;

    // The event map's palette: line 2, which the map's words select.
    std::optional<std::array<std::uint16_t, 16>> event_palette() const;

    // Start and respawn test: a wall-kind cell in the 16 x 56 box above (x, y).
    bool floor_above(std::int32_t x, std::int32_t y) const;

    std::uint32_t width_px() const override { return data.width_px(); }
    std::uint32_t height_px() const override { return data.height_px(); }
    bool is_solid(std::int32_t x, std::int32_t y) const override;
    bool is_solid_for(std::int32_t x, std::int32_t y, bool flag) const override;
    std::uint8_t cell_code(std::int32_t x, std::int32_t y) const override;
    std::uint8_t collision_code(std::int32_t x, std::int32_t y) const override { return cell_code(x, y); }
    bool reserved_query(std::int32_t, std::int32_t) const override { return false; }
    bool is_blocking(std::int32_t x, std::int32_t y) const override;
    bool is_floor(std::int32_t x, std::int32_t y, std::int32_t direction) const override;
    bool wall_kind(std::int32_t x, std::int32_t y) const override;
    bool floor_kind(std::int32_t x, std::int32_t y, std::int32_t direction) const override;
    bool is_code5(std::int32_t x, std::int32_t y) const override;
    std::optional<std::uint8_t> block_at(std::int32_t x, std::int32_t y) const override;
    bool column_has(std::int32_t x, std::int32_t top, std::int32_t bottom, CodeSet codes) const override;
};

} // namespace quillon::assets
