#pragma once

// Files through the system's own calls, where the standard library cannot say what the program needs: opened
// once without blocking and checked through the open handle, written and flushed to the disk, moved over
// another file in one step.

#include "core/result.h"

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace quillon::platform {

// An open system handle (Windows) or descriptor (POSIX), closed on every path out. -1 is none on both systems
// (INVALID_HANDLE_VALUE on Windows).
class SystemHandle {
public:
    static constexpr std::intptr_t NONE = -1;

    SystemHandle() = default;
    explicit SystemHandle(std::intptr_t value)
        : m_value(value)
    {
    }
    SystemHandle(SystemHandle&& other) noexcept
        : m_value(std::exchange(other.m_value, NONE))
    {
    }
    SystemHandle& operator=(SystemHandle&& other) noexcept
    {
        if (this != &other) {
            close();
            m_value = std::exchange(other.m_value, NONE);
        }
        return *this;
    }
    SystemHandle(SystemHandle const&) = delete;
    SystemHandle& operator=(SystemHandle const&) = delete;
    ~SystemHandle() { close(); }

    std::intptr_t get() const { return m_value; }
    bool valid() const { return m_value != NONE; }
    std::intptr_t release() { return std::exchange(m_value, NONE); }
    // False when the system reported a failure (errno or GetLastError says which): a write's last error may
    // arrive only here.
    bool close();

private:
    std::intptr_t m_value = NONE;
};

// Which file a path named: device and file number (POSIX), volume and file index (Windows).
struct FileIdentity {
    uint64_t device = 0;
    uint64_t inode = 0;
    friend bool operator==(FileIdentity const&, FileIdentity const&) = default;
};

struct OpenFailure {
    enum class Kind : uint8_t {
        Missing,    // nothing at the path, or a folder on the way is missing
        NotRegular, // a folder, device, pipe, socket, reserved name, or a link that was not to be followed
        Other,
    };
    Kind kind = Kind::Other;
    std::string message;
};

enum class Creation : uint8_t {
    New,     // fails with `exists` when something is at the path, a link (not followed) too
    Replace, // truncates a file that is there
};

struct CreateFailure {
    bool exists = false;
    std::string message;
};

enum class Links : uint8_t {
    Refused, // a link (or junction) as the path's last part is refused
    Followed,
};

// A regular file open for reading. Opening never blocks: a FIFO, device or pipe in the file's place is refused
// through the open handle before anything is read.
class ReadFile {
public:
    static Expected<ReadFile, OpenFailure> open(std::filesystem::path const& path, Links links);

    ReadFile(ReadFile&& other) noexcept = default;
    ReadFile& operator=(ReadFile&& other) noexcept = default;
    ReadFile(ReadFile const&) = delete;
    ReadFile& operator=(ReadFile const&) = delete;
    ~ReadFile() = default;

    // As the handle reported when opened.
    uint64_t size() const { return m_size; }
    FileIdentity identity() const { return m_identity; }
    // Up to `out.size()` bytes; 0 at the end.
    Result<std::size_t> read(std::span<uint8_t> out);
    // Gives the file away as a C runtime descriptor, which the caller closes (close_descriptor).
    int release_descriptor();

private:
    explicit ReadFile(SystemHandle handle)
        : m_handle(std::move(handle))
    {
    }
    SystemHandle m_handle;
    uint64_t m_size = 0;
    FileIdentity m_identity;
};

void close_descriptor(int descriptor);

// The identity of the regular file at `path` (links followed), or why there is none.
Result<FileIdentity> regular_file_identity(std::filesystem::path const& path);

// The path with every link and junction on the way resolved, as the system finds it.
Result<std::filesystem::path> resolved_path(std::filesystem::path const& path);

struct DirectoryEntry {
    enum class Kind : uint8_t {
        Regular,
        Folder,
        Link, // a symbolic link or junction, not followed
        Other,
    };
    std::filesystem::path name;
    Kind kind = Kind::Other;
};

// What a Windows file is, from its attributes and, for a reparse point, its reparse tag: one rule for listing a
// folder and for opening a file. A symbolic link or a junction is a link; any other reparse point (a file kept by
// cloud sync or deduplication) is the file or folder it stands for. On every system, for the tests.
namespace windows_values {
inline constexpr uint32_t DIRECTORY = 0x10;         // FILE_ATTRIBUTE_DIRECTORY
inline constexpr uint32_t DEVICE = 0x40;            // FILE_ATTRIBUTE_DEVICE
inline constexpr uint32_t REPARSE_POINT = 0x400;    // FILE_ATTRIBUTE_REPARSE_POINT
inline constexpr uint32_t SYMLINK = 0xA000000C;     // IO_REPARSE_TAG_SYMLINK
inline constexpr uint32_t MOUNT_POINT = 0xA0000003; // IO_REPARSE_TAG_MOUNT_POINT
} // namespace windows_values

constexpr DirectoryEntry::Kind windows_file_kind(uint32_t attributes, uint32_t reparse_tag)
{
    using namespace windows_values;
    bool const link = (attributes & REPARSE_POINT) && (reparse_tag == SYMLINK || reparse_tag == MOUNT_POINT);
    return link                    ? DirectoryEntry::Kind::Link
        : (attributes & DIRECTORY) ? DirectoryEntry::Kind::Folder
        : (attributes & DEVICE)    ? DirectoryEntry::Kind::Other
                                   : DirectoryEntry::Kind::Regular;
}

// What `folder` holds, without "." and "..", in the order the system gives; the system's text on failure.
// On Windows a folder deeper than 260 characters lists too (std::filesystem lists the current folder there).
Result<std::vector<DirectoryEntry>> list_directory(std::filesystem::path const& folder);

enum class IfMissing : uint8_t {
    Fails,
    Passes,
};

// Removes the file, link (not what it leads to) or empty folder at `path`, however deep; the system's text on
// failure.
Result<void> remove_path(std::filesystem::path const& path, IfMissing missing = IfMissing::Fails);

enum class PathKind : uint8_t {
    Missing, // nothing at the path, or a folder on the way is missing
    Regular,
    Folder,
    Link, // a symbolic link or junction, when links are not followed
    Other,
};

// What is at `path`; with Links::Refused a link as its last part is a Link rather than what it names. The
// system's text when it cannot tell (no access to a folder on the way).
Result<PathKind> path_kind(std::filesystem::path const& path, Links links);

// What is at `path`, links followed; each false when the system cannot tell.
inline bool anything_at(std::filesystem::path const& path)
{
    return path_kind(path, Links::Followed).value_or(PathKind::Missing) != PathKind::Missing;
}
inline bool folder_at(std::filesystem::path const& path)
{
    return path_kind(path, Links::Followed).value_or(PathKind::Missing) == PathKind::Folder;
}
inline bool regular_file_at(std::filesystem::path const& path)
{
    return path_kind(path, Links::Followed).value_or(PathKind::Missing) == PathKind::Regular;
}

// The identity of what is at `path` (links followed), file or folder: two paths with the same are one entry.
Result<FileIdentity> path_identity(std::filesystem::path const& path);

// A regular file's size and when it was last written (links followed), as the system keeps them: `modified`
// only compares with another stamp of the same system.
struct FileStamp {
    uint64_t size = 0;
    int64_t modified = 0;
};
// The system's text on failure, and for a folder or any other entry that is no regular file.
Result<FileStamp> file_stamp(std::filesystem::path const& path);

// The process's current folder.
Result<std::filesystem::path> current_folder();

enum class FolderAccess : uint8_t {
    Owner,     // the program's own folders: mode 0700 on POSIX, so that no other user can open (or lock) them
    Inherited, // a folder the user named for output: as the system makes it (POSIX: 0777 less the umask)
};

// Makes `folder` and the folders above it that are missing, each new one with `access`; those that are there
// stay as they are. The system's text on failure (a file on the way).
Result<void> create_folders(std::filesystem::path const& folder, FolderAccess access);

// Makes the one folder `folder` in a folder that is there; anything at the name fails with `exists`.
Expected<void, CreateFailure> create_folder(std::filesystem::path const& folder, FolderAccess access);

// Where a write to `path` lands: through a link (or junction) that is the path's last part, and the links that
// one names, to the first name that is no link, which may not exist yet (a dangling link); `path` itself when
// it is no link. A loop of links ends somewhere; the write there fails as the system says.
std::filesystem::path link_end(std::filesystem::path const& path);

enum class Flush : uint8_t {
    Cached, // the bytes may reach the disk after the call returns
    ToDisk, // the bytes are on the disk when the call returns
};

// Creates or truncates `path` and writes all of `bytes`; the system's text on failure.
Result<void> write_file(std::filesystem::path const& path, std::span<uint8_t const> bytes, Flush flush);

// Creates `path` exclusively and writes all of `bytes`: anything at the name (a file, a link, which is not
// followed, a FIFO, which is never opened) fails with `exists`. A file it made and could not fill is removed.
Expected<void, CreateFailure> write_new_file(std::filesystem::path const& path, std::span<uint8_t const> bytes,
                                             Flush flush);

// Moves `from` over `to` in one step: a reader sees the old file or the new one, never neither.
Result<void> move_replacing(std::filesystem::path const& from, std::filesystem::path const& to);

// Makes a rename or creation in `folder` reach the disk (POSIX: fsync of the folder); nothing to do on Windows,
// where the move itself is written through.
Result<void> flush_folder(std::filesystem::path const& folder);

// An exclusive lock on a file, held until it is dropped or the process ends: the system lets go of it with the
// process, so a crash never leaves it held. A second lock on the same file, from this process or another, is
// refused while it is held.
struct LockFailure {
    bool held = false; // another lock holds the file
    std::string message;
    // What the holder wrote in the file about itself (see FileLock::take), as read; empty when nothing could be.
    std::string note;
    // The file's owner (the folder's, when the folder is held), named only when it is another user than this
    // process's (POSIX).
    std::string owner;
    // POSIX: what is held is the lock on the file's folder, not the file's own (another run whose file was
    // removed, or a program of any user who may open the folder).
    bool folder = false;
};

// What one look at a lock's file found: the file, with its identity and its number of names (0 once removed);
// nothing at the path (Gone); or an error that tells nothing about it (a failing disk, a share's time-out).
struct LockSighting {
    enum class Kind : uint8_t { File, Gone, Unknown };
    Kind kind = Kind::Unknown;
    FileIdentity identity;
    uint64_t links = 1;
};

// Whether a lock is still the file at its path, from a look at the held handle and one at the path (not
// followed): lost only when the path names another file or none, or the held file has no name left; a look that
// tells nothing leaves the lock held. The rule of FileLock::still_held on every system, for the tests.
bool lock_still_held(LockSighting const& held, LockSighting const& named);

class FileLock {
public:
    // Creates the file when it is missing, for its owner only (mode 0600 on POSIX; on Windows the folder's
    // inherited access, which in the user's profile is the user's); never waits for another holder. The holder
    // then writes its process, user and host into the file, for a refused run to name.
    static Expected<FileLock, LockFailure> take(std::filesystem::path const& path);

    FileLock(FileLock&& other) noexcept = default;
    FileLock& operator=(FileLock&& other) noexcept = default;
    FileLock(FileLock const&) = delete;
    FileLock& operator=(FileLock const&) = delete;
    // Closing the handle lets go of the lock.
    ~FileLock() = default;

    // Whether the path still names the locked file. Once it was removed, renamed or replaced, another run can
    // lock a new file there while this one still holds its own. A look that tells nothing (a failing disk, a share
    // that does not answer) leaves it held: the next look asks again. Safe from any thread.
    bool still_held() const;
    std::filesystem::path const& path() const { return m_path; }

private:
    FileLock(SystemHandle handle, SystemHandle folder, std::filesystem::path path)
        : m_handle(std::move(handle))
        , m_folder(std::move(folder))
        , m_path(std::move(path))
    {
    }
    SystemHandle m_handle;
    // POSIX: the folder is locked too, so that removing the file lets no second run in; none on Windows, where
    // the locked file cannot be removed.
    SystemHandle m_folder;
    std::filesystem::path m_path;
};

// std::fopen for a path: on Windows the path reaches the system as UTF-16. Sets errno on failure as fopen does.
std::FILE* open_stdio(std::filesystem::path const& path, char const* mode);

// A file open for writing through stdio (for encoders that write to a FILE*).
Expected<std::FILE*, CreateFailure> create_file(std::filesystem::path const& path, Creation creation);

} // namespace quillon::platform
