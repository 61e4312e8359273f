#include "files/read.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

namespace quillon::files {

Result<std::optional<std::vector<std::uint8_t>>> read_limited(std::filesystem::path const& path, std::uintmax_t limit)
{
    std::error_code error;
    auto const size = std::filesystem::file_size(path, error);
    if (error == std::errc::no_such_file_or_directory)
        return std::optional<std::vector<std::uint8_t>> {};
    if (error)
        return fail(error.message());

    std::FILE* file = std::fopen(path.string().c_str(), "rb");
    if (!file)
        return fail(std::strerror(errno));
    // One byte of room past the size (or the limit) tells a file that grew since it was measured, or one too large.
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(std::min(size, limit)) + 1);
    std::size_t const read = std::fread(bytes.data(), 1, bytes.size(), file);
    bool const failed = std::ferror(file) != 0;
    int const read_errno = errno;
    std::fclose(file);
    if (failed)
        return fail(std::strerror(read_errno));
    bytes.resize(read);
    return std::optional(std::move(bytes));
}

} // namespace quillon::files
