#pragma once

// An art pack loading on a thread of its own while the window runs: the settings' pack at start, or one the
// panel chose. Its threads are always joined, never left running: a load no longer wanted (`cancel`, or a new
// one) is asked to stop and joined once it has, so the window never waits for it, and a pack let go of is freed
// on a thread of its own too. A pack load stops between pieces of work, so quitting during a load of seconds does
// not wait for it either.

#include "core/caught.h"
#include "core/result.h"
#include "loop/hooks.h"

#include <fmt/format.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

namespace quillon::desktop {

class ArtLoad {
public:
    // Whom the load is for: the settings' pack at start, or the panel's choice of the pack at `path`.
    enum class Origin : uint8_t { Settings, Panel };
    using Job = std::function<Result<loop::LoadedArt>(std::stop_token)>;

    struct Outcome {
        Origin origin;
        std::filesystem::path path;
        Result<loop::LoadedArt> art;
    };

    // Starts `job`, dropping any load still running. `pack` names the pack in the message of a load that throws.
    void start(Job job, Origin origin, std::string pack, std::filesystem::path path = {})
    {
        cancel();
        std::promise<Result<loop::LoadedArt>> promise;
        m_current.result = promise.get_future();
        m_origin = origin;
        m_path = std::move(path);
        try {
            m_current.thread = std::jthread(
                [job = std::move(job), promise = std::move(promise), pack](std::stop_token stop) mutable {
                    promise.set_value(run(job, std::move(stop), pack));
                });
        } catch (std::system_error const& error) {
            // The promise went with the lambda that was never run: the outcome is made here instead.
            std::promise<Result<loop::LoadedArt>> failed;
            m_current.result = failed.get_future();
            failed.set_value(fail(fmt::format("{}: could not start loading it: {}", pack, error.what())));
        }
    }

    bool loading() const { return m_current.result.valid(); }

    // The load's outcome once it has finished, then nothing. Loads dropped earlier are joined here once done.
    std::optional<Outcome> take()
    {
        std::erase_if(m_dropped, [](Running const& load) { return ready(load.result); });
        if (!loading() || !ready(m_current.result))
            return std::nullopt;
        Running done = std::move(m_current);
        m_current = {};
        return Outcome { m_origin, std::move(m_path), done.result.get() };
    }

    // Asks the load to stop; its outcome is never taken.
    void cancel()
    {
        if (!m_current.thread.joinable())
            return;
        m_current.thread.request_stop();
        m_dropped.push_back(std::move(m_current));
        m_current = {};
    }

    // Lets go of `art` on a thread of its own: the last release of a large pack frees hundreds of megabytes.
    void release(std::shared_ptr<void const> art)
    {
        if (!art)
            return;
        std::promise<Result<loop::LoadedArt>> promise;
        Running running;
        running.result = promise.get_future();
        try {
            running.thread = std::jthread([art = std::move(art), promise = std::move(promise)]() mutable {
                art.reset();
                promise.set_value(fail("released"));
            });
        } catch (std::system_error const&) {
            return; // no thread to spare: the pack went here, with the lambda that was never run
        }
        m_dropped.push_back(std::move(running));
    }

private:
    struct Running {
        std::future<Result<loop::LoadedArt>> result;
        std::jthread thread; // last: asked to stop and joined before its result goes
    };

    // What a load throws ends it as its failure: a large pack can run out of memory anywhere in its decode.
    static Result<loop::LoadedArt> run(Job const& job, std::stop_token stop, std::string const& pack) noexcept
    {
        try {
            try {
                return job(std::move(stop));
            } catch (...) {
                return fail(fmt::format("{}: {}", pack, caught_reason()));
            }
        } catch (...) {
            return fail(NO_MEMORY);
        }
    }

    static bool ready(std::future<Result<loop::LoadedArt>> const& result)
    {
        return result.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
    }

    Running m_current;
    Origin m_origin = Origin::Settings;
    std::filesystem::path m_path;
    std::vector<Running> m_dropped;
};

} // namespace quillon::desktop
