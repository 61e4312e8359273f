#pragma once

#include <array>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "input/input.h"

namespace quillon::settings {

constexpr size_t BUTTON_COUNT = 12;

// The kind of device a binding belongs to.
enum class Device : uint8_t { Keyboard, Gamepad };

std::string_view device_name(Device device);

// Names bound to each button on one device, indexed by the button's bit number.
// Keyboard names are SDL scan-code names, gamepad names SDL controller-button names.
class Bindings {
public:
    struct Row {
        input::Button button;
        std::initializer_list<char const*> names;
    };

    static Bindings from_table(std::initializer_list<Row> rows);
    static Bindings default_keyboard();
    static Bindings default_gamepad();

    std::vector<std::string> const& names(input::Button button) const { return m_lists[index(button)]; }
    // Replaces the button's whole list (empty unbinds it on this device).
    void set(input::Button button, std::vector<std::string> names);
    // Binds one name to the button exclusively: the name leaves every other list
    // (ASCII letters compared without case) and becomes the button's only name.
    void assign(input::Button button, std::string const& name);

    friend bool operator==(Bindings const&, Bindings const&) = default;

private:
    static size_t index(input::Button button) { return static_cast<size_t>(button); }
    std::array<std::vector<std::string>, BUTTON_COUNT> m_lists;
};

// One row of the settings file's binding keys, in file (and rebinding) order.
struct BindingKey {
    char const* key;
    input::Button button;
    char const* label;
};

extern std::array<BindingKey, BUTTON_COUNT> const BINDING_KEYS;

// The name of a button under a control scheme (0..5; anything above 5 reads as 0).
std::string_view button_label(input::Button button, uint8_t scheme);

} // namespace quillon::settings
