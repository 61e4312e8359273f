// File locks on Windows.

#include "platform/windows/system.h"

#include "platform/text.h"

#include <array>
#include <string>
#include <utility>

#include <fmt/format.h>

namespace quillon::platform {

using windows::handle_of;
using windows::identity_of;
using windows::regular;
using windows::SHARE_ALL;
using windows::system_text;

namespace {

// The locked byte lies far past the holder's note: a range locked on Windows cannot be read through another
// handle, and a refused run reads the note.
constexpr DWORD LOCK_OFFSET_HIGH = 1;
constexpr std::size_t NOTE_LIMIT = 256;

OVERLAPPED at(DWORD offset_high)
{
    OVERLAPPED place {};
    place.OffsetHigh = offset_high;
    return place;
}

std::string user_name()
{
    std::array<wchar_t, 257> name {};
    DWORD size = DWORD(name.size());
    if (!::GetUserNameW(name.data(), &size))
        return "an unknown user";
    return windows::narrow(name.data());
}

std::string host_name()
{
    std::array<wchar_t, MAX_COMPUTERNAME_LENGTH + 1> name {};
    DWORD size = DWORD(name.size());
    if (!::GetComputerNameW(name.data(), &size))
        return {};
    return windows::narrow(name.data());
}

// The holder's line: who to look for when a second run is refused. Best effort: the lock holds without it.
void write_note(HANDLE file)
{
    std::string note = fmt::format("process {} of {}", ::GetCurrentProcessId(), user_name());
    if (std::string const host = host_name(); !host.empty())
        note += fmt::format(" on {}", host);
    note += "\r\n";
    LARGE_INTEGER start {};
    if (!::SetFilePointerEx(file, start, nullptr, FILE_BEGIN) || !::SetEndOfFile(file))
        return;
    DWORD wrote = 0;
    OVERLAPPED place = at(0);
    ::WriteFile(file, note.data(), DWORD(note.size()), &wrote, &place);
}

std::string read_note(HANDLE file)
{
    std::array<char, NOTE_LIMIT> buffer {};
    DWORD got = 0;
    OVERLAPPED place = at(0);
    if (!::ReadFile(file, buffer.data(), DWORD(buffer.size()), &got, &place))
        return {};
    return std::string(buffer.data(), got);
}

} // namespace

Expected<FileLock, LockFailure> FileLock::take(std::filesystem::path const& path)
{
    if (auto problem = reserved_path_problem(path))
        return Unexpected(LockFailure { false, *problem, {}, {} });
    // No sharing for deletion: while the lock is held its file can be neither removed nor renamed, so no second
    // run can make a new one at the path. The default security gives the folder's inherited access.
    SystemHandle handle = windows::owned(::CreateFileW(windows::long_path(path).c_str(), GENERIC_READ | GENERIC_WRITE,
                                                       FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS,
                                                       FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    if (!handle.valid())
        return Unexpected(LockFailure { false, system_text(::GetLastError()), {}, {} });
    if (!regular(handle_of(handle)))
        return Unexpected(LockFailure { false, "not a regular file", {}, {} });
    // The lock belongs to the handle: a second handle in this process is refused too, and the system lets go
    // when the handle closes or the process ends.
    OVERLAPPED place = at(LOCK_OFFSET_HIGH);
    if (!::LockFileEx(handle_of(handle), LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &place)) {
        DWORD const code = ::GetLastError();
        if (code == ERROR_LOCK_VIOLATION || code == ERROR_IO_PENDING)
            return Unexpected(LockFailure { true, "already locked", read_note(handle_of(handle)), {} });
        return Unexpected(LockFailure { false, system_text(code), {}, {} });
    }
    write_note(handle_of(handle));
    return FileLock(std::move(handle), SystemHandle(), path);
}

bool FileLock::still_held() const
{
    if (!m_handle.valid())
        return false;
    using Kind = LockSighting::Kind;
    auto sighting = [](HANDLE handle) {
        BY_HANDLE_FILE_INFORMATION info {};
        if (!::GetFileInformationByHandle(handle, &info))
            return LockSighting {};
        return LockSighting { Kind::File, identity_of(info), info.nNumberOfLinks };
    };
    LockSighting const held = sighting(handle_of(m_handle));
    // Not followed: a link put in the file's place is not the file, even when it leads to it.
    SystemHandle named = windows::owned(
        ::CreateFileW(windows::long_path(m_path).c_str(), FILE_READ_ATTRIBUTES, SHARE_ALL, nullptr, OPEN_EXISTING,
                      FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    if (!named.valid()) {
        DWORD const code = ::GetLastError();
        bool const gone = code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND || code == ERROR_DELETE_PENDING;
        return lock_still_held(held, { gone ? Kind::Gone : Kind::Unknown, {}, 0 });
    }
    return lock_still_held(held, sighting(handle_of(named)));
}

} // namespace quillon::platform
