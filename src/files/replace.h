#pragma once

// Writing a file the program keeps for itself (profile, saves): the bytes go
// to a temporary file beside the target, which is then renamed over it, so a
// reader never sees half a file under the final name.

#include "core/result.h"

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>

namespace quillon::files {

enum class Durability {
    Cached,  // the rename may reach the disk before the bytes do
    Flushed, // the bytes are on the disk before the rename, and the rename when the write returns
};

// Where a write to `path` goes: through symbolic links to the file they name,
// so that a linked file is updated rather than replaced by a plain one.
std::filesystem::path write_target(std::filesystem::path const& path);

// Where a write to `path` may go: the file it names through its links, when that is a regular file or nothing.
// A device, FIFO or folder there is refused, and so is a dangling link whose folder is missing; the missing
// folders above `path` itself are made.
Result<std::filesystem::path> prepare_target(std::filesystem::path const& path);

// Writes through prepare_target's path; refuses what it refuses. The temporary file's name is
// `path` with its extension replaced by "<process>-<n>" and
// `temporary_extension`, one of its own per process and write. It is created
// exclusively: a name that is taken (by a file, link or FIFO, which stays as it
// is) sends the write on to the next, a hundred at most. A failure
// returns the system's text and removes the temporary file.
Result<void> write_replacing(std::filesystem::path const& path, std::span<std::uint8_t const> bytes,
                             std::string_view temporary_extension, Durability durability);

// The temporary file the `ahead`-th next try of a write_replacing of `path` in this process would take.
std::filesystem::path next_temporary(std::filesystem::path const& path, std::string_view temporary_extension,
                                     std::uint64_t ahead = 0);

// Saves that were killed leave their temporary file behind: those named
// `prefix` "<process>-<n>" `suffix` in `folder` whose process no longer runs
// are removed.
void remove_stale_temporaries(std::filesystem::path const& folder, std::string_view prefix, std::string_view suffix);
// The same for the temporary files that write_replacing makes for `path`.
void remove_stale_temporaries(std::filesystem::path const& path, std::string_view temporary_extension);

// Moves a file whose content cannot be used to a free name beside it
// ("<name>.unreadable", then "-2" and on), so that the next save does not
// replace it; the new name, or a sentence saying why it stayed.
Result<std::filesystem::path> set_aside(std::filesystem::path const& path);

} // namespace quillon::files
