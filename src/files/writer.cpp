#include "files/writer.h"

#include "core/caught.h"
#include "platform/errors.h"
#include "platform/files.h"

#include <algorithm>
#include <array>
#include <condition_variable>
#include <map>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>
#include <tuple>
#include <utility>

namespace quillon::files {

namespace {

// What every writer's lane threads hold past their writer: the folder's lock is let go only when none is left.
struct Running {
    std::mutex mutex;
    std::size_t threads = 0;
    // Room for what is held, taken without allocating: handing it over must not fail on the way out.
    std::array<std::shared_ptr<void>, 8> held;
};

Running& running()
{
    // Never destroyed: a lane's thread may still end after the program's own static objects are gone.
    static Running* const state = new Running;
    return *state;
}

void thread_started()
{
    std::lock_guard lock(running().mutex);
    ++running().threads;
}

void thread_ended() noexcept
{
    std::array<std::shared_ptr<void>, 8> released;
    {
        std::lock_guard lock(running().mutex);
        if (--running().threads == 0)
            released.swap(running().held);
    }
}

} // namespace

// Shared with the lanes' threads, which keep it alive when the program ends while a write is still blocked.
struct Writer::State {
    struct Queued {
        WriteJob job;
        std::uint64_t number = 0;
    };

    // A file's writes in order. A lane exists while something drains it, its own thread or, after finish or without
    // a thread, the caller that submitted to it; it goes when it is empty.
    struct Lane {
        // The one write waiting: a newer write of the file replaces it, so queueing one never allocates.
        std::optional<Queued> waiting;
        bool writing = false;
        std::chrono::steady_clock::time_point since {};
    };

    std::mutex mutex;
    std::condition_variable changed;
    std::map<std::filesystem::path, Lane> lanes;
    std::vector<WriteOutcome> outcomes;
    std::uint64_t submitted = 0;
    bool finished = false;
    // When the end began (Writer::closing).
    std::optional<std::chrono::steady_clock::time_point> closing;
    // Replaced whole under the mutex; a write uses the one it took with its job.
    std::shared_ptr<Perform const> perform;

