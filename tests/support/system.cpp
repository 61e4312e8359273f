#include "support/system.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <stdexcept>
#include <thread>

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
extern char** environ;
#endif

namespace quillon::test {

namespace fs = std::filesystem;

namespace {

std::map<std::string, ChildBody>& child_bodies()
{
    static std::map<std::string, ChildBody> bodies;
    return bodies;
}

// The child body that ends at once, for the id of a process that has ended.
ChildEntry const ENDS_AT_ONCE("ends at once", [](std::string const&, ChildChannel&) {});

} // namespace

ChildEntry::ChildEntry(char const* name, ChildBody body) { child_bodies()[name] = body; }

fs::path temp_path(std::string_view stem)
{
    return fs::temp_directory_path() / (std::string(stem) + "-" + std::to_string(process_id()));
}

long ended_process_id()
{
    ChildProcess child("ends at once", "");
    if (!child.started())
        throw std::runtime_error("no child process");
    child.wait();
    return child.id();
}

std::string joined(std::vector<std::string> const& reasons)
{
    std::string out;
    for (auto const& reason : reasons)
        out += (out.empty() ? "" : "; ") + reason;
    return out;
}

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

#ifdef _WIN32

namespace {

// UTF-16 from UTF-8 that may encode lone surrogates too (WTF-8), so that a test
// can hand a program text that is not valid Unicode.
std::wstring wide(std::string_view text)
{
    std::wstring out;
    for (std::size_t i = 0; i < text.size();) {
        auto const byte = static_cast<unsigned char>(text[i]);
        std::size_t const length = byte < 0x80 ? 1
            : (byte >> 5) == 0x6               ? 2
            : (byte >> 4) == 0xE               ? 3
            : (byte >> 3) == 0x1E              ? 4
                                               : 1;
        std::uint32_t code = length == 1 ? byte : byte & (0x7F >> length);
        for (std::size_t k = 1; k < length && i + k < text.size(); ++k)
            code = code << 6 | (static_cast<unsigned char>(text[i + k]) & 0x3F);
        i += length;
        if (code >= 0x10000) {
            out += wchar_t(0xD800 + ((code - 0x10000) >> 10));
            out += wchar_t(0xDC00 + ((code - 0x10000) & 0x3FF));
        } else {
            out += wchar_t(code);
        }
    }
    return out;
}

// UTF-8 from UTF-16, a lone surrogate as the three bytes of its code point (WTF-8).
std::string narrow(std::wstring_view text)
{
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        std::uint32_t code = text[i];
        if (code >= 0xD800 && code < 0xDC00 && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] < 0xE000)
            code = 0x10000 + ((code - 0xD800) << 10) + (std::uint32_t(text[++i]) - 0xDC00);
        std::size_t const length = code < 0x80 ? 1 : code < 0x800 ? 2 : code < 0x10000 ? 3 : 4;
        static constexpr unsigned char LEAD[] = { 0, 0, 0xC0, 0xE0, 0xF0 };
        out += char(length == 1 ? code : LEAD[length] | code >> (6 * (length - 1)));
        for (std::size_t k = length - 1; k > 0; --k)
            out += char(0x80 | (code >> (6 * (k - 1)) & 0x3F));
    }
    return out;
}

std::string system_message(DWORD error)
{
    wchar_t* text = nullptr;
    ::FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                     nullptr, error, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    std::string out = text ? utf8(fs::path(text)) : "error " + std::to_string(error);
    ::LocalFree(text);
    while (!out.empty() && (out.back() == '\n' || out.back() == '\r' || out.back() == ' '))
        out.pop_back();
    return out;
}

// One argument quoted so that the C runtime's parser gives it back unchanged.
void append_quoted(std::wstring& line, std::wstring const& argument)
{
    if (!line.empty())
        line += L' ';
    if (!argument.empty() && argument.find_first_of(L" \t\n\v\"") == std::wstring::npos) {
        line += argument;
        return;
    }
    line += L'"';
    std::size_t backslashes = 0;
    for (wchar_t c : argument) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        if (c == L'"')
            line.append(backslashes * 2 + 1, L'\\');
        else
            line.append(backslashes, L'\\');
        backslashes = 0;
        line += c;
    }
    line.append(backslashes * 2, L'\\');
    line += L'"';
}

