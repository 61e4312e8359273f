// Files on POSIX systems.

#include "platform/posix/system.h"

#include "platform/output.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <system_error>
#include <utility>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quillon::platform {

using posix::errno_text;
using posix::identity_of;

// True when the close succeeded or nothing was held; the handle is NONE afterwards, so its
// destructor does not close again.
bool SystemHandle::close()
{
    int const result = valid() ? ::close(int(m_value)) : 0;
    m_value = NONE;
    return result == 0;
}

Expected<ReadFile, OpenFailure> ReadFile::open(std::filesystem::path const& path, Links links)
{
    // O_NONBLOCK keeps opening a FIFO from waiting for a writer, O_NOCTTY keeps a terminal from
    // becoming the controlling one, and O_NOFOLLOW makes a final link fail with ELOOP.
    int const flags = O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY | (links == Links::Refused ? O_NOFOLLOW : 0);
    // The handle closes the descriptor on each failure return below; it moves into the ReadFile
    // only once the file is known to be regular.
    SystemHandle handle(::open(path.c_str(), flags));
    if (!handle.valid()) {
        int const code = errno;
        // ENOTDIR means a folder on the way is a file, so the file counts as missing.
        if (code == ENOENT || code == ENOTDIR)
            return Unexpected(OpenFailure { OpenFailure::Kind::Missing, errno_text(code) });
        // A link where none is followed, or a loop of them.
        if (code == ELOOP)
            return Unexpected(OpenFailure { OpenFailure::Kind::NotRegular, "not a regular file" });
        return Unexpected(OpenFailure { OpenFailure::Kind::Other, errno_text(code) });
    }
    struct stat info { };
    if (::fstat(posix::descriptor(handle), &info) != 0)
        return Unexpected(OpenFailure { OpenFailure::Kind::Other, errno_text(errno) });
    if (!S_ISREG(info.st_mode))
        return Unexpected(OpenFailure { OpenFailure::Kind::NotRegular, "not a regular file" });
    ReadFile file(std::move(handle));
    // A negative size is clamped to 0.
    file.m_size = uint64_t(std::max<off_t>(info.st_size, 0));
    file.m_identity = identity_of(info);
    return file;
}

// One read, which may give fewer bytes than asked and 0 at end of file; an interrupted read is
// retried.
Result<std::size_t> ReadFile::read(std::span<uint8_t> out)
{
    for (;;) {
        ssize_t const got = ::read(posix::descriptor(m_handle), out.data(), out.size());
        if (got >= 0)
            return std::size_t(got);
        if (errno != EINTR)
            return fail(errno_text(errno));
    }
}

// Ownership passes to the caller, and the handle no longer closes it.
int ReadFile::release_descriptor() { return int(m_handle.release()); }

void close_descriptor(int descriptor) { ::close(descriptor); }

Result<FileIdentity> regular_file_identity(std::filesystem::path const& path)
{
    struct stat info { };
    if (::stat(path.c_str(), &info) != 0)
        return fail(errno_text(errno));
    if (!S_ISREG(info.st_mode))
        return fail("not a regular file");
    return identity_of(info);
}

namespace {

// Writes all of `bytes` to the open file and closes it.
Result<void> fill(SystemHandle handle, std::span<uint8_t const> bytes, Flush flush)
{
    // The handle is owned here by value, so an error return closes it; a short write goes on from
    // where it stopped, and an interrupted one is retried.
    while (!bytes.empty()) {
        ssize_t const wrote = ::write(posix::descriptor(handle), bytes.data(), bytes.size());
        if (wrote < 0 && errno == EINTR)
            continue;
        if (wrote < 0)
            return fail(errno_text(errno));
        bytes = bytes.subspan(std::size_t(wrote));
    }
    // Without ToDisk the bytes may still be only in the system's cache when this returns.
    if (flush == Flush::ToDisk && ::fsync(posix::descriptor(handle)) != 0)
        return fail(errno_text(errno));
    // Closing reports what the writes left pending.
    if (!handle.close())
        return fail(errno_text(errno));
    return {};
}

} // namespace

Result<void> write_file(std::filesystem::path const& path, std::span<uint8_t const> bytes, Flush flush)
{
    // Created with 0666 less the umask, or truncated when it exists.
    SystemHandle handle(::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666));
    if (!handle.valid())
        return fail(errno_text(errno));
    return fill(std::move(handle), bytes, flush);
}

