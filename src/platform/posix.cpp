// The platform on POSIX systems (Linux).

#include "platform/errors.h"
#include "platform/files.h"
#include "platform/process.h"
#include "platform/text.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <clocale>
#include <cwctype>
#include <locale.h>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <system_error>
#include <thread>
#include <utility>

#include <fmt/format.h>

#include <dirent.h>
#include <fcntl.h>
#include <langinfo.h>
#include <pthread.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

// The process's environment as the C library keeps it, read by changed_environment to build what a
// started program gets.
extern char** environ;

namespace quillon::platform {

namespace {

// Turns an errno value into the system's message through the generic category, so the words match
// those of std::error_code elsewhere.
std::string errno_text(int code) { return std::make_error_code(static_cast<std::errc>(code)).message(); }

// Device and inode together name one file whatever path reached it, so two paths to the same file
// give equal identities.
FileIdentity identity_of(struct stat const& info) { return { uint64_t(info.st_dev), uint64_t(info.st_ino) }; }

// Closes on every path out, reporting what the close said.
class Descriptor {
public:
    // Takes ownership of `fd`; a negative value, as a failed open gives, is held but never closed.
    explicit Descriptor(int fd)
        : m_fd(fd)
    {
    }
    // Not copyable, so exactly one object closes a given descriptor.
    Descriptor(Descriptor const&) = delete;
    Descriptor& operator=(Descriptor const&) = delete;
    ~Descriptor() { close(); }
    int get() const { return m_fd; }
    // Returns what ::close said, or 0 when nothing is held; setting -1 afterwards keeps the
    // destructor from closing the same descriptor again.
    int close()
    {
        int const result = m_fd >= 0 ? ::close(m_fd) : 0;
        m_fd = -1;
        return result;
    }

private:
    int m_fd;
};

} // namespace

// Text and paths: the system keeps bytes, and the program's text is UTF-8.

std::filesystem::path path_from_utf8(std::string_view text) { return std::filesystem::path(std::string(text)); }

// On POSIX a path is already bytes, so its text passes through unchanged and is taken as UTF-8.
std::string utf8(std::filesystem::path const& path) { return path.string(); }

// No names are reserved here, so every path passes.
std::optional<std::string> reserved_path_problem(std::filesystem::path const&) { return std::nullopt; }

// Lowers one code point by the C.UTF-8 tables, made once and kept for the process, so the result
// does not change with the user's locale.
char32_t lower_case(char32_t code)
{
    // The C.UTF-8 locale's tables, whatever locale the program runs in.
    static locale_t const utf8 = newlocale(LC_CTYPE_MASK, "C.UTF-8", locale_t(0));
    // Where C.UTF-8 is missing only ASCII letters change: 'A' (65) becomes 'a' (97), and every
    // other code comes back as it was.
    if (!utf8)
        return code >= 'A' && code <= 'Z' ? code + 32 : code;
    return char32_t(towlower_l(wint_t(code), utf8));
}

// Files.

Expected<ReadFile, OpenFailure> ReadFile::open(std::filesystem::path const& path, Links links)
{
    // O_NONBLOCK keeps the open from waiting on a FIFO with no writer, O_NOCTTY keeps a terminal
    // from becoming the controlling one, and O_NOFOLLOW makes a final link fail with ELOOP.
    int const flags = O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY | (links == Links::Refused ? O_NOFOLLOW : 0);
    int const fd = ::open(path.c_str(), flags);
    if (fd < 0) {
        int const code = errno;
        // ENOTDIR means a folder on the way is a file, counted as missing just like ENOENT.
        if (code == ENOENT || code == ENOTDIR)
            return Unexpected(OpenFailure { OpenFailure::Kind::Missing, errno_text(code) });
        // A link where none is followed, or a loop of them.
        if (code == ELOOP)
            return Unexpected(OpenFailure { OpenFailure::Kind::NotRegular, "not a regular file" });
        return Unexpected(OpenFailure { OpenFailure::Kind::Other, errno_text(code) });
    }
    // Owning the descriptor before fstat lets each failure return below close it through the
    // destructor.
    ReadFile file(fd);
    struct stat info { };
    if (::fstat(fd, &info) != 0)
        return Unexpected(OpenFailure { OpenFailure::Kind::Other, errno_text(errno) });
    if (!S_ISREG(info.st_mode))
        return Unexpected(OpenFailure { OpenFailure::Kind::NotRegular, "not a regular file" });
    // A negative size is clamped to 0.
    file.m_size = uint64_t(std::max<off_t>(info.st_size, 0));
    file.m_identity = identity_of(info);
    return file;
}

// The moved-from file is left holding -1, so only one destructor closes the descriptor.
ReadFile::ReadFile(ReadFile&& other) noexcept
    : m_handle(other.m_handle)
    , m_size(other.m_size)
    , m_identity(other.m_identity)
{
    other.m_handle = -1;
}

// A descriptor already held is closed before the other's is taken; the self check keeps
// self-assignment from closing its own.
ReadFile& ReadFile::operator=(ReadFile&& other) noexcept
{
    if (this != &other) {
        if (m_handle >= 0)
            ::close(int(m_handle));
        m_handle = other.m_handle;
        m_size = other.m_size;
        m_identity = other.m_identity;
        other.m_handle = -1;
    }
    return *this;
}

ReadFile::~ReadFile()
{
    if (m_handle >= 0)
        ::close(int(m_handle));
}

// Returns what one read gave, which may be fewer bytes than asked, and 0 at end of file; an
// interrupted read is retried.
Result<std::size_t> ReadFile::read(std::span<uint8_t> out)
{
    for (;;) {
        ssize_t const got = ::read(int(m_handle), out.data(), out.size());
        if (got >= 0)
            return std::size_t(got);
        if (errno != EINTR)
            return fail(errno_text(errno));
    }
}

// The caller owns the returned descriptor from here on, and this file will not close it.
int ReadFile::release_descriptor()
{
    int const fd = int(m_handle);
    m_handle = -1;
    return fd;
}

void close_descriptor(int descriptor) { ::close(descriptor); }

// stat follows links, so a link to a regular file gives the identity of the file it points to.
Result<FileIdentity> regular_file_identity(std::filesystem::path const& path)
{
    struct stat info { };
    if (::stat(path.c_str(), &info) != 0)
        return fail(errno_text(errno));
    if (!S_ISREG(info.st_mode))
        return fail("not a regular file");
    return identity_of(info);
}

// Fails when any part of the path does not exist, since canonical resolves every link and each "."
// and "..".
Result<std::filesystem::path> resolved_path(std::filesystem::path const& path)
{
    std::error_code error;
    std::filesystem::path resolved = std::filesystem::canonical(path, error);
    if (error)
        return fail(error.message());
    return resolved;
}

// Follows at most 40 links without needing the end to exist; a relative target is taken from the
// link's own folder, so /a/l pointing to ../b gives /a/../b, left as it is. On a read error the
// last path reached is returned.
std::filesystem::path link_end(std::filesystem::path const& path)
{
    std::filesystem::path end = path;
    std::error_code error;
    for (int hop = 0; hop < 40 && std::filesystem::is_symlink(std::filesystem::symlink_status(end, error)); ++hop) {
        std::filesystem::path next = std::filesystem::read_symlink(end, error);
        if (error)
            break;
        end = next.is_absolute() ? next : end.parent_path() / next;
    }
    return end;
}

Result<void> write_file(std::filesystem::path const& path, std::span<uint8_t const> bytes, Flush flush)
{
    // Created with 0666 less the umask, or truncated when it exists.
    Descriptor fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666));
    if (fd.get() < 0)
        return fail(errno_text(errno));
    // write may take only part of the span; the rest is written again until nothing is left, and
    // an interrupted write is retried.
    while (!bytes.empty()) {
        ssize_t const wrote = ::write(fd.get(), bytes.data(), bytes.size());
        if (wrote < 0 && errno == EINTR)
            continue;
        if (wrote < 0)
            return fail(errno_text(errno));
        bytes = bytes.subspan(std::size_t(wrote));
    }
    // Without ToDisk the bytes may still be only in the system's cache when this returns.
    if (flush == Flush::ToDisk && ::fsync(fd.get()) != 0)
        return fail(errno_text(errno));
    // Closing reports what the writes left pending.
    if (fd.close() != 0)
        return fail(errno_text(errno));
    return {};
}

