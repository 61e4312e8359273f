// File locks on POSIX systems.

#include "platform/posix/system.h"

#include <cerrno>
#include <utility>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>

namespace quillon::platform {

using posix::errno_text;

Expected<FileLock, LockFailure> FileLock::take(std::filesystem::path const& path)
{
    SystemHandle handle(::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY, 0644));
    if (!handle.valid())
        return Unexpected(LockFailure { false, errno == ELOOP ? "not a regular file" : errno_text(errno) });
    int const fd = posix::descriptor(handle);
    struct stat info { };
    if (::fstat(fd, &info) != 0)
        return Unexpected(LockFailure { false, errno_text(errno) });
    if (!S_ISREG(info.st_mode))
        return Unexpected(LockFailure { false, "not a regular file" });
    // flock, not fcntl: its lock belongs to the open file, so a second open in this process is refused too.
    while (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        if (errno == EWOULDBLOCK)
            return Unexpected(LockFailure { true, "already locked" });
        if (errno != EINTR)
            return Unexpected(LockFailure { false, errno_text(errno) });
    }
    return FileLock(std::move(handle));
}

} // namespace quillon::platform
