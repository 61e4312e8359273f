#pragma once

// The profile for the life of the program: loaded once when progress is
// enabled, brought up to date from the running game's run many times a
// second, and written back through a temporary file and a rename. A file that
// failed to load, or that a newer program wrote, is never overwritten.

#include "files/writer.h"
#include "profile/achievements.h"
#include "profile/data.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace quillon::profile {

// What a finished practice attempt offers the store.
struct PracticeResult {
    static constexpr std::uint8_t TIME_TRIAL = 1;

    std::vector<GhostFrame> frames;
    std::uint64_t ticks = 0;
    std::uint8_t kind = 0;
    // No infinite shurikens, no invincibility, no tool changes, no more frames
    // than an hour holds, and the practised substage never left.
    bool clean = false;
};

// A profile holding a full hour of ghost for every substage is about half a
// gigabyte in the file's layout; anything past this limit is not ours.
constexpr std::uintmax_t MAX_PROFILE_BYTES = std::uintmax_t { 640 } << 20;

// Removes the temporary files that killed saves of the profile at `path` left
// behind; the program does so once at start.
void remove_stale_temporaries(std::filesystem::path const& path);

// Seconds since 1970 by the system clock, 0 before that.
std::uint64_t unix_seconds_now();

class ProfileStore {
public:
    static constexpr std::uint64_t SAVE_INTERVAL_TICKS = 300;

    // An empty store without a file: progress lives in memory only.
    ProfileStore() = default;
    // Never fails: problems become the notice, and a file that could not be
    // used is left alone for good.
    static ProfileStore load(std::optional<std::filesystem::path> path);

    ProfileStore(ProfileStore&& other) noexcept;
    // Saves the store being replaced first.
    ProfileStore& operator=(ProfileStore&& other) noexcept;
    ProfileStore(ProfileStore const&) = delete;
    ProfileStore& operator=(ProfileStore const&) = delete;
    // Saves first.
    ~ProfileStore();

    // Writes when something changed since the last write and the file may be
    // written; a failure becomes the notice and the next save tries again.
    // With a writer the bytes go to it, and its outcome comes back through written().
    void save();
    // Saves through `writer` from now on; none: at once, on the caller's thread.
    void set_writer(files::Writer* writer) { m_writer = writer; }
    // A write that the writer finished; false when it was not of this store's file.
    bool written(files::WriteOutcome const& outcome);
    // The host's tick: saves on every 300th.
    void tick_save_counter();

    // Folds the current state of a run into the totals, stages, best rounds
    // and achievements; `now` stamps new unlocks.
    void record_run(Run const& run, std::uint64_t now);
    // Offers a finished time trial of the stage `key`; true when it became the
    // stage's best (and was saved).
    bool record_time_trial(std::string const& key, PracticeResult const& result);
    // Hands out the next run id; once at the largest id, every run gets that one.
    std::uint64_t next_run_id();
    // Counts `stats` as already added for run `id`: what a run brought along
    // from before it was registered never reaches the totals. Such a run is
    // tainted: it is never a standard run.
    void credit(std::uint64_t id, Stats const& stats);

    Data const& data() const { return m_data; }
    // A copy for a screen, which never sees later changes.
    Data snapshot() const { return m_data; }
    std::string const& notice() const { return m_notice; }
    ToastQueue& toasts() { return m_toasts; }
    ToastQueue const& toasts() const { return m_toasts; }
    std::optional<std::filesystem::path> const& path() const { return m_path; }
    bool read_only() const { return m_read_only; }
    bool dirty() const { return m_dirty; }
    std::uint64_t save_counter() const { return m_save_counter; }

private:
    std::vector<std::uint8_t> file_bytes();

    Data m_data;
    std::string m_notice;
    ToastQueue m_toasts;
    std::optional<std::filesystem::path> m_path;
    files::Writer* m_writer = nullptr;
    std::uint64_t m_save_counter = 0;
    bool m_read_only = false;
    bool m_dirty = false;
};

} // namespace quillon::profile