// rename replaces an existing `to` in one step, so a reader sees either the old file or the new
// one; both paths must be on one file system.
Result<void> move_replacing(std::filesystem::path const& from, std::filesystem::path const& to)
{
    std::error_code error;
    std::filesystem::rename(from, to, error);
    if (error)
        return fail(error.message());
    return {};
}

// The path's bytes go straight to fopen, with the mode as the C library reads it.
std::FILE* open_stdio(std::filesystem::path const& path, char const* mode) { return std::fopen(path.c_str(), mode); }

Expected<std::FILE*, CreateFailure> create_file(std::filesystem::path const& path, Creation creation)
{
    // New adds O_EXCL, so anything already at the path fails with EEXIST; otherwise an existing
    // file is truncated.
    int const flags = O_WRONLY | O_CREAT | O_CLOEXEC | (creation == Creation::New ? O_EXCL : O_TRUNC);
    int const fd = ::open(path.c_str(), flags, 0644);
    // The flag tells whether the failure was that the path already exists.
    if (fd < 0)
        return Unexpected(CreateFailure { errno == EEXIST, errno_text(errno) });
    std::FILE* file = ::fdopen(fd, "wb");
    if (!file) {
        // errno is saved first because close and remove may overwrite it.
        int const saved = errno;
        ::close(fd);
        std::error_code ignored;
        std::filesystem::remove(path, ignored);
        return Unexpected(CreateFailure { false, errno_text(saved) });
    }
    return file;
}

