/*
 * Runs the companion panel window. It lays out the tabs each UI frame, collects the tabs' requests
 * into loop::Actions, and keeps the GPU images of the Gallery preview and the save-slot thumbnails
 * up to date. `show` clears the Gallery's shown flag before the tabs and lets the Gallery tab set
 * it again, and `prepare_images` asks the Gallery to draw only through that flag. Thumbnails are
 * uploaded again only when a slot's (tick, frame checksum) pair changes, and `images_lost` forgets
 * every upload so that everything is sent again.
 */
#include "desktop_panel/panel.h"

#include <algorithm>

#include <imgui.h>

#include "desktop_panel/widgets.h"
#include "devtools_replay/tools.h"
#include "modes/host.h"

namespace quillon::desktop_panel {
using namespace quillon::desktop;

// The vector grows until it holds PRESENT_RING samples and then acts as a ring. For example,
// sample 181 overwrites index 0 and moves the offset to 1, which now points at the oldest sample.
void PresentRing::observe(float period_ms)
{
    if (m_samples.size() < PRESENT_RING) {
        m_samples.push_back(period_ms);
        return;
    }
    m_samples[m_offset] = period_ms;
    m_offset = (m_offset + 1) % PRESENT_RING;
}

// A slot's thumbnail is set again only when the slot holds a different save.
Result<void> Panel::prepare_images(std::span<uint8_t const> rom, loop::Tools* tools, loop::Images& images)
{
    // Images exist only in a dev-tools run, and both the gallery stage list and the save slots
    // come from it.
    auto* dev = dynamic_cast<devtools_replay::DevTools*>(tools);
    if (!dev)
        return {};
    if (gallery.prepare(rom, dev->stages())) {
        render::Frame& frame = gallery.frame();
        TRY(images.set_image(GALLERY_IMAGE, frame.presentation_rgb(), frame.output_width(), frame.output_height()));
    }
    auto const& slots = dev->slots();
    for (std::size_t i = 0; i < slots.size(); ++i) {
        // Forgetting an emptied slot means a save later put back in it is uploaded even if its
        // version matches.
        if (!slots[i]) {
            m_thumbnails[i].reset();
            continue;
        }
        auto const& save = slots[i]->state;
        std::pair const version { save.tick, save.frame_checksum };
        // The version is stored only after a successful upload, so a failed TRY leaves it unset
        // and the next call tries again.
        if (m_thumbnails[i] == version)
            continue;
        TRY(images.set_image(uint32_t(FIRST_THUMBNAIL_IMAGE + i), save.thumbnail, devtools::THUMB_WIDTH,
                             devtools::THUMB_HEIGHT));
        m_thumbnails[i] = version;
    }
    return {};
}

// The selection is the artwork shown, which the setting names: the pack is not read again to name it.
void Panel::art_changed(loop::LoadedArt const* loaded, std::string const&)
{
    art.set_selection(loaded);
    gallery.set_art_pack(loaded);
}

void Panel::images_lost()
{
    // Clearing every version makes the next `prepare_images` upload each occupied slot's thumbnail
    // again.
    m_thumbnails = {};
    gallery.mark_redraw();
}

loop::Actions Panel::show(loop::PlayHost* play, loop::Tools* tools, settings::Settings& settings,
                          loop::PanelInfo const& info)
{
    loop::Actions actions;
    gallery.set_shown(false);
    ImGui::SetNextWindowPos(ImVec2(24, 24), ImGuiCond_FirstUseEver);
    ImGui::SetNextWindowSize(ImVec2(720, 620), ImGuiCond_FirstUseEver);
    ImGui::SetNextWindowSizeConstraints(ImVec2(480, 320), ImVec2(1600, 1200));
    // Begin needs a matching End even when the window is collapsed, so the early return still
    // calls it.
    bool const open = ImGui::Begin("Quillon | F1");
    if (!open) {
        ImGui::End();
        return actions;
    }
    ImGui::TextColored(ACCENT, "QUILLON");
    ImGui::SameLine();
    disabled_text("Companion panel");
    disabled_text("F1 hides this panel. Opening it leaves the game running.");
    ImGui::Separator();

    auto* host = dynamic_cast<modes::Modes*>(play);
    // Dev tabs need both the Modes host and DevTools, and a null host also yields a null `dev`.
    auto* dev = host ? dynamic_cast<devtools_replay::DevTools*>(tools) : nullptr;
    if (ImGui::BeginTabBar("Companion tabs")) {
        if (ImGui::BeginTabItem("Controls")) {
            controls_tab(settings, info, actions);
            ImGui::EndTabItem();
        }
        if (ImGui::BeginTabItem("Audio")) {
            audio_tab(settings, info);
            ImGui::EndTabItem();
        }
        if (ImGui::BeginTabItem("Art packs")) {
            static StageList const NO_STAGES;
            // Without dev tools the art tab gets an empty stage list.
            actions.art = art_tab(art, dev ? dev->stages() : NO_STAGES, info.art_name, info.art_status);
            ImGui::EndTabItem();
        }
        if (dev) {
            bool changed = false;
            if (ImGui::BeginTabItem("Saves")) {
                changed |= saves_tab(m_dev, *host, *dev, info.ticks);
                ImGui::EndTabItem();
            }
            if (ImGui::BeginTabItem("Gallery")) {
                gallery.show(dev->stages());
                ImGui::EndTabItem();
            }
            if (ImGui::BeginTabItem("Stages")) {
                changed |= stages_tab(m_dev, *host, *dev);
                ImGui::EndTabItem();
            }
            if (ImGui::BeginTabItem("Tools")) {
                changed |= tools_tab(m_presents, *host, *dev, info.ticks);
                ImGui::EndTabItem();
            }
            // `scene_changed` is true when any dev tab reported a change during this frame.
            actions.scene_changed = changed;
        } else if (ImGui::BeginTabItem("Gallery")) {
            wrapped("Use --play or --boot to browse all stage assets here.");
            ImGui::EndTabItem();
        }
        ImGui::EndTabBar();
    }
    if (dev && !dev->status().empty()) {
        ImGui::Separator();
        wrapped(dev->status().c_str());
    }
    ImGui::End();
    return actions;
}

} // namespace quillon::desktop_panel
