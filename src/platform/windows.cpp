// The platform on Windows: wide-character calls throughout, so that paths reach the system as UTF-16.

#ifndef UNICODE
#define UNICODE
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif

#include "platform/errors.h"
#include "platform/files.h"
#include "platform/process.h"
#include "platform/text.h"

#include <fmt/format.h>

#include <cerrno>
#include <cstdio>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <io.h>
#include <windows.h>
#include <winioctl.h>
#include <shellapi.h>

namespace quillon::platform {

namespace {

std::string narrow(std::wstring_view text);

// The C library's text for the errors a player meets most, so that a message
// reads the same as on Linux and as the runtime's own file errors; the system's
// text for the rest.
std::string system_text(DWORD code)
{
    auto const same_as = [](std::errc error) { return std::make_error_code(error).message(); };
    switch (code) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_DRIVE:
    case ERROR_BAD_NETPATH:
    case ERROR_BAD_NET_NAME: return same_as(std::errc::no_such_file_or_directory);
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
    case ERROR_WRITE_PROTECT: return same_as(std::errc::permission_denied);
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS: return same_as(std::errc::file_exists);
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL: return same_as(std::errc::no_space_on_device);
    case ERROR_DIRECTORY: return same_as(std::errc::not_a_directory);
    case ERROR_DIR_NOT_EMPTY: return same_as(std::errc::directory_not_empty);
    case ERROR_INVALID_NAME:
    case ERROR_INVALID_PARAMETER: return same_as(std::errc::invalid_argument);
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY: return same_as(std::errc::not_enough_memory);
    default: break;
    }
    // As UTF-16, never in the ANSI code page: a French system's "Pas prêt" would reach a message as cp1252.
    wchar_t* buffer = nullptr;
    DWORD const length
        = ::FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                           nullptr, code, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
    std::string text = length ? narrow({ buffer, length }) : fmt::format("system error {}", code);
    ::LocalFree(buffer);
    // The system's texts end in a full stop and often a line break; messages add their own ending.
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == '.' || text.back() == ' '))
        text.pop_back();
    return text;
}

// UTF-8 to UTF-16. The three bytes of an encoded surrogate (WTF-8, as narrow() writes a lone one) give that
// surrogate back, so a name that is not Unicode survives the trip through text; other bytes that are not UTF-8
// become U+FFFD, one each.
std::wstring wide(std::string_view text)
{
    std::wstring out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        auto const byte = static_cast<unsigned char>(text[i]);
        std::size_t const length = byte < 0x80 ? 1
            : byte >= 0xC2 && byte < 0xE0      ? 2
            : (byte >> 4) == 0xE               ? 3
            : byte >= 0xF0 && byte < 0xF5      ? 4
                                               : 0;
        char32_t code = length <= 1 ? byte : byte & (0x7F >> length);
        bool whole = length != 0 && text.size() - i >= length;
        for (std::size_t k = 1; whole && k < length; ++k) {
            auto const next = static_cast<unsigned char>(text[i + k]);
            whole = (next >> 6) == 0x2;
            code = code << 6 | (next & 0x3F);
        }
        static constexpr char32_t SMALLEST[] = { 0, 0, 0x80, 0x800, 0x10000 };
        if (!whole || code < SMALLEST[length] || code > 0x10FFFF) {
            out += L'\xFFFD';
            ++i;
            continue;
        }
        if (code >= 0x10000) {
            out += wchar_t(0xD800 + ((code - 0x10000) >> 10));
            out += wchar_t(0xDC00 + ((code - 0x10000) & 0x3FF));
        } else {
            out += wchar_t(code);
        }
        i += length;
    }
    return out;
}

// UTF-16 to UTF-8, a lone surrogate written as the three bytes of its code point (WTF-8): text that is not
// valid UTF-8, as the bytes of a POSIX name that is not Unicode are, so that the same checks refuse it.
std::string narrow(std::wstring_view text)
{
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        char32_t code = char32_t(text[i]);
        if (code >= 0xD800 && code < 0xDC00 && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] < 0xE000)
            code = 0x10000 + ((code - 0xD800) << 10) + (char32_t(text[++i]) - 0xDC00);
        if (code < 0x80) {
            out += char(code);
        } else if (code < 0x800) {
            out += char(0xC0 | code >> 6);
            out += char(0x80 | (code & 0x3F));
        } else if (code < 0x10000) {
            out += char(0xE0 | code >> 12);
            out += char(0x80 | (code >> 6 & 0x3F));
            out += char(0x80 | (code & 0x3F));
        } else {
            out += char(0xF0 | code >> 18);
            out += char(0x80 | (code >> 12 & 0x3F));
            out += char(0x80 | (code >> 6 & 0x3F));
            out += char(0x80 | (code & 0x3F));
        }
    }
    return out;
}

