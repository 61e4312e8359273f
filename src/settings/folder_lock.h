#pragma once

// One run at a time keeps the player's files: a window run locks a file beside the settings for as long as it
// runs, and a second run on the same folder reads what is there and writes nothing, so that neither replaces
// what the other earned.

#include "platform/files.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace quillon::settings {

inline constexpr std::string_view LOCK_NAME = "quillon.lock";

// Whether a run may write the player's files beside the settings (settings, profile, saved run, slots, panel
// layout, remembered ROM path).
enum class Saving : uint8_t { On, Off };

struct FolderClaim {
    // Held for the run, and by whatever writes the player's files until it is done; shared with them so they can
    // check it is still the lock at its path (platform::FileLock::still_held) before each write.
    std::shared_ptr<platform::FileLock const> lock;
    Saving saving = Saving::On;
    // What the run says once, on the error stream and in the window; empty when all is well.
    std::string notice;
};

// Locks LOCK_NAME beside `config`, making the folder when it is missing. Held elsewhere, or a lock that cannot be
// taken at all (a folder, link or pipe in its place, a file this user may not write): saving is off, since
// this run cannot be sure it alone keeps the folder, and the notice says why and, where it can, who holds it.
FolderClaim claim_folder(std::optional<std::filesystem::path> const& config);

// What a run refused by `lock`'s holder says: who holds it where that is known, and that it saves nothing there.
std::string held_notice(std::filesystem::path const& lock, platform::LockFailure const& failure);

// What a run says when the lock it took is no longer the file at its path, so another run may lock the folder
// anew: from then on it saves nothing there.
std::string lost_notice(platform::FileLock const& lock);
// A save refused once the lock is lost, as the reason its failure gives.
std::string lost_reason(platform::FileLock const& lock);

} // namespace quillon::settings
