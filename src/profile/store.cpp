/*
 * Loads one profile file into a ProfileStore, folds the running game's state into it, and writes
 * it back. load rejects a folder, a file over the size limit, invalid UTF-8, a parse failure or a
 * version of 2 or more. Each of these becomes the notice and makes the store read-only, so save
 * never touches that file. record_run, credit, next_run_id and record_time_trial change m_data and
 * set m_dirty. save is reached from tick_save_counter, move assignment and the destructor; it
 * serializes through file_bytes and either writes at once or hands the bytes to a writer, and both
 * routes report back through written. Per-run credits and totals are compared counter by counter
 * through Counters, which holds pointers to a Stats' fields in walk order.
 */
#include "profile/store.h"

#include "core/utf8.h"
#include "files/read.h"
#include "files/replace.h"
#include "platform/files.h"
#include "platform/text.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <limits>
#include <system_error>

#include <fmt/format.h>

namespace quillon::profile {

namespace {

// Writing and stale-file removal both use this one extension, so remove_stale_temporaries finds
// exactly what an interrupted write_profile_file left.
constexpr std::string_view TEMPORARY_EXTENSION = ".json.tmp";

constexpr std::uint64_t U64_MAX = std::numeric_limits<std::uint64_t>::max();

// Clamps instead of wrapping: with a = U64_MAX - 1 and b = 5, the room left is 1, so 5 > 1 and the
// result is U64_MAX.
std::uint64_t saturating_add(std::uint64_t a, std::uint64_t b) { return b > U64_MAX - a ? U64_MAX : a + b; }

// The ten counters of a Stats, in the order of its walk.
struct Counters {
    std::array<std::uint64_t*, 10> at {};
    std::size_t count = 0;
    // Matches the visitor shape walk calls; the name and key are ignored and only the field's
    // address is kept, in call order.
    void field(std::string_view, std::uint64_t& value, json::Key = json::Key::Optional) { at[count++] = &value; }
};

// The pointers refer into `stats`, so the result is only usable while that Stats is alive and
// unmoved.
Counters counters(Stats& stats)
{
    Counters list;
    walk(list, stats);
    return list;
}

// `amount` taken out of `from` (never below 0) and added to `to`.
void move_counters(Stats amount, Stats& from, Stats& to)
{
    auto const moved = counters(amount);
    auto const source = counters(from);
    auto const target = counters(to);
    // Counter i of each list is the same field, because all three come from the same walk. A
    // source of 3 with 5 moved becomes 0, not a wrapped value.
    for (std::size_t i = 0; i < moved.count; ++i) {
        *source.at[i] -= std::min(*source.at[i], *moved.at[i]);
        *target.at[i] = saturating_add(*target.at[i], *moved.at[i]);
    }
}

enum class Loaded { Missing, Text, Failed };

// The whole file as text; only a regular file, size-checked before it is read.
Loaded read_text(std::filesystem::path const& path, std::string& text, std::string& error_text)
{
    // A path_kind failure counts as Missing here, so the read below runs and reports its own
    // error.
    if (platform::path_kind(path, platform::Links::Followed).value_or(platform::PathKind::Missing)
        == platform::PathKind::Folder) {
        error_text = std::make_error_code(std::errc::is_a_directory).message();
        return Loaded::Failed;
    }
    // A file over MAX_PROFILE_BYTES fails with this message instead of being read.
    auto read = files::read_regular_file(path, MAX_PROFILE_BYTES, "file is larger than 640 MiB; not a profile");
    if (!read) {
        // A missing file is not an error: load returns a writable empty store, and the first save
        // creates the file.
        if (read.error().missing)
            return Loaded::Missing;
        error_text = read.error().message;
        return Loaded::Failed;
    }
    if (!valid_utf8(*read)) {
        error_text = "stream did not contain valid UTF-8";
        return Loaded::Failed;
    }
    text = std::move(*read);
    return Loaded::Text;
}

// "profile.json" -> "profile.<process>-<n>.json.tmp", renamed over it once on the disk.
Result<void> write_profile_file(std::filesystem::path const& path, std::span<std::uint8_t const> bytes)
{
    // Durability and the temporary naming are left to files::write_replacing.
    return files::write_replacing(path, bytes, TEMPORARY_EXTENSION, files::Durability::Flushed);
}

} // namespace

void remove_stale_temporaries(std::filesystem::path const& path)
{
    files::remove_stale_temporaries(path, TEMPORARY_EXTENSION);
}

std::uint64_t unix_seconds_now()
{
    auto since = std::chrono::system_clock::now().time_since_epoch();
    auto seconds = std::chrono::duration_cast<std::chrono::seconds>(since).count();
    // A clock set before 1970 gives a negative count, which is reported as 0.
    return seconds < 0 ? 0 : static_cast<std::uint64_t>(seconds);
}

// Without a path the store stays in memory and save returns early. The checks run in order: read,
// parse, version. The first failure keeps m_data at its defaults.
ProfileStore ProfileStore::load(std::optional<std::filesystem::path> path)
{
    ProfileStore store;
    store.m_path = std::move(path);
    if (!store.m_path)
        return store;
    std::string text;
    std::string error;
    // Each notice names the file between the words the screens know it by and what is wrong with it.
    std::string const file = platform::utf8(*store.m_path);
    // The notice prefixes below are the ones notice_explanation matches to pick the long text on
    // the profile screen.
    switch (read_text(*store.m_path, text, error)) {
    case Loaded::Missing: return store;
    case Loaded::Failed:
        store.m_notice = fmt::format("PROFILE READ ERROR: {}: {}", file, error);
        store.m_read_only = true;
        return store;
    case Loaded::Text: break;
    }
    auto parsed = read_profile(text);
    if (!parsed) {
        store.m_notice = fmt::format("PROFILE DAMAGED - FILE PRESERVED: {}: {}", file, parsed.error());
        store.m_read_only = true;
        return store;
    }
    // A newer file's data is not kept: m_data stays empty, so nothing from it can be written back
    // in the older layout.
    if (parsed->version >= 2) {
        store.m_notice = fmt::format("NEWER PROFILE VERSION - READ ONLY: {}: version {}", file, parsed->version);
        store.m_read_only = true;
        return store;
    }
    store.m_data = std::move(*parsed);
    return store;
}

// Clearing other's path and dirty flag makes other's destructor save return early, so the file is
// written only from this store.
ProfileStore::ProfileStore(ProfileStore&& other) noexcept
    : m_data(std::move(other.m_data))
    , m_notice(std::move(other.m_notice))
    , m_toasts(std::move(other.m_toasts))
    , m_path(std::move(other.m_path))
    , m_writer(other.m_writer)
    , m_save_counter(other.m_save_counter)
    , m_read_only(other.m_read_only)
    , m_dirty(other.m_dirty)
{
    // The moved-from store no longer owns the file.
    other.m_path.reset();
    other.m_dirty = false;
}

ProfileStore& ProfileStore::operator=(ProfileStore&& other) noexcept
{
    if (this == &other)
        return *this;
    // The pending changes belong to the current path, so they are written before m_path is
    // replaced by other's.
    save();
    m_data = std::move(other.m_data);
    m_notice = std::move(other.m_notice);
    m_toasts = std::move(other.m_toasts);
    m_path = std::move(other.m_path);
    m_writer = other.m_writer;
    m_save_counter = other.m_save_counter;
    m_read_only = other.m_read_only;
    m_dirty = other.m_dirty;
    other.m_path.reset();
    other.m_dirty = false;
    return *this;
}

ProfileStore::~ProfileStore() { save(); }

void ProfileStore::save()
{
    // A clean, read-only or file-less store has nothing to write.
    if (!m_dirty || m_read_only || !m_path)
        return;
    // A bare name such as "profile.json" has no parent. m_dirty stays set, so every later save
    // stops here again with the same notice.
    if (!m_path->has_parent_path()) {
        m_notice = "PROFILE SAVE ERROR: profile path has no parent";
        return;
    }
    std::vector<std::uint8_t> bytes = file_bytes();
    // Cleared before the write so that changes made while a writer is busy set it again; a failed
    // write sets it back in written.
    m_dirty = false;
    if (m_writer) {
        m_writer->submit({ .path = *m_path, .bytes = std::move(bytes), .write = write_profile_file });
        return;
    }
    // The direct write goes through written as well, so the notice and the retry behave as they do
    // with a writer.
    written(files::outcome_of(*m_path, write_profile_file(*m_path, bytes)));
}

bool ProfileStore::written(files::WriteOutcome const& outcome)
{
    // An outcome for another path, such as the file of a store this one replaced, is not this
    // store's business.
    if (!m_path || outcome.path != *m_path)
        return false;
    if (outcome.error.empty()) {
        m_notice.clear();
        return true;
    }
    m_notice = fmt::format("PROFILE SAVE ERROR: {}: {}", platform::utf8(outcome.path), outcome.error);
    // Setting dirty again makes the next save retry with fresh bytes.
    m_dirty = true;
    return true;
}

void ProfileStore::tick_save_counter()
{
    // Calls 1 to 299 only count; the 300th resets the counter and saves, and the save itself does
    // nothing if no change is pending.
    if (++m_save_counter < SAVE_INTERVAL_TICKS)
        return;
    m_save_counter = 0;
    save();
}

std::vector<std::uint8_t> ProfileStore::file_bytes()
{
    // Every file is written with the current VERSION, whatever version was read.
    m_data.version = VERSION;
    std::string const text = write_profile(m_data);
    return { text.begin(), text.end() };
}

std::uint64_t ProfileStore::next_run_id()
{
    // The first id is 1, because record_run ignores id 0. At U64_MAX the sum stays equal to
    // next_run, so nothing is marked dirty and the same id is returned again.
    std::uint64_t id = saturating_add(m_data.next_run, 1);
    if (id != m_data.next_run) {
        m_data.next_run = id;
        m_dirty = true;
    }
    return id;
}

void ProfileStore::credit(std::uint64_t id, Stats const& stats)
{
    // A second credit for the same id replaces the first.
    m_data.credited[id] = stats;
    // Its counters were earned under another run: it never counts as standard, and they never move.
    m_data.tainted.insert(id);
    m_dirty = true;
}

void ProfileStore::record_run(Run const& run, std::uint64_t now)
{
    if (run.id == 0)
        return;
    bool changed = false;
    // Raising next_run to the largest id seen keeps next_run_id from handing out an id already in
    // use.
    if (run.id > m_data.next_run) {
        m_data.next_run = run.id;
        changed = true;
    }
    // insert().second is true only the first time, so the counters move once. A run already
    // tainted by credit fails the insert, and its counters stay where they are.
    if (run.practice && m_data.tainted.insert(run.id).second) {
        // A run stops counting as standard as a whole: what it added to the lifetime totals moves to practice.
        if (auto const found = m_data.credited.find(run.id); found != m_data.credited.end())
            move_counters(found->second, m_data.lifetime, m_data.practice);
        changed = true;
    }
    bool tainted = m_data.tainted.contains(run.id);

    // The first record of a run creates a zeroed credit, so everything the run has so far counts
    // as growth.
    auto [entry, created] = m_data.credited.try_emplace(run.id);
    changed |= created;
    Stats current = run.stats;
    auto have = counters(current);
    auto credited = counters(entry->second);
    auto totals = counters(tainted ? m_data.practice : m_data.lifetime);
    // For example, credited 5 and current 8 add 3 to the totals and raise the credit to 8. A later
    // 8 or 4 adds nothing.
    for (std::size_t i = 0; i < have.count; ++i) {
        // Only growth counts, and only once however often the run is recorded.
        if (*have.at[i] <= *credited.at[i])
            continue;
        *totals.at[i] = saturating_add(*totals.at[i], *have.at[i] - *credited.at[i]);
        *credited.at[i] = *have.at[i];
        changed = true;
    }

    // Practice and credited runs still reach the totals and last_run, but never stages, unlocks or
    // best rounds.
    if (!tainted) {
        for (auto const& key : run.completed_stages)
            changed |= m_data.completed_stages.insert(key).second;
        for (std::uint64_t i = 0; i < ACHIEVEMENT_COUNT; ++i) {
            // Bit i of candidates offers achievement i. One already unlocked keeps its first time
            // stamp and gets no new toast.
            if (!(run.candidates >> i & 1) || m_data.unlocked.contains(i))
                continue;
            m_data.unlocked.emplace(i, now);
            m_toasts.push(i);
            changed = true;
        }
        for (std::size_t k = 0; k < ROUNDS; ++k) {
            auto const& time = run.best_rounds[k];
            auto& best = m_data.best_rounds[k];
            // A round time is taken when none is stored or when it is strictly faster.
            if (time && (!best || *time < *best)) {
                best = time;
                changed = true;
            }
        }
    }

    // When same_stored holds, only the tracking fields below are refreshed, so per-tick updates do
    // not mark the file dirty.
    if (!m_data.last_run || !m_data.last_run->same_stored(run)) {
        m_data.last_run = run;
        changed = true;
    } else {
        // The tracking state rides along without making the file out of date.
        m_data.last_run->fight = run.fight;
        m_data.last_run->stage_recorded = run.stage_recorded;
        m_data.last_run->fight_evaluated = run.fight_evaluated;
    }
    // Only ORed in, so a change made before this call that is still unsaved stays pending.
    m_dirty |= changed;
}

bool ProfileStore::record_time_trial(std::string const& key, PracticeResult const& result)
{
    if (result.kind != PracticeResult::TIME_TRIAL || !result.clean || !valid_record(result.ticks, result.frames))
        return false;
    auto stored = m_data.time_trials.find(key);
    // A valid stored record that is as fast or faster wins, so a tie keeps the old record. An
    // invalid stored record is always replaced.
    if (stored != m_data.time_trials.end() && stored->second.is_valid() && stored->second.ticks <= result.ticks)
        return false;
    m_data.time_trials[key] = Record { result.ticks, result.frames };
    m_dirty = true;
    // A new record is written at once, not at the next 300th tick.
    save();
    return true;
}

} // namespace quillon::profile
