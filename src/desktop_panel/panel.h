#pragma once

// The companion panel ("Quillon | F1"): one Dear ImGui window over the game with the Controls and Audio tabs,
// and in a play run with dev tools the Saves, Stages and Tools tabs. It edits the settings in place and hands
// everything else back to the window loop as loop::Actions.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "desktop/imgui_text.h"
#include "desktop_panel/art_tab.h"
#include "desktop_panel/gallery.h"
#include "loop/hooks.h"

namespace quillon::devtools_replay {
class DevTools;
}
namespace quillon::modes {
class Modes;
}

namespace quillon::desktop_panel {

inline constexpr std::size_t PRESENT_RING = 180;

// Presentation periods in milliseconds, the latest 180.
class PresentRing {
public:
    void observe(float period_ms);
    std::vector<float> const& samples() const { return m_samples; }
    // The oldest entry once the ring is full, else 0.
    std::size_t offset() const { return m_offset; }

private:
    std::vector<float> m_samples;
    std::size_t m_offset = 0;
};

// The Saves and Stages tabs' own choices.
struct DevTabState {
    std::optional<std::size_t> rename_slot;
    std::string rename_text;
    std::size_t warp_index = 0;
    uint8_t warp_part = 0;
};

// Entries of the Controller combo and the one shown; refilled in place every frame.
struct ControllerChoice {
    std::vector<std::string> entries; // entry 0: every controller
    std::size_t shown = 0;
};
void choose_controllers(ControllerChoice& choice, std::vector<std::string> const& connected,
                        std::string const& configured);

// What a device's cell of the bindings table reads, with the widget's identity after "##".
desktop::Line binding_label(std::vector<std::string> const& names, settings::Device device, input::Button button);

class Panel final : public loop::Companion {
public:
    Result<void> prepare_images(std::span<uint8_t const> rom, loop::Tools* tools, loop::Images& images) override;
    void images_lost() override;
    loop::Actions show(loop::PlayHost* play, loop::Tools* tools, settings::Settings& settings,
                       loop::PanelInfo const& info) override;
    void observe_present(float period_ms) override { m_presents.observe(period_ms); }
    void art_changed(loop::LoadedArt const* art, std::string const& selection) override;
    void refresh_art_packs() override { art.refresh(); }

    PresentRing const& presents() const { return m_presents; }

    Gallery gallery;
    ArtPanel art;

private:
    void controls_tab(settings::Settings& settings, loop::PanelInfo const& info, loop::Actions& actions);
    void audio_tab(settings::Settings& settings, loop::PanelInfo const& info);

    PresentRing m_presents;
    DevTabState m_dev;
    ControllerChoice m_controllers;
    // The (tick, frame checksum) each slot's thumbnail was last set from.
    std::array<std::optional<std::pair<uint64_t, uint32_t>>, 8> m_thumbnails;
};

// The tabs that operate the dev tools; each answers whether it changed the scene.
bool saves_tab(DevTabState& state, modes::Modes& host, devtools_replay::DevTools& tools, uint64_t ticks);
bool stages_tab(DevTabState& state, modes::Modes& host, devtools_replay::DevTools& tools);
bool tools_tab(PresentRing const& presents, modes::Modes& host, devtools_replay::DevTools& tools, uint64_t ticks);

} // namespace quillon::desktop_panel
