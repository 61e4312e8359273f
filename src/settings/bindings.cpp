#include "settings/bindings.h"

#include <algorithm>

namespace quillon::settings {

std::string_view device_name(Device device) { return device == Device::Keyboard ? "Keyboard" : "Gamepad"; }

Bindings Bindings::from_table(std::initializer_list<Row> rows)
{
    Bindings bindings;
    for (Row const& row : rows) {
        auto& list = bindings.m_lists[index(row.button)];
        list.assign(row.names.begin(), row.names.end());
    }
    return bindings;
}

Bindings Bindings::default_keyboard()
{
    return from_table({
        { Button::Up, { "Up" } },
        { Button::Down, { "Down" } },
        { Button::Left, { "Left" } },
        { Button::Right, { "Right" } },
        { Button::A, { "A", "Z" } },
        { Button::B, { "S", "X" } },
        { Button::C, { "D", "C", "Space" } },
        { Button::Start, { "Return" } },
        { Button::X, { "Q" } },
        { Button::Y, { "W" } },
        { Button::Z, { "E" } },
        { Button::Mode, { "Tab" } },
    });
}

Bindings Bindings::default_gamepad()
{
    return from_table({
        { Button::Up, { "dpup" } },
        { Button::Down, { "dpdown" } },
        { Button::Left, { "dpleft" } },
        { Button::Right, { "dpright" } },
        { Button::A, { "x" } },
        { Button::B, { "a" } },
        { Button::C, { "b" } },
        { Button::Start, { "start" } },
        { Button::X, { "leftshoulder" } },
        { Button::Y, { "rightshoulder" } },
        { Button::Z, { "y" } },
        { Button::Mode, { "back" } },
    });
}

void Bindings::set(Button button, std::vector<std::string> names) { m_lists[index(button)] = std::move(names); }

static bool equal_ignoring_ascii_case(std::string_view a, std::string_view b)
{
    auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; };
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [&](char x, char y) { return lower(x) == lower(y); });
}

void Bindings::assign(Button button, std::string const& name)
{
    for (auto& list : m_lists)
        std::erase_if(list, [&](std::string const& bound) { return equal_ignoring_ascii_case(bound, name); });
    m_lists[index(button)] = { name };
}

std::array<BindingKey, BUTTON_COUNT> const BINDING_KEYS = { {
    { "up", Button::Up, "Up" },
    { "down", Button::Down, "Down" },
    { "left", Button::Left, "Left" },
    { "right", Button::Right, "Right" },
    { "a", Button::A, "A (ninjutsu)" },
    { "b", Button::B, "B (attack)" },
    { "c", Button::C, "C (jump)" },
    { "start", Button::Start, "Start" },
    { "x", Button::X, "X (shuriken)" },
    { "y", Button::Y, "Y (shuriken)" },
    { "z", Button::Z, "Z (ninjutsu)" },
    { "mode", Button::Mode, "Mode (cycle ninjutsu)" },
} };

std::string_view button_label(Button button, uint8_t scheme)
{
    // A, B, C and Y change meaning with the control scheme; the rest never do.
    static constexpr char const* SCHEMES[6][4] = {
        { "A (ninjutsu)", "B (attack)", "C (jump)", "Y (shuriken)" },
        { "A (ninjutsu)", "B (jump)", "C (attack)", "Y (shuriken)" },
        { "A (attack)", "B (jump)", "C (ninjutsu)", "Y (shuriken)" },
        { "A (jump)", "B (attack)", "C (ninjutsu)", "Y (shuriken)" },
        { "A (guard)", "B (melee)", "C (jump)", "Y (shuriken)" },
        { "A (ninjutsu)", "B (melee)", "C (jump)", "Y (guard)" },
    };
    auto const& row = SCHEMES[scheme > 5 ? 0 : scheme];
    switch (button) {
    case Button::Left: return "Left";
    case Button::Right: return "Right";
    case Button::Up: return "Up";
    case Button::Down: return "Down";
    case Button::Start: return "Start";
    case Button::X: return "X (shuriken)";
    case Button::Z: return "Z (ninjutsu)";
    case Button::Mode: return "Mode (cycle ninjutsu)";
    case Button::A: return row[0];
    case Button::B: return row[1];
    case Button::C: return row[2];
    case Button::Y: return row[3];
    }
    return "";
}

} // namespace quillon::settings