HANDLE as_handle(std::intptr_t handle) { return reinterpret_cast<HANDLE>(handle); }

class Handle {
public:
    explicit Handle(HANDLE handle)
        : m_handle(handle)
    {
    }
    Handle(Handle const&) = delete;
    Handle& operator=(Handle const&) = delete;
    ~Handle() { close(); }
    HANDLE get() const { return m_handle; }
    bool valid() const { return m_handle != INVALID_HANDLE_VALUE; }
    HANDLE release()
    {
        HANDLE const handle = m_handle;
        m_handle = INVALID_HANDLE_VALUE;
        return handle;
    }
    bool close()
    {
        bool const closed = !valid() || ::CloseHandle(m_handle);
        m_handle = INVALID_HANDLE_VALUE;
        return closed;
    }

private:
    HANDLE m_handle;
};

bool missing(DWORD code)
{
    return code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND || code == ERROR_INVALID_NAME
        || code == ERROR_BAD_NETPATH;
}

FileIdentity identity_of(BY_HANDLE_FILE_INFORMATION const& info)
{
    return { uint64_t(info.dwVolumeSerialNumber), (uint64_t(info.nFileIndexHigh) << 32) | info.nFileIndexLow };
}

// Whether the open handle is a file on a disk, not a folder, device, pipe or link; its details when it is.
std::optional<BY_HANDLE_FILE_INFORMATION> regular(HANDLE handle)
{
    if (::GetFileType(handle) != FILE_TYPE_DISK)
        return std::nullopt;
    BY_HANDLE_FILE_INFORMATION info {};
    if (!::GetFileInformationByHandle(handle, &info))
        return std::nullopt;
    if (info.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DEVICE))
        return std::nullopt;
    return info;
}

constexpr DWORD SHARE_ALL = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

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
    Handle handle(::CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES, SHARE_ALL, nullptr, OPEN_EXISTING,
                                FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    BY_HANDLE_FILE_INFORMATION info {};
    if (!handle.valid() || !::GetFileInformationByHandle(handle.get(), &info)
        || !(info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT))
        return std::nullopt;
    alignas(ULONG) BYTE buffer[MAXIMUM_REPARSE_DATA_BUFFER_SIZE];
    DWORD got = 0;
    if (!::DeviceIoControl(handle.get(), FSCTL_GET_REPARSE_POINT, nullptr, 0, buffer, sizeof buffer, &got, nullptr))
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

// Text and paths.

std::filesystem::path path_from_utf8(std::string_view text) { return std::filesystem::path(wide(text)); }

std::string utf8(std::filesystem::path const& path) { return narrow(path.native()); }

std::optional<std::string> reserved_path_problem(std::filesystem::path const& path)
{
    return windows_path_problem(utf8(path));
}

char32_t lower_case(char32_t code)
{
    // Letters outside the Basic Multilingual Plane have no case Windows maps one at a time.
    if (code >= 0x10000 || (code >= 0xD800 && code < 0xE000))
        return code;
    wchar_t letter = wchar_t(code);
    ::CharLowerBuffW(&letter, 1);
    return char32_t(letter);
}

// Files.

Expected<ReadFile, OpenFailure> ReadFile::open(std::filesystem::path const& path, Links links)
{
    if (auto problem = reserved_path_problem(path))
        return Unexpected(OpenFailure { OpenFailure::Kind::NotRegular, *problem });
    DWORD const flags = FILE_ATTRIBUTE_NORMAL | (links == Links::Refused ? FILE_FLAG_OPEN_REPARSE_POINT : 0);
    Handle handle(::CreateFileW(path.c_str(), GENERIC_READ, SHARE_ALL, nullptr, OPEN_EXISTING, flags, nullptr));
    if (!handle.valid()) {
        DWORD const code = ::GetLastError();
        if (missing(code))
            return Unexpected(OpenFailure { OpenFailure::Kind::Missing, system_text(code) });
        // A folder cannot be opened as a file.
        if (code == ERROR_ACCESS_DENIED) {
            DWORD const attributes = ::GetFileAttributesW(path.c_str());
            if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY))
                return Unexpected(OpenFailure { OpenFailure::Kind::NotRegular, "not a regular file" });
        }
        return Unexpected(OpenFailure { OpenFailure::Kind::Other, system_text(code) });
    }
    auto info = regular(handle.get());
    if (!info)
        return Unexpected(OpenFailure { OpenFailure::Kind::NotRegular, "not a regular file" });
    ReadFile file(reinterpret_cast<std::intptr_t>(handle.release()));
    file.m_size = (uint64_t(info->nFileSizeHigh) << 32) | info->nFileSizeLow;
    file.m_identity = identity_of(*info);
    return file;
}

