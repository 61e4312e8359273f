#pragma once

// Reading a file the program keeps for itself (saves, the saved run) whole,
// telling a file that is missing from one that cannot be read.

#include "core/result.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <vector>

namespace quillon::files {

// The file's bytes; nothing when it does not exist; the system's text when it
// cannot be read. At most `limit` + 1 bytes are read, so a caller that refuses
// files over `limit` sees one without reading it whole.
Result<std::optional<std::vector<std::uint8_t>>> read_limited(std::filesystem::path const& path, std::uintmax_t limit);

} // namespace quillon::files
