#pragma once

// A file system for the background writer whose writes of the files it holds wait at a gate until the test opens
// it, and which refuses the files it is told to. Writes of other files pass at once. The double lives as long as
// any writer's thread still uses it. Waits are bounded by a guard that only stops a hang.

#include "files/writer.h"

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <cstdint>
#include <string>
#include <vector>

namespace quillon::test {

class GatedFiles {
public:
    // "path=content" of each write as it starts.
    using Started = std::vector<std::string>;
    static constexpr std::chrono::seconds GUARD { 90 };

    // The next `writes` writes of `path` wait until the gate opens.
    void hold(std::filesystem::path const& path, std::size_t writes = SIZE_MAX)
    {
        std::lock_guard lock(m_state->mutex);
        m_state->held[path] = writes;
    }
    // Writes of `path` fail with `reason` (once the gate lets them through).
    void refuse(std::filesystem::path const& path, std::string reason)
    {
        std::lock_guard lock(m_state->mutex);
        m_state->refused[path] = std::move(reason);
    }
    void allow(std::filesystem::path const& path)
    {
        std::lock_guard lock(m_state->mutex);
        m_state->refused.erase(path);
    }
    void open()
    {
        std::lock_guard lock(m_state->mutex);
        m_state->open = true;
        m_state->changed.notify_all();
    }
    files::Writer::Perform perform() const
    {
        return [state = m_state](files::WriteJob const& job) -> Result<void> {
            std::unique_lock lock(state->mutex);
            std::string const write = job.path.generic_string() + "=" + std::string(job.bytes.begin(), job.bytes.end());
            state->started.push_back(write);
            state->changed.notify_all();
            if (auto held = state->held.find(job.path); held != state->held.end() && held->second > 0) {
                --held->second;
                state->changed.wait(lock, [&] { return state->open; });
            }
            state->finished.push_back(write);
            state->changed.notify_all();
            if (auto refused = state->refused.find(job.path); refused != state->refused.end())
                return fail(refused->second);
            return {};
        };
    }
    // Waits until `count` writes have started; false when the guard ran out first.
    bool wait_started(std::size_t count) const
    {
        std::unique_lock lock(m_state->mutex);
        return m_state->changed.wait_for(lock, GUARD, [&] { return m_state->started.size() >= count; });
    }
    Started started() const
    {
        std::lock_guard lock(m_state->mutex);
        return m_state->started;
    }
    // The writes in the order they ended: the last of a file is what it holds.
    Started finished() const
    {
        std::lock_guard lock(m_state->mutex);
        return m_state->finished;
    }

private:
    struct State {
        std::mutex mutex;
        std::condition_variable changed;
        std::map<std::filesystem::path, std::size_t> held;
        bool open = false;
        std::map<std::filesystem::path, std::string> refused;
        Started started;
        Started finished;
    };
    std::shared_ptr<State> m_state = std::make_shared<State>();
};

} // namespace quillon::test
