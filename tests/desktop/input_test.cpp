/*
 * Tests the mapping from settings names to keys and pad buttons, the button mask built from held
 * keys and connected pads, which keys may be bound, and the latch that turns held buttons into
 * per-tick input. FakePad implements the Pad interface from a name, a map of pressed buttons and
 * left stick values.
 */
#include <map>

#include <gtest/gtest.h>

#include "desktop/input.h"

namespace input_cases {

using namespace quillon;
using namespace quillon::desktop;
using quillon::settings::Settings;

namespace {

struct FakePad : Pad {
    std::string pad_name = "Pad One";
    std::map<SDL_GameControllerButton, bool> pressed;
    int16_t x = 0, y = 0;
    std::string_view name() const override { return pad_name; }
    // A button counts as pressed only when it is recorded and set to true.
    bool button(SDL_GameControllerButton b) const override { return pressed.contains(b) && pressed.at(b); }
    int16_t axis(SDL_GameControllerAxis a) const override
    {
        // Only the left stick reports values. Every other axis reads 0.
        return a == SDL_CONTROLLER_AXIS_LEFTX ? x : a == SDL_CONTROLLER_AXIS_LEFTY ? y : 0;
    }
};

KeySet keys(std::initializer_list<SDL_Scancode> held)
{
    KeySet set;
    for (SDL_Scancode key : held)
        set.set(key);
    return set;
}

} // namespace

TEST(InputMap, NamesResolveWithWarningsAndFallBack)
{
    Settings s;
    // The known name is kept and the unknown one is warned about and dropped.
    s.keyboard.set(input::Button::A, { "A", "Bogus" });
    // When every name is unknown, the button keeps its default keys, D, C and Space.
    s.keyboard.set(input::Button::C, { "Nope", "Nada" });
    // An empty list stays empty and does not fall back to the defaults.
    s.keyboard.set(input::Button::B, {});
    s.gamepad.set(input::Button::Start, { "start", "shoulder" });
    std::vector<std::string> warnings;
    InputMap map = InputMap::from(s, &warnings);
    EXPECT_EQ(map.keys(input::Button::A), (std::vector<SDL_Scancode> { SDL_SCANCODE_A }));
    EXPECT_EQ(map.keys(input::Button::C),
              (std::vector<SDL_Scancode> { SDL_SCANCODE_D, SDL_SCANCODE_C, SDL_SCANCODE_SPACE }));
    EXPECT_TRUE(map.keys(input::Button::B).empty());
    EXPECT_EQ(map.buttons(input::Button::Start),
              (std::vector<SDL_GameControllerButton> { SDL_CONTROLLER_BUTTON_START }));
    EXPECT_EQ(warnings,
              (std::vector<std::string> {
                  "settings: unknown keyboard input Nope ignored", // C is bit 4, A bit 7
                  "settings: unknown keyboard input Nada ignored",
                  "settings: unknown keyboard input Bogus ignored",
                  "settings: unknown gamepad input shoulder ignored",
              }));
}

TEST(InputMap, KeyboardMask)
{
    InputMap map = InputMap::from(Settings {});
    EXPECT_EQ(map.mask(keys({ SDL_SCANCODE_SPACE, SDL_SCANCODE_LEFT }), {}, ""),
              input::button_bit(input::Button::C) | input::button_bit(input::Button::Left));
    // These three keys together set only the Start and Mode bits.
    EXPECT_EQ(map.mask(keys({ SDL_SCANCODE_RETURN, SDL_SCANCODE_TAB, SDL_SCANCODE_F4 }), {}, ""),
              input::button_bit(input::Button::Start) | input::button_bit(input::Button::Mode));
    EXPECT_EQ(map.mask(KeySet {}, {}, ""), 0);
}

TEST(InputMap, StickThresholdAndControllerChoice)
{
    InputMap map = InputMap::from(Settings {});
    struct Case {
        int16_t x, y;
        uint16_t mask;
    };
    // The stick counts only beyond 16000 in either direction, so 16000 sets nothing and 16001
    // does. Negative y is up and positive y is down.
    Case cases[] = {
        { -16001, 0, input::button_bit(input::Button::Left) },
        { -16000, 0, 0 },
        { 16000, 0, 0 },
        { 16001, 0, input::button_bit(input::Button::Right) },
        { 0, -16001, input::button_bit(input::Button::Up) },
        { 0, 16001, input::button_bit(input::Button::Down) },
        { 0, 16000, 0 },
    };
    for (Case const& c : cases) {
        FakePad pad;
        pad.x = c.x;
        pad.y = c.y;
        Pad const* pads[] = { &pad };
        EXPECT_EQ(map.mask(KeySet {}, pads, ""), c.mask) << c.x << "," << c.y;
    }

    FakePad one, two;
    two.pad_name = "Pad Two";
    one.pressed[SDL_CONTROLLER_BUTTON_A] = true; // B by default
    two.pressed[SDL_CONTROLLER_BUTTON_START] = true;
    Pad const* pads[] = { &one, &two };
    // With no name given, every pad is read and their bits are combined.
    EXPECT_EQ(map.mask(KeySet {}, pads, ""),
              input::button_bit(input::Button::B) | input::button_bit(input::Button::Start));
    // A pad name limits the mask to that pad, so the B bit pressed on Pad One is ignored.
    EXPECT_EQ(map.mask(KeySet {}, pads, "Pad Two"), input::button_bit(input::Button::Start));
    // A name that no pad has reads no pad at all, while the keyboard still counts.
    EXPECT_EQ(map.mask(keys({ SDL_SCANCODE_Q }), pads, "Not Connected"), input::button_bit(input::Button::X));
}

TEST(InputMap, ReservedAndBindableKeys)
{
    // These keys have no name to bind, so they cannot be bound.
    for (SDL_Scancode key :
         { SDL_SCANCODE_ESCAPE, SDL_SCANCODE_BACKSPACE, SDL_SCANCODE_F1, SDL_SCANCODE_F5, SDL_SCANCODE_F12 })
        EXPECT_FALSE(bindable_key_name(key).has_value()) << key;
    EXPECT_EQ(bindable_key_name(SDL_SCANCODE_F4), "F4");
    EXPECT_EQ(bindable_key_name(SDL_SCANCODE_SPACE), "Space");
    EXPECT_FALSE(bindable_key_name(SDL_SCANCODE_COMMA).has_value());
    EXPECT_FALSE(bindable_key_name(SDL_SCANCODE_UNKNOWN).has_value());
}

TEST(InputLatch, ShortPressesReachTheNextTick)
{
    InputLatch latch;
    latch.set_held(input::button_bit(input::Button::C));
    latch.set_held(0); // released before the tick
    // An Input is held then newly pressed. The press survives the release, but nothing is held at
    // the tick.
    EXPECT_EQ(latch.take_tick(), (input::Input { 0, input::button_bit(input::Button::C) }));
    // A latched press is reported once. The following tick is empty.
    EXPECT_EQ(latch.take_tick(), (input::Input { 0, 0 }));

    latch.set_held(input::button_bit(input::Button::Right));
    EXPECT_EQ(latch.take_tick(),
              (input::Input { input::button_bit(input::Button::Right), input::button_bit(input::Button::Right) }));
    latch.set_held(input::button_bit(input::Button::Right));
    // The second member is 0 here.
    EXPECT_EQ(latch.take_tick(),
              (input::Input { input::button_bit(input::Button::Right), 0 })); // still held: no new press
    latch.clear();
    // After clear, nothing is reported as held or pressed.
    EXPECT_EQ(latch.take_tick(), (input::Input { 0, 0 }));
}

} // namespace input_cases
