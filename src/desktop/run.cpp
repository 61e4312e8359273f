#include "desktop/run.h"

#include "desktop/window_loop.h"

namespace quillon::desktop {

Result<uint64_t> run(loop::WindowConfig const& config, std::span<uint8_t const> rom, loop::Scene& scene,
                     render::Frame& frame, loop::TickSound* soundtrack, loop::Hooks const& hooks)
{
    WindowLoop window(config, rom, scene, frame, soundtrack, hooks);
    return window.run();
}

} // namespace quillon::desktop
