#pragma once

// The art pack the settings name, loading on a thread of its own while the window runs. The thread is always
// joined, never left running: dropping the load (or `cancel`) asks it to stop, and a pack load stops between
// pieces of work, so quitting during a load of seconds does not wait for it.

#include "core/result.h"
#include "loop/hooks.h"

#include <future>
#include <optional>
#include <string>
#include <thread>

namespace quillon::desktop {

class ArtLoad {
public:
    void start(loop::ArtLibrary const& library, std::string selection)
    {
        std::promise<Result<loop::LoadedArt>> promise;
        m_result = promise.get_future();
        m_thread = std::jthread([&library, selection = std::move(selection), promise = std::move(promise)](
                                    std::stop_token stop) mutable {
            try {
                promise.set_value(library.load(selection, stop));
            } catch (...) {
                promise.set_exception(std::current_exception());
            }
        });
    }

    // The load's outcome once it has finished, then nothing.
    std::optional<Result<loop::LoadedArt>> take()
    {
        if (!m_result.valid() || m_result.wait_for(std::chrono::seconds(0)) != std::future_status::ready)
            return std::nullopt;
        return m_result.get();
    }

    // Asks the load to stop; its outcome is never taken.
    void cancel()
    {
        m_thread.request_stop();
        m_result = {};
    }

private:
    std::future<Result<loop::LoadedArt>> m_result;
    std::jthread m_thread; // last: asked to stop and joined before the rest goes
};

} // namespace quillon::desktop
