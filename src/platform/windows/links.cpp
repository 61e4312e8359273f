// Links and junctions on Windows, read from their reparse data and from the names handles resolve to.

#include "platform/windows/system.h"

#include "platform/text.h"

#include <cstring>

#include <winioctl.h>

namespace quillon::platform {

using windows::handle_of;
using windows::SHARE_ALL;
using windows::system_text;

namespace {

// The name of the open file with every link on its way resolved; the long-path prefix is dropped, which
// std::filesystem's comparisons do not expect.
Result<std::filesystem::path> final_name(HANDLE handle)
{
    std::wstring name(MAX_PATH, L'\0');
    for (;;) {
        DWORD const length = ::GetFinalPathNameByHandleW(handle, name.data(), DWORD(name.size()),
                                                         FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
        if (length == 0)
            return fail(system_text(::GetLastError()));
        if (length < name.size()) {
            name.resize(length);
            break;
        }
        name.resize(length + 1);
    }
    // "\\?\C:\..." and "\\?\UNC\server\...".
    constexpr std::wstring_view UNC = L"\\\\?\\UNC\\";
    constexpr std::wstring_view LONG = L"\\\\?\\";
    if (name.starts_with(UNC))
        name = L"\\\\" + name.substr(UNC.size());
    else if (name.starts_with(LONG))
        name = name.substr(LONG.size());
    return std::filesystem::path(name);
}

// Whether two names in one folder name the same file: NTFS compares them without regard to case.
bool same_name(std::filesystem::path const& a, std::filesystem::path const& b)
{
    return ::CompareStringOrdinal(a.c_str(), int(a.native().size()), b.c_str(), int(b.native().size()), TRUE)
        == CSTR_EQUAL;
}

// The layout of a symbolic link's and a junction's reparse data (ntifs.h, which user programs do not get).
struct ReparseData {
    ULONG tag;
    USHORT length;
    USHORT reserved;
    USHORT substitute_offset;
    USHORT substitute_length;
    USHORT print_offset;
    USHORT print_length;
};
constexpr ULONG SYMLINK_RELATIVE = 1;

// What the symbolic link or junction at `path` names, as stored in it; none when the path is no link.
std::optional<std::filesystem::path> link_text(std::filesystem::path const& path)
{
    SystemHandle handle
        = windows::owned(::CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES, SHARE_ALL, nullptr, OPEN_EXISTING,
                                       FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    BY_HANDLE_FILE_INFORMATION info {};
    if (!handle.valid() || !::GetFileInformationByHandle(handle_of(handle), &info)
        || !(info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT))
        return std::nullopt;
    alignas(ULONG) BYTE buffer[MAXIMUM_REPARSE_DATA_BUFFER_SIZE];
    DWORD got = 0;
    if (!::DeviceIoControl(handle_of(handle), FSCTL_GET_REPARSE_POINT, nullptr, 0, buffer, sizeof buffer, &got,
                           nullptr))
        return std::nullopt;
    ReparseData header {};
    if (got < sizeof header)
        return std::nullopt;
    std::memcpy(&header, buffer, sizeof header);
    // A link keeps a flags word before its names; a junction does not.
    std::size_t names = sizeof header;
    bool relative = false;
    if (header.tag == IO_REPARSE_TAG_SYMLINK) {
        ULONG flags = 0;
        if (got < names + sizeof flags)
            return std::nullopt;
        std::memcpy(&flags, buffer + names, sizeof flags);
        names += sizeof flags;
        relative = flags & SYMLINK_RELATIVE;
    } else if (header.tag != IO_REPARSE_TAG_MOUNT_POINT) {
        return std::nullopt;
    }
    std::size_t const from = names + header.substitute_offset;
    if (header.substitute_length == 0 || from + header.substitute_length > got)
        return std::nullopt;
    std::wstring text(header.substitute_length / sizeof(wchar_t), L'\0');
    std::memcpy(text.data(), buffer + from, text.size() * sizeof(wchar_t));
    // "\??\C:\..." and "\??\UNC\server\...": the system's own namespace for the same names.
    constexpr std::wstring_view UNC = L"\\??\\UNC\\";
    constexpr std::wstring_view NT = L"\\??\\";
    if (!relative && text.starts_with(UNC))
        text = L"\\\\" + text.substr(UNC.size());
    else if (!relative && text.starts_with(NT))
        text = text.substr(NT.size());
    return std::filesystem::path(text);
}

} // namespace

Result<std::filesystem::path> resolved_path(std::filesystem::path const& path)
{
    if (auto problem = reserved_path_problem(path))
        return fail(*problem);
    // Folders open only with backup semantics; the name comes from the handle, so every link and junction on
    // the way is resolved.
    SystemHandle handle = windows::owned(::CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES, SHARE_ALL, nullptr,
                                                       OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    if (!handle.valid())
        return fail(system_text(::GetLastError()));
    return final_name(handle_of(handle));
}

std::filesystem::path link_end(std::filesystem::path const& path)
{
    if (reserved_path_problem(path))
        return path;
    std::filesystem::path end = path;
    for (int hop = 0; hop < 40; ++hop) {
        auto next = link_text(end);
        if (!next)
            break;
        end = next->is_absolute() ? *next : end.parent_path() / *next;
    }
    // Wine shows a POSIX link as the file it names, never as a reparse point: the handle's final name tells, when
    // it leaves the folder that holds the name or is another name in it.
    auto const final = resolved_path(end);
    if (!final)
        return end;
    auto const folder = resolved_path(end.has_parent_path() ? end.parent_path() : std::filesystem::path("."));
    if (folder && final->parent_path() == *folder && same_name(final->filename(), end.filename()))
        return end;
    return *final;
}

} // namespace quillon::platform
