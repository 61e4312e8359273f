#pragma once

// Files written as a stream, for writers that make their bytes piece by piece (pictures, sound, reports, a
// benchmark's rows). Apart from files.h so that only they pay for <fstream>.

#include <filesystem>
#include <fstream>

namespace quillon::platform {

// `path` created or truncated and opened for binary writing, as std::ofstream opens it, except that on Windows
// the path reaches the system in its long form (and a name Windows reserves is refused, errno EINVAL). Check it
// as a just-made std::ofstream: when it did not open, errno says why.
std::ofstream open_output(std::filesystem::path const& path);

} // namespace quillon::platform
