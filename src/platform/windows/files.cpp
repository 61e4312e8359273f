// Files on Windows.

#include "platform/windows/system.h"

#include "platform/errors.h"
#include "platform/output.h"
#include "platform/text.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <system_error>
#include <utility>

#include <fcntl.h>
#include <io.h>

namespace quillon::platform {

using windows::as_handle;
using windows::handle_of;
using windows::narrow;
using windows::system_text;
using windows::wide;

using windows::identity_of;
using windows::long_path;
using windows::regular;
using windows::SHARE_ALL;

// Closing a handle that is not valid counts as success, so a second call returns true without
// closing anything; the value is reset to NONE whether or not CloseHandle succeeds.
bool SystemHandle::close()
{
    bool const closed = !valid() || ::CloseHandle(as_handle(m_value));
    m_value = NONE;
    return closed;
}

namespace {

// The error codes that mean nothing stands at the name. ERROR_INVALID_NAME is one of them, so a
// name the system refuses to parse is reported as missing rather than as a failure, both by
// ReadFile::open and by path_kind.
bool missing(DWORD code)
{
    return code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND || code == ERROR_INVALID_NAME
        || code == ERROR_BAD_NETPATH;
}

} // namespace

Expected<ReadFile, OpenFailure> ReadFile::open(std::filesystem::path const& path, Links links)
{
    if (auto problem = reserved_path_problem(path))
        return Unexpected(OpenFailure { OpenFailure::Kind::NotRegular, *problem });
    // With Links::Refused, FILE_FLAG_OPEN_REPARSE_POINT opens a link itself rather than what it
    // leads to, so the check on the handle below judges the link and not its target.
    DWORD const flags = FILE_ATTRIBUTE_NORMAL | (links == Links::Refused ? FILE_FLAG_OPEN_REPARSE_POINT : 0);
    std::wstring const whole = long_path(path);
    SystemHandle handle
        = windows::owned(::CreateFileW(whole.c_str(), GENERIC_READ, SHARE_ALL, nullptr, OPEN_EXISTING, flags, nullptr));
    if (!handle.valid()) {
        // The code is read at once, since any later system call may overwrite the thread's last
        // error.
        DWORD const code = ::GetLastError();
        if (missing(code))
            return Unexpected(OpenFailure { OpenFailure::Kind::Missing, system_text(code) });
        // A folder cannot be opened as a file.
        if (code == ERROR_ACCESS_DENIED) {
            // Access denied comes both from a real refusal and from a folder, and the attributes
            // tell the two apart. If they cannot be read either, the failure stays Other with the
            // system's text.
            DWORD const attributes = ::GetFileAttributesW(whole.c_str());
            if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY))
                return Unexpected(OpenFailure { OpenFailure::Kind::NotRegular, "not a regular file" });
        }
        return Unexpected(OpenFailure { OpenFailure::Kind::Other, system_text(code) });
    }
    // Empty when the open entry is not a regular file, which is reported as NotRegular just as a
    // folder is.
    auto info = regular(handle_of(handle));
    if (!info)
        return Unexpected(OpenFailure { OpenFailure::Kind::NotRegular, "not a regular file" });
    ReadFile file(std::move(handle));
    // The size arrives as two 32-bit halves: a high part of 1 and a low part of 16 give 4294967312
    // bytes.
    file.m_size = (uint64_t(info->nFileSizeHigh) << 32) | info->nFileSizeLow;
    file.m_identity = identity_of(*info);
    return file;
}

// A single ReadFile call, which may return fewer bytes than asked and returns 0 at the end of the
// file, so callers loop until they have what they need.
Result<std::size_t> ReadFile::read(std::span<uint8_t> out)
{
    DWORD got = 0;
    // The request is capped at 1 GiB so that the count fits a DWORD: a 5 GiB span is filled at
    // most 1073741824 bytes at a time.
    DWORD const wanted = DWORD(std::min<std::size_t>(out.size(), 1u << 30));
    if (!::ReadFile(handle_of(m_handle), out.data(), wanted, &got, nullptr))
        return fail(system_text(::GetLastError()));
    return std::size_t(got);
}

// Ownership of the handle passes to the C runtime, and closing the descriptor afterwards closes
// the handle. If no descriptor can be made, the handle is closed here and the negative result is
// returned.
int ReadFile::release_descriptor()
{
    HANDLE const handle = as_handle(m_handle.release());
    int const descriptor = ::_open_osfhandle(reinterpret_cast<intptr_t>(handle), _O_RDONLY | _O_BINARY);
    if (descriptor < 0)
        ::CloseHandle(handle);
    return descriptor;
}