// This process's environment with `changes` made, as CreateProcessW takes it.
std::wstring environment_block(std::vector<std::pair<std::string, std::optional<std::string>>> const& changes)
{
    std::vector<std::wstring> entries;
    wchar_t* const current = ::GetEnvironmentStringsW();
    for (wchar_t const* at = current; *at; at += std::wcslen(at) + 1)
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

std::string read_all(HANDLE from)
{
    std::string out;
    char buffer[4096];
    DWORD got = 0;
    while (::ReadFile(from, buffer, sizeof buffer, &got, nullptr) && got > 0)
        out.append(buffer, got);
    return out;
}

struct Pipe {
    HANDLE read = nullptr;
    HANDLE write = nullptr;
};

// A pipe whose write end a child inherits.
Pipe child_writes()
{
    SECURITY_ATTRIBUTES inherit { sizeof inherit, nullptr, TRUE };
    Pipe pipe;
    if (!::CreatePipe(&pipe.read, &pipe.write, &inherit, 0))
        return {};
    ::SetHandleInformation(pipe.read, HANDLE_FLAG_INHERIT, 0);
    return pipe;
}

HANDLE null_input()
{
    SECURITY_ATTRIBUTES inherit { sizeof inherit, nullptr, TRUE };
    return ::CreateFileW(L"NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit, OPEN_EXISTING, 0, nullptr);
}

fs::path own_program()
{
    std::wstring name(32768, L'\0');
    DWORD const size = ::GetModuleFileNameW(nullptr, name.data(), DWORD(name.size()));
    name.resize(size);
    return fs::path(name);
}

// Starts `command` with the standard handles given; the process handle, or none.
std::optional<PROCESS_INFORMATION> start(std::wstring command, std::wstring const& environment, fs::path const& folder,
                                         HANDLE in, HANDLE out, HANDLE err)
{
    STARTUPINFOW startup {};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = in;
    startup.hStdOutput = out;
    startup.hStdError = err;
    PROCESS_INFORMATION process {};
    std::wstring const directory = folder.empty() ? std::wstring() : folder.wstring();
    if (!::CreateProcessW(nullptr, command.data(), nullptr, nullptr, TRUE,
                          CREATE_UNICODE_ENVIRONMENT | CREATE_NO_WINDOW, const_cast<wchar_t*>(environment.c_str()),
                          directory.empty() ? nullptr : directory.c_str(), &startup, &process))
        return std::nullopt;
    ::CloseHandle(process.hThread);
    return process;
}

// The threads of process `id`, opened with `access`.
std::vector<HANDLE> threads_of(DWORD id, DWORD access)
{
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

std::wstring variable(wchar_t const* name)
{
    std::wstring value(32767, L'\0');
    DWORD const size = ::GetEnvironmentVariableW(name, value.data(), DWORD(value.size()));
    value.resize(size < value.size() ? size : 0);
    return value;
}

// Runs a child body instead of the tests when this program was started as a child.
class ChildDispatch : public ::testing::Environment {
public:
    void SetUp() override
    {
        auto const name = variable(L"QUILLON_TEST_CHILD");
        if (name.empty())
            return;
        auto const channel = variable(L"QUILLON_TEST_CHILD_CHANNEL");
        auto const body = child_bodies().find(utf8(fs::path(name)));
        if (body == child_bodies().end() || channel.empty())
            std::_Exit(125);
        ChildChannel to_test(static_cast<std::intptr_t>(std::wcstoll(channel.c_str(), nullptr, 10)));
        body->second(utf8(fs::path(variable(L"QUILLON_TEST_CHILD_ARGUMENT"))), to_test);
        std::_Exit(0);
    }
};

[[maybe_unused]] ::testing::Environment* const CHILD_DISPATCH = ::testing::AddGlobalTestEnvironment(new ChildDispatch);

} // namespace

std::string utf8(fs::path const& path) { return narrow(path.native()); }

fs::path path_of(std::string_view utf8) { return fs::path(wide(utf8)); }

std::string not_unicode() { return "\xED\xA0\x80"; }

long process_id() { return long(::GetCurrentProcessId()); }

long running_process_id() { return process_id(); }

void set_environment(std::string const& name, std::string const& value)
{
    ::_wputenv_s(wide(name).c_str(), wide(value).c_str());
}

void unset_environment(std::string const& name) { ::_wputenv_s(wide(name).c_str(), L""); }

std::string make_fifo(fs::path const&)
{
    return "Windows has no FIFO that lives in a folder (its named pipes live only under \\\\.\\pipe\\)";
}

// Under Wine, the name that a Windows path has on the POSIX file system beneath; none on Windows itself.
std::optional<std::string> posix_name(fs::path const& path)
{
    using Convert = char*(__cdecl*)(wchar_t const*);
    static auto const convert = reinterpret_cast<Convert>(
        reinterpret_cast<void*>(::GetProcAddress(::GetModuleHandleW(L"kernel32.dll"), "wine_get_unix_file_name")));
    if (!convert)
        return std::nullopt;
    char* name = convert(fs::absolute(path).wstring().c_str());
    if (!name)
        return std::nullopt;
    std::string out(name);
    ::HeapFree(::GetProcessHeap(), 0, name);
    return out;
}

// Under Wine, what a POSIX shell script run with `arguments` ($1, ...) prints, its last line ending dropped.
// Wine starts POSIX programs too, but neither waits for them nor learns their exit status: the output comes
// through a file that is moved into place whole.
std::optional<std::string> posix_shell(std::string const& script, std::vector<std::string> const& arguments)
{
    static std::atomic<int> serial { 0 };
    fs::path const answer = temp_path("quillon-posix-" + std::to_string(serial++));
    std::error_code ignored;
    fs::remove(answer, ignored);
    auto const answer_name = posix_name(answer);
    if (!answer_name)
        return std::nullopt;
    std::wstring command;
    append_quoted(command, L"sh");
    append_quoted(command, L"-c");
    append_quoted(command, wide("(" + script + ") >\"$0.part\" 2>&1; mv \"$0.part\" \"$0\""));
    append_quoted(command, wide(*answer_name));
    for (std::string const& argument : arguments)
        append_quoted(command, wide(argument));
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
    std::ifstream file(answer, std::ios::binary);
    if (!file)
        return std::nullopt;
    std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    file.close();
    fs::remove(answer, ignored);
    while (!text.empty() && text.back() == '\n')
        text.pop_back();
    return text;
}

std::string make_link(fs::path const& target, fs::path const& link)
{
    fs::path const resolved = target.is_absolute() ? target : link.parent_path() / target;
    // Wine makes no link that Windows programs see as one, but shows a POSIX link beneath it as what it names.
    auto const link_name = posix_name(link);
    std::error_code error;
    if (link_name && !fs::exists(resolved, error))
        return "Wine shows a POSIX link that names nothing as nothing at all";
    if (link_name && fs::is_directory(resolved, error))
        return "Wine shows a POSIX link to a folder as a folder that its programs cannot remove";
    DWORD flags = SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE;
    if (fs::is_directory(resolved))
        flags |= SYMBOLIC_LINK_FLAG_DIRECTORY;
    std::wstring const to = target.wstring();
    bool const made = ::CreateSymbolicLinkW(link.wstring().c_str(), to.c_str(), flags);
    DWORD const code = ::GetLastError();
    if (made && is_link(link))
        return "";
    std::string const cannot = "this Windows cannot make a symbolic link here: " + system_message(code);
    if (!link_name)
        return cannot;
    auto const target_name = target.is_absolute() ? posix_name(target) : std::optional(target.generic_string());
    if (target_name && posix_shell("ln -sfn \"$1\" \"$2\" && echo made", { *target_name, *link_name }) == "made")
        return "";
    return cannot + "; nor could a POSIX link be made beneath Wine";
}

void remove_link(fs::path const& path)
{
    if (auto const name = posix_name(path))
        posix_shell("rm -f \"$1\" && echo gone", { *name });
    std::error_code ignored;
    if (is_link(path))
        fs::remove(path, ignored);
}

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

SocketFile::SocketFile(fs::path const&)
    : m_cannot("Wine offers no socket bound at a path in a folder (AF_UNIX)")
{
}

SocketFile::~SocketFile() { }

std::optional<fs::path> full_device() { return std::nullopt; }

ErrorCapture::ErrorCapture()
{
    int ends[2];
    if (::_pipe(ends, 65536, _O_BINARY) != 0)
        throw std::runtime_error("no pipe");
    m_read = ends[0];
    std::fflush(stderr);
    m_saved = ::_dup(2);
    ::_dup2(ends[1], 2);
    ::_close(ends[1]);
}

ErrorCapture::~ErrorCapture()
{
    end();
    if (m_read >= 0)
        ::_close(m_read);
}

std::string ErrorCapture::read_some()
{
    char buffer[4096];
    int const got = ::_read(m_read, buffer, sizeof buffer);
    return got > 0 ? std::string(buffer, std::size_t(got)) : std::string();
}

void ErrorCapture::end()
{
    if (m_saved < 0)
        return;
    std::fflush(stderr);
    ::_dup2(m_saved, 2);
    ::_close(m_saved);
    m_saved = -1;
}

ProgramRun run_program(fs::path const& program, std::vector<std::string> const& arguments, RunOptions const& options)
{
    ProgramRun run;
    std::wstring command;
    append_quoted(command, program.wstring());
    for (auto const& argument : arguments)
        append_quoted(command, wide(argument));
    Pipe out = child_writes();
    Pipe err = options.errors_to_output ? Pipe {} : child_writes();
    HANDLE in = null_input();
    auto process = start(command, environment_block(options.changes), options.folder, in, out.write,
                         options.errors_to_output ? out.write : err.write);
    ::CloseHandle(in);
    ::CloseHandle(out.write);
    if (err.write)
        ::CloseHandle(err.write);
    std::thread error_reader;
    if (err.read)
        error_reader = std::thread([&] { run.err = read_all(err.read); });
    if (process)
        run.out = read_all(out.read);
    if (error_reader.joinable())
        error_reader.join();
    ::CloseHandle(out.read);
    if (err.read)
        ::CloseHandle(err.read);
    if (!process) {
        run.err = "cannot start " + utf8(program) + ": " + system_message(::GetLastError());
        return run;
    }
    ::WaitForSingleObject(process->hProcess, INFINITE);
    DWORD code = 0;
    ::GetExitCodeProcess(process->hProcess, &code);
    ::CloseHandle(process->hProcess);
    run.code = int(code);
    return run;
}

bool ChildChannel::send()
{
    char const done = 1;
    DWORD written = 0;
    return ::WriteFile(reinterpret_cast<HANDLE>(m_handle), &done, 1, &written, nullptr) && written == 1;
}

ChildProcess::ChildProcess(std::string const& name, std::string const& argument)
{
    auto const* test = ::testing::UnitTest::GetInstance()->current_test_info();
    if (!test)
        return;
    Pipe channel = child_writes();
    if (!channel.read)
        return;
    std::wstring command;
    append_quoted(command, own_program().wstring());
    append_quoted(command, wide(std::string("--gtest_filter=") + test->test_suite_name() + "." + test->name()));
    auto const environment = environment_block(
        { { "QUILLON_TEST_CHILD", name },
          { "QUILLON_TEST_CHILD_ARGUMENT", argument },
          { "QUILLON_TEST_CHILD_CHANNEL", std::to_string(reinterpret_cast<std::intptr_t>(channel.write)) } });
    HANDLE in = null_input();
    SECURITY_ATTRIBUTES inherit { sizeof inherit, nullptr, TRUE };
    HANDLE quiet
        = ::CreateFileW(L"NUL", GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit, OPEN_EXISTING, 0, nullptr);
    auto process = start(command, environment, {}, in, quiet, ::GetStdHandle(STD_ERROR_HANDLE));
    ::CloseHandle(in);
    ::CloseHandle(quiet);
    ::CloseHandle(channel.write);
    if (!process) {
        ::CloseHandle(channel.read);
        return;
    }
    m_id = long(process->dwProcessId);
    m_process = reinterpret_cast<std::intptr_t>(process->hProcess);
    m_channel = reinterpret_cast<std::intptr_t>(channel.read);
}

ChildProcess::~ChildProcess()
{
    if (!started())
        return;
    if (!m_waited) {
        kill();
        wait();
    }
    ::CloseHandle(reinterpret_cast<HANDLE>(m_process));
    ::CloseHandle(reinterpret_cast<HANDLE>(m_channel));
}

bool ChildProcess::started() const { return m_id > 0; }

bool ChildProcess::receive()
{
    char done = 0;
    DWORD got = 0;
    return ::ReadFile(reinterpret_cast<HANDLE>(m_channel), &done, 1, &got, nullptr) && got == 1;
}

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

void ChildProcess::resume()
{
    for (HANDLE thread : threads_of(DWORD(m_id), THREAD_SUSPEND_RESUME)) {
        ::ResumeThread(thread);
        ::CloseHandle(thread);
    }
}

// The exit code a killed child ends with, apart from those it could end with by itself.
constexpr UINT KILLED = 0xDEAD;

void ChildProcess::kill() { ::TerminateProcess(reinterpret_cast<HANDLE>(m_process), KILLED); }

ChildProcess::End ChildProcess::wait()
{
    if (!m_waited) {
        ::WaitForSingleObject(reinterpret_cast<HANDLE>(m_process), INFINITE);
        DWORD code = 0;
        ::GetExitCodeProcess(reinterpret_cast<HANDLE>(m_process), &code);
        m_end = { code == KILLED, code == KILLED ? -1 : int(code) };
        m_waited = true;
    }
    return m_end;
}

#else

std::string utf8(fs::path const& path) { return path.native(); }

fs::path path_of(std::string_view utf8) { return fs::path(std::string(utf8)); }

std::string not_unicode() { return "\xFF"; }

long process_id() { return long(::getpid()); }

long running_process_id() { return long(::getppid()); }

void set_environment(std::string const& name, std::string const& value) { ::setenv(name.c_str(), value.c_str(), 1); }

void unset_environment(std::string const& name) { ::unsetenv(name.c_str()); }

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
    if (::bind(m_fd, reinterpret_cast<sockaddr const*>(&address), sizeof address) != 0) {
        m_cannot = "the socket could not be bound at " + name + ": " + std::strerror(errno);
        ::close(m_fd);
        m_fd = -1;
    }
}

SocketFile::~SocketFile()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

std::optional<fs::path> full_device()
{
    return fs::exists("/dev/full") ? std::optional<fs::path>("/dev/full") : std::nullopt;
}

ErrorCapture::ErrorCapture()
{
    int ends[2];
    if (::pipe(ends) != 0)
        throw std::runtime_error("no pipe");
    m_read = ends[0];
    m_saved = ::dup(2);
    ::dup2(ends[1], 2);
    ::close(ends[1]);
}

ErrorCapture::~ErrorCapture()
{
    end();
    if (m_read >= 0)
        ::close(m_read);
}

std::string ErrorCapture::read_some()
{
    char buffer[4096];
    ssize_t const got = ::read(m_read, buffer, sizeof buffer);
    return got > 0 ? std::string(buffer, std::size_t(got)) : std::string();
}

void ErrorCapture::end()
{
    if (m_saved < 0)
        return;
    std::fflush(stderr);
    ::dup2(m_saved, 2); // closes the pipe's last writer: the reader sees its end
    ::close(m_saved);
    m_saved = -1;
}

namespace {

std::string read_all(int from)
{
    std::string out;
    char buffer[4096];
    for (ssize_t got; (got = ::read(from, buffer, sizeof buffer)) > 0;)
        out.append(buffer, std::size_t(got));
    return out;
}

} // namespace

ProgramRun run_program(fs::path const& program, std::vector<std::string> const& arguments, RunOptions const& options)
{
    // Everything the child needs is made before the fork: after it, only system calls.
    std::vector<std::string> words { program.string() };
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (auto& word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);
    std::vector<std::string> entries;
    for (char** at = environ; *at; ++at) {
        std::string_view const entry(*at);
        bool const changed = std::any_of(options.changes.begin(), options.changes.end(),
                                         [&](auto const& change) { return entry.starts_with(change.first + "="); });
        if (!changed)
            entries.emplace_back(entry);
    }
    for (auto const& [name, value] : options.changes)
        if (value)
            entries.push_back(name + "=" + *value);
    std::vector<char*> envp;
    for (auto& entry : entries)
        envp.push_back(entry.data());
    envp.push_back(nullptr);
    std::string const folder = options.folder.string();

    ProgramRun run;
    int out[2], err[2] = { -1, -1 };
    if (::pipe2(out, O_CLOEXEC) != 0 || (!options.errors_to_output && ::pipe2(err, O_CLOEXEC) != 0))
        return run;
    pid_t const child = ::fork();
    if (child == 0) {
        ::dup2(out[1], 1);
        ::dup2(options.errors_to_output ? out[1] : err[1], 2);
        if (!folder.empty() && ::chdir(folder.c_str()) != 0)
            ::_exit(127);
        ::execve(argv[0], argv.data(), envp.data());
        ::_exit(127);
    }
    ::close(out[1]);
    if (err[1] >= 0)
        ::close(err[1]);
    std::thread error_reader;
    if (err[0] >= 0)
        error_reader = std::thread([&] { run.err = read_all(err[0]); });
    run.out = read_all(out[0]);
    if (error_reader.joinable())
        error_reader.join();
    ::close(out[0]);
    if (err[0] >= 0)
        ::close(err[0]);
    if (child < 0)
        return run;
    int status = 0;
    ::waitpid(child, &status, 0);
    run.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

bool ChildChannel::send()
{
    char const done = 1;
    return ::write(int(m_handle), &done, 1) == 1;
}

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

bool ChildProcess::receive()
{
    char done = 0;
    return ::read(int(m_channel), &done, 1) == 1;
}

bool ChildProcess::pause()
{
    ::kill(pid_t(m_id), SIGSTOP);
    int stopped = 0;
    return ::waitpid(pid_t(m_id), &stopped, WUNTRACED) == pid_t(m_id) && WIFSTOPPED(stopped);
}

void ChildProcess::resume() { ::kill(pid_t(m_id), SIGCONT); }

void ChildProcess::kill() { ::kill(pid_t(m_id), SIGKILL); }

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

} // namespace quillon::test
