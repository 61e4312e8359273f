#include "settings/folder_lock.h"

#include "platform/text.h"

#include <system_error>

#include <fmt/format.h>

namespace quillon::settings {

FolderClaim claim_folder(std::optional<std::filesystem::path> const& config)
{
    FolderClaim claim;
    if (!config)
        return claim;
    std::filesystem::path const folder = config->parent_path();
    std::filesystem::path const path = folder / LOCK_NAME;
    // The lock needs its folder; a folder that cannot be made shows in the lock's own failure.
    std::error_code ignored;
    if (!folder.empty())
        std::filesystem::create_directories(folder, ignored);
    auto lock = platform::FileLock::take(path);
    if (lock) {
        claim.lock = std::move(*lock);
        return claim;
    }
    if (lock.error().held) {
        claim.saving = Saving::Off;
        claim.notice
            = fmt::format("Another Quillon is using {} ({} is held): this run saves nothing there; its "
                          "settings, progress and saves last only until it closes",
                          platform::utf8(folder.empty() ? std::filesystem::path(".") : folder), platform::utf8(path));
        return claim;
    }
    claim.notice = fmt::format("settings: could not lock {}: {}; another Quillon on this folder would go unnoticed",
                               platform::utf8(path), lock.error().message);
    return claim;
}

} // namespace quillon::settings