ReadFile::ReadFile(ReadFile&& other) noexcept
    : m_handle(other.m_handle)
    , m_size(other.m_size)
    , m_identity(other.m_identity)
{
    other.m_handle = reinterpret_cast<std::intptr_t>(INVALID_HANDLE_VALUE);
}

ReadFile& ReadFile::operator=(ReadFile&& other) noexcept
{
    if (this != &other) {
        if (as_handle(m_handle) != INVALID_HANDLE_VALUE)
            ::CloseHandle(as_handle(m_handle));
        m_handle = other.m_handle;
        m_size = other.m_size;
        m_identity = other.m_identity;
        other.m_handle = reinterpret_cast<std::intptr_t>(INVALID_HANDLE_VALUE);
    }
    return *this;
}

ReadFile::~ReadFile()
{
    if (as_handle(m_handle) != INVALID_HANDLE_VALUE)
        ::CloseHandle(as_handle(m_handle));
}

Result<std::size_t> ReadFile::read(std::span<uint8_t> out)
{
    DWORD got = 0;
    DWORD const wanted = DWORD(std::min<std::size_t>(out.size(), 1u << 30));
    if (!::ReadFile(as_handle(m_handle), out.data(), wanted, &got, nullptr))
        return fail(system_text(::GetLastError()));
    return std::size_t(got);
}

int ReadFile::release_descriptor()
{
    HANDLE const handle = as_handle(m_handle);
    m_handle = reinterpret_cast<std::intptr_t>(INVALID_HANDLE_VALUE);
    int const descriptor = ::_open_osfhandle(reinterpret_cast<intptr_t>(handle), _O_RDONLY | _O_BINARY);
    if (descriptor < 0)
        ::CloseHandle(handle);
    return descriptor;
}

void close_descriptor(int descriptor)
{
    if (descriptor >= 0)
        ::_close(descriptor);
}