void close_descriptor(int descriptor)
{
    // A negative descriptor is ignored, so a failed result of release_descriptor can be passed
    // here as it is.
    if (descriptor >= 0)
        ::_close(descriptor);
}

namespace {

// The entry at `path` (links followed), open only to read what the system keeps of it.
Result<SystemHandle> open_attributes(std::filesystem::path const& path)
{
    if (auto problem = reserved_path_problem(path))
        return fail(*problem);
    // FILE_READ_ATTRIBUTES asks for no access to the contents, and FILE_FLAG_BACKUP_SEMANTICS is
    // what lets CreateFileW open a folder as well as a file.
    SystemHandle handle = windows::owned(::CreateFileW(long_path(path).c_str(), FILE_READ_ATTRIBUTES, SHARE_ALL,
                                                       nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    if (!handle.valid())
        return fail(system_text(::GetLastError()));
    return handle;
}

} // namespace

// Links are followed. A folder, a device or anything else the check rejects fails with "not a
// regular file".
Result<FileIdentity> regular_file_identity(std::filesystem::path const& path)
{
    SystemHandle const handle = TRY(open_attributes(path));
    auto info = regular(handle_of(handle));
    if (!info)
        return fail("not a regular file");
    return identity_of(*info);
}

namespace {

// Writes all of `bytes` to the open file and closes it.
Result<void> fill(SystemHandle handle, std::span<uint8_t const> bytes, Flush flush)
{
    // A name can open a pipe or a device such as the console. Only a disk file is written, and the
    // bytes are refused before any of them are sent.
    if (::GetFileType(handle_of(handle)) != FILE_TYPE_DISK)
        return fail("not a regular file");
    // WriteFile may take fewer bytes than offered, so the span moves past what was written and the
    // loop goes on until it is empty.
    while (!bytes.empty()) {
        DWORD wrote = 0;
        DWORD const chunk = DWORD(std::min<std::size_t>(bytes.size(), 1u << 30));
        if (!::WriteFile(handle_of(handle), bytes.data(), chunk, &wrote, nullptr))
            return fail(system_text(::GetLastError()));
        bytes = bytes.subspan(wrote);
    }
    // Only with Flush::ToDisk are the bytes forced out of the system's cache before the close.
    if (flush == Flush::ToDisk && !::FlushFileBuffers(handle_of(handle)))
        return fail(system_text(::GetLastError()));
    // A failed close is reported too, so success means every step up to the close succeeded.
    if (!handle.close())
        return fail(system_text(::GetLastError()));
    return {};
}

} // namespace

// CREATE_ALWAYS empties an existing file or makes a new one. Other handles may read, or rename and
// delete, while the bytes go in, but not write.
Result<void> write_file(std::filesystem::path const& path, std::span<uint8_t const> bytes, Flush flush)
{
    if (auto problem = reserved_path_problem(path))
        return fail(*problem);
    SystemHandle handle
        = windows::owned(::CreateFileW(long_path(path).c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_DELETE,
                                       nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!handle.valid())
        return fail(system_text(::GetLastError()));
    return fill(std::move(handle), bytes, flush);
}

// The flag in CreateFailure is true only when the name was already taken. A file that was created
// but could not be filled is deleted again, so a failure leaves nothing at the name; the result of
// that deletion is not checked.
Expected<void, CreateFailure> write_new_file(std::filesystem::path const& path, std::span<uint8_t const> bytes,
                                             Flush flush)
{
    if (auto problem = reserved_path_problem(path))
        return Unexpected(CreateFailure { false, *problem });
    std::wstring const whole = long_path(path);
    // CREATE_NEW fails for any name that is taken; a reparse point there is not followed.
    SystemHandle handle
        = windows::owned(::CreateFileW(whole.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr,
                                       CREATE_NEW, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    if (!handle.valid()) {
        DWORD const code = ::GetLastError();
        return Unexpected(
            CreateFailure { code == ERROR_FILE_EXISTS || code == ERROR_ALREADY_EXISTS, system_text(code) });
    }
    auto filled = fill(std::move(handle), bytes, flush);
    if (!filled) {
        ::DeleteFileW(whole.c_str());
        return Unexpected(CreateFailure { false, filled.error() });
    }
    return {};
}

// Only the target is checked against reserved names. The source must already exist under a name
// the program made.
Result<void> move_replacing(std::filesystem::path const& from, std::filesystem::path const& to)
{
    if (auto problem = reserved_path_problem(to))
        return fail(*problem);
    // Windows refuses to replace a file while another handle has it open (a reader, another replace under way, a
    // virus scanner), which passes: the move is tried again for a while. A folder or a read-only file in the way
    // never passes.
    std::wstring const source = long_path(from);
    std::wstring const target = long_path(to);
    // Attempts stop once 2000 ms have passed since the first one. GetTickCount64 counts in
    // milliseconds and does not wrap.
    ULONGLONG const give_up = ::GetTickCount64() + 2000;
    for (;;) {
        // Write-through: the move is on the disk when the call returns, after the bytes flushed before it.
        if (::MoveFileExW(source.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
            return {};
        DWORD const code = ::GetLastError();
        // The target's attributes are read after each failure to tell an obstacle that stays from
        // one that passes. A target that has disappeared counts as passing, and the move is tried
        // again.
        DWORD const in_the_way = ::GetFileAttributesW(target.c_str());
        bool const lasting = in_the_way != INVALID_FILE_ATTRIBUTES
            && (in_the_way & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY));
        // For example, a sharing violation on an ordinary file 500 ms in sleeps 1 ms and tries
        // again, while ERROR_FILE_NOT_FOUND for a missing source, or any failure with a read-only
        // file in the way, fails at once.
        if ((code != ERROR_ACCESS_DENIED && code != ERROR_SHARING_VIOLATION) || lasting || ::GetTickCount64() > give_up)
            return fail(system_text(code));
        ::Sleep(1);
    }
}

// A reserved name fails the way fopen does, with a null pointer and errno set, so callers handle
// both cases alike. The mode string is widened for _wfopen.
std::FILE* open_stdio(std::filesystem::path const& path, char const* mode)
{
    if (reserved_path_problem(path)) {
        errno = EINVAL;
        return nullptr;
    }
    return ::_wfopen(long_path(path).c_str(), wide(mode).c_str());
}

std::ofstream open_output(std::filesystem::path const& path)
{
    std::ofstream file;
    // The stream is left unopened and put into the failed state, as a failed open would leave it.
    if (reserved_path_problem(path)) {
        errno = EINVAL;
        file.setstate(std::ios::failbit);
        return file;
    }
    // The long form is wrapped back into a path so that the stream opens it by its wide name. The
    // file is always binary and truncated.
    file.open(std::filesystem::path(long_path(path)), std::ios::binary | std::ios::trunc);
    return file;
}

// Creation::New makes the file only if the name is free and does not follow a link there;
// otherwise an existing file is emptied. The returned FILE* owns the file, so fclose closes the
// descriptor and the handle with it.
Expected<std::FILE*, CreateFailure> create_file(std::filesystem::path const& path, Creation creation)
{
    if (auto problem = reserved_path_problem(path))
        return Unexpected(CreateFailure { false, *problem });
    SystemHandle handle = windows::owned(
        ::CreateFileW(long_path(path).c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr,
                      creation == Creation::New ? CREATE_NEW : CREATE_ALWAYS,
                      FILE_ATTRIBUTE_NORMAL | (creation == Creation::New ? FILE_FLAG_OPEN_REPARSE_POINT : 0), nullptr));
    if (!handle.valid()) {
        DWORD const code = ::GetLastError();
        return Unexpected(
            CreateFailure { code == ERROR_FILE_EXISTS || code == ERROR_ALREADY_EXISTS, system_text(code) });
    }
    // Until this succeeds, the handle still belongs to `handle`.
    int const descriptor = ::_open_osfhandle(reinterpret_cast<intptr_t>(handle_of(handle)), _O_WRONLY | _O_BINARY);
    if (descriptor < 0)
        return Unexpected(CreateFailure { false, "could not open the file for writing" });
    // The descriptor now owns the system handle, so `handle` lets go of it and it is not closed
    // twice.
    handle.release();
    std::FILE* file = ::_fdopen(descriptor, "wb");
    // Closing the descriptor also closes the handle, and the file just created or emptied is then
    // deleted.
    if (!file) {
        ::_close(descriptor);
        ::DeleteFileW(long_path(path).c_str());
        return Unexpected(CreateFailure { false, "could not open the file for writing" });
    }
    return file;
}

Result<std::vector<DirectoryEntry>> list_directory(std::filesystem::path const& folder)
{
    // An empty path fails as not found rather than listing the current folder.
    if (folder.empty())
        return fail(system_text(ERROR_PATH_NOT_FOUND));
    if (auto problem = reserved_path_problem(folder))
        return fail(*problem);
    std::wstring const whole = long_path(folder);
    // A file in the folder's place is no empty folder.
    DWORD const attributes = ::GetFileAttributesW(whole.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES)
        return fail(system_text(::GetLastError()));
    if (!(attributes & FILE_ATTRIBUTE_DIRECTORY))
        return fail(system_text(ERROR_DIRECTORY));
    // "C:\" becomes "C:\*" and "C:\saves" becomes "C:\saves\*".
    std::wstring const pattern = whole + (whole.ends_with(L'\\') ? L"*" : L"\\*");
    WIN32_FIND_DATAW found {};
    // FindExInfoBasic skips looking up short 8.3 names, which the entries do not use.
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
    // The search is closed on every return below, including the failures.
    struct Closer {
        HANDLE search;
        ~Closer() { ::FindClose(search); }
    } const closer { search };
    // A do-while loop, because FindFirstFileExW has already filled in the first entry.
    do {
        std::wstring_view const name = found.cFileName;
        if (name == L"." || name == L"..")
            continue;
        // dwReserved0 holds a reparse point's tag.
        entries.push_back(
            { std::filesystem::path(name), windows_file_kind(found.dwFileAttributes, found.dwReserved0) });
    } while (::FindNextFileW(search, &found));
    // The loop ends when FindNextFileW fails. Only ERROR_NO_MORE_FILES is the normal end, and any
    // other error drops the entries gathered so far.
    if (DWORD const code = ::GetLastError(); code != ERROR_NO_MORE_FILES)
        return fail(system_text(code));
    return entries;
}

// Only checks that a folder stands at the name; an existing folder always succeeds.
Result<void> flush_folder(std::filesystem::path const& folder)
{
    if (folder.empty())
        return fail(system_text(ERROR_PATH_NOT_FOUND));
    if (auto problem = reserved_path_problem(folder))
        return fail(*problem);
    // Nothing to flush, but a folder that is not there says so, as it does on POSIX.
    DWORD const attributes = ::GetFileAttributesW(long_path(folder).c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES)
        return fail(system_text(::GetLastError()));
    if (!(attributes & FILE_ATTRIBUTE_DIRECTORY))
        return fail(system_text(ERROR_DIRECTORY));
    return {};
}

Result<void> remove_path(std::filesystem::path const& path, IfMissing missing)
{
    if (auto problem = reserved_path_problem(path))
        return fail(*problem);
    std::wstring const whole = long_path(path);
    // With IfMissing::Passes, a missing name counts as removed. This holds both when the
    // attributes are read and when the removal finds the name already gone.
    auto failed = [missing](DWORD code) -> Result<void> {
        if (missing == IfMissing::Passes && (code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND))
            return {};
        return fail(system_text(code));
    };
    DWORD const attributes = ::GetFileAttributesW(whole.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES)
        return failed(::GetLastError());
    // A link to a folder is removed as a folder, which leaves what it leads to.
    bool const removed
        = attributes & FILE_ATTRIBUTE_DIRECTORY ? ::RemoveDirectoryW(whole.c_str()) : ::DeleteFileW(whole.c_str());
    // RemoveDirectoryW removes only an empty folder. A folder with anything in it fails with the
    // system's text.
    if (!removed)
        return failed(::GetLastError());
    return {};
}

Result<PathKind> path_kind(std::filesystem::path const& path, Links links)
{
    // The long form names no device and folds nothing away: the system says what stands under the name as written,
    // and a name it refuses (a control character) has nothing there.
    DWORD const flags = FILE_FLAG_BACKUP_SEMANTICS | (links == Links::Refused ? FILE_FLAG_OPEN_REPARSE_POINT : 0);
    // Missing is a result, not an error. With links followed, a link whose target is gone also
    // reports Missing.
    SystemHandle handle = windows::owned(::CreateFileW(long_path(path).c_str(), FILE_READ_ATTRIBUTES, SHARE_ALL,
                                                       nullptr, OPEN_EXISTING, flags, nullptr));
    if (!handle.valid()) {
        DWORD const code = ::GetLastError();
        if (missing(code))
            return PathKind::Missing;
        return fail(system_text(code));
    }
    // Pipes, consoles and other non-disk objects that open under a name are Other.
    if (::GetFileType(handle_of(handle)) != FILE_TYPE_DISK)
        return PathKind::Other;
    // FileAttributeTagInfo gives the reparse tag together with the attributes, so one call tells a
    // link from a placeholder.
    FILE_ATTRIBUTE_TAG_INFO info {};
    if (!::GetFileInformationByHandleEx(handle_of(handle), FileAttributeTagInfo, &info, sizeof info))
        return fail(system_text(::GetLastError()));
    // Other reparse points (cloud placeholders, deduplicated files) are the files and folders they stand for.
    if ((info.FileAttributes & FILE_ATTRIBUTE_REPARSE_POINT)
        && (info.ReparseTag == IO_REPARSE_TAG_SYMLINK || info.ReparseTag == IO_REPARSE_TAG_MOUNT_POINT))
        return PathKind::Link;
    if (info.FileAttributes & FILE_ATTRIBUTE_DIRECTORY)
        return PathKind::Folder;
    // A disk entry that is neither a link nor a folder is Regular unless it carries the device
    // attribute.
    return info.FileAttributes & FILE_ATTRIBUTE_DEVICE ? PathKind::Other : PathKind::Regular;
}

// The FolderAccess argument is not used on Windows.
Result<void> create_folders(std::filesystem::path const& folder, FolderAccess)
{
    if (auto problem = reserved_path_problem(folder))
        return fail(*problem);
    // A folder, or a link to one, that is there is used as it is. New folders take the access of the one they are
    // made in, which in the user's profile is the user's.
    auto folder_at = [](std::wstring const& whole) {
        DWORD const attributes = ::GetFileAttributesW(whole.c_str());
        return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
    };
    if (folder.empty() || folder_at(long_path(folder)))
        return {};
    // The path is built up from its root one part at a time: "C:\a\b" starts from "C:\" and then
    // tries "C:\a" and "C:\a\b". An empty part, as a trailing separator gives, is skipped.
    std::filesystem::path made = folder.root_path();
    for (std::filesystem::path const& part : folder.relative_path()) {
        if (part.empty())
            continue;
        made /= part;
        std::wstring const whole = long_path(made);
        if (::CreateDirectoryW(whole.c_str(), nullptr))
            continue;
        DWORD const code = ::GetLastError();
        // With "C:\a" already a folder, its ERROR_ALREADY_EXISTS passes and "C:\a\b" is made next.
        // If "C:\a" is a file instead, the check below reports "not a directory".
        if (code != ERROR_ALREADY_EXISTS && code != ERROR_ACCESS_DENIED)
            return fail(system_text(code));
        // A drive's or share's root refuses to be made with access denied.
        if (!folder_at(whole))
            return fail(system_text(code == ERROR_ALREADY_EXISTS ? ERROR_DIRECTORY : code));
    }
    return {};
}

// Makes only the last level, so a missing parent fails. The flag is true when any entry, a file or
// a folder, already has the name.
Expected<void, CreateFailure> create_folder(std::filesystem::path const& folder, FolderAccess)
{
    if (auto problem = reserved_path_problem(folder))
        return Unexpected(CreateFailure { false, *problem });
    if (!::CreateDirectoryW(long_path(folder).c_str(), nullptr)) {
        DWORD const code = ::GetLastError();
        return Unexpected(
            CreateFailure { code == ERROR_ALREADY_EXISTS || code == ERROR_FILE_EXISTS, system_text(code) });
    }
    return {};
}

namespace {

// What the system keeps of the entry at `path` (links followed).
Result<BY_HANDLE_FILE_INFORMATION> information(std::filesystem::path const& path)
{
    SystemHandle const handle = TRY(open_attributes(path));
    BY_HANDLE_FILE_INFORMATION info {};
    if (!::GetFileInformationByHandle(handle_of(handle), &info))
        return fail(system_text(::GetLastError()));
    return info;
}

} // namespace

// Links are followed, and any kind of entry, folders included, has an identity.
Result<FileIdentity> path_identity(std::filesystem::path const& path) { return identity_of(TRY(information(path))); }

Result<FileStamp> file_stamp(std::filesystem::path const& path)
{
    BY_HANDLE_FILE_INFORMATION const info = TRY(information(path));
    // A folder fails with the C library's "is a directory" text, and a device fails with "not a
    // regular file".
    if (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
        return fail(std::make_error_code(std::errc::is_a_directory).message());
    if (info.dwFileAttributes & FILE_ATTRIBUTE_DEVICE)
        return fail("not a regular file");
    // The time is the raw FILETIME, a count of 100-nanosecond ticks, kept whole so that two stamps
    // can be compared for equality.
    return FileStamp { (uint64_t(info.nFileSizeHigh) << 32) | info.nFileSizeLow,
                       int64_t((uint64_t(info.ftLastWriteTime.dwHighDateTime) << 32)
                               | info.ftLastWriteTime.dwLowDateTime) };
}

Result<std::filesystem::path> current_folder()
{
    std::error_code error;
    std::filesystem::path here = std::filesystem::current_path(error);
    // The error goes through error_text, so a system error reads with the same texts as every
    // other message here.
    if (error)
        return fail(error_text(error));
    return here;
}

} // namespace quillon::platform
