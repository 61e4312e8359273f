/*
 * Reads one pack file through a descriptor opened once, and caps how many bytes it yields. open
 * refuses a file whose identity differs from the one given. read_all reads 64 KiB at a time until
 * read returns 0, appending through append_within, so a file that grew past its reported size is
 * still stopped at the limit.
 */
#include "art_pack/pack_file.h"

#include <fmt/format.h>

#include <algorithm>

namespace quillon::art_pack {

std::string exceeds_message(uint64_t limit) { return fmt::format("pack file exceeds {} MiB", limit >> 20); }

Result<void> append_within(std::vector<uint8_t>& bytes, std::span<uint8_t const> more, uint64_t limit)
{
    // The min keeps the subtraction from wrapping; with a limit of 100 and 90 bytes held, 20 more
    // exceeds the 10 left and is refused.
    if (more.size() > limit - std::min<uint64_t>(limit, bytes.size()))
        return fail(exceeds_message(limit));
    if (bytes.size() + more.size() > bytes.capacity())
        bytes.reserve(std::size_t(
            std::min<uint64_t>(limit, std::max<uint64_t>(bytes.capacity() * 2, bytes.size() + more.size()))));
    bytes.insert(bytes.end(), more.begin(), more.end());
    return {};
}

Result<FileIdentity> regular_file_identity(std::filesystem::path const& path)
{
    return platform::regular_file_identity(path);
}

Result<PackFile> PackFile::open(std::filesystem::path const& path, Links links, FileIdentity const* expected)
{
    auto opened = platform::ReadFile::open(
        path, links == Links::Refused ? platform::Links::Refused : platform::Links::Followed);
    if (!opened)
        return fail(opened.error().message);
    // Something else was put in its place between the check and the open.
    if (expected && opened->identity() != *expected)
        return fail("changed while the pack was read");
    return PackFile(std::move(*opened));
}

Result<std::size_t> PackFile::read(std::span<uint8_t> out) { return m_file.read(out); }

Result<std::vector<uint8_t>> PackFile::read_all(uint64_t limit)
{
    if (size() > limit)
        return fail(exceeds_message(limit));
    std::vector<uint8_t> bytes;
    bytes.reserve(std::size_t(size()));
    uint8_t buffer[65536];
    for (;;) {
        std::size_t const got = TRY(read(buffer));
        if (got == 0)
            return bytes;
        // The file may have grown since it was opened.
        TRY(append_within(bytes, std::span(buffer, got), limit));
    }
}

int PackFile::release() { return m_file.release_descriptor(); }

} // namespace quillon::art_pack
