#pragma once

// One run at a time keeps the player's files: a window run locks a file beside the settings for as long as it
// runs, and a second run on the same folder reads what is there and writes nothing, so that neither replaces
// what the other earned.

#include "platform/files.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace quillon::settings {

inline constexpr std::string_view LOCK_NAME = "quillon.lock";

// Whether a run may write the player's files beside the settings (settings, profile, saved run, slots, panel
// layout, remembered ROM path).
enum class Saving : uint8_t { On, Off };

struct FolderClaim {
    std::optional<platform::FileLock> lock; // held for the run
    Saving saving = Saving::On;
    // What the run says once, on the error stream and in the window; empty when all is well.
    std::string notice;
};

// Locks LOCK_NAME beside `config`, making the folder when it is missing. Held elsewhere: saving is off and the
// notice says why. A lock that cannot be made at all leaves saving on (the saves report their own failures) and
// says so.
FolderClaim claim_folder(std::optional<std::filesystem::path> const& config);

} // namespace quillon::settings
