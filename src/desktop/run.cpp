#include "desktop/run.h"

#include <iostream>

#include <fmt/format.h>

#include "desktop/window_loop.h"

namespace quillon::desktop {

void save_settings(std::optional<std::filesystem::path> const& path, settings::Settings const& settings)
{
    if (!path)
        return;
    if (auto saved = settings.save(*path); !saved)
        std::cerr << fmt::format("settings: could not save {}: {}", path->string(), saved.error()) << '\n';
}

Result<uint64_t> run(loop::WindowConfig const& config, std::span<uint8_t const> rom, loop::Scene& scene, render::Frame& frame,
    loop::TickSound* soundtrack, loop::Hooks const& hooks)
{
    WindowLoop window(config, rom, scene, frame, soundtrack, hooks);
    return window.run();
}

} // namespace quillon::desktop
