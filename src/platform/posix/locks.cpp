// File locks on POSIX systems.

#include "platform/posix/system.h"

#include <array>
#include <cerrno>
#include <string>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fmt/format.h>

namespace quillon::platform {

using posix::errno_text;

namespace {

// How much of a holder's note is read: it is one short line.
constexpr std::size_t NOTE_LIMIT = 256;

std::string user_name(uid_t uid)
{
    long const suggested = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(suggested > 0 ? std::size_t(suggested) : 4096);
    struct passwd entry { };
    struct passwd* found = nullptr;
    if (::getpwuid_r(uid, &entry, buffer.data(), buffer.size(), &found) == 0 && found && found->pw_name)
        return found->pw_name;
    return fmt::format("uid {}", uid);
}

std::string host_name()
{
    std::array<char, 256> name {};
    if (::gethostname(name.data(), name.size() - 1) != 0)
        return {};
    return name.data();
}

// The holder's line: who to look for when a second run is refused.
void write_note(int fd)
{
    std::string note = fmt::format("process {} of {}", ::getpid(), user_name(::geteuid()));
    if (std::string const host = host_name(); !host.empty())
        note += fmt::format(" on {}", host);
    note += '\n';
    // Best effort: the lock holds without its note.
    if (::ftruncate(fd, 0) != 0)
        return;
    std::size_t done = 0;
    while (done < note.size()) {
        ssize_t const wrote = ::pwrite(fd, note.data() + done, note.size() - done, off_t(done));
        if (wrote < 0 && errno == EINTR)
            continue;
        if (wrote <= 0)
            return;
        done += std::size_t(wrote);
    }
}

LockFailure held_by(int fd, struct stat const& info)
{
    LockFailure failure { true, "already locked", {}, {} };
    std::array<char, NOTE_LIMIT> buffer {};
    ssize_t got = -1;
    do
        got = ::pread(fd, buffer.data(), buffer.size(), 0);
    while (got < 0 && errno == EINTR);
    if (got > 0)
        failure.note.assign(buffer.data(), std::size_t(got));
    if (info.st_uid != ::geteuid())
        failure.owner = user_name(info.st_uid);
    return failure;
}

// The folder's lock is held: by a run whose file was removed, or by any program of a user who may open the
// folder. Its holder wrote no note; the folder's owner is named when it is another user.
LockFailure folder_held(int folder)
{
    LockFailure failure { true, "the folder is locked", {}, {} };
    failure.folder = true;
    struct stat info { };
    if (::fstat(folder, &info) == 0 && info.st_uid != ::geteuid())
        failure.owner = user_name(info.st_uid);
    return failure;
}

} // namespace

Expected<FileLock, LockFailure> FileLock::take(std::filesystem::path const& path)
{
    // Owner only: whoever can open the file can lock it, and so keep every run from saving.
    SystemHandle handle(::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY, 0600));
    if (!handle.valid())
        return Unexpected(LockFailure { false, errno == ELOOP ? "not a regular file" : errno_text(errno), {}, {} });
    int const fd = posix::descriptor(handle);
    struct stat info { };
    if (::fstat(fd, &info) != 0)
        return Unexpected(LockFailure { false, errno_text(errno), {}, {} });
    if (!S_ISREG(info.st_mode))
        return Unexpected(LockFailure { false, "not a regular file", {}, {} });
    // flock, not fcntl: its lock belongs to the open file, so a second open in this process is refused too.
    while (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        if (errno == EWOULDBLOCK)
            return Unexpected(held_by(fd, info));
        if (errno != EINTR)
            return Unexpected(LockFailure { false, errno_text(errno), {}, {} });
    }
    // The folder too: a run that removed or replaced the file would find it free, but not its folder while this
    // run keeps it. A folder that cannot be opened (no search right, say) is left to the file's lock alone.
    std::filesystem::path const parent = path.parent_path().empty() ? std::filesystem::path(".") : path.parent_path();
    SystemHandle folder(::open(parent.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOCTTY));
    while (folder.valid() && ::flock(posix::descriptor(folder), LOCK_EX | LOCK_NB) != 0) {
        if (errno == EWOULDBLOCK)
            return Unexpected(folder_held(posix::descriptor(folder)));
        if (errno != EINTR) {
            folder = SystemHandle();
            break;
        }
    }
    // A file left by an older run may be open to others; it is this user's to close.
    if (info.st_uid == ::geteuid() && (info.st_mode & (S_IRWXG | S_IRWXO)) != 0)
        (void)::fchmod(fd, S_IRUSR | S_IWUSR);
    write_note(fd);
    return FileLock(std::move(handle), std::move(folder), path);
}

bool FileLock::still_held() const
{
    if (!m_handle.valid())
        return false;
    using Kind = LockSighting::Kind;
    LockSighting held;
    LockSighting named;
    struct stat info { };
    if (::fstat(posix::descriptor(m_handle), &info) == 0)
        held = { Kind::File, posix::identity_of(info), uint64_t(info.st_nlink) };
    // Not followed: a link put in the file's place is not the file, even when it leads to it.
    if (::lstat(m_path.c_str(), &info) == 0)
        named = { Kind::File, posix::identity_of(info), uint64_t(info.st_nlink) };
    else if (errno == ENOENT || errno == ENOTDIR)
        named.kind = Kind::Gone;
    return lock_still_held(held, named);
}

} // namespace quillon::platform