// Lists the names in `folder` in the order readdir gives them, which is not sorted, leaving out
// "." and "..".
Result<std::vector<DirectoryEntry>> list_directory(std::filesystem::path const& folder)
{
    DIR* const listing = ::opendir(folder.c_str());
    if (!listing)
        return fail(errno_text(errno));
    // Closer ends the listing on every return below.
    struct Closer {
        DIR* listing;
        ~Closer() { ::closedir(listing); }
    } const closer { listing };
    std::vector<DirectoryEntry> entries;
    for (;;) {
        // readdir returns null both at the end and on an error; clearing errno first is how the
        // two are told apart.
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
            // AT_SYMLINK_NOFOLLOW reports a link as a link rather than as its target; if fstatat
            // fails the type stays unknown and the entry becomes Other.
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

// std::remove removes a file or an empty folder.
Result<void> remove_path(std::filesystem::path const& path)
{
    if (std::remove(path.c_str()) != 0)
        return fail(errno_text(errno));
    return {};
}

Expected<FileLock, LockFailure> FileLock::take(std::filesystem::path const& path)
{
    // O_CREAT makes the lock file when it is missing, and O_NOFOLLOW refuses a link at the path
    // with ELOOP.
    int const fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY, 0644);
    if (fd < 0)
        return Unexpected(LockFailure { false, errno == ELOOP ? "not a regular file" : errno_text(errno) });
    // Owning the descriptor now makes every failure below close it.
    FileLock lock(fd);
    struct stat info { };
    if (::fstat(fd, &info) != 0)
        return Unexpected(LockFailure { false, errno_text(errno) });
    if (!S_ISREG(info.st_mode))
        return Unexpected(LockFailure { false, "not a regular file" });
    // flock, not fcntl: its lock belongs to the open file, so a second open in this process is refused too.
    while (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        // With LOCK_NB a lock held elsewhere fails at once with EWOULDBLOCK instead of waiting;
        // the first field reports that case.
        if (errno == EWOULDBLOCK)
            return Unexpected(LockFailure { true, "already locked" });
        if (errno != EINTR)
            return Unexpected(LockFailure { false, errno_text(errno) });
    }
    return lock;
}

// Only the moved-to lock closes the descriptor, and so only it holds the lock.
FileLock::FileLock(FileLock&& other) noexcept
    : m_handle(other.m_handle)
{
    other.m_handle = -1;
}

FileLock& FileLock::operator=(FileLock&& other) noexcept
{
    if (this != &other) {
        if (m_handle >= 0)
            ::close(int(m_handle));
        m_handle = other.m_handle;
        other.m_handle = -1;
    }
    return *this;
}

// Closing the file lets go of the lock.
FileLock::~FileLock()
{
    if (m_handle >= 0)
        ::close(int(m_handle));
}

// The process.

System system() { return System::Posix; }

// Chosen at compile time from the target the build is for.
char const* os_name()
{
#if defined(__linux__)
    return "linux";
#elif defined(__APPLE__)
    return "macos";
#else
    return "unknown";
#endif
}

char const* arch_name()
{
#if defined(__x86_64__)
    return "x86_64";
#elif defined(__aarch64__)
    return "aarch64";
#else
    return "unknown";
#endif
}

// argv[0], the program's own name, is left out.
std::vector<std::string> arguments(int argc, char** argv)
{
    std::vector<std::string> out;
    for (int i = 1; i < argc; ++i)
        out.emplace_back(argv[i]);
    return out;
}

std::optional<std::string> environment_variable(char const* name)
{
    char const* value = std::getenv(name);
    if (!value)
        return std::nullopt;
    return std::string(value);
}

// /proc/self/exe exists on Linux; where it cannot be read the result is empty.
std::optional<std::filesystem::path> executable_path()
{
    std::error_code error;
    std::filesystem::path executable = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error)
        return std::nullopt;
    return executable;
}

