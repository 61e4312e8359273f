#include "files/replace.h"

#include "platform/errors.h"
#include "platform/files.h"
#include "platform/process.h"
#include "platform/text.h"

#include <fmt/format.h>

#include <algorithm>
#include <atomic>
#include <charconv>
#include <optional>
#include <string>
#include <system_error>

namespace quillon::files {

namespace {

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

} // namespace

std::filesystem::path write_target(std::filesystem::path const& path) { return platform::link_end(path); }

void remove_stale_temporaries(std::filesystem::path const& folder, std::string_view prefix, std::string_view suffix)
{
    std::filesystem::path const where = folder.empty() ? std::filesystem::path(".") : folder;
    auto const entries = platform::list_directory(where);
    if (!entries)
        return;
    for (platform::DirectoryEntry const& entry : *entries) {
        std::string const name = platform::utf8(entry.name);
        if (name.size() <= prefix.size() + suffix.size() || !name.starts_with(prefix) || !name.ends_with(suffix))
            continue;
        auto owner = temporary_owner(
            std::string_view(name).substr(prefix.size(), name.size() - prefix.size() - suffix.size()));
        if (!owner || *owner == platform::process_id() || platform::process_runs(*owner))
            continue;
        // One that stays is tried again the next time.
        (void)platform::remove_path(where / entry.name);
    }
}

void remove_stale_temporaries(std::filesystem::path const& path, std::string_view temporary_extension)
{
    std::filesystem::path const target = write_target(path);
    remove_stale_temporaries(target.parent_path(), platform::utf8(target.stem()) + ".", temporary_extension);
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
            return fail(fmt::format("could not move it aside: {}", platform::error_text(error)));
        return aside;
    }
    return fail("could not move it aside: too many earlier files");
}

Result<std::filesystem::path> prepare_target(std::filesystem::path const& link)
{
    // Said of the player's file: the temporary beside it would carry the same device name, and a device as a
    // folder on the way fails in ways that say nothing of it.
    if (auto problem = platform::reserved_path_problem(link))
        return fail(*problem);
    std::filesystem::path const path = write_target(link);
    bool const linked = path != link;
    std::error_code error;
    auto const status = std::filesystem::symlink_status(path, error);
    // A device, FIFO or folder in the file's place (or at the end of its link) is the user's, not ours to replace.
    if (std::filesystem::exists(status) && !std::filesystem::is_regular_file(status)) {
        if (linked)
            return fail(
                fmt::format("it links to {}, which is not a regular file; left as it is", platform::utf8(path)));
        return fail("not a regular file; left as it is");
    }
    if (!path.has_parent_path())
        return path;
    // The program makes its own folders, never the ones a dangling link names.
    if (linked && !std::filesystem::exists(status)) {
        if (!std::filesystem::is_directory(path.parent_path(), error))
            return fail(fmt::format("it links to {}, whose folder does not exist", platform::utf8(path)));
        return path;
    }
    // A drive or share that is not there is named as such; making folders under it fails with texts that are not
    // about it (Windows).
    if (path.has_root_path() && !std::filesystem::exists(path.root_path(), error))
        return fail(fmt::format("{} is not there (no such drive or share)", platform::utf8(path.root_path())));
    std::filesystem::create_directories(path.parent_path(), error);
    if (error)
        return fail(platform::error_text(error));
    return path;
}

Result<void> write_replacing(std::filesystem::path const& link, std::span<std::uint8_t const> bytes,
                             std::string_view temporary_extension, Durability durability)
{
    std::filesystem::path const path = TRY(prepare_target(link));
    static std::atomic<std::uint64_t> serial { 0 };
    std::filesystem::path temporary = path;
    temporary.replace_extension(
        fmt::format("{}-{}{}", platform::process_id(), serial.fetch_add(1), temporary_extension));

    auto written = platform::write_file(
        temporary, bytes, durability == Durability::Flushed ? platform::Flush::ToDisk : platform::Flush::Cached);
    if (written)
        written = platform::move_replacing(temporary, path);
    if (!written) {
        std::error_code ignored;
        std::filesystem::remove(temporary, ignored);
        return written;
    }
    // Until the folder reaches the disk, a power cut may bring back the old file, or no file for a new one.
    if (durability == Durability::Flushed) {
        if (auto flushed = platform::flush_folder(path.parent_path()); !flushed)
            return fail(fmt::format("written, but its folder did not reach the disk: {}", flushed.error()));
    }
    return {};
}

} // namespace quillon::files
