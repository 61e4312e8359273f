#include "desktop/run.h"

#include <iostream>

#include <fmt/format.h>

#include "desktop/window_loop.h"
#include "platform/text.h"

namespace quillon::desktop {

void save_settings(std::optional<std::filesystem::path> const& path, settings::Settings const& settings, bool& told)
{
    if (!path)
        return;
    auto saved = settings.save(*path);
    // Every change tries again; a failure that stays is told once, not at every change.
    if (!saved && !told)
        std::cerr << fmt::format("settings: could not save {}: {}", platform::utf8(*path), saved.error()) << '\n';
    told = !saved;
}

Result<uint64_t> run(loop::WindowConfig const& config, std::span<uint8_t const> rom, loop::Scene& scene,
                     render::Frame& frame, loop::TickSound* soundtrack, loop::Hooks const& hooks)
{
    WindowLoop window(config, rom, scene, frame, soundtrack, hooks);
    return window.run();
}

} // namespace quillon::desktop
