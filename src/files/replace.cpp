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

// Names a write has not tried yet, for every file of the process.
std::atomic<std::uint64_t>& temporary_serial()
{
    static std::atomic<std::uint64_t> serial { 0 };
    return serial;
}

// How many taken names a write goes past before it gives up.
constexpr int TEMPORARY_TRIES = 100;

std::filesystem::path temporary_name(std::filesystem::path path, std::string_view extension, std::uint64_t serial)
{
    path.replace_extension(fmt::format("{}-{}{}", platform::process_id(), serial, extension));
    return path;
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
    for (int n = 1; n <= 100; ++n) {
        std::filesystem::path aside = path;
        aside += n == 1 ? std::string(".unreadable") : fmt::format(".unreadable-{}", n);
        if (platform::path_kind(aside, platform::Links::Refused).value_or(platform::PathKind::Missing)
            != platform::PathKind::Missing)
            continue;
        if (auto moved = platform::move_replacing(path, aside); !moved)
            return fail(fmt::format("could not move it aside: {}", moved.error()));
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
    // What cannot be told (no access on the way) is left to the write, which says why.
    auto const kind = platform::path_kind(path, platform::Links::Refused).value_or(platform::PathKind::Missing);
    bool const exists = kind != platform::PathKind::Missing;
    // A device, FIFO or folder in the file's place (or at the end of its link) is the user's, not ours to replace.
    if (exists && kind != platform::PathKind::Regular) {
        if (linked)
            return fail(
                fmt::format("it links to {}, which is not a regular file; left as it is", platform::utf8(path)));
        return fail("not a regular file; left as it is");
    }
    if (!path.has_parent_path())
        return path;
    // The program makes its own folders, never the ones a dangling link names.
    if (linked && !exists) {
        auto const folder = platform::path_kind(path.parent_path(), platform::Links::Followed);
        if (!folder || *folder != platform::PathKind::Folder)
            return fail(fmt::format("it links to {}, whose folder does not exist", platform::utf8(path)));
        return path;
    }
    // A drive or share that is not there is named as such; making folders under it fails with texts that are not
    // about it (Windows).
    auto const root = path.has_root_path() ? platform::path_kind(path.root_path(), platform::Links::Followed)
                                           : Result<platform::PathKind>(platform::PathKind::Folder);
    if (!root || *root == platform::PathKind::Missing)
        return fail(fmt::format("{} is not there (no such drive or share)", platform::utf8(path.root_path())));
    TRY(platform::create_folders(path.parent_path(), platform::FolderAccess::Owner));
    return path;
}

std::filesystem::path next_temporary(std::filesystem::path const& path, std::string_view temporary_extension,
                                     std::uint64_t ahead)
{
    return temporary_name(path, temporary_extension, temporary_serial().load() + ahead);
}

Result<void> write_replacing(std::filesystem::path const& link, std::span<std::uint8_t const> bytes,
                             std::string_view temporary_extension, Durability durability)
{
    std::filesystem::path const path = TRY(prepare_target(link));
    auto const flush = durability == Durability::Flushed ? platform::Flush::ToDisk : platform::Flush::Cached;
    // The names are easy to guess: what another put at one (a link, a FIFO, a file) is left alone for the next.
    std::filesystem::path temporary;
    bool created = false;
    for (int tries = 0; tries < TEMPORARY_TRIES && !created; ++tries) {
        temporary = temporary_name(path, temporary_extension, temporary_serial().fetch_add(1));
        auto written = platform::write_new_file(temporary, bytes, flush);
        if (!written && !written.error().exists)
            return fail(written.error().message);
        created = written.has_value();
    }
    if (!created)
        return fail(fmt::format("could not make a temporary file beside it: {} and the {} names before it are taken",
                                platform::utf8(temporary), TEMPORARY_TRIES - 1));
    if (auto moved = platform::move_replacing(temporary, path); !moved) {
        (void)platform::remove_path(temporary);
        return moved;
    }
    // Until the folder reaches the disk, a power cut may bring back the old file, or no file for a new one.
    if (durability == Durability::Flushed) {
        if (auto flushed = platform::flush_folder(path.parent_path()); !flushed)
            return fail(fmt::format("written, but its folder did not reach the disk: {}", flushed.error()));
    }
    return {};
}

} // namespace quillon::files