    bool idle() const { return lanes.empty(); }
    void drain(std::filesystem::path const& path);
    // Notes an outcome; with no memory even for that, the write still counts as done.
    void record(WriteOutcome outcome) noexcept;
    static WriteOutcome outcome_for(Queued& done, Result<void> const& written) noexcept;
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

// The outcome as the owner hears it; with no memory for the reason, the reason is that.
WriteOutcome Writer::State::outcome_for(Queued& done, Result<void> const& written) noexcept
{
    WriteOutcome outcome;
    outcome.job = done.number;
    outcome.path = std::move(done.job.path);
    try {
        outcome.failure = std::move(done.job.failure);
        if (!written)
            outcome.error = written.error();
    } catch (...) {
        outcome.error = NO_MEMORY;
    }
    return outcome;
}

void Writer::State::record(WriteOutcome outcome) noexcept
{
    try {
        outcomes.push_back(std::move(outcome));
    } catch (...) {
        // The write is done either way; only its report is lost, and the file's notice stays as it was.
    }
}

// Writes the lane's jobs in order until it is empty, then lets it go. Nothing in here throws past a job: a write
// that throws is its failure, and the bookkeeping allocates only in record, which is guarded.
void Writer::State::drain(std::filesystem::path const& path)
{
    std::unique_lock lock(mutex);
    for (;;) {
        auto lane = lanes.find(path);
        if (!lane->second.waiting) {
            lanes.erase(lane);
            changed.notify_all();
            return;
        }
        Queued next = std::move(*lane->second.waiting);
        lane->second.waiting.reset();
        lane->second.writing = true;
        lane->second.since = std::chrono::steady_clock::now();
        std::shared_ptr<Perform const> const how = perform;
        lock.unlock();
        Result<void> written = perform_caught(*how, next.job);
        WriteOutcome outcome = outcome_for(next, written);
        lock.lock();
        lanes.find(path)->second.writing = false;
        record(std::move(outcome));
        changed.notify_all();
    }
}

WriteOutcome outcome_of(std::filesystem::path path, Result<void> const& written, std::string failure)
{
    return { std::move(path), written ? std::string() : written.error(), std::move(failure) };
}

Result<void> remove_file(std::filesystem::path const& path, std::span<std::uint8_t const>)
{
    return platform::remove_path(path, platform::IfMissing::Passes);
}

void release_after_writes(std::shared_ptr<void> held) noexcept
{
    std::lock_guard lock(running().mutex);
    if (running().threads == 0)
        return;
    for (auto& slot : running().held) {
        if (!slot) {
            slot = std::move(held);
            return;
        }
    }
    // More holders than room: the last one is kept with the process instead of let go early.
    std::shared_ptr<void>* const kept = new (std::nothrow) std::shared_ptr<void>(std::move(held));
    (void)kept;
}

Writer::Writer(Perform perform)
    : m_state(std::make_shared<State>())
{
    m_state->perform = std::make_shared<Perform const>(
        perform ? std::move(perform) : [](WriteJob const& job) { return job.write(job.path, job.bytes); });
}

void Writer::check_each_write(std::function<Result<void>()> check)
{
    std::lock_guard lock(m_state->mutex);
    m_state->perform = std::make_shared<Perform const>(
        [inner = m_state->perform, check = std::move(check)](WriteJob const& job) -> Result<void> {
            TRY(check());
            return (*inner)(job);
        });
}

Writer::~Writer()
{
    if (m_state->finished)
        return;
    try {
        finish(EXIT_WAIT);
    } catch (...) {
        // No memory to name the files still going: they go on all the same.
    }
}

void Writer::closing()
{
    std::lock_guard lock(m_state->mutex);
    if (!m_state->closing)
        m_state->closing = std::chrono::steady_clock::now();
}

std::vector<std::filesystem::path> Writer::finish(std::chrono::milliseconds limit)
{
    using Clock = std::chrono::steady_clock;
    std::unique_lock lock(m_state->mutex);
    m_state->finished = true;
    Clock::time_point const deadline = Clock::now() + limit;
    Clock::time_point const began = m_state->closing.value_or(Clock::now());
    for (;;) {
        // A write from before the end with nothing behind it is waited for only until it has gone on STUCK; its
        // lane is looked at again then. The others are waited for to the deadline.
        Clock::time_point const now = Clock::now();
        Clock::time_point until = deadline;
        bool waited = false;
        for (auto const& [path, lane] : m_state->lanes) {
            bool const older = lane.writing && !lane.waiting && lane.since < began;
            if (older && lane.since + STUCK <= now)
                continue;
            waited = true;
            if (older)
                until = std::min(until, lane.since + STUCK);
        }
        if (!waited || now >= deadline)
            break;
        m_state->changed.wait_until(lock, until);
    }
    std::vector<std::filesystem::path> busy;
    for (auto const& lane : m_state->lanes)
        busy.push_back(lane.first);
    return busy;
}

std::uint64_t Writer::submit(WriteJob job)
{
    std::unique_lock lock(m_state->mutex);
    State::Queued queued { std::move(job), ++m_state->submitted };
    std::uint64_t const number = queued.number;
    auto& lanes = m_state->lanes;
    auto lane = lanes.end();
    bool added = false;
    try {
        // Allocates only for a new lane: a file already being written never has a write of its own beside it.
        std::tie(lane, added) = lanes.try_emplace(queued.job.path);
    } catch (...) {
        // No memory for a lane: the file has none going, and it is written here and now rather than lost.
        std::shared_ptr<Perform const> const how = m_state->perform;
        lock.unlock();
        Result<void> written = perform_caught(*how, queued.job);
        WriteOutcome outcome = State::outcome_for(queued, written);
        lock.lock();
        m_state->record(std::move(outcome));
        return number;
    }
    // One write of a file waits at most: an unstarted one is replaced, and the newest content wins.
    lane->second.waiting = std::move(queued);
    if (!added)
        return number;
    // A new lane needs something to drain it: a thread of its own, or, after finish, this caller.
    std::filesystem::path const& path = lane->first;
    if (!m_state->finished) {
        try {
            thread_started();
            try {
                // The lane's key lives as long as the lane, which only this thread ends.
                std::thread([state = m_state, &path] {
                    state->drain(path);
                    thread_ended();
                }).detach();
                return number;
            } catch (...) {
                thread_ended();
                throw;
            }
        } catch (...) {
            // No thread to be had: written here, at once.
        }
    }
    lock.unlock();
    m_state->drain(path);
    return number;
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
    for (auto const& lane : m_state->lanes)
        busy.push_back(lane.first);
    return busy;
}

} // namespace quillon::files
