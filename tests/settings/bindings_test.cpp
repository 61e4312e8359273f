/*
 * Checks the binding tables and the guided rebinding walk. A Bindings maps each pad button to a
 * list of device names, and assigning a name to one button takes it off the others. button_label
 * gives a button's prompt under a numbered control scheme. A Rebinder is built from a Settings and
 * keeps the scheme it had then. It steps through twelve buttons with skip or assign, and its
 * choices are written into a Settings by apply, so each case drives it to the end and inspects the
 * applied copy.
 */
#include <gtest/gtest.h>

#include "settings/rebinder.h"

namespace bindings_cases {

using namespace quillon;
using namespace quillon::settings;
using Names = std::vector<std::string>;

TEST(Bindings, AssignIsExclusiveAndCaseBlind)
{
    Bindings keys = Bindings::default_keyboard();
    // The default keyboard has C bound to "D, C, Space", so binding "space" to Start takes the
    // differently cased "Space" off C and leaves "D, C".
    keys.assign(input::Button::Start, "space");
    EXPECT_EQ(keys.names(input::Button::C), (Names { "D", "C" }));
    EXPECT_EQ(keys.names(input::Button::Start), (Names { "space" }));
    // Setting an empty list unbinds the button entirely.
    keys.set(input::Button::Start, {});
    EXPECT_TRUE(keys.names(input::Button::Start).empty());
}

TEST(Bindings, LabelsPerScheme)
{
    struct Case {
        input::Button button;
        uint8_t scheme;
        char const* label;
    };
    // Each row pairs a button and control scheme number with the exact prompt text, so a change to
    // any scheme's role table shows up here.
    Case cases[] = {
        { input::Button::A, 0, "A (ninjutsu)" },
        { input::Button::C, 1, "C (attack)" },
        { input::Button::A, 2, "A (attack)" },
        { input::Button::A, 3, "A (jump)" },
        { input::Button::A, 4, "A (guard)" },
        { input::Button::Y, 4, "Y (shuriken)" },
        { input::Button::Y, 5, "Y (guard)" },
        { input::Button::B, 9, "B (attack)" },
        { input::Button::Mode, 3, "Mode (cycle ninjutsu)" },
    };
    for (Case const& c : cases)
        EXPECT_EQ(button_label(c.button, c.scheme), c.label);
    // Every row of BINDING_KEYS must carry the scheme 0 label as its own.
    for (BindingKey const& row : BINDING_KEYS)
        EXPECT_EQ(button_label(row.button, 0), row.label);
}

TEST(Rebinder, SkippingEveryStepKeepsTheBindings)
{
    Settings settings;
    settings.keyboard.assign(input::Button::X, "F4");
    Rebinder rebinder(settings);
    // Twelve skips walk every step; is_done must stay false until the last.
    for (size_t i = 0; i < 12; ++i) {
        ASSERT_FALSE(rebinder.is_done());
        rebinder.skip();
    }
    EXPECT_TRUE(rebinder.is_done());
    EXPECT_FALSE(rebinder.prompt().has_value());
    // A skip at the end leaves the step count at 12 rather than running past it.
    rebinder.skip(); // never past the end
    EXPECT_EQ(rebinder.step(), 12u);
    // Applying to a copy and comparing shows that skipped steps change nothing, including the F4
    // bound to X beforehand.
    Settings after = settings;
    rebinder.apply(after);
    EXPECT_EQ(after, settings);
}

TEST(Rebinder, AKeyBoundTwiceMovesToTheLaterButton)
{
    Settings settings;
    Rebinder rebinder(settings);
    // Steps run Up, Down, Left, Right, A, B, C, so C is step 7 and its scheme 0 prompt reads "C
    // (jump)".
    rebinder.assign(Device::Keyboard, "Space"); // step 1: Up
    for (int i = 0; i < 5; ++i)
        rebinder.skip(); // Down, Left, Right, A, B
    ASSERT_EQ(rebinder.prompt()->label, "C (jump)");
    // Binding "Space" again moves it from Up to C, so after apply Up is empty and C holds only
    // "Space".
    rebinder.assign(Device::Keyboard, "Space"); // step 7: C
    while (!rebinder.is_done())
        rebinder.skip();
    rebinder.apply(settings);
    EXPECT_TRUE(settings.keyboard.names(input::Button::Up).empty());
    EXPECT_EQ(settings.keyboard.names(input::Button::C), (Names { "Space" }));
    // Keyboard assignments leave the gamepad at its defaults.
    EXPECT_EQ(settings.gamepad, Bindings::default_gamepad());
}

TEST(Rebinder, AControllerButtonBindsOnlyTheGamepad)
{
    Settings settings;
    Rebinder rebinder(settings);
    for (int i = 0; i < 4; ++i)
        rebinder.skip();
    // The default gamepad has "leftshoulder" on X, so binding it to A empties X while the keyboard
    // A list stays "A, Z".
    rebinder.assign(Device::Gamepad, "leftshoulder"); // step 5: A
    rebinder.apply(settings);
    EXPECT_EQ(settings.gamepad.names(input::Button::A), (Names { "leftshoulder" }));
    EXPECT_TRUE(settings.gamepad.names(input::Button::X).empty()); // moved away from X
    EXPECT_EQ(settings.keyboard.names(input::Button::A), (Names { "A", "Z" }));
    // A copy walks on by itself; once it is done, assign is ignored and the step stays at 12.
    Rebinder done = rebinder;
    while (!done.is_done())
        done.skip();
    done.assign(Device::Keyboard, "Q"); // does nothing once done
    EXPECT_EQ(done.step(), 12u);
}

TEST(Rebinder, PromptsFollowTheSchemeTakenAtTheStart)
{
    Settings settings;
    // Scheme 2 is set before construction, and the later switch to 0 must not change the prompts.
    settings.game.control = 2;
    Rebinder rebinder(settings);
    auto first = rebinder.prompt();
    ASSERT_TRUE(first);
    EXPECT_EQ(first->label, "Up");
    // Prompt steps count from 1, and the total is the twelve buttons.
    EXPECT_EQ(first->step, 1u);
    EXPECT_EQ(first->total, 12u);
    settings.game.control = 0;
    for (int i = 0; i < 4; ++i)
        rebinder.skip();
    // Step 5 is A, labelled "A (attack)" under scheme 2, not the scheme 0 "A (ninjutsu)".
    EXPECT_EQ(rebinder.prompt()->label, "A (attack)");
    EXPECT_EQ(rebinder.prompt()->step, 5u);
    rebinder.skip();
    rebinder.skip();
    // Step 7 is C, whose scheme 2 role is ninjutsu.
    EXPECT_EQ(rebinder.prompt()->label, "C (ninjutsu)");
}

} // namespace bindings_cases
