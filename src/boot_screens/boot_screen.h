#pragma once

// What the boot screens answer alike: the scene context they carry on, its
// options, the sound bytes they queue and the factory they leave through.

#include "boot_screens/factories.h"
#include "modes/mode.h"

#include <cstdint>
#include <vector>

namespace quillon::boot_screens {

class BootScreen : public modes::Mode {
public:
    std::optional<game_types::GameOptions> options() const override { return m_context.options; }
    void set_options(game_types::GameOptions const& options) override { m_context.options = options; }
    void take_sound_commands(std::vector<std::uint8_t>& out) override
    {
        out.insert(out.end(), m_sounds.begin(), m_sounds.end());
        m_sounds.clear();
    }

    modes::SceneContext const& context() const { return m_context; }

protected:
    BootScreen(modes::SceneContext context, Scenes scenes)
        : m_context(std::move(context))
        , m_scenes(std::move(scenes))
    {
    }

    rom::RomBytes rom() const { return m_context.rom ? rom::RomBytes(*m_context.rom) : rom::RomBytes {}; }
    std::optional<modes::Transition> leave_to(modes::SceneRequest request) const
    {
        return boot_screens::leave_to(m_scenes, m_context, std::uint8_t(request));
    }
    std::optional<modes::Transition> leave_to(std::uint8_t request) const
    {
        return boot_screens::leave_to(m_scenes, m_context, request);
    }

    modes::SceneContext m_context;
    Scenes m_scenes;
    std::vector<std::uint8_t> m_sounds;
};

} // namespace quillon::boot_screens
