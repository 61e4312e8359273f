/*
 * Draws the Gallery tab's preview of a chosen stage part, the player's animations or the stage
 * palettes into a private render::Frame, apart from the running game. Each UI frame `show` records
 * the user's choices and marks the tab shown, and `prepare` later turns those choices into a
 * loaded StageScene and a drawing. `prepare` compares a Drawn snapshot of mode, frame id, camera,
 * facing and stage key with the last one and redraws only when it differs or `m_redraw` is set.
 * Player animation assets load on the first sprite preview, and the animation clock runs from
 * `m_animation_start`.
 */
#include "desktop_panel/gallery.h"

#include <algorithm>
#include <cmath>

#include <imgui.h>

#include "assets/stage_assets.h"
#include "desktop_panel/widgets.h"
#include "player_assets/draw.h"
#include "viewer/asset_view.h"
#include "viewer/viewer.h"

namespace quillon::desktop_panel {
using namespace quillon::desktop;

namespace {

// The order matches PreviewMode's values, because the combo's index is cast straight into a
// PreviewMode.
constexpr std::array<char const*, 3> MODES { "Stage", "Sprite animations", "Palettes" };
constexpr render::Color BACKGROUND { 24, 26, 31 };

// Answers 0 when the animation index is out of range or the animation has no frame list, so labels
// and sliders never index a missing list.
std::size_t frame_count(player_assets::PlayerAssets const& player, std::size_t animation)
{
    auto const& animations = player.tables->animations;
    return animation < animations.size() && animations[animation].frames ? animations[animation].frames->size() : 0;
}

} // namespace

// Both widgets write back through `index` and `part`, so the caller's state always holds an
// in-range choice after this call, even if the list shrank since the last frame.
std::pair<stage::StageId, std::uint8_t> const& stage_and_part(char const* combo, char const* slider,
                                                              StageList const& stages, std::size_t& index,
                                                              std::int32_t& part, PartCount count)
{
    index = std::min(index, stages.size() - 1);
    auto label = [&](std::size_t i) {
        auto const& [stage, parts] = stages[i];
        // With PartCount::Shown a stage at round 1, substage 1 with 3 parts reads "1-1 (3 parts)";
        // otherwise "1-1".
        return count == PartCount::Shown ? Line("{}-{} ({} parts)", stage.round, stage.substage, parts)
                                         : Line("{}-{}", stage.round, stage.substage);
    };
    if (ImGui::BeginCombo(combo, label(index).c_str())) {
        for (std::size_t i = 0; i < stages.size(); ++i) {
            // Each entry gets its own ImGui ID, so two entries with the same label stay separate
            // selectables.
            ImGui::PushID(int(i));
            if (ImGui::Selectable(label(i).c_str(), i == index))
                index = i;
            ImGui::PopID();
        }
        ImGui::EndCombo();
    }
    // A stage with 0 or 1 parts gives a slider from 0 to 0.
    int const last_part = std::max(int(stages[index].second) - 1, 0);
    part = std::clamp(part, 0, last_part);
    ImGui::SliderInt(slider, &part, 0, last_part, "%d", ImGuiSliderFlags_AlwaysClamp);
    return stages[index];
}

// Keeps the 320:224 aspect and leaves 40 pixels of height below the image. For example, 700 by 400
// available gives 360 × 320 / 224 ≈ 514, which is clamped to 480, and the height is 336.
std::pair<float, float> preview_size(float available_w, float available_h)
{
    float const width
        = std::clamp(std::min(available_w, std::max(available_h - 40, 112.0f) * 320 / 224), 160.0f, 480.0f);
    return { width, width * 224 / 320 };
}

// `speed` is a 1/256 step of frames per tick. One cycle lasts ceil(frames × 256 / speed) ticks.
// For example, 4 frames at speed 64 cycle in 16 ticks, and tick t shows frame t / 4.
std::uint8_t animation_frame(std::vector<std::uint8_t> const& frames, std::uint8_t speed, std::uint64_t ticks)
{
    if (frames.empty())
        return 0;
    // Speed 0 would divide by zero below, so it holds the first frame.
    if (speed == 0)
        return frames[0];
    std::uint64_t const cycle = (frames.size() * 256 + speed - 1) / speed;
    std::uint64_t const position = (speed * (ticks % cycle)) >> 8;
    // The min keeps the index inside the list whatever the rounding of the cycle length.
    return frames[std::min<std::uint64_t>(position, frames.size() - 1)];
}

Gallery::Gallery()
    : m_frame(render::WIDTH)
    , m_animation_start(Clock::now())
{
}

// Without an art pack the frame draws the game's own artwork. The output scale resets to 2 here,
// and `show` adjusts it to the preview size on the next frame.
void Gallery::set_art_pack(loop::LoadedArt const* art)
{
    if (art)
        art->attach(m_frame);
    else
        m_frame.set_art_pack(nullptr);
    m_frame.set_output_scale(2);
    m_redraw = true;
}

void Gallery::show(StageList const& stages)
{
    // `prepare` does nothing unless this flag is set, and the panel clears it before each frame,
    // so loading and drawing happen only while the tab is visible.
    m_shown = true;
    wrapped("Browse stage art and animations with the active art pack. This preview has its own camera and animation "
            "clock.");
    if (stages.empty())
        return;
    stage_and_part("Stage##gallery", "Part##gallery", stages, stage_index, part, PartCount::Hidden);
    int shown_mode = int(mode);
    if (ImGui::Combo("Preview", &shown_mode, MODES.data(), int(MODES.size())))
        mode = PreviewMode(shown_mode);
    // The sliders read the scene's camera and write it back only when moved. Because `prepare`
    // copies the camera into its Drawn snapshot, a move triggers a redraw.
    if (mode == PreviewMode::Stage && m_scene) {
        auto const limit = viewer::camera_max(*m_scene);
        int x = m_scene->scroll.camera_x, y = m_scene->scroll.camera_y;
        bool moved = ImGui::SliderInt("Camera X", &x, 0, limit.x, "%d", ImGuiSliderFlags_AlwaysClamp);
        moved |= ImGui::SliderInt("Camera Y", &y, 0, limit.y, "%d", ImGuiSliderFlags_AlwaysClamp);
        if (moved)
            m_scene->set_camera(x, y);
    }
    if (mode == PreviewMode::SpriteAnimations) {
        // The player assets load inside `draw_player` during `prepare`, so the first frames of
        // this mode show only this line.
        if (!m_player) {
            ImGui::TextUnformatted("Loading player animations...");
            return;
        }
        animation_controls();
    }
    if (m_scene) {
        ImVec2 const space = ImGui::GetContentRegionAvail();
        auto const [width, height] = preview_size(space.x, space.y);
        // The art is sampled no finer than the preview is shown.
        ImVec2 const density = ImGui::GetIO().DisplayFramebufferScale;
        // The art is rendered at the whole multiple of 320 that covers the physical pixels. For
        // example, a 480-wide preview on a framebuffer scale of 2 needs ceil(960 / 320) = 3.
        auto const scale = uint32_t(std::max(1.0f, std::ceil(width * std::max(density.x, density.y) / 320)));
        // A changed scale invalidates the current picture, so the next `prepare` redraws it.
        if (m_frame.set_output_scale(scale))
            m_redraw = true;
        ImGui::Image(image_id(GALLERY_IMAGE), ImVec2(width, height));
        if (mode == PreviewMode::Palettes)
            palette_swatches();
    }
    if (!m_status.empty())
        wrapped(m_status.c_str());
}

void Gallery::animation_controls()
{
    // Changing animation resets the still frame and restarts the clock, so the new animation plays
    // from its first frame.
    std::size_t const count = m_player->tables->animations.size();
    animation = std::min(animation, count - 1);
    auto label = [&](std::size_t i) { return Line("State {} ({} frames)", i, frame_count(*m_player, i)); };
    if (ImGui::BeginCombo("Animation", label(animation).c_str())) {
        for (std::size_t i = 0; i < count; ++i) {
            ImGui::PushID(int(i));
            if (ImGui::Selectable(label(i).c_str(), i == animation)) {
                animation = i;
                frame_choice = 0;
                m_animation_start = Clock::now();
            }
            ImGui::PopID();
        }
        ImGui::EndCombo();
    }
    ImGui::Checkbox("Animate", &animate);
    ImGui::SameLine();
    ImGui::Checkbox("Face left", &face_left);
    if (!animate) {
        // The frame slider appears only while the animation is paused, and its range follows the
        // chosen animation's frame count.
        int const last = std::max(int(frame_count(*m_player, animation)) - 1, 0);
        ImGui::SliderInt("Frame", &frame_choice, 0, last, "%d", ImGuiSliderFlags_AlwaysClamp);
    }
}

void Gallery::palette_swatches() const
{
    // Shows 4 palette lines of 16 entries. Each swatch is the scene's converted colour, and its
    // tooltip shows the raw CRAM word in hex.
    for (std::size_t line = 0; line < 4; ++line) {
        text(Line("Palette {}", line));
        for (std::size_t index = 0; index < 16; ++index) {
            if (index > 0)
                ImGui::SameLine();
            render::Color const colour = m_scene->palettes[line][index];
            ImGui::ColorButton(Line("##color{}-{}", line, index).c_str(),
                               ImVec4(colour.r / 255.0f, colour.g / 255.0f, colour.b / 255.0f, 1),
                               ImGuiColorEditFlags_NoTooltip, ImVec2(20, 20));
            if (ImGui::IsItemHovered())
                ImGui::SetTooltip("%s",
                                  Line("CRAM {}:{} = ${:04X}", line, index, m_scene->assets.cram[line][index]).c_str());
        }
    }
}

bool Gallery::prepare(std::span<std::uint8_t const> rom, StageList const& stages, Clock::time_point now)
{
    if (stages.empty() || !m_shown)
        return false;
    // The index is clamped here as in `stage_and_part`, because `show` may not have run since the
    // list changed.
    auto const& [entry, parts] = stages[std::min(stage_index, stages.size() - 1)];
    stage::StageId const key { entry.round, entry.substage, uint8_t(std::clamp(part, 0, std::max(int(parts) - 1, 0))) };
    if (m_loaded != key) {
        // The key is recorded before loading, so a stage that fails to load is not retried every
        // frame, only after the choice changes.
        m_loaded = key;
        m_scene.reset();
        m_redraw = true;
        m_status.clear();
        if (auto assets = assets::StageAssets::load(rom, key))
            m_scene = scene::StageScene::make(std::move(*assets), uint8_t(viewer::AssetView::Scene));
        else
            m_status = assets.error();
    }
    if (!m_scene)
        return false;
    if (mode == PreviewMode::SpriteAnimations)
        return draw_player(rom, now, key);

    // In Stage and Palettes mode the frame id and facing are fixed, so only the mode, camera and
    // stage key decide a redraw.
    Drawn const drawn { mode, 0, m_scene->scroll.camera_x, m_scene->scroll.camera_y, false, key };
    if (!m_redraw && m_drawn == drawn)
        return false;
    m_drawn = drawn;
    m_redraw = false;
    // One scene draws both views, so the view field is switched before each draw.
    m_scene->view = uint8_t(mode == PreviewMode::Palettes ? viewer::AssetView::Palettes : viewer::AssetView::Scene);
    m_scene->set_camera(drawn.camera_x, drawn.camera_y);
    viewer::draw_asset_view(*m_scene, m_frame, viewer::KeyHelp::Hidden);
    return true;
}

bool Gallery::draw_player(std::span<std::uint8_t const> rom, Clock::time_point now, stage::StageId key)
{
    // A failed load leaves `m_player` empty, so the load is attempted again on every call, and its
    // error stays in the status.
    if (!m_player) {
        auto loaded = player_assets::PlayerAssets::load(rom);
        if (!loaded) {
            m_status = loaded.error();
            return false;
        }
        m_player = std::move(*loaded);
    }
    auto const& animations = m_player->tables->animations;
    auto const& definition = animations[std::min(animation, animations.size() - 1)];
    static std::vector<std::uint8_t> const NO_FRAMES;
    auto const& frames = definition.frames ? *definition.frames : NO_FRAMES;
    std::uint8_t id = 0;
    if (!frames.empty()) {
        if (animate) {
            // The clock is counted in 60ths of a second since the animation was chosen.
            auto const ticks = std::uint64_t(std::chrono::duration<double>(now - m_animation_start).count() * 60);
            id = animation_frame(frames, definition.speed, ticks);
        } else {
            id = frames[std::size_t(std::clamp(frame_choice, 0, int(frames.size()) - 1))];
        }
    }
    Drawn const drawn { mode, id, 0, 0, face_left, key };
    if (!m_redraw && m_drawn == drawn)
        return false;
    m_drawn = drawn;
    m_redraw = false;
    m_frame.clear(BACKGROUND);
    // A frame id with no frame data shows the cleared background and still counts as drawn.
    if (id >= m_player->frames.size())
        return true;
    render::Lines lines;
    // The sprite takes its colours from the current stage's palettes, so the same animation can
    // look different from stage to stage.
    for (std::uint8_t line = 0; line < 4; ++line)
        lines[line] = render::PaletteRef::cram(line, m_scene->palettes[line]);
    player_assets::draw_gallery_player_frame(m_player->frames[id], m_frame, lines, 160, 156, face_left);
    return true;
}

} // namespace quillon::desktop_panel
