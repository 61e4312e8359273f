#pragma once

// Reading a file the program keeps for itself (settings, profile, saves):
// only a regular file, opened without blocking so that a FIFO or a device in
// its place cannot hang the start, and refused past a size limit before it is
// read.

#include "core/result.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace quillon::files {

struct ReadFailure {
    std::string message;
    // There is no file (or no folder) at the path.
    bool missing = false;
    // A regular file is there whose content could not be used (too large, a read error).
    bool regular = false;
};

// The whole file. `too_large` is the message for a file past `limit` bytes.
Expected<std::string, ReadFailure> read_regular_file(std::filesystem::path const& path, std::uintmax_t limit,
                                                     std::string_view too_large);

} // namespace quillon::files
