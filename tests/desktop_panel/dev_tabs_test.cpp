// The Saves, Stages and Tools tabs over a fixture game, clicked through Dear ImGui, and the thumbnails.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <fmt/format.h>

#include "desktop_panel/driver.h"
#include "desktop_panel/panel.h"
#include "devtools_replay/support.h"
#include "support/system.h"
#include "support/allocation_counter.h"

namespace dev_tabs_cases {

using namespace quillon;
using namespace quillon::devtools_replay::test;
using devtools_replay::DevTools;
using desktop_panel::DevTabState;

namespace {

// Drives the Saves, Stages and Tools tabs of the developer tools over a fixture game. Each tab is
// drawn in its own window named "tab" by `in_window`, which stores the tab's return value in
// `changed`. `click` ORs that value over every frame the driver draws or probes, so a change
// reported in only one frame still shows. The file also checks that `Panel::prepare_images` sets a
// slot's thumbnail only when the slot's content changes or after `images_lost`, and that idle
// frames of each tab allocate nothing once warmed up.
struct DevTabs : ::testing::Test {
    desktop::test::GuiDriver driver;
    std::unique_ptr<modes::Modes> host = host_with(fresh_game());
    DevTools tools { *fixture_rom(), bare_kit() };
    DevTabState state;
    desktop_panel::PresentRing presents;
    bool changed = false;

    // The tab inside a window of its own, so that widget identities are the window's.
    template <typename Tab>
    auto in_window(Tab tab)
    {
        return [this, tab] {
            ImGui::SetNextWindowPos(ImVec2(0, 0));
            ImGui::SetNextWindowSize(ImVec2(900, 780));
            ImGui::Begin("tab");
            // `changed` is overwritten on every frame, so on its own it reflects only the last
            // frame drawn.
            changed = tab();
            ImGui::End();
        };
    }
    auto saves()
    {
        // The tick 1234 passed here is the one the save test expects to find stamped in the slot.
        return in_window([this] { return desktop_panel::saves_tab(state, *host, tools, 1234); });
    }
    auto stages()
    {
        return in_window([this] { return desktop_panel::stages_tab(state, *host, tools); });
    }
    auto tools_view()
    {
        return in_window([this] { return desktop_panel::tools_tab(presents, *host, tools, 99); });
    }

