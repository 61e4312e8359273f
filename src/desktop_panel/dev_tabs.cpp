// The Saves, Stages and Tools tabs: the dev tools of a play run, one frame at a time.

#include <algorithm>
#include <numeric>

#include <imgui.h>
#include <imgui_stdlib.h>

#include "desktop_panel/panel.h"
#include "desktop_panel/widgets.h"
#include "devtools_replay/replay.h"
#include "devtools_replay/tools.h"
#include "game/game.h"
#include "modes/host.h"

namespace quillon::desktop_panel {
using namespace quillon::desktop;

namespace {

using devtools_replay::DevTools;

// Each row's label ends in "##slot{i}", which keeps IDs unique when two slots show the same text.
void slot_list(DevTabState& state, DevTools& tools)
{
    auto const& slots = tools.slots();
    for (std::size_t i = 0; i < slots.size(); ++i) {
        // A file that could not be read is kept until it is saved over or cleared: not empty.
        Line const label = slots[i]
            ? Line("{}: {} | {}-{} part {}##slot{}", i + 1, slots[i]->state.name, slots[i]->state.stage.round,
                   slots[i]->state.stage.substage, slots[i]->state.stage.part, i)
            : tools.damage()[i].empty() ? Line("{}: Empty##slot{}", i + 1, i)
                                        : Line("{}: Damaged##slot{}", i + 1, i);
        if (ImGui::Selectable(label.c_str(), i == tools.selected)) {
            // Clearing rename_slot makes the preview reload the name field for the new slot.
            tools.selected = i;
            state.rename_slot.reset();
        }
    }
}

void slot_preview(DevTabState& state, DevTools& tools)
{
    std::size_t const selected = tools.selected;
    // Null when the index is out of range or the slot holds no save.
    auto const* slot = selected < tools.slots().size() && tools.slots()[selected] ? &*tools.slots()[selected] : nullptr;
    if (!slot) {
        // A damaged slot explains itself; a truly empty one only prompts to save.
        if (selected < tools.damage().size() && !tools.damage()[selected].empty())
            wrapped(Line("The slot's file could not be read: {}. Saving here moves it aside.", tools.damage()[selected])
                        .c_str());
        else
            disabled_text("Save gameplay to see a preview here.");
        return;
    }
    auto const& save = slot->state;
    // Each slot has its own thumbnail texture, found by offsetting FIRST_THUMBNAIL_IMAGE by the
    // slot index.
    ImGui::Image(image_id(FIRST_THUMBNAIL_IMAGE + selected), ImVec2(280, 196));
    text(Line("Stage {}-{} part {} | tick {}", save.stage.round, save.stage.substage, save.stage.part, save.tick));
    // The name field is refilled only when the shown slot changes, so text typed over several
    // frames is kept. Save and Clear reset rename_slot to force a refill.
    if (state.rename_slot != selected) {
        state.rename_text = save.name;
        state.rename_slot = selected;
    }
    ImGui::InputText("Name", &state.rename_text);
    if (ImGui::Button("Rename"))
        tools.rename(state.rename_text);
}

void game_readout(game::Game const& game)
{
    auto const stage = game.stage();
    text(Line("Stage {}-{} part {}", stage.round, stage.substage, stage.part));
    auto const [x, y] = game.player().pixel_position();
    text(Line("Player {}, {}  camera {}, {}", x, y, game.player().camera_x, game.player().camera_y));
    auto const& combat = game.combat();
    text(Line("Health {}/{}  lives {}  ammo {}", combat.run().health, combat.run().max_health, combat.run().lives,
              combat.run().shurikens));
    text(Line("Score {}", combat.run().score));
}

void presentation_readout(PresentRing const& presents)
{
    auto const& samples = presents.samples();
    if (samples.empty())
        return;
    // The mean frame time in milliseconds. FPS is 1000 / mean, with a floor of 0.01 ms against
    // division by zero: a mean of 16.67 ms shows 60.0 FPS.
    float const average = std::accumulate(samples.begin(), samples.end(), 0.0f) / float(samples.size());
    text(Line("Presentation: {:.1f} FPS | {:.2f} ms average", 1000 / std::max(double(average), 0.01), average));
    // The ring offset makes the plot start at the oldest sample. The vertical range is fixed at
    // 0–50 ms.
    ImGui::PlotLines("Frame time (ms)", samples.data(), int(samples.size()), int(presents.offset()), nullptr, 0, 50,
                     ImVec2(ImGui::GetContentRegionAvail().x, 80));
}

bool frame_controls(DevTools& tools)
{
    bool changed = false;
    bool paused = tools.paused();
    if (ImGui::Checkbox("Pause", &paused)) {
        tools.set_paused(paused);
        changed = true;
    }
    ImGui::SameLine();
    // Step also pauses, and each click queues one more tick.
    if (ImGui::Button("Step")) {
        tools.set_paused(true);
        ++tools.pending_steps;
        changed = true;
    }
    // The combo stores an index into devtools_replay::SPEEDS, not the multiplier itself.
    if (ImGui::BeginCombo("Speed", Line("{}x", devtools_replay::SPEEDS[tools.speed]).c_str())) {
        for (std::size_t i = 0; i < devtools_replay::SPEEDS.size(); ++i)
            if (ImGui::Selectable(Line("{}x", devtools_replay::SPEEDS[i]).c_str(), i == tools.speed))
                tools.speed = i;
        ImGui::EndCombo();
    }
    return changed;
}

bool cheats(modes::Modes& host, DevTools& tools)
{
    bool changed = false;
    // God mode and infinite shurikens appear only while a game is running. Their ticks are read
    // back from the session options every frame.
    if (game::Game const* game = devtools_replay::current_game(host)) {
        auto const& options = game->session().options;
        bool invincible = options.invincible;
        if (ImGui::Checkbox("God mode (invincibility)", &invincible)) {
            tools.set_invincible(host, invincible);
            changed = true;
        }
        bool infinite = options.infinite;
        if (ImGui::Checkbox("Infinite shurikens", &infinite)) {
            tools.set_infinite(host, infinite);
            changed = true;
        }
    }
    // An empty result hides the checkbox.
    if (auto powered = tools.powered(host)) {
        bool on = *powered;
        if (ImGui::Checkbox("Powered up (POW)", &on)) {
            tools.set_powered(host, on);
            changed = true;
        }
    }
    // These two flags live on the tools and are edited in place.
    changed |= ImGui::Checkbox("Infinite lives", &tools.infinite_lives);
    changed |= ImGui::Checkbox("Lock health", &tools.lock_health);
    if (ImGui::Button("Refill health + ninjutsu")) {
        tools.refill(host);
        changed = true;
    }
    return changed;
}

} // namespace

// Returns true only in the frame that Load is clicked.
bool saves_tab(DevTabState& state, modes::Modes& host, DevTools& tools, uint64_t ticks)
{
    wrapped(tools.disk_saves() ? "Eight slots, saved beside settings. F5 saves; F6 loads the selected slot."
                               : "Eight slots, kept in memory only: this run has no settings folder it may write "
                                 "to. F5 saves; F6 loads the selected slot.");
    ImGui::Columns(2, "Save browser", false);
    ImGui::SetColumnWidth(0, 280);
    slot_list(state, tools);
    ImGui::NextColumn();
    slot_preview(state, tools);
    ImGui::Columns(1);
    bool loaded = false;
    // Saves into the selected slot at the current tick, then forces the name field to refill.
    if (ImGui::Button("Save (F5)")) {
        tools.save(host, ticks);
        state.rename_slot.reset();
    }
    ImGui::SameLine();
    if (ImGui::Button("Load (F6)")) {
        tools.load(host);
        loaded = true;
    }
    // IsItemHovered checks the last item drawn, so this tooltip belongs to the Load button.
    if (ImGui::IsItemHovered())
        ImGui::SetTooltip("Disk saves replay the recorded session when loaded. Long sessions take longer to restore; "
                          "incompatible saves "
                          "leave the game unchanged.");
    ImGui::SameLine();
    if (ImGui::Button("Clear slot")) {
        tools.clear();
        state.rename_slot.reset();
    }
    return loaded;
}

bool stages_tab(DevTabState& state, modes::Modes& host, DevTools& tools)
{
    bool changed = false;
    modes::RunningGame const* game = host.game();
    if (game) {
        auto const stage = game->stage();
        text(Line("Current stage: {}-{} part {}", stage.round, stage.substage, stage.part));
    } else {
        disabled_text("No game running: warp to start one.");
    }
    if (ImGui::Button("Skip substage")) {
        tools.skip(host);
        changed = true;
    }
    if (game) {
        ImGui::SameLine();
        if (ImGui::Button("Restart part")) {
            // Restarting warps to the stage and part already running.
            tools.warp(host, game->stage());
            changed = true;
        }
    }
    ImGui::Separator();
    auto const& stages = tools.stages();
    // The warp controls wait until the tools have a stage list.
    if (stages.empty())
        return changed;
    // Copied to int32 for stage_and_part, then narrowed back to the uint8_t field.
    std::int32_t part = state.warp_part;
    auto const& entry = stage_and_part("Substage", "Part", stages, state.warp_index, part, PartCount::Shown).first;
    state.warp_part = uint8_t(part);
    if (ImGui::Button("Warp")) {
        // Goes to the chosen entry's round and substage at the chosen part.
        tools.warp(host, stage::StageId { entry.round, entry.substage, state.warp_part });
        changed = true;
    }
    return changed;
}

bool tools_tab(PresentRing const& presents, modes::Modes& host, DevTools& tools, uint64_t ticks)
{
    text(Line("Mode {}  |  tick {}", host.name(), ticks));
    if (game::Game const* game = devtools_replay::current_game(host))
        game_readout(*game);
    else
        disabled_text("No game running: use Stages to warp to one.");
    presentation_readout(presents);
    bool changed = false;
    // A collapsed header skips its controls, so they can report no change that frame.
    if (ImGui::CollapsingHeader("Frame", ImGuiTreeNodeFlags_DefaultOpen))
        changed |= frame_controls(tools);
    if (ImGui::CollapsingHeader("Cheats", ImGuiTreeNodeFlags_DefaultOpen))
        changed |= cheats(host, tools);
    return changed;
}

} // namespace quillon::desktop_panel
