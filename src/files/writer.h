#pragma once

// The player's files written on a thread of their own: a file another program holds open (an editor, a sync
// client, a virus scanner) can keep a write waiting for seconds, and the window must not wait with it. The owner
// encodes on its own thread and hands the bytes over; what became of each write comes back to be polled.

#include "core/result.h"

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <thread>
#include <vector>

namespace quillon::files {

// The owner's own way of replacing its file.
using WriteFunction = Result<void> (*)(std::filesystem::path const& path, std::span<std::uint8_t const> bytes);

// A WriteFunction that removes the file instead (a missing file is no failure): queued like a write, so that a
// write still waiting cannot bring the file back after it.
Result<void> remove_file(std::filesystem::path const& path, std::span<std::uint8_t const> bytes);

struct WriteJob {
    std::filesystem::path path;
    std::vector<std::uint8_t> bytes;
    WriteFunction write = nullptr;
    // How a failure is said, before the file's name and the reason.
    std::string failure;
};

struct WriteOutcome {
    std::filesystem::path path;
    // Empty when the file was written.
    std::string error;
    std::string failure;
};

// The outcome of a write done at once, as the writer would report it.
WriteOutcome outcome_of(std::filesystem::path path, Result<void> const& written, std::string failure = {});

class Writer {
public:
    // Does one write on the writer's thread; tests put a slow or failing double in its place.
    using Perform = std::function<Result<void>(WriteJob const& job)>;
    // How long the end of the program waits for writes still going: longer than a held file keeps one waiting.
    static constexpr std::chrono::milliseconds EXIT_WAIT { 10'000 };

    // By default each job's own function does the write.
    explicit Writer(Perform perform = {});
    // finish(EXIT_WAIT), unless that was done.
    ~Writer();
    Writer(Writer const&) = delete;
    Writer& operator=(Writer const&) = delete;

    // Queues the write; one of the same path still waiting is replaced: the newest content wins.
    void submit(WriteJob job);
    // The writes finished since the last call, in the order they finished. A replaced write has none.
    std::vector<WriteOutcome> take_outcomes();
    // Waits until nothing is queued or being written, at most `limit`; the paths still being written then.
    std::vector<std::filesystem::path> wait_idle(std::chrono::milliseconds limit);
    // Ends the thread once the queue is empty, waiting at most `limit`: the paths still being written then. A
    // write still blocked is left to finish or to end with the process (its temporary file is removed at the
    // next start). Writes submitted later are done at once, on the caller's thread.
    std::vector<std::filesystem::path> finish(std::chrono::milliseconds limit);

private:
    struct State;
    static void serve(std::shared_ptr<State> const& state);

    std::shared_ptr<State> m_state;
    std::thread m_thread;
};

} // namespace quillon::files