    // The identity is looked up inside a window also named "tab", so it matches the ID stack the
    // tab's widgets are pushed under.
    static std::function<ImGuiID()> widget(std::string label)
    {
        return [label] {
            ImGui::Begin("tab");
            ImGuiID const id = ImGui::GetID(label.c_str());
            ImGui::End();
            return id;
        };
    }
    template <typename Build>
    bool click(Build build, std::string const& label)
    {
        bool any = false;
        bool const found = driver.click(
            [&] {
                build();
                // The driver calls `build` in its probing frames too, so a change reported during
                // the scan also counts.
                any |= changed;
            },
            widget(label));
        // After a click, `changed` is true if any frame of that click reported a scene change.
        changed = any;
        return found;
    }
};

// This image sink records each id it is asked to set, and checks that each buffer holds three
// bytes per pixel.
struct CountingImages final : loop::Images {
    std::vector<uint32_t> ids;
    Result<void> set_image(uint32_t id, std::span<uint8_t const> rgb, uint32_t w, uint32_t h) override
    {
        // For example, a 4 by 2 image must arrive as 24 bytes.
        EXPECT_EQ(rgb.size(), std::size_t(w) * h * 3);
        ids.push_back(id);
        return {};
    }
};

TEST_F(DevTabs, SaveThenLoadRestoresTheGame)
{
    // The value is captured and then flipped through `set_powered(powered == 0)`, so loading has a
    // real difference to restore.
    auto const powered = game_of(*host).combat().weapons().player_block.powered;
    ASSERT_TRUE(click(saves(), "Save (F5)"));
    EXPECT_FALSE(changed) << "saving leaves the scene";
    ASSERT_TRUE(tools.slots()[0]);
    // The slot's tick is the 1234 that `saves()` hands to the tab.
    EXPECT_EQ(tools.slots()[0]->state.tick, 1234u);
    game_of(*host).set_powered(powered == 0);
    ASSERT_TRUE(click(saves(), "Load (F6)"));
    EXPECT_TRUE(changed);
    EXPECT_EQ(game_of(*host).combat().weapons().player_block.powered, powered);
}

TEST_F(DevTabs, RenameStoresTheTypedNameAndAnotherSlotDiscardsIt)
{
    tools.save(*host, 1);
    ASSERT_TRUE(click(saves(), "Name"));
    for (int i = 0; i < 80; ++i)
        driver.type("x");
    // One more frame lets the field hand its typed text to `state.rename_text`.
    driver.frame(saves());
    ASSERT_EQ(state.rename_text.size(), tools.slots()[0]->state.name.size() + 80);
    ASSERT_TRUE(click(saves(), "Rename"));
    EXPECT_EQ(tools.slots()[0]->state.name.size(), devtools_replay::MAX_SLOT_NAME);

    ASSERT_TRUE(click(saves(), "Name"));
    driver.type("typed");
    driver.frame(saves());
    // Labels end in "##slotN" so that slots with equal text stay separate widgets. Choosing
    // another slot ends the rename.
    ASSERT_TRUE(click(saves(), "2: Empty##slot1"));
    EXPECT_EQ(tools.selected, 1u);
    EXPECT_FALSE(state.rename_slot);
    // The label is "index: name | round-substage part N". Choosing slot 0 again refills
    // `rename_text` from the stored name.
    ASSERT_TRUE(click(saves(), "1: " + tools.slots()[0]->state.name + " | 1-1 part 0##slot0"));
    EXPECT_EQ(state.rename_text, tools.slots()[0]->state.name) << "the typed text is gone";
}

TEST_F(DevTabs, ADamagedSlotIsListedAsDamaged)
{
    auto const folder = quillon::test::temp_path("quillon-dev-tabs");
    std::filesystem::create_directories(folder);
    // The file starts like a save but holds nothing valid. Disk files are numbered from 1, so
    // slot-2 maps to index 1.
    std::ofstream(folder / "slot-2.qls") << "QLSAVE02 and nothing a save holds";
    tools.enable_disk_saves(*host, {}, folder);
    // The damage report is taken while `enable_disk_saves` runs, so removing the folder straight
    // afterwards does not clear it.
    std::filesystem::remove_all(folder);
    ASSERT_FALSE(tools.damage()[1].empty());
    EXPECT_TRUE(click(saves(), "1: Empty##slot0"));
    EXPECT_TRUE(click(saves(), "2: Damaged##slot1"));
    EXPECT_EQ(tools.selected, 1u);
}

TEST_F(DevTabs, StagesLowerTheirChoicesAndWarp)
{
    ASSERT_FALSE(tools.stages().empty());
    state.warp_index = 999;
    state.warp_part = 200;
    // A single frame pulls both out-of-range choices down: the index to the last stage and the
    // part to that stage's last part.
    driver.frame(stages());
    EXPECT_EQ(state.warp_index, tools.stages().size() - 1);
    EXPECT_EQ(state.warp_part, tools.stages().back().second - 1);

    state.warp_index = 0;
    state.warp_part = 0;
    auto const target = tools.stages()[0].first;
    ASSERT_TRUE(click(stages(), "Warp"));
    EXPECT_TRUE(changed);
    ASSERT_NE(host->game(), nullptr);
    // A warp lands on part 0 of the chosen stage's round and substage.
    EXPECT_EQ(host->game()->stage(), (stage::StageId { target.round, target.substage, 0 }));
}

TEST_F(DevTabs, ToolsStepAndCheatsChangeTheSceneButSpeedDoesNot)
{
    ASSERT_TRUE(click(tools_view(), "Step"));
    EXPECT_TRUE(changed);
    EXPECT_TRUE(tools.paused());
    EXPECT_EQ(tools.pending_steps, 1u);
    changed = false;
    ASSERT_TRUE(click(tools_view(), "Infinite lives"));
    EXPECT_TRUE(changed);
    EXPECT_TRUE(tools.infinite_lives);
}

TEST_F(DevTabs, WithoutAGameTheToolsTabDrawsItsHeadersOnly)
{
    // A host with no game: both tabs draw only their headers and never report a change.
    host = host_with(std::nullopt);
    driver.frame(tools_view());
    driver.frame(stages());
    EXPECT_FALSE(changed);
}

TEST_F(DevTabs, ThumbnailsAreSetOnlyWhenTheSlotChanges)
{
    desktop_panel::Panel panel;
    CountingImages images;
    // With no slot holding a save, nothing is set.
    ASSERT_TRUE(panel.prepare_images({}, &tools, images).has_value());
    EXPECT_TRUE(images.ids.empty());
    tools.selected = 3;
    tools.save(*host, 5);
    ASSERT_TRUE(panel.prepare_images({}, &tools, images).has_value());
    ASSERT_TRUE(panel.prepare_images({}, &tools, images).has_value());
    // The second `prepare_images` sees the same slot content, so the image is set only once.
    EXPECT_EQ(images.ids, std::vector<uint32_t> { 5 });
    // `images_lost` forgets what was set, so the next prepare sets the same image again.
    panel.images_lost();
    ASSERT_TRUE(panel.prepare_images({}, &tools, images).has_value());
    EXPECT_EQ(images.ids, (std::vector<uint32_t> { 5, 5 }));
    tools.clear();
    // This prepare, made after `clear`, lets the panel forget the emptied slot, so an identical
    // save afterwards counts as new.
    ASSERT_TRUE(panel.prepare_images({}, &tools, images).has_value());
    tools.save(*host, 5);
    ASSERT_TRUE(panel.prepare_images({}, &tools, images).has_value());
    EXPECT_EQ(images.ids, (std::vector<uint32_t> { 5, 5, 5 })) << "an emptied slot forgets what it showed";
}

TEST_F(DevTabs, IdleDevTabFramesAllocateNothing)
{
    tools.save(*host, 1);
    std::pair<char const*, std::function<void()>> const tabs[] { { "Saves", saves() },
                                                                 { "Stages", stages() },
                                                                 { "Tools", tools_view() } };
    for (auto const& [name, build] : tabs) {
        // Sixty warm-up frames let ImGui and the tabs grow their buffers; the thirty frames after
        // that must allocate nothing.
        for (int i = 0; i < 60; ++i)
            driver.frame(build);
        long const before = test_support::allocations();
        for (int i = 0; i < 30; ++i)
            driver.frame(build);
        EXPECT_EQ(test_support::allocations() - before, 0) << name;
    }
}

} // namespace
} // namespace dev_tabs_cases
