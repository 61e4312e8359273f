#include "files/replace.h"

#include <fmt/format.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <system_error>

#ifdef _WIN32
#include <io.h>
#include <process.h>
#else
#include <unistd.h>
#endif

namespace quillon::files {

namespace {

long process_id()
{
#ifdef _WIN32
    return static_cast<long>(::_getpid());
#else
    return static_cast<long>(::getpid());
#endif
}

// Pushes the bytes to the disk itself, so that the rename that follows never
// exposes a file whose contents are still only in the cache.
bool flush_to_disk(std::FILE* file)
{
    if (std::fflush(file) != 0)
        return false;
#ifdef _WIN32
    return ::_commit(::_fileno(file)) == 0;
#else
    return ::fsync(::fileno(file)) == 0;
#endif
}

} // namespace

Result<void> write_replacing(std::filesystem::path const& path, std::span<std::uint8_t const> bytes,
                             std::string_view temporary_extension, Durability durability)
{
    std::error_code error;
    if (path.has_parent_path()) {
        std::filesystem::create_directories(path.parent_path(), error);
        if (error)
            return fail(error.message());
    }
    static std::atomic<std::uint64_t> serial { 0 };
    std::filesystem::path temporary = path;
    temporary.replace_extension(fmt::format("{}-{}{}", process_id(), serial.fetch_add(1), temporary_extension));

    auto discard = [&](std::string message) -> Result<void> {
        std::error_code ignored;
        std::filesystem::remove(temporary, ignored);
        return fail(std::move(message));
    };
    std::FILE* file = std::fopen(temporary.string().c_str(), "wb");
    if (!file)
        return fail(std::strerror(errno));
    bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size()
        && (durability == Durability::Cached || flush_to_disk(file));
    int write_errno = errno;
    if (std::fclose(file) != 0 && written) {
        written = false;
        write_errno = errno;
    }
    if (!written)
        return discard(std::strerror(write_errno));
    std::filesystem::rename(temporary, path, error);
    if (error)
        return discard(error.message());
    return {};
}

} // namespace quillon::files
