#pragma once

// What the Windows files of the platform share. Wide-character calls throughout, so that paths reach the system
// as UTF-16.

#ifndef UNICODE
#define UNICODE
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif

#include "platform/files.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <windows.h>

namespace quillon::platform::windows {

// UTF-8 to UTF-16. The three bytes of an encoded surrogate (WTF-8, as narrow() writes a lone one) give that
// surrogate back, so a name that is not Unicode survives the trip through text; other bytes that are not UTF-8
// become U+FFFD, one each.
std::wstring wide(std::string_view text);
// UTF-16 to UTF-8, a lone surrogate written as the three bytes of its code point (WTF-8).
std::string narrow(std::wstring_view text);
// The path as every call of the layer hands it to the system: its long form (windows_long_path), so that a
// path deeper than 260 characters opens whether or not the system lifts that limit for the program; a relative
// one against the current folder (for "C:name", drive C's). The path as given where it has no long form (a
// device path, which the layer refuses before), so the system answers for it as it always did.
std::wstring long_path(std::filesystem::path const& path);
// The C library's text for the errors a player meets most; the system's text, as UTF-8, for the rest.
std::string system_text(DWORD code);

inline HANDLE as_handle(std::intptr_t handle) { return reinterpret_cast<HANDLE>(handle); }
inline HANDLE handle_of(SystemHandle const& handle) { return as_handle(handle.get()); }
inline SystemHandle owned(HANDLE handle) { return SystemHandle(reinterpret_cast<std::intptr_t>(handle)); }

constexpr DWORD SHARE_ALL = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

inline FileIdentity identity_of(BY_HANDLE_FILE_INFORMATION const& info)
{
    return { uint64_t(info.dwVolumeSerialNumber), (uint64_t(info.nFileIndexHigh) << 32) | info.nFileIndexLow };
}

static_assert(windows_values::DIRECTORY == FILE_ATTRIBUTE_DIRECTORY && windows_values::DEVICE == FILE_ATTRIBUTE_DEVICE
              && windows_values::REPARSE_POINT == FILE_ATTRIBUTE_REPARSE_POINT
              && windows_values::SYMLINK == IO_REPARSE_TAG_SYMLINK
              && windows_values::MOUNT_POINT == IO_REPARSE_TAG_MOUNT_POINT);

// Whether the open handle is a file on a disk, not a folder, device, pipe or link (windows_file_kind); its details
// when it is.
inline std::optional<BY_HANDLE_FILE_INFORMATION> regular(HANDLE handle)
{
    if (::GetFileType(handle) != FILE_TYPE_DISK)
        return std::nullopt;
    BY_HANDLE_FILE_INFORMATION info {};
    if (!::GetFileInformationByHandle(handle, &info))
        return std::nullopt;
    FILE_ATTRIBUTE_TAG_INFO tagged {};
    if ((info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT)
        && !::GetFileInformationByHandleEx(handle, FileAttributeTagInfo, &tagged, sizeof tagged))
        return std::nullopt;
    if (windows_file_kind(info.dwFileAttributes, tagged.ReparseTag) != DirectoryEntry::Kind::Regular)
        return std::nullopt;
    return info;
}

} // namespace quillon::platform::windows
