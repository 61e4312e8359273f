#pragma once

// One file of a pack, held open by its descriptor. A pack comes from strangers: each file is opened once,
// without following a link in its last component and without blocking (a FIFO or device in its place cannot
// hang the program), then checked through the descriptor to be a regular file, and read only from there.

#include "core/result.h"
#include "platform/files.h"

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

namespace quillon::art_pack {

// Which file a path named when it was checked.
using FileIdentity = platform::FileIdentity;

// The identity of the regular file at `path` (links followed), or why there is none.
Result<FileIdentity> regular_file_identity(std::filesystem::path const& path);

class PackFile {
public:
    enum class Links : uint8_t { Refused, Followed };

    // Opens `path` for reading; it must be a regular file, and the file `expected` names when given.
    static Result<PackFile> open(std::filesystem::path const& path, Links links,
                                 FileIdentity const* expected = nullptr);

    // The size the descriptor reported when opened.
    uint64_t size() const { return m_file.size(); }
    // Up to `out.size()` bytes; 0 at the end.
    Result<std::size_t> read(std::span<uint8_t> out);
    // The rest of the file, refusing more than `limit` bytes ("pack file exceeds {} MiB").
    Result<std::vector<uint8_t>> read_all(uint64_t limit);
    // Gives the descriptor away (to the ZIP reader).
    int release();

private:
    explicit PackFile(platform::ReadFile file)
        : m_file(std::move(file))
    {
    }
    platform::ReadFile m_file;
};

// "pack file exceeds {} MiB".
std::string exceeds_message(uint64_t limit);
// Appends `more`, refusing to pass `limit`; the buffer grows by doubling but never past the limit, so a bomb is
// refused holding at most the limit.
Result<void> append_within(std::vector<uint8_t>& bytes, std::span<uint8_t const> more, uint64_t limit);

} // namespace quillon::art_pack
