#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "settings/settings.h"

namespace quillon::settings {

// The guided rebinding of all twelve buttons, one step at a time in
// BINDING_KEYS order, on working copies that reach the settings only on apply.
class Rebinder {
public:
    static constexpr size_t STEPS = BUTTON_COUNT;

    struct Prompt {
        std::string_view label;
        size_t step; // 1-based
        size_t total;
    };

    explicit Rebinder(Settings const& settings);

    std::optional<Prompt> prompt() const;
    void assign(Device device, std::string const& name);
    void skip();
    bool is_done() const { return m_step >= STEPS; }
    void apply(Settings& settings) const;
    size_t step() const { return m_step; }

private:
    Bindings m_keyboard;
    Bindings m_gamepad;
    size_t m_step = 0;
    uint8_t m_scheme = 0;
};

} // namespace quillon::settings
