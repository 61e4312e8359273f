// Links on POSIX systems, where the standard library follows them as the system does.

#include "platform/files.h"

namespace quillon::platform {

Result<std::filesystem::path> resolved_path(std::filesystem::path const& path)
{
    std::error_code error;
    std::filesystem::path resolved = std::filesystem::canonical(path, error);
    if (error)
        return fail(error.message());
    return resolved;
}

std::filesystem::path link_end(std::filesystem::path const& path)
{
    std::filesystem::path end = path;
    std::error_code error;
    for (int hop = 0; hop < 40 && std::filesystem::is_symlink(std::filesystem::symlink_status(end, error)); ++hop) {
        std::filesystem::path next = std::filesystem::read_symlink(end, error);
        if (error)
            break;
        end = next.is_absolute() ? next : end.parent_path() / next;
    }
    return end;
}

} // namespace quillon::platform
