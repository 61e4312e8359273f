#include "files/replace.h"

#include <fmt/format.h>

#include <algorithm>
#include <atomic>
#include <charconv>
#include <csignal>
#include <optional>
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

// The process id in a temporary file's middle "<process>-<n>", when it is one.
std::optional<long> temporary_owner(std::string_view middle)
{
    auto digits = [](std::string_view text) {
        return !text.empty() && text.size() <= 19
            && std::ranges::all_of(text, [](char c) { return c >= '0' && c <= '9'; });
    };
    std::size_t dash = middle.find('-');
    if (dash == std::string_view::npos || !digits(middle.substr(0, dash)) || !digits(middle.substr(dash + 1)))
        return std::nullopt;
    long pid = 0;
    auto [end, error] = std::from_chars(middle.data(), middle.data() + dash, pid);
    if (error != std::errc() || pid <= 0)
        return std::nullopt;
    return pid;
}

bool process_runs(long pid)
{
#ifdef _WIN32
    (void)pid;
    return true;
#else
    return ::kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH;
#endif
}

} // namespace

std::filesystem::path write_target(std::filesystem::path const& path)
{
    std::filesystem::path target = path;
    std::error_code error;
    // A loop of links ends somewhere; the write then fails where the system says so.
    for (int hop = 0; hop < 40 && std::filesystem::is_symlink(std::filesystem::symlink_status(target, error)); ++hop) {
        std::filesystem::path next = std::filesystem::read_symlink(target, error);
        if (error)
            break;
        target = next.is_absolute() ? next : target.parent_path() / next;
    }
    return target;
}

void remove_stale_temporaries(std::filesystem::path const& folder, std::string_view prefix, std::string_view suffix)
{
    std::error_code error;
    std::filesystem::directory_iterator entries(folder.empty() ? std::filesystem::path(".") : folder, error);
    if (error)
        return;
    for (auto const& entry : entries) {
        std::string const name = entry.path().filename().string();
        if (name.size() <= prefix.size() + suffix.size() || !name.starts_with(prefix) || !name.ends_with(suffix))
            continue;
        auto owner = temporary_owner(
            std::string_view(name).substr(prefix.size(), name.size() - prefix.size() - suffix.size()));
        if (!owner || *owner == process_id() || process_runs(*owner))
            continue;
        std::filesystem::remove(entry.path(), error);
    }
}

void remove_stale_temporaries(std::filesystem::path const& path, std::string_view temporary_extension)
{
    std::filesystem::path const target = write_target(path);
    remove_stale_temporaries(target.parent_path(), target.stem().string() + ".", temporary_extension);
}

Result<std::filesystem::path> set_aside(std::filesystem::path const& path)
{
    std::error_code error;
    for (int n = 1; n <= 100; ++n) {
        std::filesystem::path aside = path;
        aside += n == 1 ? std::string(".unreadable") : fmt::format(".unreadable-{}", n);
        if (std::filesystem::exists(std::filesystem::symlink_status(aside, error)))
            continue;
        std::filesystem::rename(path, aside, error);
        if (error)
            return fail(fmt::format("could not move it aside: {}", error.message()));
        return aside;
    }
    return fail("could not move it aside: too many earlier files");
}

Result<void> write_replacing(std::filesystem::path const& link, std::span<std::uint8_t const> bytes,
                             std::string_view temporary_extension, Durability durability)
{
    std::filesystem::path const path = write_target(link);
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
