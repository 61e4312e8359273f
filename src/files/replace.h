#pragma once

// Writing a file the program keeps for itself (profile, saves): the bytes go
// to a temporary file beside the target, which is then renamed over it, so a
// reader never sees half a file under the final name.

#include "core/result.h"

#include <cstdint>
#include <filesystem>
#include <span>
#include <string_view>

namespace quillon::files {

enum class Durability {
    Cached,  // the rename may reach the disk before the bytes do
    Flushed, // the bytes are on the disk before the rename
};

// Creates the missing folders above `path`. The temporary file's name is
// `path` with its extension replaced by "<process>-<n>" and
// `temporary_extension`, one of its own per process and write. A failure
// returns the system's text and removes the temporary file.
Result<void> write_replacing(std::filesystem::path const& path, std::span<std::uint8_t const> bytes,
                             std::string_view temporary_extension, Durability durability);

} // namespace quillon::files
