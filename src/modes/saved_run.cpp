/*
 * Keeps the saved run in memory and in step with its file. Loading reads and parses the file once.
 * Storing encodes the state and queues a write, discarding forgets the run and removes the file,
 * and saved_run_written folds each finished write or removal back into the notice. Before the
 * first write or removal, a file found unreadable is moved aside. With a writer the file work is
 * submitted and reported later; without one it happens at once and is reported through the same
 * saved_run_written path. Problems never throw: they become the notice.
 */
#include "modes/saved_run.h"

#include "files/read.h"
#include "files/replace.h"
#include "platform/errors.h"
#include "platform/text.h"

#include <fmt/format.h>

#include <string_view>

namespace quillon::modes {

namespace {

constexpr std::string_view CANNOT_SAVE = "Resume kept in memory; cannot save: ";
constexpr std::string_view CANNOT_REPLACE = "Cannot replace saved run: ";

std::string file_problem(std::filesystem::path const& path, std::string_view problem)
{
    return fmt::format("{}: {}", platform::utf8(path), problem);
}

// An unreadable file goes aside before the first write or removal; the notice says where.
Result<void> keep_unreadable_aside(SavedRun& run)
{
    // The flag clears only after a successful move, so a failed move is tried again on the next
    // write or removal.
    if (!run.unreadable)
        return {};
    auto aside = files::set_aside(*run.path);
    if (!aside)
        return fail(file_problem(*run.path, fmt::format("unreadable file kept: {}", aside.error())));
    run.unreadable = false;
    run.notice = fmt::format("Unreadable saved run {} moved to {}", platform::utf8(*run.path), platform::utf8(*aside));
    return {};
}

// Through the writer, or at once without one.
void queue(SavedRun& run, std::vector<std::uint8_t> bytes, files::WriteFunction write, std::string_view failure)
{
    if (run.writer) {
        run.writer->submit(
            { .path = *run.path, .bytes = std::move(bytes), .write = write, .failure = std::string(failure) });
        return;
    }
    // Without a writer the outcome is folded in at once, so the notice follows the same rule
    // either way.
    saved_run_written(run, files::outcome_of(*run.path, write(*run.path, bytes), std::string(failure)));
}

} // namespace

SavedRun load_saved_run(std::optional<std::filesystem::path> path, rom::RomBytes rom)
{
    SavedRun run;
    run.path = std::move(path);
    if (!run.path)
        return run;
    devtools::remove_stale_temporaries(*run.path);
    constexpr std::string_view too_large = "invalid save size";
    auto read = files::read_regular_file(*run.path, devtools::MAX_SAVE_BYTES, too_large);
    // A missing file is no problem: the run simply has no save and no notice.
    if (!read && read.error().missing)
        return run;
    // A file that is there but cannot be opened or read is not called damaged; one too large is.
    if (!read && read.error().message != too_large) {
        run.notice = fmt::format("Cannot read saved run: {}", file_problem(*run.path, read.error().message));
        // The file is marked for setting aside only when the error reports a regular file.
        run.unreadable = read.error().regular;
        return run;
    }
    // A file over the size limit takes the parse-failure path with its own message, so it counts
    // as damaged and goes aside before the next write.
    auto loaded = read ? devtools::parse_save({ reinterpret_cast<std::uint8_t const*>(read->data()), read->size() },
                                              devtools::rom_identity(rom))
                       : Result<devtools::SaveState>(fail(read.error().message));
    if (!loaded) {
        run.notice = fmt::format("Continue unavailable: {}", file_problem(*run.path, loaded.error()));
        run.unreadable = true;
        return run;
    }
    run.save = std::move(*loaded);
    return run;
}

void store_saved_run(SavedRun& run, devtools::SaveState state, std::uint32_t rom_identity)
{
    if (run.path) {
        auto bytes = devtools::encode_save(state, rom_identity);
        if (!bytes)
            run.notice = fmt::format("{}{}", CANNOT_SAVE, file_problem(*run.path, bytes.error()));
        else if (auto cleared = keep_unreadable_aside(run); !cleared)
            run.notice = fmt::format("{}{}", CANNOT_SAVE, cleared.error());
        else
            queue(run, std::move(*bytes), devtools::write_save_file, CANNOT_SAVE);
    }
    // The state is kept in memory whatever became of the file.
    run.save = std::move(state);
}

Result<void> discard_saved_run(SavedRun& run)
{
    // Whatever becomes of the file, the run it held is over.
    run.save.reset();
    run.notice.clear();
    if (!run.path)
        return {};
    TRY(keep_unreadable_aside(run));
    if (run.writer) {
        queue(run, {}, files::remove_file, CANNOT_REPLACE);
        return {};
    }
    auto removed = files::remove_file(*run.path, {});
    if (!removed)
        return fail(file_problem(*run.path, removed.error()));
    return {};
}

bool saved_run_written(SavedRun& run, files::WriteOutcome const& outcome)
{
    // An outcome for another path, or one arriving when the run has no path, is not this run's.
    if (!run.path || outcome.path != *run.path)
        return false;
    if (outcome.error.empty()) {
        run.notice.clear();
        return true;
    }
    // The same file failing for the same reason is said once, whether a write or a removal failed.
    std::string const problem = file_problem(outcome.path, outcome.error);
    if (!run.notice.ends_with(problem))
        run.notice = outcome.failure + problem;
    return true;
}

} // namespace quillon::modes
