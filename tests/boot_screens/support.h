#pragma once

// What the boot screens' tests share: a scene context over a fixture image, the factory with the boot screens
// and a title that only records what it was given, and the transition's target read back.

#include "boot_screens/factories.h"
#include "modes/mode.h"
#include "rom/image.h"

#include <memory>
#include <optional>
#include <string>

namespace quillon::boot_screens::test {

inline constexpr std::uint16_t START = 0x40;

// A screen that does nothing but keep the context it was built with.
class Placeholder final : public modes::Mode {
public:
    Placeholder(std::string name, modes::SceneContext context)
        : m_name(std::move(name))
        , context(std::move(context))
    {
    }
    std::optional<modes::Transition> update(std::uint16_t, std::uint16_t) override { return std::nullopt; }
    void draw(render::Frame&) override { }
    std::string_view name() const override { return m_name; }
    std::optional<game_types::GameOptions> options() const override { return context.options; }
    void set_options(game_types::GameOptions const&) override { }
    void take_sound_commands(std::vector<std::uint8_t>&) override { }

private:
    std::string m_name;

public:
    modes::SceneContext context;
};

enum class WithTitle : bool { No, Yes };

// The factory with the boot screens, and a placeholder title when asked for.
std::shared_ptr<modes::SceneBuilders> boot_factory(WithTitle title);

modes::SceneContext fixture_context(rom::RomBytes rom);
modes::SceneContext fixture_context();

// The mode a Replace installs, or null.
modes::Mode* replaced(std::optional<modes::Transition>& transition);

} // namespace quillon::boot_screens::test
