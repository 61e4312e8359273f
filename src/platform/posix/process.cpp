// The process and the programs it starts on POSIX systems.

#include "platform/posix/system.h"
#include "platform/process.h"
#include "platform/text.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <thread>
#include <utility>

#include <fmt/format.h>

#include <fcntl.h>
#include <pthread.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

// The process's current environment, an array of "NAME=value" strings ended by a null pointer,
// which changed_environment walks entry by entry.
extern char** environ;

namespace quillon::platform {

using posix::errno_text;

System system() { return System::Posix; }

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

// Counting from 1 leaves out argv[0], the program's own name, so an argc of 1 gives an empty list.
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

std::optional<std::filesystem::path> executable_path()
{
    std::error_code error;
    // Reads the /proc/self/exe link to find the running executable; any error, such as the link
    // not existing, gives none.
    std::filesystem::path executable = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error)
        return std::nullopt;
    return executable;
}

long process_id() { return static_cast<long>(::getpid()); }

// Signal 0 only checks the process without sending anything. Any failure other than ESRCH, such as
// EPERM for another user's process, counts as running.
bool process_runs(long pid) { return ::kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH; }

void name_thread(char const* name) { ::pthread_setname_np(::pthread_self(), name); }

namespace {

// This process's environment with `changes` made, as the strings exec takes.
std::vector<std::string> changed_environment(EnvironmentChanges const& changes)
{
    std::vector<std::string> entries;
    // An existing entry is dropped when a change names it; changes with a value are then appended,
    // so a change without one only removes. With ("HOME", none), "HOME=/x" goes but "HOMEDIR=/y"
    // stays, because the character after the name must be '='.
    for (char** at = environ; *at; ++at) {
        std::string_view const entry(*at);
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
        // Reading goes on past the limit so the writer never blocks on a full pipe; limit -
        // min(limit, size) is 0 once full. With a limit of 10, 8 kept and 4096 read, 2 bytes are
        // appended.
        out.append(buffer, std::min(std::size_t(got), limit - std::min(limit, out.size())));
    }
}

// Inits the actions in its constructor and destroys them in its destructor; copying is deleted so
// they are destroyed exactly once.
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

Result<Process> Process::start(std::filesystem::path const& program, std::vector<std::string> const& arguments,
                               StartOptions const& options)
{
    // argv and envp point into the strings of words and entries, so those vectors must stay alive
    // and unchanged until the spawn call returns.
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
    posix_spawn_file_actions_addopen(actions.get(), STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    // The ends this process keeps close on exec, so that a program another thread starts meanwhile does not hold
    // them open; the program's own ends are closed here once it has them.
    std::vector<int> write_ends;
    // For Piped, the read end is stored in the Process and the write end is dup2'd onto the target
    // in the child. Returns false only when the pipe cannot be made.
    auto lead = [&](Stream stream, int target, std::intptr_t& read_end) {
        switch (stream) {
        case Stream::Piped: {
            int ends[2];
            if (::pipe2(ends, O_CLOEXEC) != 0)
                return false;
            read_end = ends[0];
            write_ends.push_back(ends[1]);
            posix_spawn_file_actions_adddup2(actions.get(), ends[1], target);
            return true;
        }
        case Stream::Null: posix_spawn_file_actions_addopen(actions.get(), target, "/dev/null", O_WRONLY, 0); break;
        case Stream::ToOutput: posix_spawn_file_actions_adddup2(actions.get(), STDOUT_FILENO, target); break;
        case Stream::Inherited: break;
        }
        return true;
    };
    // ToOutput as output is treated as Inherited. The stream actions run in order, so errors set
    // to ToOutput copy the stdout that was already set up. The && skips errors when the output
    // failed.
    bool const led
        = lead(options.output == Stream::ToOutput ? Stream::Inherited : options.output, STDOUT_FILENO, process.m_output)
        && lead(options.errors, STDERR_FILENO, process.m_errors);
    // errno is saved right after the pipes are made, before other calls can change it; it becomes
    // the result when led is false.
    int const pipe_error = errno;
    std::string const folder = options.folder.string();
    if (!folder.empty())
        posix_spawn_file_actions_addchdir_np(actions.get(), folder.c_str());
    pid_t child = 0;
    // posix_spawnp searches the PATH for a name without a slash and returns an error number
    // instead of setting errno.
    int const spawned
        = led ? ::posix_spawnp(&child, argv[0], actions.get(), nullptr, argv.data(), envp.data()) : pipe_error;
    // The write ends are closed on success and on failure, so reads reach the end once the child
    // closes its copies.
    for (int end : write_ends)
        ::close(end);
    if (spawned != 0)
        return fail(fmt::format("cannot start {}: {}", utf8(program), errno_text(spawned)));
    process.m_id = long(child);
    return process;
}

void Process::close()
{
    // A started process that was never waited for is killed and reaped. Each read end is set to -1
    // as it is closed, so a second close does nothing.
    if (m_id > 0 && !m_waited) {
        kill();
        wait();
    }
    for (std::intptr_t* end : { &m_output, &m_errors })
        if (*end >= 0)
            ::close(int(std::exchange(*end, -1)));
}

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
    if (!m_waited && m_id > 0) {
        int status = 0;
        // Retries on EINTR; any other failure sets status to -1, which gives no code. m_waited is
        // set either way, so later calls return the stored m_code.
        while (::waitpid(pid_t(m_id), &status, 0) < 0) {
            if (errno != EINTR) {
                status = -1;
                break;
            }
        }
        m_waited = true;
        // Only a normal exit gives a code; a death by signal, including kill's SIGKILL, leaves
        // m_code empty.
        if (status != -1 && WIFEXITED(status))
            m_code = WEXITSTATUS(status);
    }
    return m_code;
}

void Process::kill()
{
    // Nothing is sent once wait has reaped the process, since its id may then belong to another
    // one.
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
    std::string text(std::size_t(LIMIT), '\0');
    file.read(text.data(), LIMIT);
    // The text shrinks to what was actually read; a short read at the end of the file is the usual
    // case, not an error.
    text.resize(std::size_t(file.gcount()));
    return text;
}

} // namespace quillon::platform