long process_id() { return static_cast<long>(::getpid()); }

// Signal 0 only checks; EPERM means the process exists but is not ours, so any error other than
// ESRCH counts as running.
bool process_runs(long pid) { return ::kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH; }

void set_up_console() { }

// The user's locale is kept when its codeset is UTF-8; otherwise C.UTF-8, and where that is
// missing the plain C locale.
void use_utf8_locale()
{
    if (std::setlocale(LC_CTYPE, "") && std::string_view(nl_langinfo(CODESET)) == "UTF-8")
        return;
    if (!std::setlocale(LC_CTYPE, "C.UTF-8"))
        std::setlocale(LC_CTYPE, "C");
}

// Linux refuses names longer than 15 bytes, and the thread then keeps its old name.
void name_thread(char const* name) { ::pthread_setname_np(::pthread_self(), name); }

namespace {

// This process's environment with `changes` made, as the strings exec takes.
std::vector<std::string> changed_environment(EnvironmentChanges const& changes)
{
    std::vector<std::string> entries;
    for (char** at = environ; *at; ++at) {
        std::string_view const entry(*at);
        // An entry is dropped when it starts with a changed name followed by '=': "PATH=/usr/bin"
        // matches a change for PATH but not one for PAT. Each change with a value is then appended
        // as name=value, so {PATH, /bin} gives "PATH=/bin"; a change without a value only removes.
        bool const changed = std::any_of(changes.begin(), changes.end(), [&](auto const& change) {
            return entry.size() > change.first.size() && entry.starts_with(change.first)
                && entry[change.first.size()] == '=';
        });
        if (!changed)
            entries.emplace_back(entry);
    }
    for (auto const& [name, value] : changes)
        if (value)
            entries.push_back(name + "=" + *value);
    return entries;
}

// Reads to the end, keeping at most `limit` bytes.
std::string read_all(int from, std::size_t limit)
{
    std::string out;
    char buffer[4096];
    for (;;) {
        ssize_t const got = ::read(from, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return out;
        // Reading goes on past the limit so the writer never blocks on a full pipe; the extra
        // bytes are dropped. With limit 10 and 8 kept, a read of 4096 appends 2, and later reads
        // append 0.
        out.append(buffer, std::min(std::size_t(got), limit - std::min(limit, out.size())));
    }
}

// Owns a posix_spawn list of file actions, destroyed with this object.
class SpawnActions {
public:
    SpawnActions() { posix_spawn_file_actions_init(&m_actions); }
    ~SpawnActions() { posix_spawn_file_actions_destroy(&m_actions); }
    SpawnActions(SpawnActions const&) = delete;
    SpawnActions& operator=(SpawnActions const&) = delete;
    posix_spawn_file_actions_t* get() { return &m_actions; }

private:
    posix_spawn_file_actions_t m_actions;
};

} // namespace

std::string error_text(std::error_code const& error) { return error.message(); }

Result<Process> Process::start(std::filesystem::path const& program, std::vector<std::string> const& arguments,
                               StartOptions const& options)
{
    // argv points into words and envp into entries, so both vectors must stay unchanged until the
    // spawn is done.
    std::vector<std::string> words { program.string() };
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);
    std::vector<std::string> entries = changed_environment(options.changes);
    std::vector<char*> envp;
    for (std::string& entry : entries)
        envp.push_back(entry.data());
    envp.push_back(nullptr);

