// The Controls and Audio tabs.

#include <algorithm>

#include <imgui.h>

#include "desktop_panel/panel.h"
#include "desktop_panel/widgets.h"
#include "settings/bindings.h"

namespace quillon::desktop_panel {
using namespace quillon::desktop;

namespace {

using input::Button;

// Indexed by settings.game.control. It has six entries, so scheme_combo clamps larger stored
// values for display.
constexpr std::array<char const*, 6> SCHEMES { "CLASSIC 1", "CLASSIC 2", "CLASSIC 3",
                                               "CLASSIC 4", "6 BUTTON",  "DEDICATED" };
// Row order shared by the bindings table and the input tester.
constexpr std::array<Button, 12> TABLE_ORDER { Button::Up, Button::Down, Button::Left, Button::Right,
                                               Button::A,  Button::B,    Button::C,    Button::Start,
                                               Button::X,  Button::Y,    Button::Z,    Button::Mode };

void scheme_combo(settings::Settings& settings)
{
    // Clamped to 5 so Combo's index stays in range. The stored scheme changes only when the user
    // picks an entry.
    int scheme = std::min<int>(settings.game.control, 5);
    if (ImGui::Combo("Control scheme", &scheme, SCHEMES.data(), int(SCHEMES.size())))
        settings.game.control = uint8_t(scheme);
}

void controller_combo(ControllerChoice& choice, settings::Settings& settings, loop::PanelInfo const& info)
{
    // Rebuilt every frame, so controllers that connect or disconnect show up at once.
    choose_controllers(choice, info.controllers, settings.controller);
    if (!ImGui::BeginCombo("Controller", choice.entries[choice.shown].c_str()))
        return;
    for (std::size_t i = 0; i < choice.entries.size(); ++i) {
        // Indexed IDs keep two controllers with the same name apart.
        ImGui::PushID(int(i));
        if (ImGui::Selectable(choice.entries[i].c_str(), i == choice.shown))
            settings.controller = i == 0 ? std::string() : choice.entries[i];
        ImGui::PopID();
    }
    ImGui::EndCombo();
}

void bindings_table(settings::Settings& settings, loop::Actions& actions)
{
    ImGui::Columns(3, "Bindings", true);
    ImGui::TextUnformatted("Action");
    ImGui::NextColumn();
    ImGui::TextUnformatted("Keyboard");
    ImGui::NextColumn();
    ImGui::TextUnformatted("Controller");
    ImGui::NextColumn();
    ImGui::Separator();
    for (Button button : TABLE_ORDER) {
        text(Line("{}", settings::button_label(button, settings.game.control)));
        ImGui::NextColumn();
        for (settings::Device device : { settings::Device::Keyboard, settings::Device::Gamepad }) {
            // A click records the button and device waiting for a new input in actions.capture.
            // The "##device-button" suffix from binding_label keeps each button's ID unique even
            // when two show the same text.
            if (ImGui::Button(binding_label(settings.bindings(device).names(button), device, button).c_str()))
                actions.capture = std::pair { button, device };
            ImGui::NextColumn();
        }
    }
    ImGui::Columns(1);
}

void input_tester(settings::Settings const& settings, loop::PanelInfo const& info)
{
    ImGui::Separator();
    ImGui::TextUnformatted("Input tester");
    ImGui::Columns(4, "Live inputs", false);
    for (Button button : TABLE_ORDER) {
        // A button counts as held while its bit is set in info.held.
        bool const on = (info.held & input::button_bit(button)) != 0;
        ImVec4 const colour = on ? ImVec4(0.95f, 0.45f, 0.48f, 1) : ImVec4(0.45f, 0.47f, 0.52f, 1);
        Line const cell("{} {}", on ? "[ON]" : "[--]", settings::button_label(button, settings.game.control));
        ImGui::TextColored(colour, "%s", cell.c_str());
        ImGui::NextColumn();
    }
    ImGui::Columns(1);
    text(Line("Left stick: X {} / Y {}", info.axes[0], info.axes[1]));
}

} // namespace

// Builds the entries as the "All" row, each connected controller, then the configured name if it
// is not connected. Example: connected {"Pad A"}, configured "Pad B" gives three entries with
// shown = 2. An empty configured name gives shown = 0.
void choose_controllers(ControllerChoice& choice, std::vector<std::string> const& connected,
                        std::string const& configured)
{
    bool const listed
        = configured.empty() || std::find(connected.begin(), connected.end(), configured) != connected.end();
    choice.entries.resize(1 + connected.size() + (listed ? 0 : 1));
    choice.entries[0] = "All connected controllers";
    std::copy(connected.begin(), connected.end(), choice.entries.begin() + 1);
    if (!listed)
        choice.entries.back() = configured;
    choice.shown = 0;
    // The configured name is always among the entries by now, so the search cannot reach end(). It
    // starts at index 1 so the "All" row never matches.
    if (!configured.empty())
        choice.shown = std::size_t(std::find(choice.entries.begin() + 1, choice.entries.end(), configured)
                                   - choice.entries.begin());
}

Line binding_label(std::vector<std::string> const& names, settings::Device device, input::Button button)
{
    // ImGui shows only the text before "##"; the device and button number after it make the ID
    // unique.
    if (names.empty())
        return Line("Unbound##{}-{}", settings::device_name(device), unsigned(button));
    // Several inputs for one button are joined, as "Z / Space".
    return Line("{}##{}-{}", fmt::join(names, " / "), settings::device_name(device), unsigned(button));
}

void Panel::controls_tab(settings::Settings& settings, loop::PanelInfo const& info, loop::Actions& actions)
{
    scheme_combo(settings);
    ImGui::TextWrapped(
        "Classic combines melee and shurikens by proximity. Six-button and Dedicated provide independent guard, melee "
        "and shuriken actions.");
    controller_combo(m_controllers, settings, info);
    disabled_text("Left stick mirrors the D-pad. Click a binding to replace it.");
    if (info.capture)
        ImGui::TextColored(ACCENT, "%s",
                           Line("Bind {}: press an input. Esc cancels; Backspace unbinds.",
                                settings::button_label(info.capture->first, settings.game.control))
                               .c_str());
    bindings_table(settings, actions);
    // Resets both the keyboard and gamepad bindings; the scheme and the chosen controller are
    // kept.
    if (ImGui::Button("Restore control defaults")) {
        settings.keyboard = settings::Bindings::default_keyboard();
        settings.gamepad = settings::Bindings::default_gamepad();
    }
    input_tester(settings, info);
}

void Panel::audio_tab(settings::Settings& settings, loop::PanelInfo const& info)
{
    // The slider edits an int copy. AlwaysClamp and std::clamp both keep the value within 0–100
    // before it is narrowed to uint8_t.
    int volume = settings.volume;
    if (ImGui::SliderInt("Master volume", &volume, 0, 100, "%d", ImGuiSliderFlags_AlwaysClamp))
        settings.volume = uint8_t(std::clamp(volume, 0, 100));
    // Mute only sets a flag, so the stored volume comes back when it is turned off.
    ImGui::Checkbox("Mute", &settings.muted);
    if (ImGui::IsItemHovered())
        ImGui::SetTooltip("Mute preserves your chosen volume and keeps sound synthesis running.");
    ImGui::Separator();
    text(Line("Current track: {}", info.track));
    disabled_text(info.audio_available ? "Output: stereo PCM" : "Audio output unavailable or disabled at launch");
    text(Line("Audio buffer: {} frames | underruns: {} frames", info.queued_audio, info.underruns));
}

} // namespace quillon::desktop_panel
