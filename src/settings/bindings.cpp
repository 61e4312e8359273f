/*
 * Builds and edits the per-device lists of names bound to each button, and gives each button's
 * label. from_table turns rows of a button with its names into a Bindings, and both default tables
 * go through it. set replaces a button's whole list. assign first removes the name from every
 * list, comparing ASCII letters without case, then makes it the button's only name. button_label
 * picks the text for A, B, C and Y by control scheme.
 */
#include "settings/bindings.h"

#include <algorithm>

namespace quillon::settings {

std::string_view device_name(Device device) { return device == Device::Keyboard ? "Keyboard" : "Gamepad"; }

Bindings Bindings::from_table(std::initializer_list<Row> rows)
{
    Bindings bindings;
    for (Row const& row : rows) {
        // A button repeated in the rows keeps only its last row's names; a button missing from the
        // rows keeps an empty list.
        auto& list = bindings.m_lists[index(row.button)];
        list.assign(row.names.begin(), row.names.end());
    }
    return bindings;
}

Bindings Bindings::default_keyboard()
{
    return from_table({
        { input::Button::Up, { "Up" } },
        { input::Button::Down, { "Down" } },
        { input::Button::Left, { "Left" } },
        { input::Button::Right, { "Right" } },
        { input::Button::A, { "A", "Z" } },
        { input::Button::B, { "S", "X" } },
        { input::Button::C, { "D", "C", "Space" } },
        { input::Button::Start, { "Return" } },
        { input::Button::X, { "Q" } },
        { input::Button::Y, { "W" } },
        { input::Button::Z, { "E" } },
        { input::Button::Mode, { "Tab" } },
    });
}

Bindings Bindings::default_gamepad()
{
    return from_table({
        { input::Button::Up, { "dpup" } },
        { input::Button::Down, { "dpdown" } },
        { input::Button::Left, { "dpleft" } },
        { input::Button::Right, { "dpright" } },
        { input::Button::A, { "x" } },
        { input::Button::B, { "a" } },
        { input::Button::C, { "b" } },
        { input::Button::Start, { "start" } },
        { input::Button::X, { "leftshoulder" } },
        { input::Button::Y, { "rightshoulder" } },
        { input::Button::Z, { "y" } },
        { input::Button::Mode, { "back" } },
    });
}

void Bindings::set(input::Button button, std::vector<std::string> names) { m_lists[index(button)] = std::move(names); }

static bool equal_ignoring_ascii_case(std::string_view a, std::string_view b)
{
    // Only A to Z are lowered; every other byte, including non-ASCII, must match exactly. "space"
    // equals "Space".
    auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; };
    return a.size() == b.size()
        && std::equal(a.begin(), a.end(), b.begin(), [&](char x, char y) { return lower(x) == lower(y); });
}

void Bindings::assign(input::Button button, std::string const& name)
{
    // The target's own list is searched too, and the next line replaces it outright. Assigning "Z"
    // to B on the default keyboard leaves A with {"A"} and B with {"Z"}, dropping "S" and "X".
    for (auto& list : m_lists)
        std::erase_if(list, [&](std::string const& bound) { return equal_ignoring_ascii_case(bound, name); });
    m_lists[index(button)] = { name };
}

// The labels here match scheme 0 of button_label.
std::array<BindingKey, BUTTON_COUNT> const BINDING_KEYS = { {
    { "up", input::Button::Up, "Up" },
    { "down", input::Button::Down, "Down" },
    { "left", input::Button::Left, "Left" },
    { "right", input::Button::Right, "Right" },
    { "a", input::Button::A, "A (ninjutsu)" },
    { "b", input::Button::B, "B (attack)" },
    { "c", input::Button::C, "C (jump)" },
    { "start", input::Button::Start, "Start" },
    { "x", input::Button::X, "X (shuriken)" },
    { "y", input::Button::Y, "Y (shuriken)" },
    { "z", input::Button::Z, "Z (ninjutsu)" },
    { "mode", input::Button::Mode, "Mode (cycle ninjutsu)" },
} };

std::string_view button_label(input::Button button, uint8_t scheme)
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
    // A scheme above 5 falls back to row 0; under scheme 2, A reads "A (attack)".
    auto const& row = SCHEMES[scheme > 5 ? 0 : scheme];
    switch (button) {
    case input::Button::Left: return "Left";
    case input::Button::Right: return "Right";
    case input::Button::Up: return "Up";
    case input::Button::Down: return "Down";
    case input::Button::Start: return "Start";
    case input::Button::X: return "X (shuriken)";
    case input::Button::Z: return "Z (ninjutsu)";
    case input::Button::Mode: return "Mode (cycle ninjutsu)";
    case input::Button::A: return row[0];
    case input::Button::B: return row[1];
    case input::Button::C: return row[2];
    case input::Button::Y: return row[3];
    }
    // Reached only for a Button value that none of the cases names.
    return "";
}

} // namespace quillon::settings