    Process process;
    SpawnActions actions;
    // The program never reads this process's input: its standard input is /dev/null.
    posix_spawn_file_actions_addopen(actions.get(), STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    // The ends this process keeps close on exec, so that a program another thread starts meanwhile does not hold
    // them open; the program's own ends are closed here once it has them.
    std::vector<int> write_ends;
    // Sets up one of the program's output streams, keeping a pipe's read end in `read_end`; false
    // only when the pipe cannot be made, with errno set.
    auto lead = [&](Stream stream, int target, std::intptr_t& read_end) {
        switch (stream) {
        case Stream::Piped: {
            int ends[2];
            if (::pipe2(ends, O_CLOEXEC) != 0)
                return false;
            read_end = ends[0];
            write_ends.push_back(ends[1]);
            // The copy dup2 makes on the target has no close-on-exec, so the program keeps it
            // while the pipe's own write end closes at exec.
            posix_spawn_file_actions_adddup2(actions.get(), ends[1], target);
            return true;
        }
        case Stream::Null: posix_spawn_file_actions_addopen(actions.get(), target, "/dev/null", O_WRONLY, 0); break;
        // File actions run in order, so standard output is already redirected when this copies it;
        // errors set ToOutput thus follow output into its pipe or /dev/null.
        case Stream::ToOutput: posix_spawn_file_actions_adddup2(actions.get(), STDOUT_FILENO, target); break;
        case Stream::Inherited: break;
        }
        return true;
    };
    // Output sent to output is the same as inheriting it. The && skips the error stream when the
    // output pipe fails.
    bool const led
        = lead(options.output == Stream::ToOutput ? Stream::Inherited : options.output, STDOUT_FILENO, process.m_output)
        && lead(options.errors, STDERR_FILENO, process.m_errors);
    // Taken at once, before later calls can change errno, so a pipe's failure can be reported.
    int const pipe_error = errno;
    std::string const folder = options.folder.string();
    if (!folder.empty())
        posix_spawn_file_actions_addchdir_np(actions.get(), folder.c_str());
    pid_t child = 0;
    // posix_spawnp searches PATH when argv[0] has no slash, and returns its error number rather
    // than setting errno.
    int const spawned
        = led ? ::posix_spawnp(&child, argv[0], actions.get(), nullptr, argv.data(), envp.data()) : pipe_error;
    // Closing this side's write ends, on failure too, lets the read ends see end of file once the
    // program and its children close theirs.
    for (int end : write_ends)
        ::close(end);
    if (spawned != 0)
        return fail(fmt::format("cannot start {}: {}", utf8(program), errno_text(spawned)));
    process.m_id = long(child);
    return process;
}

// A program not yet waited for is killed and reaped first; the pipe ends are then closed and
// marked -1, so a second call does nothing.
void Process::close()
{
    if (m_id > 0 && !m_waited) {
        kill();
        wait();
    }
    for (std::intptr_t* end : { &m_output, &m_errors })
        if (*end >= 0)
            ::close(int(std::exchange(*end, -1)));
}

// Returns once both streams reach end of file, usually when the program exits; each keeps at most
// `limit` bytes.
ProgramOutput Process::read_to_end(std::size_t limit)
{
    ProgramOutput output;
    // Both at once: a program that fills one pipe while the other is read would wait for ever.
    std::thread errors;
    if (m_errors >= 0)
        errors = std::thread([&] { output.err = read_all(int(m_errors), limit); });
    if (m_output >= 0)
        output.out = read_all(int(m_output), limit);
    if (errors.joinable())
        errors.join();
    return output;
}

std::optional<int> Process::wait()
{
    // Waits only once; later calls return the stored code.
    if (!m_waited && m_id > 0) {
        int status = 0;
        while (::waitpid(pid_t(m_id), &status, 0) < 0) {
            if (errno != EINTR) {
                // -1 marks a failed wait, which leaves no code.
                status = -1;
                break;
            }
        }
        m_waited = true;
        // A program ended by a signal, as kill does, has no exit code, so nothing is returned.
        if (status != -1 && WIFEXITED(status))
            m_code = WEXITSTATUS(status);
    }
    return m_code;
}

// Nothing is sent after the wait, since the id may then belong to another process.
void Process::kill()
{
    if (m_id > 0 && !m_waited) {
        ::kill(pid_t(m_id), SIGKILL);
        m_killed = true;
    }
}

std::optional<std::string> cpu_info()
{
    // /proc/cpuinfo reports no size; a few hundred kilobytes covers hundreds of cores.
    constexpr std::streamsize LIMIT = 1 << 20;
    std::ifstream file("/proc/cpuinfo", std::ios::binary);
    if (!file)
        return std::nullopt;
    // The buffer is made at full size and cut to gcount, what was read, which stops at the limit
    // even when the file is longer.
    std::string text(std::size_t(LIMIT), '\0');
    file.read(text.data(), LIMIT);
    text.resize(std::size_t(file.gcount()));
    return text;
}

namespace {

// A hang-up is answered as a request to terminate: the window loop's handler (SDL's) turns that into a quit,
// which saves. Where nothing handles it, the hang-up keeps its own default, so the exit status still says
// SIGHUP. Only async-signal-safe calls here.
void hang_up(int)
{
    struct sigaction terminate { };
    if (::sigaction(SIGTERM, nullptr, &terminate) == 0 && terminate.sa_handler != SIG_DFL
        && terminate.sa_handler != SIG_IGN) {
        ::raise(SIGTERM);
        return;
    }
    ::signal(SIGHUP, SIG_DFL);
    ::raise(SIGHUP);
}

} // namespace

// Only a SIGHUP still at its default is taken over, so a hang-up ignored from the start, as nohup
// sets it, stays ignored.
void route_close_requests()
{
    struct sigaction current { };
    if (::sigaction(SIGHUP, nullptr, &current) == 0 && current.sa_handler == SIG_DFL) {
        struct sigaction action { };
        action.sa_handler = hang_up;
        sigemptyset(&action.sa_mask);
        // SA_RESTART lets system calls the signal interrupts go on instead of failing with EINTR.
        action.sa_flags = SA_RESTART;
        ::sigaction(SIGHUP, &action, nullptr);
    }
    // A closed terminal or log pipe must not end the run before it saves; messages to it are lost instead.
    ::signal(SIGPIPE, SIG_IGN);
}

} // namespace quillon::platform

namespace quillon::platform {

// An empty folder means the current one. Flushing the folder makes a file newly created or renamed
// in it last across a crash.
Result<void> flush_folder(std::filesystem::path const& folder)
{
    Descriptor fd(::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (fd.get() < 0)
        return fail(errno_text(errno));
    // Some file systems cannot flush a folder; what they hold is then as safe as they make it.
    if (::fsync(fd.get()) != 0 && errno != EINVAL && errno != ENOTSUP)
        return fail(errno_text(errno));
    return {};
}

} // namespace quillon::platform
