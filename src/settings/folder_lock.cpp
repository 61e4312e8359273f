#include "settings/folder_lock.h"

#include "core/utf8.h"
#include "platform/text.h"

#include <system_error>
#include <vector>

#include <fmt/format.h>

namespace quillon::settings {

namespace {

// The notice's end, shared by every way a run ends up saving nothing.
constexpr std::string_view LASTS = "its settings, progress and saves last only until it closes";
// How much of the holder's note is shown: the note is anyone's text.
constexpr std::size_t NOTE_SHOWN = 120;

std::filesystem::path shown_folder(std::filesystem::path const& lock)
{
    std::filesystem::path const folder = lock.parent_path();
    return folder.empty() ? std::filesystem::path(".") : folder;
}

// The note's first line, well-formed and printable, or nothing.
std::string shown_note(std::string_view note)
{
    note = note.substr(0, note.find_first_of("\r\n"));
    std::string shown;
    for (std::size_t i = 0; i < note.size() && shown.size() < NOTE_SHOWN;) {
        std::size_t const length = utf8_length_at(note, i);
        if (length == 0 || (length == 1 && (static_cast<unsigned char>(note[i]) < 0x20 || note[i] == 0x7F))) {
            shown += '?';
            i += length == 0 ? 1 : length;
            continue;
        }
        shown.append(note.substr(i, length));
        i += length;
    }
    while (!shown.empty() && shown.back() == ' ')
        shown.pop_back();
    return shown;
}

// "{path} is held", with the holder's note and the file's owner where they are known.
std::string held_text(std::filesystem::path const& path, platform::LockFailure const& failure)
{
    std::string text = fmt::format("{} is held", platform::utf8(path));
    if (std::string const note = shown_note(failure.note); !note.empty())
        text += fmt::format(" by {}", note);
    if (!failure.owner.empty())
        text += fmt::format(", owned by {}", failure.owner);
    return text;
}

} // namespace

std::string held_notice(std::filesystem::path const& lock, platform::LockFailure const& failure)
{
    std::string const folder = platform::utf8(shown_folder(lock));
    // Whoever may open the folder can lock it: the holder need not be a Quillon, nor this user's.
    if (failure.folder)
        return fmt::format("Another program holds the lock on the folder {}{} (another Quillon, or a program of any "
                           "user who can open the folder): this run saves nothing there; {}",
                           folder, failure.owner.empty() ? "" : fmt::format(", owned by {}", failure.owner), LASTS);
    return fmt::format("Another Quillon is using {} ({}): this run saves nothing there; {}", folder,
                       held_text(lock, failure), LASTS);
}

FolderClaim claim_folder(std::optional<std::filesystem::path> const& config)
{
    FolderClaim claim;
    if (!config)
        return claim;
    std::filesystem::path const folder = config->parent_path();
    std::filesystem::path const path = folder / LOCK_NAME;
    // The lock needs its folder; a folder that cannot be made shows in the lock's own failure. Only its owner may
    // open it: another user who could would hold the folder's lock and refuse every run.
    (void)platform::create_folders(folder, platform::FolderAccess::Owner);
    auto lock = platform::FileLock::take(path);
    if (lock) {
        claim.lock = std::make_shared<platform::FileLock const>(std::move(*lock));
        return claim;
    }
    // Without the lock this run cannot tell whether another keeps the folder: it writes nothing there.
    claim.saving = Saving::Off;
    if (lock.error().held) {
        claim.notice = held_notice(path, lock.error());
        return claim;
    }
    claim.notice
        = fmt::format("settings: could not lock {}: {}; another Quillon on this folder would go unnoticed, so this "
                      "run saves nothing there; {}",
                      platform::utf8(path), lock.error().message, LASTS);
    return claim;
}

std::string lost_notice(platform::FileLock const& lock)
{
    return fmt::format("{} was removed or replaced while this run held it: another Quillon may now use {}, so this "
                       "run saves nothing there from now on; {}",
                       platform::utf8(lock.path()), platform::utf8(shown_folder(lock.path())), LASTS);
}

std::string lost_reason(platform::FileLock const& lock)
{
    return fmt::format("saving is off since {} was removed or replaced", platform::utf8(lock.path()));
}

} // namespace quillon::settings
