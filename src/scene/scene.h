#pragma once

// The drawable state of one stage part: its assets and everything that changes while it is shown
// (camera, scroll and effect counters, background planes, the 1-1 event, effect switches).
// The game and the asset viewer each own one; the plane passes only read it.

#include "assets/stage_assets.h"
#include "render/color.h"
#include "stage/boss_planes.h"
#include "stage/scroll.h"
#include "scene/effect_switches.h"

#include <array>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

namespace quillon::render {
class Frame;
}

namespace quillon::scene {

// A raster CRAM write that the game draw turns into a frame CRAM change.
struct SceneCramChange {
    std::array<std::uint16_t, 16> colors {};
    std::uint16_t line = 0;
    std::uint8_t cram_line = 0;
};

struct StageScene {
    assets::StageAssets assets;
    // The RGB palettes of `assets.cram`, kept in step with it.
    std::array<render::Palette, 4> palettes {};
    std::vector<std::uint8_t> sound_queue;
    std::optional<stage::BackgroundPlanes> background;
    // Camera, counters, override, wobble, scroll x offset, ticks and the 1-1 event.
    stage::ScrollState scroll;
    std::uint64_t tile_page = 0;
    std::uint8_t tile_palette_line = 1;
    std::uint64_t layers = 0; // 0 both passes, 1 front only, 2 back only
    std::optional<std::pair<std::int32_t, std::int32_t>> camera_limits;
    std::optional<std::array<std::int32_t, stage::SCROLL_COLUMNS>> column_override;
    // Palette, parallax, priority, vegetation; true means on. Change through set_effect.
    EffectSwitches effects { true, true, true, true };
    std::optional<SceneCramChange> cram_change;
    std::uint8_t view = 0;
    std::uint8_t backdrop = 0; // palette line in bits 4-5, colour index in bits 0-3

    static StageScene make(assets::StageAssets assets, std::uint8_t view);

    bool effect(Effect e) const { return effects[e]; }
    // The parallax switch is also what the line queries read.
    void set_effect(Effect e, bool on);
    // The camera x range (left, right): the rule's fixed x, else the scene's limits, else the stage's bounds.
    std::pair<std::int64_t, std::int64_t> camera_x_range() const;
    // Sets camera y and the plane B position that follows it.
    void set_camera(std::int32_t x, std::int32_t y);

    stage::ScrollView scroll_view() const
    {
        return { assets.data.scroll_rule, assets.data.stage, assets.effects.sine, scroll };
    }
    // Converts the CRAM words into the RGB palettes.
    void refresh_palettes();

    // The per-tick counters, the 1-1 event sequence, then step_effects.
    void tick_effects();
    // Tile animation and palette effect of one tick; the pause screen calls it with paused set.
    void step_effects(bool reload, bool paused);
};

// The default palette line of an asset view's tile pages.
std::uint8_t default_palette_line(std::uint8_t view);

// Background planes rebuilt, override, wobble, CRAM change and backdrop cleared.
void reset_scene_effects(StageScene& scene);
// Paints the columns of a wide frame beyond the stage's left and right edges with the backdrop colour.
void fill_wide_edges(StageScene const& scene, render::Frame& frame);

// Priority filters of the plane passes.
inline constexpr std::uint8_t FILTER_LOW = 0;
inline constexpr std::uint8_t FILTER_HIGH = 1;
inline constexpr std::uint8_t FILTER_ALL = 2;

// Display lines first .. first + count - 1 of plane A (front) or plane B (back).
void draw_plane_front(StageScene const& scene, render::Frame& frame, std::uint32_t first, std::uint32_t count,
                      std::uint8_t filter);
void draw_plane_back(StageScene const& scene, render::Frame& frame, std::uint32_t first, std::uint32_t count,
                     std::uint8_t filter);
void draw_name_table_plane(StageScene const& scene, render::Frame& frame, std::uint32_t first, std::uint32_t count,
                           stage::BackgroundPlane const& plane, std::uint8_t filter);

// Both plane passes as the layers and effects ask, then the scenery sprites (clipped at `clip_line` when clip is set).
void draw_stage_planes(StageScene const& scene, render::Frame& frame, std::uint32_t first, std::uint32_t count,
                       bool clip, std::uint32_t clip_line);

} // namespace quillon::scene
