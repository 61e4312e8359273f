/*
 * Opens a path through its links and reads a regular file whole, in 64 KiB chunks. An open failure
 * is sorted into a missing path, a path that is not a regular file, or another error. The read
 * stops as soon as the size passes the limit.
 */
#include "files/read.h"

#include "platform/files.h"

namespace quillon::files {

Expected<std::string, ReadFailure> read_regular_file(std::filesystem::path const& path, std::uintmax_t limit,
                                                     std::string_view too_large)
{
    auto opened = platform::ReadFile::open(path, platform::Links::Followed);
    if (!opened) {
        using Kind = platform::OpenFailure::Kind;
        auto const& failure = opened.error();
        if (failure.kind == Kind::Missing)
            return Unexpected(ReadFailure { failure.message, true, false });
        if (failure.kind == Kind::NotRegular)
            return Unexpected(ReadFailure { failure.message });
        // For any other open failure the path is looked at again to tell whether a regular file
        // stands there; a kind that cannot be read counts as not regular.
        bool const regular = platform::path_kind(path, platform::Links::Followed).value_or(platform::PathKind::Other)
            == platform::PathKind::Regular;
        return Unexpected(ReadFailure { failure.message, false, regular });
    }
    platform::ReadFile& file = *opened;
    if (file.size() > limit)
        return Unexpected(ReadFailure { std::string(too_large), false, true });

    std::string text;
    // The size was checked against the limit just above, so this reservation never exceeds it.
    text.reserve(static_cast<std::size_t>(file.size()));
    uint8_t buffer[1 << 16];
    while (true) {
        auto got = file.read(buffer);
        if (!got)
            return Unexpected(ReadFailure { got.error(), false, true });
        // A read of zero bytes marks the end of the file.
        if (*got == 0)
            break;
        text.append(reinterpret_cast<char const*>(buffer), *got);
        // The file may grow while it is read.
        if (text.size() > limit)
            return Unexpected(ReadFailure { std::string(too_large), false, true });
    }
    return text;
}

} // namespace quillon::files
