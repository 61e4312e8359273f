/*
 * Runs the guided rebinding one step at a time. prompt labels the current button for the control
 * scheme, assign and skip move to the next step, and apply copies only the working bindings into
 * the settings.
 */
#include "settings/rebinder.h"

namespace quillon::settings {

Rebinder::Rebinder(Settings const& settings)
    : m_keyboard(settings.keyboard)
    , m_gamepad(settings.gamepad)
    , m_scheme(settings.game.control)
{
}

std::optional<Rebinder::Prompt> Rebinder::prompt() const
{
    if (is_done())
        return std::nullopt;
    return Prompt { button_label(BINDING_KEYS[m_step].button, m_scheme), m_step + 1, STEPS };
}

void Rebinder::assign(Device device, std::string const& name)
{
    if (is_done())
        return;
    (device == Device::Keyboard ? m_keyboard : m_gamepad).assign(BINDING_KEYS[m_step].button, name);
    ++m_step;
}

void Rebinder::skip()
{
    if (!is_done())
        ++m_step;
}

void Rebinder::apply(Settings& settings) const
{
    // The scheme only chooses the labels, so it is never written back.
    settings.keyboard = m_keyboard;
    settings.gamepad = m_gamepad;
}

} // namespace quillon::settings
