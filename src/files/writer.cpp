#include "files/writer.h"

#include "core/caught.h"
#include "platform/errors.h"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>
#include <system_error>
#include <utility>

namespace quillon::files {

// Shared with the thread, which keeps it alive when the program ends while a write is still blocked.
struct Writer::State {
    std::mutex mutex;
    std::condition_variable changed;
    std::deque<WriteJob> queue;
    std::optional<std::filesystem::path> writing;
    std::vector<WriteOutcome> outcomes;
    bool stopping = false;
    Perform perform;

    bool idle() const { return queue.empty() && !writing; }
};

namespace {

// What a write throws (no memory for a path, a filesystem error) is its failure, on whichever thread it ran.
Result<void> perform_caught(Writer::Perform const& perform, WriteJob const& job)
{
    try {
        return perform(job);
    } catch (...) {
        try {
            return fail(caught_reason());
        } catch (...) {
            return fail(NO_MEMORY);
        }
    }
}

} // namespace

void Writer::serve(std::shared_ptr<State> const& state)
{
    std::unique_lock lock(state->mutex);
    for (;;) {
        state->changed.wait(lock, [&] { return state->stopping || !state->queue.empty(); });
        if (state->queue.empty())
            return;
        WriteJob job = std::move(state->queue.front());
        state->queue.pop_front();
        state->writing = job.path;
        lock.unlock();
        Result<void> written = perform_caught(state->perform, job);
        lock.lock();
        state->writing.reset();
        state->outcomes.push_back(outcome_of(std::move(job.path), written, std::move(job.failure)));
        state->changed.notify_all();
    }
}

WriteOutcome outcome_of(std::filesystem::path path, Result<void> const& written, std::string failure)
{
    return { std::move(path), written ? std::string() : written.error(), std::move(failure) };
}

Result<void> remove_file(std::filesystem::path const& path, std::span<std::uint8_t const>)
{
    std::error_code error;
    std::filesystem::remove(path, error);
    if (error && error != std::errc::no_such_file_or_directory)
        return fail(platform::error_text(error));
    return {};
}

Writer::Writer(Perform perform)
    : m_state(std::make_shared<State>())
{
    m_state->perform
        = perform ? std::move(perform) : [](WriteJob const& job) { return job.write(job.path, job.bytes); };
}

Writer::~Writer()
{
    if (m_thread.joinable())
        finish(EXIT_WAIT);
}

std::vector<std::filesystem::path> Writer::finish(std::chrono::milliseconds limit)
{
    {
        std::lock_guard lock(m_state->mutex);
        m_state->stopping = true;
        m_state->changed.notify_all();
    }
    auto busy = wait_idle(limit);
    if (m_thread.joinable()) {
        if (busy.empty())
            m_thread.join();
        else
            m_thread.detach();
    }
    return busy;
}

void Writer::submit(WriteJob job)
{
    std::unique_lock lock(m_state->mutex);
    if (m_state->stopping) {
        lock.unlock();
        Result<void> written = perform_caught(m_state->perform, job);
        lock.lock();
        m_state->outcomes.push_back(outcome_of(std::move(job.path), written, std::move(job.failure)));
        return;
    }
    for (WriteJob& queued : m_state->queue) {
        if (queued.path == job.path) {
            queued = std::move(job);
            return;
        }
    }
    m_state->queue.push_back(std::move(job));
    m_state->changed.notify_all();
    // Started by the first write: a run that saves nothing has no thread.
    if (!m_thread.joinable()) {
        try {
            m_thread = std::thread([state = m_state] { serve(state); });
        } catch (std::system_error const&) {
            // No thread to be had: this write and the ones after it are done here, at once.
            m_state->stopping = true;
            WriteJob now = std::move(m_state->queue.back());
            m_state->queue.pop_back();
            lock.unlock();
            Result<void> written = perform_caught(m_state->perform, now);
            lock.lock();
            m_state->outcomes.push_back(outcome_of(std::move(now.path), written, std::move(now.failure)));
        }
    }
}

std::vector<WriteOutcome> Writer::take_outcomes()
{
    std::lock_guard lock(m_state->mutex);
    return std::exchange(m_state->outcomes, {});
}

std::vector<std::filesystem::path> Writer::wait_idle(std::chrono::milliseconds limit)
{
    std::unique_lock lock(m_state->mutex);
    m_state->changed.wait_for(lock, limit, [&] { return m_state->idle(); });
    std::vector<std::filesystem::path> busy;
    if (m_state->writing)
        busy.push_back(*m_state->writing);
    for (WriteJob const& job : m_state->queue)
        busy.push_back(job.path);
    return busy;
}

} // namespace quillon::files
