#pragma once

// The player's files written on threads of their own: a file another program holds open (an editor, a sync
// client, a virus scanner, a share that stopped answering) can keep a write waiting for seconds or for ever, and
// neither the window nor the other files must wait with it. Each file has a lane of its own: its writes wait only
// behind its own. The owner encodes on its own thread and hands the bytes over; what became of each write comes
// back to be polled.

#include "core/result.h"

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <type_traits>
#include <utility>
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
    // The number submit gave the write. A write that replaced unstarted ones of its file answers for them too, so
    // an outcome numbered at least N tells what became of write N.
    std::uint64_t job = 0;
};

// The outcome of a write done at once, as the writer would report it.
WriteOutcome outcome_of(std::filesystem::path path, Result<void> const& written, std::string failure = {});

class Writer {
public:
    // Does one write on a lane's thread; tests put a slow or failing double in its place.
    using Perform = std::function<Result<void>(WriteJob const& job)>;
    // How long the end of the program waits at most for the writes it can still bring to the disk.
    static constexpr std::chrono::milliseconds EXIT_WAIT { 10'000 };
    // A write from before the end that has gone on this long, with nothing newer of its file behind it, is taken
    // as blocked: the end stops waiting for it then.
    static constexpr std::chrono::milliseconds STUCK { 1'000 };

    // By default each job's own function does the write.
    explicit Writer(Perform perform = {});
    // finish(EXIT_WAIT), unless that was done.
    ~Writer();
    Writer(Writer const&) = delete;
    Writer& operator=(Writer const&) = delete;

    // From the next write on, each write first asks `check`, on the thread that writes it: a refusal is that
    // write's failure, and the file is left as it is. (The folder's lock is checked so, just before each write.)
    void check_each_write(std::function<Result<void>()> check);
    // Queues the write behind the writes of its own file only; one of that file not yet started is replaced: the
    // newest content wins. Answers the write's number, which its outcome carries.
    std::uint64_t submit(WriteJob job);
    // The writes finished since the last call, in the order they finished. A replaced write has none.
    std::vector<WriteOutcome> take_outcomes();
    // Waits until nothing is queued or being written, at most `limit`; the paths still being written then.
    std::vector<std::filesystem::path> wait_idle(std::chrono::milliseconds limit);
    // The end begins: the writes queued from now on are its own (the last saves). Taken before they are queued;
    // without it the end begins at finish.
    void closing();
    // Waits at most `limit` for every write the end can still bring to the disk: its own, and each one waiting
    // behind another of its file. A write that began before the end and has nothing newer behind it is waited
    // for until it has gone on STUCK (however long before the end it began): a file that is only slow still
    // gets the end's newest content, and a blocked one holds the end up a second at most unless the end has
    // something for it. Answers the paths still being written then. Their lanes go on in the background, to
    // finish or to end with the process (a temporary file left is removed at the next start). From now on a write
    // of a file whose lane still goes on waits behind it, so that an older write cannot land over it; one of
    // another file is done at once, on the caller's thread.
    std::vector<std::filesystem::path> finish(std::chrono::milliseconds limit);

private:
    struct State;
    std::shared_ptr<State> m_state;
};

// Keeps `held` (the folder's lock) until no writer's lane is left going, whichever writer it belongs to: at once
// when none is, else when the last one ends, or with the process.
void release_after_writes(std::shared_ptr<void> held) noexcept;

// Holds a value for a scope, then hands it to release_after_writes.
class HeldPastWrites {
public:
    template <class T>
    explicit HeldPastWrites(T&& value)
        : m_held(std::make_shared<std::decay_t<T>>(std::forward<T>(value)))
    {
    }
    ~HeldPastWrites() { release_after_writes(std::move(m_held)); }
    HeldPastWrites(HeldPastWrites const&) = delete;
    HeldPastWrites& operator=(HeldPastWrites const&) = delete;

private:
    std::shared_ptr<void> m_held;
};

} // namespace quillon::files