Expected<void, CreateFailure> write_new_file(std::filesystem::path const& path, std::span<uint8_t const> bytes,
                                             Flush flush)
{
    // O_EXCL with O_NOFOLLOW fails with EEXIST when anything, a link included, is at the path, so
    // nothing there is written through; the flag reports that case.
    SystemHandle handle(::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666));
    if (!handle.valid()) {
        int const code = errno;
        return Unexpected(CreateFailure { code == EEXIST, errno_text(code) });
    }
    auto filled = fill(std::move(handle), bytes, flush);
    // The partial file this call made is removed, so a failure leaves nothing at the path.
    if (!filled) {
        ::unlink(path.c_str());
        return Unexpected(CreateFailure { false, filled.error() });
    }
    return {};
}

Result<void> move_replacing(std::filesystem::path const& from, std::filesystem::path const& to)
{
    std::error_code error;
    std::filesystem::rename(from, to, error);
    if (error)
        return fail(error.message());
    return {};
}

Result<void> flush_folder(std::filesystem::path const& folder)
{
    // An empty folder means the current one.
    SystemHandle handle(::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!handle.valid())
        return fail(errno_text(errno));
    // Some file systems cannot flush a folder; what they hold is then as safe as they make it.
    while (::fsync(posix::descriptor(handle)) != 0)
        if (errno != EINTR) {
            // EINVAL or ENOTSUP means the file system cannot flush a folder, which is not counted
            // as a failure; EINTR tries again.
            if (errno == EINVAL || errno == ENOTSUP)
                break;
            return fail(errno_text(errno));
        }
    // The close result is checked so a late error is still reported.
    if (!handle.close())
        return fail(errno_text(errno));
    return {};
}

std::FILE* open_stdio(std::filesystem::path const& path, char const* mode) { return std::fopen(path.c_str(), mode); }

// ofstream adds out to these modes, so an existing file is emptied and a missing one created.
std::ofstream open_output(std::filesystem::path const& path)
{
    return std::ofstream(path, std::ios::binary | std::ios::trunc);
}

Expected<std::FILE*, CreateFailure> create_file(std::filesystem::path const& path, Creation creation)
{
    // New adds O_EXCL and O_NOFOLLOW, so any existing entry, a link included, fails with EEXIST;
    // otherwise an existing file is truncated.
    int const flags = O_WRONLY | O_CREAT | O_CLOEXEC | (creation == Creation::New ? O_EXCL | O_NOFOLLOW : O_TRUNC);
    int const fd = ::open(path.c_str(), flags, 0644);
    if (fd < 0)
        return Unexpected(CreateFailure { errno == EEXIST, errno_text(errno) });
    std::FILE* file = ::fdopen(fd, "wb");
    if (!file) {
        // errno is saved first because close and unlink may overwrite it.
        int const saved = errno;
        ::close(fd);
        ::unlink(path.c_str());
        return Unexpected(CreateFailure { false, errno_text(saved) });
    }
    return file;
}

Result<std::vector<DirectoryEntry>> list_directory(std::filesystem::path const& folder)
{
    DIR* const listing = ::opendir(folder.c_str());
    if (!listing)
        return fail(errno_text(errno));
    struct Closer {
        DIR* listing;
        ~Closer() { ::closedir(listing); }
    } const closer { listing };
    std::vector<DirectoryEntry> entries;
    for (;;) {
        // readdir returns null both at the end and on an error; clearing errno first tells the two
        // apart.
        errno = 0;
        dirent const* entry = ::readdir(listing);
        if (!entry) {
            if (errno != 0)
                return fail(errno_text(errno));
            return entries;
        }
        std::string_view const name = entry->d_name;
        if (name == "." || name == "..")
            continue;
        unsigned char type = entry->d_type;
        // Some file systems leave the type to be asked for.
        if (type == DT_UNKNOWN) {
            struct stat info { };
            // Not following links reports a link as a link; if fstatat fails the type stays
            // unknown and the entry becomes Other.
            if (::fstatat(::dirfd(listing), entry->d_name, &info, AT_SYMLINK_NOFOLLOW) == 0)
                type = S_ISREG(info.st_mode) ? DT_REG
                    : S_ISDIR(info.st_mode)  ? DT_DIR
                    : S_ISLNK(info.st_mode)  ? DT_LNK
                                             : DT_UNKNOWN;
        }
        using Kind = DirectoryEntry::Kind;
        Kind const kind = type == DT_REG ? Kind::Regular
            : type == DT_DIR             ? Kind::Folder
            : type == DT_LNK             ? Kind::Link
                                         : Kind::Other;
        entries.push_back({ std::filesystem::path(name), kind });
    }
}

