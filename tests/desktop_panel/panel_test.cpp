// The companion panel: the Controls tab's choices, the presentation ring and whole panel frames.
#include <gtest/gtest.h>

#include "desktop_panel/panel.h"
#include "desktop_panel/driver.h"
#include "support/allocation_counter.h"

namespace panel_cases {

using namespace quillon;
using desktop_panel::Panel;
using input::Button;
using settings::Device;

// Checks the companion panel's pieces. `choose_controllers` rebuilds the controller list and which
// entry is shown, and `binding_label` makes a button's text with a device-and-button identity.
// `PresentRing` keeps the last 180 samples. Whole `Panel::show` frames are drawn through
// `GuiDriver`. `in_tab` rebuilds a widget's ID under the window "Quillon | F1", then the push IDs
// "Companion tabs" and the tab name, which is where the panel draws it, so clicks can find it.
TEST(ControllerChoice, EntriesAndTheShownOne)
{
    struct Case {
        char const* name;
        std::vector<std::string> connected;
        std::string configured;
        std::vector<std::string> entries;
        std::size_t shown;
    };
    // The first entry is always "All connected controllers". A configured controller that is not
    // connected is appended last, and an empty configuration shows entry 0.
    Case const cases[] {
        { "nothing configured", { "Pad" }, "", { "All connected controllers", "Pad" }, 0 },
        { "a connected one", { "Pad", "Stick" }, "Stick", { "All connected controllers", "Pad", "Stick" }, 2 },
        { "configured but not connected comes last",
          { "Pad" },
          "Gone",
          { "All connected controllers", "Pad", "Gone" },
          2 },
        { "nothing connected", {}, "Gone", { "All connected controllers", "Gone" }, 1 },
    };
    for (auto const& c : cases) {
        desktop_panel::ControllerChoice choice;
        // The stale entries show that the list is replaced rather than appended to.
        choice.entries = { "stale", "entries", "from", "before" };
        desktop_panel::choose_controllers(choice, c.connected, c.configured);
        EXPECT_EQ(choice.entries, c.entries) << c.name;
        EXPECT_EQ(choice.shown, c.shown) << c.name;
    }
}

TEST(BindingLabel, TextAndIdentity)
{
    // The text before "##" is what is shown and the part after it is the identity built from
    // device and button. With no keys bound the text is "Unbound".
    EXPECT_EQ(desktop_panel::binding_label({}, Device::Keyboard, Button::Up).view(), "Unbound##Keyboard-2");
    // Several bound keys are joined with " / ".
    EXPECT_EQ(desktop_panel::binding_label({ "D", "C", "Space" }, Device::Gamepad, Button::C).view(),
              "D / C / Space##Gamepad-4");
    // Equal texts on two buttons stay two widgets.
    EXPECT_NE(desktop_panel::binding_label({ "A" }, Device::Keyboard, Button::A).view(),
              desktop_panel::binding_label({ "A" }, Device::Keyboard, Button::B).view());
}

TEST(PresentRing, TheOldestPeriodIsReplaced)
{
    desktop_panel::PresentRing ring;
    for (int i = 1; i <= 180; ++i)
        ring.observe(float(i));
    // After exactly 180 samples the write position has come back round to 0.
    EXPECT_EQ(ring.offset(), 0u);
    ring.observe(181);
    EXPECT_EQ(ring.samples().size(), 180u);
    EXPECT_EQ(ring.samples()[0], 181.0f) << "the 181st replaces the first";
    // The 181st sample overwrites slot 0, and the offset moves to 1, the oldest sample still kept.
    EXPECT_EQ(ring.offset(), 1u);
    for (int i = 182; i <= 361; ++i)
        ring.observe(float(i));
    EXPECT_EQ(ring.samples()[0], 361.0f) << "the 361st replaces the 181st";
    // 180 more samples go once round the ring, so the offset returns to 1.
    EXPECT_EQ(ring.offset(), 1u);
}

namespace {

struct PanelFrames : ::testing::Test {
    desktop::test::GuiDriver driver;
    Panel panel;
    settings::Settings settings;
    loop::PanelInfo info;
    loop::Actions actions;

    void frame()
    {
        driver.frame([&] { actions = panel.show(nullptr, nullptr, settings, info); });
    }
    ImGuiID in_tab(char const* tab, char const* label)
    {
        ImGui::Begin("Quillon | F1");
        ImGui::PushID("Companion tabs");
        ImGui::PushID(tab);
        ImGuiID const id = ImGui::GetID(label);
        ImGui::PopID();
        ImGui::PopID();
        ImGui::End();
        return id;
    }
};

TEST_F(PanelFrames, OpeningTheControlsTabRewritesNothing)
{
    // Neither value matches a connected controller or the entries the tab offers, yet drawing the
    // tab must leave both as they are.
    settings.controller = "Gone";
    settings.game.control = 9;
    settings::Settings const before = settings;
    for (int i = 0; i < 3; ++i)
        frame();
    EXPECT_TRUE(settings == before);
    EXPECT_FALSE(actions.capture);
    EXPECT_FALSE(actions.scene_changed);
}

TEST_F(PanelFrames, ABindingButtonAsksForACapture)
{
    auto build = [&] { actions = panel.show(nullptr, nullptr, settings, info); };
    loop::Actions seen;
    // Later frames overwrite `actions`, so the frame in which a capture request appears is saved
    // in `seen`.
    auto keep = [&] {
        build();
        if (actions.capture)
            seen = actions;
    };
    // "A / Z##Keyboard-7" is button A's label with its default keyboard keys, in `binding_label`'s
    // format.
    ASSERT_TRUE(driver.click(keep, [&] { return in_tab("Controls", "A / Z##Keyboard-7"); }));
    ASSERT_TRUE(seen.capture);
    EXPECT_EQ(*seen.capture, (std::pair { Button::A, Device::Keyboard }));
}

TEST_F(PanelFrames, RestoreDefaultsKeepsTheSchemeAndController)
{
    // The bindings are changed so the restore has something to undo; the scheme and controller are
    // set so the test can check they stay.
    settings.keyboard.set(Button::A, {});
    settings.gamepad.set(Button::B, { "x" });
    settings.game.control = 4;
    settings.controller = "Pad";
    // Tall enough for the whole tab.
    ASSERT_TRUE(driver.click(
        [&] {
            panel.show(nullptr, nullptr, settings, info);
            // Resizing the window after `show` makes it tall enough that the restore button lies
            // inside the driver's scan area.
            ImGui::SetWindowSize("Quillon | F1", ImVec2(1000, 960));
        },
        [&] { return in_tab("Controls", "Restore control defaults"); }));
    EXPECT_TRUE(settings.keyboard == settings::Bindings::default_keyboard());
    EXPECT_TRUE(settings.gamepad == settings::Bindings::default_gamepad());
    EXPECT_EQ(settings.game.control, 4);
    EXPECT_EQ(settings.controller, "Pad");
}

TEST_F(PanelFrames, AnIdleFrameAllocatesNothingAfterTheFirstSecond)
{
    info.art_name = "Original";
    info.track = "None";
    // The first second of frames lets buffers grow; the next sixty must allocate nothing.
    for (int i = 0; i < 60; ++i)
        frame();
    long const before = test_support::allocations();
    for (int i = 0; i < 60; ++i)
        frame();
    EXPECT_EQ(test_support::allocations() - before, 0);
}

} // namespace
} // namespace panel_cases
