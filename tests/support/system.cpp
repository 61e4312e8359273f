/*
 * Provides the operating-system side of the test helpers for both Linux and Windows, picked by
 * `_WIN32`. Child processes are named bodies that `ChildEntry` objects put in one map at start-up;
 * on Linux `ChildProcess` forks and runs the body in the copy, on Windows it starts this test
 * program again, and `ChildDispatch` runs the body there before any test and exits. Either way the
 * child reports progress as single bytes on a pipe, and the parent's `receive` sees the pipe's end
 * once the child ends. `ErrorCapture` points descriptor 2 at a pipe and, because a started program
 * may keep a copy of that pipe, closes the capture with a mark instead of waiting for the pipe's
 * end. `EnvironmentWatch` checks after each test that the variables naming the program's folders
 * are as they were at the start.
 */
#include "support/system.h"

#include "platform/errors.h"
#include "platform/files.h"
#include "platform/process.h"
#include "platform/text.h"

#include <fmt/format.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <stdexcept>

#ifdef _WIN32
#define WIN32_LEAN_AND_MEAN
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#include <tlhelp32.h>
#include <fcntl.h>
#include <io.h>
#else
#include <csignal>
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace quillon::test {

namespace fs = std::filesystem;

namespace {

// A function-local static is built on first use, so `ChildEntry` objects at namespace scope in any
// translation unit can register here whatever order static objects are set up in.
std::map<std::string, ChildBody>& child_bodies()
{
    static std::map<std::string, ChildBody> bodies;
    return bodies;
}

// The child body that ends at once, for the id of a process that has ended.
ChildEntry const ENDS_AT_ONCE("ends at once", [](std::string const&, ChildChannel&) {});

// The variables that name where the program keeps its files. A test that changes one must put it back: the tests
// after it would read and write in its folder, which it has usually deleted by then.
class EnvironmentWatch : public ::testing::Environment {
public:
    // Runs once, before any test: it records the starting values and adds the listener that
    // compares them after each test. Google Test takes ownership of the listener.
    void SetUp() override
    {
        for (char const* name : WATCHED)
            m_start.emplace_back(name, platform::environment_variable(name));
        ::testing::UnitTest::GetInstance()->listeners().Append(new Listener(*this));
    }
    // Runs once, after all tests, so one failure is reported for the whole run rather than one per
    // test.
    void TearDown() override
    {
        if (!m_left.empty())
            ADD_FAILURE() << m_left;
    }

private:
    // The variables compared after each test; any other variable a test changes goes unchecked.
    static constexpr char const* WATCHED[]
        = { "APPDATA", "QUILLON_CONFIG", "XDG_CONFIG_HOME", "HOME", "QUILLON_ART_PACKS" };

    class Listener : public ::testing::EmptyTestEventListener {
    public:
        explicit Listener(EnvironmentWatch& watch)
            : m_watch(watch)
        {
        }
        // Stops once something is recorded. A variable that is never put back differs after every
        // later test too, so only the first test to leave it changed is named. If one test leaves
        // several names changed, the last one compared is the one kept.
        void OnTestEnd(::testing::TestInfo const& test) override
        {
            if (!m_watch.m_left.empty())
                return;
            for (auto const& [name, value] : m_watch.m_start)
                if (platform::environment_variable(name.c_str()) != value)
                    m_watch.m_left = fmt::format(
                        "{}.{} left {} at \"{}\" (it was \"{}\")", test.test_suite_name(), test.name(), name,
                        platform::environment_variable(name.c_str()).value_or("(unset)"), value.value_or("(unset)"));
        }

    private:
        // The watch outlives the listener, since Google Test keeps both for the whole run.
        EnvironmentWatch& m_watch;
    };

    // Each watched name with its value at the start, or no value when it was unset.
    platform::EnvironmentChanges m_start;
    // The first difference found, as a message; empty while none has been found.
    std::string m_left;
};

// Registering at static initialisation adds the watch before `main` runs the tests. The variable
// exists only to make that call.
[[maybe_unused]] ::testing::Environment* const ENVIRONMENT_WATCH
    = ::testing::AddGlobalTestEnvironment(new EnvironmentWatch);

} // namespace

// A second entry under the same name replaces the first body.
ChildEntry::ChildEntry(char const* name, ChildBody body) { child_bodies()[name] = body; }

// For example, with stem "quillon-x" and process id 4242 this gives "<temp>/quillon-x-4242".
fs::path temp_path(std::string_view stem)
{
    return fs::temp_directory_path() / (std::string(stem) + "-" + std::to_string(process_id()));
}

// Adds 60-letter parts, 'a' first, then 'b', and so on, until the path is over 300 characters.
// From "/tmp/x" (6 characters), four parts reach 250, so a fifth is added, giving 311.
fs::path deep_folder(fs::path const& base)
{
    fs::path deep = base;
    for (char letter = 'a'; deep.native().size() <= 300; ++letter)
        deep /= std::string(60, letter);
    return deep;
}

// Contents go first, then the folder itself, since a folder is removed only once it is empty. A
// folder that cannot be listed counts as empty, and every removal error is ignored.
void remove_folder(fs::path const& folder)
{
    auto const listing = platform::list_directory(folder);
    for (platform::DirectoryEntry const& entry : listing.value_or(std::vector<platform::DirectoryEntry> {})) {
        if (entry.kind == platform::DirectoryEntry::Kind::Folder)
            remove_folder(folder / entry.name);
        else
            (void)platform::remove_path(folder / entry.name);
    }
    (void)platform::remove_path(folder);
}

// Runs the registered body that returns at once, then waits for it, so the id belongs to a process
// that has already been reaped. It throws when no child could be started.
long ended_process_id()
{
    ChildProcess child("ends at once", "");
    if (!child.started())
        throw std::runtime_error("no child process");
    child.wait();
    return child.id();
}

// For example {"a", "b"} gives "a; b"; an empty list gives "".
std::string joined(std::vector<std::string> const& reasons)
{
    std::string out;
    for (auto const& reason : reasons)
        out += (out.empty() ? "" : "; ") + reason;
    return out;
}

// No escapes, and a quote may sit inside a word. For example `say "a b" x'y z' ''` gives "say", "a
// b", "xy z" and "" (an empty pair of quotes still makes a word). An unclosed quote keeps the rest
// of the line in the last word.
std::vector<std::string> split_arguments(std::string_view line)
{
    std::vector<std::string> words;
    std::string word;
    bool in_word = false;
    char quote = 0;
    for (char c : line) {
        if (quote) {
            if (c == quote)
                quote = 0;
            else
                word += c;
        } else if (c == '"' || c == '\'') {
            quote = c;
            in_word = true;
        } else if (c == ' ' || c == '\t' || c == '\n') {
            if (in_word)
                words.push_back(std::move(word));
            word.clear();
            in_word = false;
        } else {
            word += c;
            in_word = true;
        }
    }
    if (in_word)
        words.push_back(std::move(word));
    return words;
}

// Each name's value is recorded just before its own change. A name listed twice is therefore
// recorded a second time with the value the first change gave it, and undoing in reverse order
// ends with its original value.
ScopedEnvironment::ScopedEnvironment(std::initializer_list<platform::EnvironmentChanges::value_type> changes)
{
    for (auto const& [name, value] : changes) {
        m_before.emplace_back(name, platform::environment_variable(name.c_str()));
        if (value)
            set_environment(name, *value);
        else
            unset_environment(name);
    }
}

// Variables that were unset before are unset again rather than set to empty.
ScopedEnvironment::~ScopedEnvironment()
{
    // Backwards, so that a name changed twice ends as it was before the first change.
    for (auto at = m_before.rbegin(); at != m_before.rend(); ++at) {
        if (at->second)
            set_environment(at->first, *at->second);
        else
            unset_environment(at->first);
    }
}

// When the program cannot start, `out` is empty, `err` carries the platform's error and `code` is
// -1. A run that ends without an exit code also gives -1.
ProgramRun run_program(fs::path const& program, std::vector<std::string> const& arguments, RunOptions const& options)
{
    auto run = platform::run_program(program, arguments, options);
    if (!run)
        return { {}, run.error(), -1 };
    return { std::move(run->out), std::move(run->err), run->code.value_or(-1) };
}

// A program started while the stream is captured keeps a copy of the pipe as its own error stream (on Windows even
// one that inherits nothing: Wine hands the standard handles on, to the desktop process the first window of a
// prefix starts, for one). The pipe's end then never comes, so the capture ends at a mark it writes instead.
namespace {
// The mark begins and ends with the control byte 0x1F. It is found anywhere in the stream, not
// only at a line start.
constexpr std::string_view CAPTURE_END = "\x1Fquillon: end of the capture\x1F";
}

#ifdef _WIN32

namespace {

// The system's text for a Windows error code.
std::string system_message(DWORD error)
{
    return platform::error_text(std::error_code(int(error), std::system_category()));
}

// A pipe whose write end a child inherits.
struct Pipe {
    HANDLE read = nullptr;
    HANDLE write = nullptr;
};

// The write end is made inheritable, and the read end is then made non-inheritable. That way the
// child holds no reader of its own, and its `send` fails once the test has closed the read end. On
// failure both handles stay null, which callers check through `read`.
Pipe child_writes()
{
    SECURITY_ATTRIBUTES inherit { sizeof inherit, nullptr, TRUE };
    Pipe pipe;
    if (!::CreatePipe(&pipe.read, &pipe.write, &inherit, 0))
        return {};
    ::SetHandleInformation(pipe.read, HANDLE_FLAG_INHERIT, 0);
    return pipe;
}

// The threads of process `id`, opened with `access`.
std::vector<HANDLE> threads_of(DWORD id, DWORD access)
{
    // Takes a snapshot of every thread on the system and keeps those owned by `id`. Threads that
    // cannot be opened with `access` are skipped. The caller closes the handles it gets; a failed
    // snapshot gives an empty list.
    std::vector<HANDLE> threads;
    HANDLE const snapshot = ::CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
    if (snapshot == INVALID_HANDLE_VALUE)
        return threads;
    THREADENTRY32 entry {};
    entry.dwSize = sizeof entry;
    for (BOOL more = ::Thread32First(snapshot, &entry); more; more = ::Thread32Next(snapshot, &entry))
        if (entry.th32OwnerProcessID == id)
            if (HANDLE thread = ::OpenThread(access, FALSE, entry.th32ThreadID))
                threads.push_back(thread);
    ::CloseHandle(snapshot);
    return threads;
}

// Runs a child body instead of the tests when this program was started as a child.
class ChildDispatch : public ::testing::Environment {
public:
    // Runs in every start of the test program before any test. Only a process started as a child
    // goes past the first check. An unknown body or a missing channel ends it with code 125.
    // `std::_Exit` ends it without running the tests, Google Test's teardown or static
    // destructors.
    void SetUp() override
    {
        auto const name = platform::environment_variable("QUILLON_TEST_CHILD");
        if (!name || name->empty())
            return;
        auto const channel = platform::environment_variable("QUILLON_TEST_CHILD_CHANNEL");
        auto const body = child_bodies().find(*name);
        if (body == child_bodies().end() || !channel || channel->empty())
            std::_Exit(125);
        ChildChannel to_test(static_cast<std::intptr_t>(std::strtoll(channel->c_str(), nullptr, 10)));
        body->second(platform::environment_variable("QUILLON_TEST_CHILD_ARGUMENT").value_or(""), to_test);
        std::_Exit(0);
    }
};

// Registered at static initialisation, so the check comes before the first test of a child run.
[[maybe_unused]] ::testing::Environment* const CHILD_DISPATCH = ::testing::AddGlobalTestEnvironment(new ChildDispatch);

} // namespace

std::string not_unicode() { return "\xED\xA0\x80"; }

long running_process_id() { return process_id(); }

// The name and value are converted from UTF-8 to UTF-16, so non-ASCII text reaches the wide
// environment intact.
void set_environment(std::string const& name, std::string const& value)
{
    ::_wputenv_s(path_of(name).c_str(), path_of(value).c_str());
}

// An empty value given to `_wputenv_s` removes the variable.
void unset_environment(std::string const& name) { ::_wputenv_s(path_of(name).c_str(), L""); }

// Always returns a reason, so the cases that need a FIFO are skipped on Windows.
std::string make_fifo(fs::path const&)
{
    return "Windows has no FIFO that lives in a folder (its named pipes live only under \\\\.\\pipe\\)";
}

// Under Wine, the name that a Windows path has on the POSIX file system beneath; none on Windows itself.
std::optional<std::string> posix_name(fs::path const& path)
{
    using Convert = char*(__cdecl*)(wchar_t const*);
    // Looked up once per process. Only Wine's kernel32 exports this function, so on Windows itself
    // it is null and every call gives no name.
    static auto const convert = reinterpret_cast<Convert>(
        reinterpret_cast<void*>(::GetProcAddress(::GetModuleHandleW(L"kernel32.dll"), "wine_get_unix_file_name")));
    if (!convert)
        return std::nullopt;
    // The path is made absolute first, so a relative path is resolved against this process's
    // current folder.
    char* name = convert(fs::absolute(path).wstring().c_str());
    if (!name)
        return std::nullopt;
    // The converter returns its text on the process heap, so it is copied before being freed.
    std::string out(name);
    ::HeapFree(::GetProcessHeap(), 0, name);
    return out;
}

// Under Wine, what a POSIX shell script run with `arguments` ($1, ...) prints, its last line ending dropped.
// Wine starts POSIX programs too, but neither waits for them nor learns their exit status: the output comes
// through a file that is moved into place whole.
std::optional<std::string> posix_shell(std::string const& script, std::vector<std::string> const& arguments)
{
    // With the process id that `temp_path` adds, this makes each call's answer file distinct: the
    // first call uses "quillon-posix-0-<pid>".
    static std::atomic<int> serial { 0 };
    fs::path const answer = temp_path("quillon-posix-" + std::to_string(serial++));
    std::error_code ignored;
    // A leftover answer with this name would end the wait below at once, with stale text.
    fs::remove(answer, ignored);
    auto const answer_name = posix_name(answer);
    if (!answer_name)
        return std::nullopt;
    // Inside `sh -c`, `$0` is the answer's POSIX name and the arguments become `$1`, `$2` and so
    // on. Errors are folded into the output. Writing to "$0.part" and then moving it means the
    // answer file only appears once it is complete.
    std::vector<std::string> words { "sh", "-c", "(" + script + ") >\"$0.part\" 2>&1; mv \"$0.part\" \"$0\"",
                                     *answer_name };
    words.insert(words.end(), arguments.begin(), arguments.end());
    // The platform's quoting, made wide through its path conversion (UTF-8 to UTF-16 on Windows).
    std::wstring command = platform::path_from_utf8(platform::windows_command_line(words)).native();
    // `Z:\bin\sh` is reached through Wine's Z: drive, which shows the POSIX root. Both handles are
    // closed at once, since the answer file, not the process, tells when it is done.
    STARTUPINFOW startup {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process {};
    if (!::CreateProcessW(L"Z:\\bin\\sh", command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                          &process))
        return std::nullopt;
    ::CloseHandle(process.hThread);
    ::CloseHandle(process.hProcess);
    // Only a guard against a script that never ends.
    for (int wait = 0; wait < 3000 && !fs::exists(answer, ignored); ++wait)
        ::Sleep(10);
    // If the file did not appear within about 30 seconds (3000 waits of 10 ms), opening it fails
    // and there is no answer.
    std::ifstream file(answer, std::ios::binary);
    if (!file)
        return std::nullopt;
    std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    file.close();
    fs::remove(answer, ignored);
    // Every trailing newline is dropped, so "made\n" compares equal to "made".
    while (!text.empty() && text.back() == '\n')
        text.pop_back();
    return text;
}

std::string make_link(fs::path const& target, fs::path const& link)
{
    // Used only for the checks below. The link itself stores `target` as given, so a relative
    // target stays relative to the link's folder.
    fs::path const resolved = target.is_absolute() ? target : link.parent_path() / target;
    // Wine makes no link that Windows programs see as one, but shows a POSIX link beneath it as what it names.
    auto const link_name = posix_name(link);
    std::error_code error;
    if (link_name && !fs::exists(resolved, error))
        return "Wine shows a POSIX link that names nothing as nothing at all";
    if (link_name && fs::is_directory(resolved, error))
        return "Wine shows a POSIX link to a folder as a folder that its programs cannot remove";
    // This flag lets an unprivileged process create the link where Windows allows that, as in
    // Developer Mode.
    DWORD flags = SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE;
    if (fs::is_directory(resolved))
        flags |= SYMBOLIC_LINK_FLAG_DIRECTORY;
    std::wstring const to = target.wstring();
    bool const made = ::CreateSymbolicLinkW(link.wstring().c_str(), to.c_str(), flags);
    // Read right after the call, before anything else can overwrite the error.
    DWORD const code = ::GetLastError();
    // Success counts only if the new path also reads as a link afterwards.
    if (made && is_link(link))
        return "";
    std::string const cannot = "this Windows cannot make a symbolic link here: " + system_message(code);
    if (!link_name)
        return cannot;
    // A relative target goes to `ln` with forward slashes, so it stays relative to the link's
    // folder. An absolute one is converted to its POSIX name.
    auto const target_name = target.is_absolute() ? posix_name(target) : std::optional(target.generic_string());
    // `ln -sfn` replaces what is already at the link's path. "made" is printed only when `ln`
    // succeeded.
    if (target_name && posix_shell("ln -sfn \"$1\" \"$2\" && echo made", { *target_name, *link_name }) == "made")
        return "";
    return cannot + "; nor could a POSIX link be made beneath Wine";
}

// Under Wine, the POSIX link is removed first, from beneath. After that, the path is removed only
// if it still reads as a link, so a plain file at the path is left alone.
void remove_link(fs::path const& path)
{
    if (auto const name = posix_name(path))
        posix_shell("rm -f \"$1\" && echo gone", { *name });
    std::error_code ignored;
    if (is_link(path))
        fs::remove(path, ignored);
}

// The reparse-point attribute marks Windows symbolic links, and also junctions.
bool is_link(fs::path const& path)
{
    DWORD const attributes = ::GetFileAttributesW(path.wstring().c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT))
        return true;
    // Wine shows a POSIX link to a file as a plain file: the file system beneath it tells.
    auto const name = posix_name(path);
    return name && posix_shell("test -L \"$1\" && echo link", { *name }) == "link";
}

std::string make_device_link(fs::path const&)
{
    return "Windows has no link to a device in a folder; device names (NUL, CON) are refused as names instead";
}

fs::path null_device() { return "NUL"; }

// Always gives the reason, and the descriptor stays -1, so the destructor has nothing to close.
SocketFile::SocketFile(fs::path const&)
    : m_cannot("Wine offers no socket bound at a path in a folder (AF_UNIX)")
{
}

SocketFile::~SocketFile() { }

std::optional<fs::path> full_device() { return std::nullopt; }

// The pipe holds 64 KiB. A writer to descriptor 2 blocks once that much is unread, so a test must
// keep calling `read_some` while a lot is written.
ErrorCapture::ErrorCapture()
{
    int ends[2];
    if (::_pipe(ends, 65536, _O_BINARY | _O_NOINHERIT) != 0)
        throw std::runtime_error("no pipe");
    m_read = ends[0];
    m_write = ends[1];
    // Flushed first so that text already buffered goes to the old stream, not into the capture.
    std::fflush(stderr);
    // The original descriptor 2 is kept so that `end` can put it back.
    m_saved = ::_dup(2);
    ::_dup2(ends[1], 2);
}

// `end` writes the mark and closes the write end before the read end goes. Anything still unread
// is lost.
ErrorCapture::~ErrorCapture()
{
    end();
    if (m_read >= 0)
        ::_close(m_read);
}

// Blocks until bytes arrive. It returns their count, 0 at the pipe's end, and a negative value on
// error.
long ErrorCapture::read_pipe(char* buffer, std::size_t size) { return ::_read(m_read, buffer, unsigned(size)); }

// Does nothing once the stream has been put back. Flushing and restoring come before the mark, so
// every captured byte lies before the mark in the pipe.
void ErrorCapture::end()
{
    if (m_saved < 0)
        return;
    std::fflush(stderr);
    ::_dup2(m_saved, 2);
    ::_close(m_saved);
    m_saved = -1;
    (void)::_write(m_write, CAPTURE_END.data(), unsigned(CAPTURE_END.size()));
    ::_close(m_write);
    m_write = -1;
}

// `WriteFile` on a pipe fails once no reader is left, which is when this returns false.
bool ChildChannel::send()
{
    char const done = 1;
    DWORD written = 0;
    return ::WriteFile(reinterpret_cast<HANDLE>(m_handle), &done, 1, &written, nullptr) && written == 1;
}

// Needs a running test: outside one, or when no pipe can be made, nothing is started and `started`
// stays false. The child is this same program, limited to the current test, with the body's name,
// argument and channel handle in its environment. The handle is passed as a decimal number, which
// `ChildDispatch` reads back.
ChildProcess::ChildProcess(std::string const& name, std::string const& argument)
{
    auto const* test = ::testing::UnitTest::GetInstance()->current_test_info();
    auto const program = platform::executable_path();
    if (!test || !program)
        return;
    Pipe channel = child_writes();
    if (!channel.read)
        return;
    // The parent's copy of the write end is closed right after the start. Once the child ends, no
    // writer is left, so `receive` sees the pipe's end instead of waiting on the parent's own
    // copy.
    auto process = platform::Process::start(
        *program, { std::string("--gtest_filter=") + test->test_suite_name() + "." + test->name() },
        { .changes
          = { { "QUILLON_TEST_CHILD", name },
              { "QUILLON_TEST_CHILD_ARGUMENT", argument },
              { "QUILLON_TEST_CHILD_CHANNEL", std::to_string(reinterpret_cast<std::intptr_t>(channel.write)) } },
          .output = platform::Stream::Null,
          .errors = platform::Stream::Inherited,
          .inherited = reinterpret_cast<std::intptr_t>(channel.write) });
    ::CloseHandle(channel.write);
    if (!process) {
        ::CloseHandle(channel.read);
        return;
    }
    // The id is set only here, on success, and `started` relies on that.
    m_id = process->id();
    m_process.emplace(std::move(*process));
    m_channel = reinterpret_cast<std::intptr_t>(channel.read);
}

// A child not yet waited for is killed and reaped, so none outlives its object.
ChildProcess::~ChildProcess()
{
    if (!started())
        return;
    if (!m_waited) {
        kill();
        wait();
    }
    ::CloseHandle(reinterpret_cast<HANDLE>(m_channel));
}

bool ChildProcess::started() const { return m_id > 0; }

// Blocks until the child sends a byte. Once every write end is closed, `ReadFile` fails and this
// returns false.
bool ChildProcess::receive()
{
    char done = 0;
    DWORD got = 0;
    return ::ReadFile(reinterpret_cast<HANDLE>(m_channel), &done, 1, &got, nullptr) && got == 1;
}

// `SuspendThread` is called before `&&`, so every thread is still suspended after one of them
// fails. The result is true only when there were threads and each was suspended.
bool ChildProcess::pause()
{
    auto const threads = threads_of(DWORD(m_id), THREAD_SUSPEND_RESUME);
    bool paused = !threads.empty();
    for (HANDLE thread : threads) {
        paused = ::SuspendThread(thread) != DWORD(-1) && paused;
        ::CloseHandle(thread);
    }
    return paused;
}

// Lists the threads again and resumes each once, which undoes one `pause`.
void ChildProcess::resume()
{
    for (HANDLE thread : threads_of(DWORD(m_id), THREAD_SUSPEND_RESUME)) {
        ::ResumeThread(thread);
        ::CloseHandle(thread);
    }
}

// Needs a started child, since `m_process` is only set then.
void ChildProcess::kill() { m_process->kill(); }

// Waits only the first time; later calls return the stored result. A process with no exit code
// counts as killed, with code -1.
ChildProcess::End ChildProcess::wait()
{
    if (!m_waited) {
        auto const code = m_process->wait();
        m_end = { !code, code.value_or(-1) };
        m_waited = true;
    }
    return m_end;
}

#else

std::string not_unicode() { return "\xFF"; }

// The parent is still running as long as this test process is.
long running_process_id() { return long(::getppid()); }

void set_environment(std::string const& name, std::string const& value) { ::setenv(name.c_str(), value.c_str(), 1); }

void unset_environment(std::string const& name) { ::unsetenv(name.c_str()); }

// Returns an empty reason on success, or the system's error text.
std::string make_fifo(fs::path const& path)
{
    return ::mkfifo(path.c_str(), 0600) == 0 ? "" : std::string("no FIFO: ") + std::strerror(errno);
}

std::string make_link(fs::path const& target, fs::path const& link)
{
    std::error_code error;
    fs::create_symlink(target, link, error);
    return error ? "no link: " + error.message() : "";
}

bool is_link(fs::path const& path) { return fs::is_symlink(path); }

// `fs::remove` removes the link, not the file it names.
void remove_link(fs::path const& path)
{
    std::error_code ignored;
    fs::remove(path, ignored);
}

std::string make_device_link(fs::path const& link) { return make_link("/dev/zero", link); }

fs::path null_device() { return "/dev/null"; }

// A socket's path has a short limit, which a long temporary folder exceeds.
SocketFile::SocketFile(fs::path const& path)
{
    // `sun_path` needs room for a terminating zero, so the name must be shorter than its size. The
    // address was zeroed above, so copying only the name's bytes leaves that zero in place.
    std::string const name = path.string();
    sockaddr_un address {};
    if (name.size() >= sizeof address.sun_path) {
        m_cannot = "the socket case needs a path under " + std::to_string(sizeof address.sun_path) + " bytes: " + name;
        return;
    }
    m_fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    if (m_fd < 0) {
        m_cannot = std::string("no socket: ") + std::strerror(errno);
        return;
    }
    address.sun_family = AF_UNIX;
    name.copy(address.sun_path, name.size());
    // Binding creates the socket file at the path, and it fails if something already exists there.
    // On failure the socket is closed and `m_fd` returns to -1.
    if (::bind(m_fd, reinterpret_cast<sockaddr const*>(&address), sizeof address) != 0) {
        m_cannot = "the socket could not be bound at " + name + ": " + std::strerror(errno);
        ::close(m_fd);
        m_fd = -1;
    }
}

// Closing the socket does not remove its file from the folder.
SocketFile::~SocketFile()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

std::optional<fs::path> full_device()
{
    return fs::exists("/dev/full") ? std::optional<fs::path>("/dev/full") : std::nullopt;
}

// Both ends are close-on-exec, so programs started later get no copies through these descriptors.
// `dup2` clears that flag on descriptor 2, though, so those programs still inherit the pipe as
// their error stream.
ErrorCapture::ErrorCapture()
{
    int ends[2];
    if (::pipe(ends) != 0)
        throw std::runtime_error("no pipe");
    ::fcntl(ends[0], F_SETFD, FD_CLOEXEC);
    ::fcntl(ends[1], F_SETFD, FD_CLOEXEC);
    m_read = ends[0];
    m_write = ends[1];
    m_saved = ::dup(2);
    ::dup2(ends[1], 2);
}

ErrorCapture::~ErrorCapture()
{
    end();
    if (m_read >= 0)
        ::close(m_read);
}

long ErrorCapture::read_pipe(char* buffer, std::size_t size) { return long(::read(m_read, buffer, size)); }

// Same order as on Windows. `(void)!` silences the warning about an unused result from `write`.
void ErrorCapture::end()
{
    if (m_saved < 0)
        return;
    std::fflush(stderr);
    ::dup2(m_saved, 2);
    ::close(m_saved);
    m_saved = -1;
    (void)!::write(m_write, CAPTURE_END.data(), CAPTURE_END.size());
    ::close(m_write);
    m_write = -1;
}

bool ChildChannel::send()
{
    char const done = 1;
    return ::write(int(m_handle), &done, 1) == 1;
}

// The body is looked up before forking, so an unknown name starts nothing. The forked copy closes
// the read end, runs the body and leaves with `_exit(0)`, which skips the atexit handlers and
// static destructors it shares with the test program. The parent closes the write end, so that
// `receive` sees the end once the child exits.
ChildProcess::ChildProcess(std::string const& name, std::string const& argument)
{
    auto const body = child_bodies().find(name);
    if (body == child_bodies().end())
        return;
    int report[2];
    if (::pipe(report) != 0)
        return;
    pid_t const child = ::fork();
    if (child == 0) {
        ::close(report[0]);
        ChildChannel channel(report[1]);
        body->second(argument, channel);
        ::_exit(0);
    }
    ::close(report[1]);
    if (child < 0) {
        ::close(report[0]);
        return;
    }
    m_id = long(child);
    m_channel = report[0];
}

ChildProcess::~ChildProcess()
{
    if (!started())
        return;
    if (!m_waited) {
        kill();
        wait();
    }
    ::close(int(m_channel));
}

bool ChildProcess::started() const { return m_id > 0; }

// Returns false when `read` gives 0 (the child has closed its end by exiting) or fails.
bool ChildProcess::receive()
{
    char done = 0;
    return ::read(int(m_channel), &done, 1) == 1;
}

// `waitpid` with `WUNTRACED` waits until the stop is reported. The result is true only when the
// child is seen stopped.
bool ChildProcess::pause()
{
    ::kill(pid_t(m_id), SIGSTOP);
    int stopped = 0;
    return ::waitpid(pid_t(m_id), &stopped, WUNTRACED) == pid_t(m_id) && WIFSTOPPED(stopped);
}

void ChildProcess::resume() { ::kill(pid_t(m_id), SIGCONT); }

void ChildProcess::kill() { ::kill(pid_t(m_id), SIGKILL); }

// Reaps the child once. For example, a child ended by SIGKILL gives {true, -1}, and a body that
// returns gives {false, 0}.
ChildProcess::End ChildProcess::wait()
{
    if (!m_waited) {
        int status = 0;
        ::waitpid(pid_t(m_id), &status, 0);
        m_end = { WIFSIGNALED(status), WIFEXITED(status) ? WEXITSTATUS(status) : -1 };
        m_waited = true;
    }
    return m_end;
}

#endif

// Hands out captured text without ever splitting the mark across calls. For example, if `m_held`
// is "abc\x1Fqu", the tail "\x1Fqu" could start the mark, so "abc" is returned and the tail is
// kept. Once the mark is found, only the text before it is returned, and anything after it is
// dropped. At the pipe's end, or on a read error, whatever is held is returned and the capture
// ends.
std::string ErrorCapture::read_some()
{
    for (;;) {
        if (m_ended)
            return {};
        if (auto const mark = m_held.find(CAPTURE_END); mark != std::string::npos) {
            m_ended = true;
            return m_held.substr(0, mark);
        }
        // Everything but a tail that may be the mark's start.
        std::size_t keep = std::min(m_held.size(), CAPTURE_END.size() - 1);
        // Shrinks the tail until it is a prefix of the mark. With `keep` at 0, nothing is held
        // back.
        while (keep > 0 && !CAPTURE_END.starts_with(std::string_view(m_held).substr(m_held.size() - keep)))
            --keep;
        // When the whole of `m_held` could start the mark, nothing can be handed out yet, so more
        // is read.
        if (keep < m_held.size()) {
            std::string given = m_held.substr(0, m_held.size() - keep);
            m_held.erase(0, m_held.size() - keep);
            return given;
        }
        char buffer[4096];
        long const got = read_pipe(buffer, sizeof buffer);
        if (got <= 0) {
            m_ended = true;
            return std::exchange(m_held, {});
        }
        m_held.append(buffer, std::size_t(got));
    }
}

} // namespace quillon::test
