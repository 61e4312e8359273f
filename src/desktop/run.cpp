#include "desktop/run.h"

#include "core/caught.h"
#include "desktop/window_loop.h"

#include <string>

#include <fmt/format.h>

namespace quillon::desktop {

Result<uint64_t> run(loop::WindowConfig const& config, std::span<uint8_t const> rom, loop::Scene& scene,
                     render::Frame& frame, loop::TickSound* soundtrack, loop::Hooks const& hooks)
{
    WindowLoop window(config, rom, scene, frame, soundtrack, hooks);
    // The window thread's edge: what the loop throws ends the run here, after its exit saves, rather than the
    // program without them.
    std::string reason;
    try {
        return window.run();
    } catch (...) {
        try {
            reason = caught_reason();
        } catch (...) {
            reason = NO_MEMORY;
        }
    }
    try {
        window.wind_up();
    } catch (...) {
        // The saves that did not throw are made; what is left of them is lost with the run.
    }
    return fail(fmt::format("the window loop stopped: {}", reason));
}

} // namespace quillon::desktop
