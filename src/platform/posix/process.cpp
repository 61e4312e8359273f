// The process and the programs it starts on POSIX systems.

#include "platform/posix/system.h"
#include "platform/process.h"
#include "platform/text.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <limits>
#include <new>
#include <thread>
#include <utility>

#include <fmt/format.h>

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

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
    std::filesystem::path executable = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error)
        return std::nullopt;
    return executable;
}

long process_id() { return static_cast<long>(::getpid()); }

bool process_runs(long pid) { return ::kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH; }

void name_thread(char const* name) { ::pthread_setname_np(::pthread_self(), name); }

namespace {

// This process's environment with `changes` made, as the strings exec takes.
std::vector<std::string> changed_environment(EnvironmentChanges const& changes)
{
    std::vector<std::string> entries;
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

// Keeps what fits under `limit` of what was read. What finds no memory is dropped as if past the limit, and the
// rest after it too: the pipe is still read to its end, so that the program does not wait on it.
void keep(std::string& text, char const* data, std::size_t size, std::size_t& limit)
{
    try {
        text.append(data, std::min(size, limit - std::min(limit, text.size())));
    } catch (std::bad_alloc const&) {
        limit = text.size();
    }
}

// The time left until `deadline` in whole milliseconds, rounded up, as poll takes it; -1 without a deadline.
int poll_time(std::optional<std::chrono::steady_clock::time_point> deadline)
{
    if (!deadline)
        return -1;
    auto const left = std::chrono::ceil<std::chrono::milliseconds>(*deadline - std::chrono::steady_clock::now());
    return int(std::clamp<std::chrono::milliseconds::rep>(left.count(), 0, std::numeric_limits<int>::max()));
}

// The code a program exited with; none when it did not exit by itself, or its end could not be told (-1).
std::optional<int> exit_code(int status)
{
    if (status != -1 && WIFEXITED(status))
        return WEXITSTATUS(status);
    return std::nullopt;
}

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
    bool const led
        = lead(options.output == Stream::ToOutput ? Stream::Inherited : options.output, STDOUT_FILENO, process.m_output)
        && lead(options.errors, STDERR_FILENO, process.m_errors);
    int const pipe_error = errno;
    std::string const folder = options.folder.string();
    if (!folder.empty())
        posix_spawn_file_actions_addchdir_np(actions.get(), folder.c_str());
    pid_t child = 0;
    int const spawned
        = led ? ::posix_spawnp(&child, argv[0], actions.get(), nullptr, argv.data(), envp.data()) : pipe_error;
    for (int end : write_ends)
        ::close(end);
    if (spawned != 0)
        return fail(fmt::format("cannot start {}: {}", utf8(program), errno_text(spawned)));
    process.m_id = long(child);
    return process;
}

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

ProgramOutput Process::read_to_end(std::size_t limit, std::optional<std::chrono::steady_clock::time_point> deadline)
{
    ProgramOutput output;
    std::size_t limits[2] = { limit, limit };
    // Both at once, from this thread: a program that fills one pipe while the other is read would wait for ever.
    pollfd ends[2] = { { int(m_output), POLLIN, 0 }, { int(m_errors), POLLIN, 0 } };
    std::string* const texts[2] = { &output.out, &output.err };
    while (ends[0].fd >= 0 || ends[1].fd >= 0) {
        int const time = poll_time(deadline);
        if (time == 0) {
            kill();
            output.timed_out = true;
            return output;
        }
        int const ready = ::poll(ends, 2, time);
        if (ready < 0 && errno != EINTR)
            break;
        for (int i = 0; i < 2 && ready > 0; ++i) {
            if (ends[i].fd < 0 || ends[i].revents == 0)
                continue;
            char buffer[4096];
            ssize_t const got = ::read(ends[i].fd, buffer, sizeof buffer);
            if (got > 0)
                keep(*texts[i], buffer, std::size_t(got), limits[i]);
            else if (got == 0 || errno != EINTR)
                ends[i].fd = -1; // poll passes over it from now on
        }
    }
    if (deadline && !wait_until(*deadline)) {
        kill();
        output.timed_out = true;
    }
    return output;
}

std::optional<int> Process::wait()
{
    if (!m_waited && m_id > 0) {
        int status = 0;
        while (::waitpid(pid_t(m_id), &status, 0) < 0) {
            if (errno != EINTR) {
                status = -1;
                break;
            }
        }
        m_waited = true;
        m_code = exit_code(status);
    }
    return m_code;
}

bool Process::wait_until(std::chrono::steady_clock::time_point deadline)
{
    // The system offers no wait with a time limit for a child: asked at growing intervals, from a millisecond.
    auto pause = std::chrono::milliseconds(1);
    while (!m_waited && m_id > 0) {
        int status = 0;
        pid_t const done = ::waitpid(pid_t(m_id), &status, WNOHANG);
        if (done == pid_t(m_id) || (done < 0 && errno != EINTR)) {
            m_waited = true;
            m_code = exit_code(done < 0 ? -1 : status);
            break;
        }
        auto const now = std::chrono::steady_clock::now();
        if (now >= deadline)
            return false;
        std::this_thread::sleep_for(std::min<std::chrono::steady_clock::duration>(pause, deadline - now));
        pause = std::min(pause * 2, std::chrono::milliseconds(16));
    }
    return true;
}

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
    std::string text(std::size_t(LIMIT), '\0');
    file.read(text.data(), LIMIT);
    text.resize(std::size_t(file.gcount()));
    return text;
}

} // namespace quillon::platform
