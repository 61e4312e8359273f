#pragma once

// The Gallery tab: a preview of any stage part, of the player's animations or of a stage's palettes, drawn into
// a frame of its own with its own camera and animation clock, so that browsing never touches the running game.

#include <chrono>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "loop/hooks.h"
#include "player_assets/assets.h"
#include "render/frame.h"
#include "stage/parts.h"
#include "scene/scene.h"

namespace quillon::desktop_panel {

inline constexpr uint32_t GALLERY_IMAGE = 1;
inline constexpr uint32_t FIRST_THUMBNAIL_IMAGE = 2;

using StageList = std::vector<std::pair<stage::StageId, std::uint8_t>>;

enum class PreviewMode : std::uint8_t { Stage = 0, SpriteAnimations = 1, Palettes = 2 };

enum class PartCount : bool { Hidden, Shown };
// A combo over a non-empty stage list ("1-1", or "1-1 (3 parts)"), with `index` first pulled back into the list;
// then the part slider of the chosen stage, `part` pulled back into its parts. Answers the chosen entry.
std::pair<stage::StageId, std::uint8_t> const& stage_and_part(char const* combo, char const* slider,
                                                              StageList const& stages, std::size_t& index,
                                                              std::int32_t& part, PartCount count);

// The preview's width and height for the space left in the window.
std::pair<float, float> preview_size(float available_w, float available_h);
// The player frame an animation shows `ticks` after it started.
std::uint8_t animation_frame(std::vector<std::uint8_t> const& frames, std::uint8_t speed, std::uint64_t ticks);

class Gallery {
public:
    using Clock = std::chrono::steady_clock;

    Gallery();

    void show(StageList const& stages);
    // Loads what the tab asks for and draws it when it changed; true when `frame` was drawn.
    bool prepare(std::span<std::uint8_t const> rom, StageList const& stages)
    {
        return prepare(rom, stages, Clock::now());
    }
    bool prepare(std::span<std::uint8_t const> rom, StageList const& stages, Clock::time_point now);
    // The active artwork (none: the game's own).
    void set_art_pack(loop::LoadedArt const* art);
    // The next prepare draws again (a new frame texture, a renderer reset).
    void mark_redraw() { m_redraw = true; }
    // The panel clears it before each frame; the tab sets it when drawn.
    void set_shown(bool shown) { m_shown = shown; }

    render::Frame& frame() { return m_frame; }
    std::string const& status() const { return m_status; }
    scene::StageScene const* scene() const { return m_scene ? &*m_scene : nullptr; }

    // The tab's choices.
    std::size_t stage_index = 0;
    std::int32_t part = 0;
    PreviewMode mode = PreviewMode::Stage;
    std::size_t animation = 0;
    std::int32_t frame_choice = 0;
    bool animate = true;
    bool face_left = false;

private:
    struct Drawn {
        PreviewMode mode = PreviewMode::Stage;
        std::uint8_t frame_id = 0;
        std::int32_t camera_x = 0, camera_y = 0;
        bool facing = false;
        stage::StageId key;
        bool operator==(Drawn const&) const = default;
    };

    void animation_controls();
    void palette_swatches() const;
    bool draw_player(std::span<std::uint8_t const> rom, Clock::time_point now, stage::StageId key);

    std::optional<scene::StageScene> m_scene;
    render::Frame m_frame;
    std::string m_status;
    std::optional<player_assets::PlayerAssets> m_player;
    Clock::time_point m_animation_start;
    std::optional<Drawn> m_drawn;
    bool m_redraw = true;
    std::optional<stage::StageId> m_loaded;
    bool m_shown = false;
};

} // namespace quillon::desktop_panel
