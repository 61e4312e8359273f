#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>

#include "core/result.h"
#include "loop/config.h"
#include "loop/hooks.h"
#include "settings/settings.h"

namespace quillon::render {
class Frame;
}

namespace quillon::loop {
class Scene;
class TickSound;
} // namespace quillon::loop

namespace quillon::desktop {

// The window loop: runs the scene at 60 ticks per second until the window
// closes, the scene quits, Escape ends a non-play run or --frames is reached.
// Answers the ticks run.
Result<uint64_t> run(loop::WindowConfig const& config, std::span<uint8_t const> rom, loop::Scene& scene,
                     render::Frame& frame, loop::TickSound* soundtrack, loop::Hooks const& hooks = {});

} // namespace quillon::desktop