// std::remove takes a file or an empty folder; with IfMissing::Passes a path already gone counts
// as removed.
Result<void> remove_path(std::filesystem::path const& path, IfMissing missing)
{
    if (std::remove(path.c_str()) != 0 && !(errno == ENOENT && missing == IfMissing::Passes))
        return fail(errno_text(errno));
    return {};
}

Result<PathKind> path_kind(std::filesystem::path const& path, Links links)
{
    struct stat info { };
    // With Refused, lstat reports a link as Link; stat follows it, so a link whose target is gone
    // reports Missing.
    int const result = links == Links::Refused ? ::lstat(path.c_str(), &info) : ::stat(path.c_str(), &info);
    if (result != 0) {
        // ENOTDIR means a part of the path is a file, so nothing can be there.
        if (errno == ENOENT || errno == ENOTDIR)
            return PathKind::Missing;
        return fail(errno_text(errno));
    }
    return S_ISREG(info.st_mode) ? PathKind::Regular
        : S_ISDIR(info.st_mode)  ? PathKind::Folder
        : S_ISLNK(info.st_mode)  ? PathKind::Link
                                 : PathKind::Other;
}

Result<void> create_folders(std::filesystem::path const& folder, FolderAccess access)
{
    // A folder, or a link to one, that is there is used as it is.
    auto folder_at = [](std::filesystem::path const& path) {
        struct stat info { };
        return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
    };
    // An empty path or an existing folder needs nothing made.
    if (folder.empty() || folder_at(folder))
        return {};
    // Owner gives 0700, otherwise 0777, each less the umask.
    mode_t const mode = access == FolderAccess::Owner ? 0700 : 0777;
    std::filesystem::path made = folder.root_path();
    // Makes each folder from the root down: "/a/b/" gives parts "a", "b" and an empty last part,
    // which is skipped, so made becomes /a, then /a/b. A relative path starts from an empty root.
    for (std::filesystem::path const& part : folder.relative_path()) {
        if (part.empty())
            continue;
        made /= part;
        if (::mkdir(made.c_str(), mode) == 0)
            continue;
        int const code = errno;
        // EEXIST passes only where a folder, or a link to one, now stands, as when another process
        // made it at the same moment; a file there gives ENOTDIR.
        if (code != EEXIST)
            return fail(errno_text(code));
        if (!folder_at(made))
            return fail(errno_text(ENOTDIR));
    }
    return {};
}

// Makes only the last folder, so its parent must exist; the flag reports an entry already at the
// path.
Expected<void, CreateFailure> create_folder(std::filesystem::path const& folder, FolderAccess access)
{
    if (::mkdir(folder.c_str(), access == FolderAccess::Owner ? 0700 : 0777) != 0) {
        int const code = errno;
        return Unexpected(CreateFailure { code == EEXIST, errno_text(code) });
    }
    return {};
}

// stat follows links and takes any kind of file.
Result<FileIdentity> path_identity(std::filesystem::path const& path)
{
    struct stat info { };
    if (::stat(path.c_str(), &info) != 0)
        return fail(errno_text(errno));
    return identity_of(info);
}

Result<FileStamp> file_stamp(std::filesystem::path const& path)
{
    struct stat info { };
    if (::stat(path.c_str(), &info) != 0)
        return fail(errno_text(errno));
    // A folder fails with EISDIR's text, any other file that is not regular with ENOTSUP's.
    if (S_ISDIR(info.st_mode))
        return fail(errno_text(EISDIR));
    if (!S_ISREG(info.st_mode))
        return fail(errno_text(ENOTSUP));
    // The time is nanoseconds since the epoch: tv_sec 2 and tv_nsec 5 give 2000000005.
    return FileStamp { uint64_t(std::max<off_t>(info.st_size, 0)),
                       int64_t(info.st_mtim.tv_sec) * 1'000'000'000 + info.st_mtim.tv_nsec };
}

Result<std::filesystem::path> current_folder()
{
    std::error_code error;
    std::filesystem::path here = std::filesystem::current_path(error);
    if (error)
        return fail(error.message());
    return here;
}

} // namespace quillon::platform
