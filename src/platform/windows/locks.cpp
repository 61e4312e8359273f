// File locks on Windows.

#include "platform/windows/system.h"

#include "platform/text.h"

#include <utility>

namespace quillon::platform {

using windows::handle_of;
using windows::regular;
using windows::SHARE_ALL;
using windows::system_text;

Expected<FileLock, LockFailure> FileLock::take(std::filesystem::path const& path)
{
    if (auto problem = reserved_path_problem(path))
        return Unexpected(LockFailure { false, *problem });
    SystemHandle handle
        = windows::owned(::CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, SHARE_ALL, nullptr, OPEN_ALWAYS,
                                       FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    if (!handle.valid())
        return Unexpected(LockFailure { false, system_text(::GetLastError()) });
    if (!regular(handle_of(handle)))
        return Unexpected(LockFailure { false, "not a regular file" });
    // The lock belongs to the handle: a second handle in this process is refused too, and the system lets go
    // when the handle closes or the process ends.
    OVERLAPPED at {};
    if (!::LockFileEx(handle_of(handle), LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &at)) {
        DWORD const code = ::GetLastError();
        if (code == ERROR_LOCK_VIOLATION || code == ERROR_IO_PENDING)
            return Unexpected(LockFailure { true, "already locked" });
        return Unexpected(LockFailure { false, system_text(code) });
    }
    return FileLock(std::move(handle));
}

} // namespace quillon::platform
