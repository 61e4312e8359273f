#pragma once

#include <array>
#include <bitset>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <SDL.h>

#include "input/input.h"
#include "settings/settings.h"

namespace quillon::desktop {

// Scan codes held right now.
using KeySet = std::bitset<SDL_NUM_SCANCODES>;

// Keys the desktop keeps for itself; the binding flows never bind them.
bool is_reserved_key(SDL_Scancode key);
// The name a key is bound by, or none when it cannot be bound (reserved, nameless, or holding a comma).
std::optional<std::string> bindable_key_name(SDL_Scancode key);

// An open game controller as the input map reads it.
class Pad {
public:
    virtual ~Pad() = default;
    virtual std::string_view name() const = 0;
    virtual bool button(SDL_GameControllerButton button) const = 0;
    virtual int16_t axis(SDL_GameControllerAxis axis) const = 0;
};

// The settings' binding names resolved to scan codes and controller buttons.
class InputMap {
public:
    // Unknown names are skipped with a warning each; a list left with none
    // falls back to that button's defaults.
    static InputMap from(settings::Settings const& settings, std::vector<std::string>* warnings = nullptr);

    // The button mask held now (bits 12 to 15 clear). Controllers count when
    // `controller` is empty or names them exactly.
    uint16_t mask(KeySet const& keys, std::span<Pad const* const> pads, std::string_view controller) const;

    std::vector<SDL_Scancode> const& keys(input::Button button) const { return m_keys[static_cast<size_t>(button)]; }
    std::vector<SDL_GameControllerButton> const& buttons(input::Button button) const
    {
        return m_buttons[static_cast<size_t>(button)];
    }

private:
    std::array<std::vector<SDL_Scancode>, settings::BUTTON_COUNT> m_keys;
    std::array<std::vector<SDL_GameControllerButton>, settings::BUTTON_COUNT> m_buttons;
};

// Held keys become per-tick input; a press that ends before the next tick
// still reaches it as a press.
class InputLatch {
public:
    void set_held(uint16_t mask)
    {
        m_pending |= static_cast<uint16_t>(mask & ~m_held);
        m_held = mask;
    }
    input::Input take_tick()
    {
        input::Input input { m_held, m_pending };
        m_pending = 0;
        return input;
    }
    void clear() { m_held = m_pending = 0; }

private:
    uint16_t m_held = 0;
    uint16_t m_pending = 0;
};

} // namespace quillon::desktop