Result<FileIdentity> regular_file_identity(std::filesystem::path const& path)
{
    if (auto problem = reserved_path_problem(path))
        return fail(*problem);
    Handle handle(::CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES, SHARE_ALL, nullptr, OPEN_EXISTING,
                                FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    if (!handle.valid())
        return fail(system_text(::GetLastError()));
    auto info = regular(handle.get());
    if (!info)
        return fail("not a regular file");
    return identity_of(*info);
}

Result<std::filesystem::path> resolved_path(std::filesystem::path const& path)
{
    if (auto problem = reserved_path_problem(path))
        return fail(*problem);
    // Folders open only with backup semantics; the name comes from the handle, so every link and junction on
    // the way is resolved.
    Handle handle(::CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES, SHARE_ALL, nullptr, OPEN_EXISTING,
                                FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    if (!handle.valid())
        return fail(system_text(::GetLastError()));
    return final_name(handle.get());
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

Result<void> write_file(std::filesystem::path const& path, std::span<uint8_t const> bytes, Flush flush)
{
    if (auto problem = reserved_path_problem(path))
        return fail(*problem);
    Handle handle(::CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr,
                                CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!handle.valid())
        return fail(system_text(::GetLastError()));
    if (::GetFileType(handle.get()) != FILE_TYPE_DISK)
        return fail("not a regular file");
    while (!bytes.empty()) {
        DWORD wrote = 0;
        DWORD const chunk = DWORD(std::min<std::size_t>(bytes.size(), 1u << 30));
        if (!::WriteFile(handle.get(), bytes.data(), chunk, &wrote, nullptr))
            return fail(system_text(::GetLastError()));
        bytes = bytes.subspan(wrote);
    }
    if (flush == Flush::ToDisk && !::FlushFileBuffers(handle.get()))
        return fail(system_text(::GetLastError()));
    if (!handle.close())
        return fail(system_text(::GetLastError()));
    return {};
}

Result<void> move_replacing(std::filesystem::path const& from, std::filesystem::path const& to)
{
    if (auto problem = reserved_path_problem(to))
        return fail(*problem);
    // Windows refuses to replace a file while another handle has it open (a reader, another replace under way, a
    // virus scanner), which passes: the move is tried again for a while. A folder or a read-only file in the way
    // never passes.
    ULONGLONG const give_up = ::GetTickCount64() + 2000;
    for (;;) {
        // Write-through: the move is on the disk when the call returns, after the bytes flushed before it.
        if (::MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
            return {};
        DWORD const code = ::GetLastError();
        DWORD const in_the_way = ::GetFileAttributesW(to.c_str());
        bool const lasting = in_the_way != INVALID_FILE_ATTRIBUTES
            && (in_the_way & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY));
        if ((code != ERROR_ACCESS_DENIED && code != ERROR_SHARING_VIOLATION) || lasting || ::GetTickCount64() > give_up)
            return fail(system_text(code));
        ::Sleep(1);
    }
}

std::FILE* open_stdio(std::filesystem::path const& path, char const* mode)
{
    if (reserved_path_problem(path)) {
        errno = EINVAL;
        return nullptr;
    }
    return ::_wfopen(path.c_str(), wide(mode).c_str());
}

Expected<std::FILE*, CreateFailure> create_file(std::filesystem::path const& path, Creation creation)
{
    if (auto problem = reserved_path_problem(path))
        return Unexpected(CreateFailure { false, *problem });
    Handle handle(::CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr,
                                creation == Creation::New ? CREATE_NEW : CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                                nullptr));
    if (!handle.valid()) {
        DWORD const code = ::GetLastError();
        return Unexpected(
            CreateFailure { code == ERROR_FILE_EXISTS || code == ERROR_ALREADY_EXISTS, system_text(code) });
    }
    int const descriptor = ::_open_osfhandle(reinterpret_cast<intptr_t>(handle.get()), _O_WRONLY | _O_BINARY);
    if (descriptor < 0)
        return Unexpected(CreateFailure { false, "could not open the file for writing" });
    handle.release();
    std::FILE* file = ::_fdopen(descriptor, "wb");
    if (!file) {
        ::_close(descriptor);
        std::error_code ignored;
        std::filesystem::remove(path, ignored);
        return Unexpected(CreateFailure { false, "could not open the file for writing" });
    }
    return file;
}

namespace {

// The path as Windows takes it past 260 characters: whole, behind the "\\?\" prefix that lifts the old limit.
// The prefix also turns off the system's rewriting, so slashes, "." and ".." are resolved here first.
std::wstring long_form(std::filesystem::path const& path)
{
    std::wstring const& given = path.native();
    if (given.starts_with(L"\\\\?\\"))
        return given;
    std::wstring full(given.size() + MAX_PATH, L'\0');
    for (;;) {
        DWORD const length = ::GetFullPathNameW(given.c_str(), DWORD(full.size()), full.data(), nullptr);
        if (length == 0)
            return given;
        if (length < full.size()) {
            full.resize(length);
            break;
        }
        full.resize(length + 1);
    }
    if (full.starts_with(L"\\\\"))
        return full[2] == L'.' || full[2] == L'?' ? full : L"\\\\?\\UNC\\" + full.substr(2);
    if (full.size() >= 3 && full[1] == L':' && full[2] == L'\\')
        return L"\\\\?\\" + full;
    return full;
}

} // namespace

Result<std::vector<DirectoryEntry>> list_directory(std::filesystem::path const& folder)
{
    if (folder.empty())
        return fail(system_text(ERROR_PATH_NOT_FOUND));
    if (auto problem = reserved_path_problem(folder))
        return fail(*problem);
    std::wstring const whole = long_form(folder);
    // A file in the folder's place is no empty folder.
    DWORD const attributes = ::GetFileAttributesW(whole.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES)
        return fail(system_text(::GetLastError()));
    if (!(attributes & FILE_ATTRIBUTE_DIRECTORY))
        return fail(system_text(ERROR_DIRECTORY));
    std::wstring const pattern = whole + (whole.ends_with(L'\\') ? L"*" : L"\\*");
    WIN32_FIND_DATAW found {};
    HANDLE const search
        = ::FindFirstFileExW(pattern.c_str(), FindExInfoBasic, &found, FindExSearchNameMatch, nullptr, 0);
    std::vector<DirectoryEntry> entries;
    if (search == INVALID_HANDLE_VALUE) {
        DWORD const code = ::GetLastError();
        // A drive's root has no "." or "..": nothing found is an empty folder.
        if (code == ERROR_FILE_NOT_FOUND)
            return entries;
        return fail(system_text(code));
    }
    struct Closer {
        HANDLE search;
        ~Closer() { ::FindClose(search); }
    } const closer { search };
    do {
        std::wstring_view const name = found.cFileName;
        if (name == L"." || name == L"..")
            continue;
        DWORD const kind = found.dwFileAttributes;
        // Other reparse points (cloud placeholders, deduplicated files) are the files and folders they stand for.
        bool const link = (kind & FILE_ATTRIBUTE_REPARSE_POINT)
            && (found.dwReserved0 == IO_REPARSE_TAG_SYMLINK || found.dwReserved0 == IO_REPARSE_TAG_MOUNT_POINT);
        using Kind = DirectoryEntry::Kind;
        entries.push_back({ std::filesystem::path(name),
                            link                                    ? Kind::Link
                                : (kind & FILE_ATTRIBUTE_DIRECTORY) ? Kind::Folder
                                : (kind & FILE_ATTRIBUTE_DEVICE)    ? Kind::Other
                                                                    : Kind::Regular });
    } while (::FindNextFileW(search, &found));
    if (DWORD const code = ::GetLastError(); code != ERROR_NO_MORE_FILES)
        return fail(system_text(code));
    return entries;
}

Result<void> remove_path(std::filesystem::path const& path)
{
    if (auto problem = reserved_path_problem(path))
        return fail(*problem);
    std::wstring const whole = long_form(path);
    DWORD const attributes = ::GetFileAttributesW(whole.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES)
        return fail(system_text(::GetLastError()));
    // A link to a folder is removed as a folder, which leaves what it leads to.
    bool const removed
        = attributes & FILE_ATTRIBUTE_DIRECTORY ? ::RemoveDirectoryW(whole.c_str()) : ::DeleteFileW(whole.c_str());
    if (!removed)
        return fail(system_text(::GetLastError()));
    return {};
}

Expected<FileLock, LockFailure> FileLock::take(std::filesystem::path const& path)
{
    if (auto problem = reserved_path_problem(path))
        return Unexpected(LockFailure { false, *problem });
    Handle handle(::CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, SHARE_ALL, nullptr, OPEN_ALWAYS,
                                FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    if (!handle.valid())
        return Unexpected(LockFailure { false, system_text(::GetLastError()) });
    if (!regular(handle.get()))
        return Unexpected(LockFailure { false, "not a regular file" });
    // The lock belongs to the handle: a second handle in this process is refused too, and the system lets go
    // when the handle closes or the process ends.
    OVERLAPPED at {};
    if (!::LockFileEx(handle.get(), LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &at)) {
        DWORD const code = ::GetLastError();
        if (code == ERROR_LOCK_VIOLATION || code == ERROR_IO_PENDING)
            return Unexpected(LockFailure { true, "already locked" });
        return Unexpected(LockFailure { false, system_text(code) });
    }
    return FileLock(reinterpret_cast<std::intptr_t>(handle.release()));
}

FileLock::FileLock(FileLock&& other) noexcept
    : m_handle(other.m_handle)
{
    other.m_handle = reinterpret_cast<std::intptr_t>(INVALID_HANDLE_VALUE);
}

FileLock& FileLock::operator=(FileLock&& other) noexcept
{
    if (this != &other) {
        if (as_handle(m_handle) != INVALID_HANDLE_VALUE)
            ::CloseHandle(as_handle(m_handle));
        m_handle = other.m_handle;
        other.m_handle = reinterpret_cast<std::intptr_t>(INVALID_HANDLE_VALUE);
    }
    return *this;
}

// Closing the handle lets go of the lock.
FileLock::~FileLock()
{
    if (as_handle(m_handle) != INVALID_HANDLE_VALUE)
        ::CloseHandle(as_handle(m_handle));
}

// The process.

System system() { return System::Windows; }

char const* os_name() { return "windows"; }

char const* arch_name()
{
#if defined(__x86_64__) || defined(_M_X64)
    return "x86_64";
#elif defined(__aarch64__) || defined(_M_ARM64)
    return "aarch64";
#else
    return "unknown";
#endif
}

std::vector<std::string> arguments(int argc, char** argv)
{
    // The narrow argv is in the ANSI code page; the wide command line has every letter.
    int count = 0;
    LPWSTR* wide_arguments = ::CommandLineToArgvW(::GetCommandLineW(), &count);
    std::vector<std::string> out;
    if (!wide_arguments) {
        for (int i = 1; i < argc; ++i)
            out.emplace_back(argv[i]);
        return out;
    }
    for (int i = 1; i < count; ++i)
        out.push_back(narrow(wide_arguments[i]));
    ::LocalFree(wide_arguments);
    return out;
}

std::optional<std::string> environment_variable(char const* name)
{
    wchar_t const* value = ::_wgetenv(wide(name).c_str());
    if (!value)
        return std::nullopt;
    return narrow(value);
}

std::optional<std::filesystem::path> executable_path()
{
    std::wstring name(MAX_PATH, L'\0');
    for (int tries = 0; tries < 8; ++tries) {
        DWORD const length = ::GetModuleFileNameW(nullptr, name.data(), DWORD(name.size()));
        if (length == 0)
            return std::nullopt;
        if (length < name.size()) {
            name.resize(length);
            return std::filesystem::path(name);
        }
        name.resize(name.size() * 2);
    }
    return std::nullopt;
}

long process_id() { return long(::GetCurrentProcessId()); }

bool process_runs(long pid)
{
    HANDLE process = ::OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, DWORD(pid));
    if (!process)
        return ::GetLastError() != ERROR_INVALID_PARAMETER;
    DWORD code = 0;
    bool const runs = !::GetExitCodeProcess(process, &code) || code == STILL_ACTIVE;
    ::CloseHandle(process);
    return runs;
}

void set_up_console()
{
    ::SetConsoleOutputCP(CP_UTF8);
    ::SetConsoleCP(CP_UTF8);
    // Lines end in "\n" alone, as on Linux, so what the program writes to a file
    // or pipe is the same bytes on both systems.
    ::_setmode(::_fileno(stdout), _O_BINARY);
    ::_setmode(::_fileno(stderr), _O_BINARY);
    // The error stream is written the moment a message is, as on Linux, so that
    // messages and output shared by one file or pipe come in the order written.
    std::setvbuf(stderr, nullptr, _IONBF, 0);
}

// SDL hands window titles to Windows as UTF-16 itself.
void use_utf8_locale() { }

void name_thread(char const* name)
{
    // Windows 10 1607 and later; older systems simply show no name.
    using SetDescription = HRESULT(WINAPI*)(HANDLE, PCWSTR);
    HMODULE kernel = ::GetModuleHandleW(L"kernel32.dll");
    auto set = kernel
        ? reinterpret_cast<SetDescription>(reinterpret_cast<void*>(::GetProcAddress(kernel, "SetThreadDescription")))
        : nullptr;
    if (set)
        set(::GetCurrentThread(), wide(name).c_str());
}

namespace {

// This process's environment with `changes` made, as CreateProcessW takes it. Names match in any case, as
// Windows matches them.
std::wstring environment_block(EnvironmentChanges const& changes)
{
    std::vector<std::wstring> entries;
    wchar_t* const current = ::GetEnvironmentStringsW();
    for (wchar_t const* at = current; at && *at; at += std::wcslen(at) + 1)
        entries.emplace_back(at);
    ::FreeEnvironmentStringsW(current);
    for (auto const& [name, value] : changes) {
        std::wstring const key = wide(name) + L"=";
        std::erase_if(entries, [&](std::wstring const& entry) {
            return entry.size() >= key.size() && ::_wcsnicmp(entry.c_str(), key.c_str(), key.size()) == 0;
        });
        if (value && !value->empty())
            entries.push_back(key + wide(*value));
    }
    std::wstring block;
    for (auto const& entry : entries)
        block += entry + L'\0';
    block += L'\0';
    return block;
}

HANDLE null_device(DWORD access)
{
    SECURITY_ATTRIBUTES inherit { sizeof inherit, nullptr, TRUE };
    return ::CreateFileW(L"NUL", access, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit, OPEN_EXISTING, 0, nullptr);
}

// An inheritable copy of one of this process's standard handles; NUL where it has none.
HANDLE inheritable_copy(DWORD standard)
{
    HANDLE const own = ::GetStdHandle(standard);
    HANDLE copy = nullptr;
    if (own && own != INVALID_HANDLE_VALUE
        && ::DuplicateHandle(::GetCurrentProcess(), own, ::GetCurrentProcess(), &copy, 0, TRUE, DUPLICATE_SAME_ACCESS))
        return copy;
    return null_device(GENERIC_WRITE);
}

std::string read_all(HANDLE from, std::size_t limit)
{
    std::string out;
    char buffer[4096];
    DWORD got = 0;
    while (::ReadFile(from, buffer, sizeof buffer, &got, nullptr) && got > 0)
        out.append(buffer, std::min(std::size_t(got), limit - std::min(limit, out.size())));
    return out;
}

// A program named without a folder, looked for in the PATH's folders only: CreateProcessW on its own would try
// this program's folder and the current folder first, where a file of that name is not the one meant.
std::optional<std::filesystem::path> find_on_path(std::filesystem::path const& program)
{
    if (program.has_parent_path())
        return program;
    DWORD const size = ::GetEnvironmentVariableW(L"PATH", nullptr, 0);
    std::wstring path(size, L'\0');
    path.resize(size ? ::GetEnvironmentVariableW(L"PATH", path.data(), size) : 0);
    std::vector<std::wstring> names { program.native() };
    if (!program.has_extension())
        names = { program.native() + L".exe", program.native() + L".com" };
    std::wstring_view rest = path;
    while (!rest.empty()) {
        std::size_t const end = std::min(rest.find(L';'), rest.size());
        std::wstring folder(rest.substr(0, end));
        rest.remove_prefix(std::min(end + 1, rest.size()));
        std::erase(folder, L'"');
        if (folder.empty())
            continue;
        for (auto const& name : names) {
            std::filesystem::path const candidate = std::filesystem::path(folder) / name;
            DWORD const attributes = ::GetFileAttributesW(candidate.c_str());
            if (attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY))
                return candidate;
        }
    }
    return std::nullopt;
}

// The exit code of a program this process ended, told apart from the same code given by the program itself
// only by kill() having been called.
constexpr UINT KILLED = 0xDEAD;

} // namespace

std::string error_text(std::error_code const& error)
{
    if (error.category() == std::system_category())
        return system_text(DWORD(error.value()));
    return error.message();
}

Result<Process> Process::start(std::filesystem::path const& program, std::vector<std::string> const& arguments,
                               StartOptions const& options)
{
    std::optional<std::filesystem::path> const found = find_on_path(program);
    if (!found)
        return fail(fmt::format("cannot start {}: {}", utf8(program), system_text(ERROR_FILE_NOT_FOUND)));
    std::vector<std::string> words { utf8(program) };
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::wstring command = wide(windows_command_line(words));
    std::wstring environment = environment_block(options.changes);
    std::wstring const& folder = options.folder.native();
    auto cannot
        = [&] { return fail(fmt::format("cannot start {}: {}", utf8(program), system_text(::GetLastError()))); };

    Process process;
    // The program's ends of its streams, which this process closes once the program has them.
    struct Ends {
        HANDLE in = INVALID_HANDLE_VALUE, out = INVALID_HANDLE_VALUE, err = INVALID_HANDLE_VALUE;
        ~Ends()
        {
            for (HANDLE handle : { in, out, err })
                if (handle && handle != INVALID_HANDLE_VALUE)
                    ::CloseHandle(handle);
        }
    } ends;
    auto lead = [&](Stream stream, DWORD standard, HANDLE& child_end, std::intptr_t& read_end) {
        switch (stream) {
        case Stream::Piped: {
            SECURITY_ATTRIBUTES inherit { sizeof inherit, nullptr, TRUE };
            HANDLE read = nullptr;
            if (!::CreatePipe(&read, &child_end, &inherit, 0))
                return false;
            ::SetHandleInformation(read, HANDLE_FLAG_INHERIT, 0);
            read_end = reinterpret_cast<std::intptr_t>(read);
            return true;
        }
        case Stream::Null: child_end = null_device(GENERIC_WRITE); break;
        case Stream::Inherited:
        case Stream::ToOutput: child_end = inheritable_copy(standard); break;
        }
        return child_end != INVALID_HANDLE_VALUE;
    };
    ends.in = null_device(GENERIC_READ);
    if (ends.in == INVALID_HANDLE_VALUE || !lead(options.output, STD_OUTPUT_HANDLE, ends.out, process.m_output))
        return cannot();
    if (options.errors != Stream::ToOutput && !lead(options.errors, STD_ERROR_HANDLE, ends.err, process.m_errors))
        return cannot();
    HANDLE const errors = options.errors == Stream::ToOutput ? ends.out : ends.err;

    // Only these handles pass to the program: a pipe another thread opens meanwhile for a program of its own must
    // not stay open in this one, or its reader would wait for this program's end.
    std::vector<HANDLE> passed { ends.in, ends.out };
    if (errors != ends.out)
        passed.push_back(errors);
    if (options.inherited) {
        HANDLE const handle = reinterpret_cast<HANDLE>(*options.inherited);
        ::SetHandleInformation(handle, HANDLE_FLAG_INHERIT, HANDLE_FLAG_INHERIT);
        passed.push_back(handle);
    }
    SIZE_T size = 0;
    ::InitializeProcThreadAttributeList(nullptr, 1, 0, &size);
    std::vector<unsigned char> storage(size);
    auto* const attributes = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(storage.data());
    if (!::InitializeProcThreadAttributeList(attributes, 1, 0, &size))
        return cannot();
    STARTUPINFOEXW startup {};
    startup.StartupInfo.cb = sizeof startup;
    startup.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
    startup.StartupInfo.hStdInput = ends.in;
    startup.StartupInfo.hStdOutput = ends.out;
    startup.StartupInfo.hStdError = errors;
    startup.lpAttributeList = attributes;
    PROCESS_INFORMATION started {};
    bool const created = ::UpdateProcThreadAttribute(attributes, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, passed.data(),
                                                     passed.size() * sizeof(HANDLE), nullptr, nullptr)
        && ::CreateProcessW(found->c_str(), command.data(), nullptr, nullptr, TRUE,
                            CREATE_UNICODE_ENVIRONMENT | CREATE_NO_WINDOW | EXTENDED_STARTUPINFO_PRESENT,
                            environment.data(), folder.empty() ? nullptr : folder.c_str(), &startup.StartupInfo,
                            &started);
    DWORD const code = ::GetLastError();
    ::DeleteProcThreadAttributeList(attributes);
    if (!created) {
        ::SetLastError(code);
        return cannot();
    }
    ::CloseHandle(started.hThread);
    process.m_id = long(started.dwProcessId);
    process.m_process = reinterpret_cast<std::intptr_t>(started.hProcess);
    return process;
}

void Process::close()
{
    if (m_id > 0 && !m_waited) {
        kill();
        wait();
    }
    for (std::intptr_t* handle : { &m_process, &m_output, &m_errors })
        if (*handle != -1)
            ::CloseHandle(as_handle(std::exchange(*handle, -1)));
}

ProgramOutput Process::read_to_end(std::size_t limit)
{
    ProgramOutput output;
    // Both at once: a program that fills one pipe while the other is read would wait for ever.
    std::thread errors;
    if (m_errors != -1)
        errors = std::thread([&] { output.err = read_all(as_handle(m_errors), limit); });
    if (m_output != -1)
        output.out = read_all(as_handle(m_output), limit);
    if (errors.joinable())
        errors.join();
    return output;
}

std::optional<int> Process::wait()
{
    if (!m_waited && m_process != -1) {
        ::WaitForSingleObject(as_handle(m_process), INFINITE);
        DWORD code = 0;
        bool const known = ::GetExitCodeProcess(as_handle(m_process), &code);
        m_waited = true;
        if (known && !(m_killed && code == KILLED))
            m_code = int(code);
    }
    return m_code;
}

void Process::kill()
{
    if (m_process != -1 && !m_waited) {
        ::TerminateProcess(as_handle(m_process), KILLED);
        m_killed = true;
    }
}

std::optional<std::string> cpu_info()
{
    wchar_t name[256] {};
    DWORD size = sizeof name;
    if (::RegGetValueW(HKEY_LOCAL_MACHINE, L"HARDWARE\\DESCRIPTION\\System\\CentralProcessor\\0",
                       L"ProcessorNameString", RRF_RT_REG_SZ, nullptr, name, &size)
        != ERROR_SUCCESS)
        return std::nullopt;
    return fmt::format("model name\t: {}\n", narrow(name));
}

namespace {

// The console's events arrive on a thread of their own. Each asks what a request to terminate asks: the window
// loop's handler (SDL's) turns it into a quit, which saves; without one the C runtime ends the program.
BOOL WINAPI console_event(DWORD event)
{
    switch (event) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT: std::raise(SIGTERM); return TRUE;
    case CTRL_CLOSE_EVENT:
    case CTRL_LOGOFF_EVENT:
    case CTRL_SHUTDOWN_EVENT:
        std::raise(SIGTERM);
        // Windows ends the process once this returns: wait for the loop to save and leave main, which ends the
        // process from there (Windows gives up waiting after a few seconds).
        ::Sleep(30'000);
        return TRUE;
    default: return FALSE;
    }
}

} // namespace

void route_close_requests()
{
    static std::once_flag once;
    std::call_once(once, [] { ::SetConsoleCtrlHandler(console_event, TRUE); });
}

} // namespace quillon::platform

namespace quillon::platform {

// A move written through (move_replacing) is on the disk when it returns.
Result<void> flush_folder(std::filesystem::path const&) { return {}; }

} // namespace quillon::platform
