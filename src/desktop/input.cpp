/*
 * Resolves the settings' binding names into SDL scancodes and controller buttons, then folds held
 * keys and open controllers into one button mask. InputMap::from resolves both devices once
 * through resolve_device. mask is then called with the current key set and controllers, and ORs in
 * the bit of each button with any match. bindable_key_name goes the other way, giving a name for a
 * key that may be bound.
 */
#include "desktop/input.h"

#include <fmt/format.h>

namespace quillon::desktop {

namespace {

// Left-stick deflection beyond this counts as a direction: x = -20000 sets Left, while exactly
// -16000 sets nothing because the test is strict.
constexpr int16_t STICK_THRESHOLD = 16000;

std::optional<SDL_Scancode> scancode_from_name(std::string const& name)
{
    // c_str would cut a name at an embedded NUL and could match a different key, so such names are
    // refused.
    if (name.find('\0') != std::string::npos)
        return std::nullopt;
    SDL_Scancode code = SDL_GetScancodeFromName(name.c_str());
    if (code == SDL_SCANCODE_UNKNOWN || code >= SDL_NUM_SCANCODES)
        return std::nullopt;
    return code;
}

std::optional<SDL_GameControllerButton> button_from_name(std::string const& name)
{
    if (name.find('\0') != std::string::npos)
        return std::nullopt;
    SDL_GameControllerButton button = SDL_GameControllerGetButtonFromString(name.c_str());
    if (button < 0 || button > 20)
        return std::nullopt;
    return button;
}

// Names for each button resolve in order, and duplicates are kept. Defaults replace a list only
// when it named something and none of it resolved, so an empty list stays unbound. Default names
// that fail to resolve are dropped without a warning.
template <typename Code, typename Resolve>
void resolve_device(std::array<std::vector<Code>, settings::BUTTON_COUNT>& out, settings::Bindings const& bindings,
                    settings::Bindings const& defaults, Resolve resolve, char const* device,
                    std::vector<std::string>* warnings)
{
    for (size_t bit = 0; bit < settings::BUTTON_COUNT; ++bit) {
        input::Button button = static_cast<input::Button>(bit);
        auto const& names = bindings.names(button);
        auto& codes = out[bit];
        for (std::string const& name : names) {
            if (auto code = resolve(name))
                codes.push_back(*code);
            else if (warnings)
                warnings->push_back(fmt::format("settings: unknown {} input {} ignored", device, name));
        }
        if (!names.empty() && codes.empty()) {
            for (std::string const& name : defaults.names(button))
                if (auto code = resolve(name))
                    codes.push_back(*code);
        }
    }
}

} // namespace

bool is_reserved_key(SDL_Scancode key)
{
    switch (key) {
    case SDL_SCANCODE_ESCAPE:
    case SDL_SCANCODE_BACKSPACE:
    case SDL_SCANCODE_F1:
    case SDL_SCANCODE_F2:
    case SDL_SCANCODE_F3:
    case SDL_SCANCODE_F5:
    case SDL_SCANCODE_F6:
    case SDL_SCANCODE_F7:
    case SDL_SCANCODE_F8:
    case SDL_SCANCODE_F9:
    case SDL_SCANCODE_F10:
    case SDL_SCANCODE_F11:
    case SDL_SCANCODE_F12: return true;
    default: return false;
    }
}

std::optional<std::string> bindable_key_name(SDL_Scancode key)
{
    if (is_reserved_key(key))
        return std::nullopt;
    char const* name = SDL_GetScancodeName(key);
    // Empty names are refused as well as null, since SDL gives an empty name for keys it cannot
    // name.
    if (!name || !*name || std::string_view(name).find(',') != std::string_view::npos)
        return std::nullopt;
    return std::string(name);
}

InputMap InputMap::from(settings::Settings const& settings, std::vector<std::string>* warnings)
{
    InputMap map;
    resolve_device(map.m_keys, settings.keyboard, settings::Bindings::default_keyboard(), scancode_from_name,
                   "keyboard", warnings);
    resolve_device(map.m_buttons, settings.gamepad, settings::Bindings::default_gamepad(), button_from_name, "gamepad",
                   warnings);
    return map;
}

// For keys, one matching scancode is enough to set a bit, so the inner loop stops there.
// Controller buttons OR into the same bits, so a button held on both keyboard and pad still gives
// one bit.
uint16_t InputMap::mask(KeySet const& keys, std::span<Pad const* const> pads, std::string_view controller) const
{
    uint16_t mask = 0;
    for (size_t bit = 0; bit < settings::BUTTON_COUNT; ++bit) {
        for (SDL_Scancode key : m_keys[bit]) {
            if (keys.test(static_cast<size_t>(key))) {
                mask |= static_cast<uint16_t>(1u << bit);
                break;
            }
        }
    }
    for (Pad const* pad : pads) {
        // Only an exact name match counts, so a differently named second pad adds nothing while a
        // filter is set.
        if (!controller.empty() && pad->name() != controller)
            continue;
        for (size_t bit = 0; bit < settings::BUTTON_COUNT; ++bit)
            for (SDL_GameControllerButton button : m_buttons[bit])
                if (pad->button(button))
                    mask |= static_cast<uint16_t>(1u << bit);
        // The left stick always steers, whatever the bindings say.
        int16_t x = pad->axis(SDL_CONTROLLER_AXIS_LEFTX);
        int16_t y = pad->axis(SDL_CONTROLLER_AXIS_LEFTY);
        if (x < -STICK_THRESHOLD)
            mask |= input::button_bit(input::Button::Left);
        if (x > STICK_THRESHOLD)
            mask |= input::button_bit(input::Button::Right);
        if (y < -STICK_THRESHOLD)
            mask |= input::button_bit(input::Button::Up);
        if (y > STICK_THRESHOLD)
            mask |= input::button_bit(input::Button::Down);
    }
    return mask & input::ALL_BUTTONS_MASK;
}

} // namespace quillon::desktop
