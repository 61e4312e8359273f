// The process and the programs it starts on Windows.

#include "platform/windows/system.h"

#include "platform/process.h"
#include "platform/text.h"

#include <fmt/format.h>

#include <algorithm>
#include <cwchar>
#include <thread>
#include <utility>
#include <vector>

#include <shellapi.h>

namespace quillon::platform {

using windows::as_handle;
using windows::narrow;
using windows::system_text;
using windows::wide;

System system() { return System::Windows; }

char const* os_name() { return "windows"; }

// Chosen when compiling, from the target macros of GCC or Clang and of MSVC; any other target
// reports unknown.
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
    // The process's own wide command line is parsed into one block that LocalFree releases; a null
    // result falls back to the narrow argv.
    LPWSTR* wide_arguments = ::CommandLineToArgvW(::GetCommandLineW(), &count);
    std::vector<std::string> out;
    if (!wide_arguments) {
        for (int i = 1; i < argc; ++i)
            out.emplace_back(argv[i]);
        return out;
    }
    // Index 0 is the program's own name in both lists, so it is left out here as in the fallback.
    for (int i = 1; i < count; ++i)
        out.push_back(narrow(wide_arguments[i]));
    ::LocalFree(wide_arguments);
    return out;
}

std::optional<std::string> environment_variable(char const* name)
{
    // The wide environment is read, so a value keeps letters the ANSI code page lacks; an unset
    // name gives none.
    wchar_t const* value = ::_wgetenv(wide(name).c_str());
    if (!value)
        return std::nullopt;
    return narrow(value);
}

std::optional<std::filesystem::path> executable_path()
{
    std::wstring name(MAX_PATH, L'\0');
    // The buffer doubles on each try, 260, 520 and so on up to 33280 characters on the eighth,
    // after which the path counts as unknown.
    for (int tries = 0; tries < 8; ++tries) {
        DWORD const length = ::GetModuleFileNameW(nullptr, name.data(), DWORD(name.size()));
        if (length == 0)
            return std::nullopt;
        // GetModuleFileNameW returns the whole buffer size when it had to cut the name short, so
        // only a smaller length means the name fit.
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
    // Only an invalid-parameter failure, which OpenProcess gives for an id no process has, reads
    // as not running; any other failure, such as refused access, counts as running, as does an
    // unreadable exit code.
    HANDLE process = ::OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, DWORD(pid));
    if (!process)
        return ::GetLastError() != ERROR_INVALID_PARAMETER;
    DWORD code = 0;
    bool const runs = !::GetExitCodeProcess(process, &code) || code == STILL_ACTIVE;
    ::CloseHandle(process);
    return runs;
}

void name_thread(char const* name)
{
    // Windows 10 1607 and later; older systems simply show no name.
    using SetDescription = HRESULT(WINAPI*)(HANDLE, PCWSTR);
    HMODULE kernel = ::GetModuleHandleW(L"kernel32.dll");
    // Looked up at run time, so the program still loads where kernel32 lacks the function; the
    // cast goes through void* to reach the function-pointer type.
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
    // The strings are copied out before the block is freed; each entry ends in its own NUL, and an
    // empty one ends the block.
    wchar_t* const current = ::GetEnvironmentStringsW();
    for (wchar_t const* at = current; at && *at; at += std::wcslen(at) + 1)
        entries.emplace_back(at);
    ::FreeEnvironmentStringsW(current);
    for (auto const& [name, value] : changes) {
        // The trailing equals sign keeps a change to PATH from matching PATHEXT.
        std::wstring const key = wide(name) + L"=";
        std::erase_if(entries, [&](std::wstring const& entry) {
            return entry.size() >= key.size() && ::_wcsnicmp(entry.c_str(), key.c_str(), key.size()) == 0;
        });
        // An unset or empty value only removes the name; any other value is appended after the
        // erase, so changing Path to C:\x removes an existing PATH=... entry and adds Path=C:\x
        // last.
        if (value && !value->empty())
            entries.push_back(key + wide(*value));
    }
    std::wstring block;
    for (auto const& entry : entries)
        block += entry + L'\0';
    // The extra NUL ends the block after the last entry's own.
    block += L'\0';
    return block;
}

HANDLE null_device(DWORD access)
{
    // Inheritable, so the handle can be listed among those a started program receives.
    SECURITY_ATTRIBUTES inherit { sizeof inherit, nullptr, TRUE };
    return ::CreateFileW(L"NUL", access, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit, OPEN_EXISTING, 0, nullptr);
}

// An inheritable copy of one of this process's standard handles; NUL where it has none.
HANDLE inheritable_copy(DWORD standard)
{
    HANDLE const own = ::GetStdHandle(standard);
    HANDLE copy = nullptr;
    // Duplicated rather than passed as is: the copy is inheritable whatever the original was, and
    // start() can close it without closing this process's own stream.
    if (own && own != INVALID_HANDLE_VALUE
        && ::DuplicateHandle(::GetCurrentProcess(), own, ::GetCurrentProcess(), &copy, 0, TRUE, DUPLICATE_SAME_ACCESS))
        return copy;
    // A missing or failed standard handle becomes NUL opened for writing, which suits the output
    // and error streams it serves.
    return null_device(GENERIC_WRITE);
}

std::string read_all(HANDLE from, std::size_t limit)
{
    std::string out;
    char buffer[4096];
    DWORD got = 0;
    // Reads until the writer's end closes, when ReadFile fails or returns zero bytes.
    while (::ReadFile(from, buffer, sizeof buffer, &got, nullptr) && got > 0)
        out.append(buffer, std::min(std::size_t(got), limit - std::min(limit, out.size())));
    return out;
}

// A program named without a folder, looked for in the PATH's folders only: CreateProcessW on its own would try
// this program's folder and the current folder first, where a file of that name is not the one meant.
std::optional<std::filesystem::path> find_on_path(std::filesystem::path const& program)
{
    // A name with any folder is used as given, without checking that it exists.
    if (program.has_parent_path())
        return program;
    DWORD const size = ::GetEnvironmentVariableW(L"PATH", nullptr, 0);
    std::wstring path(size, L'\0');
    // The first call gives the size with the terminating NUL, the second the length without it, so
    // the resize drops the NUL; an unset PATH leaves the string empty and nothing is found.
    path.resize(size ? ::GetEnvironmentVariableW(L"PATH", path.data(), size) : 0);
    std::vector<std::wstring> names { program.native() };
    // A name with no extension is tried as .exe, then .com, in each folder; one with an extension
    // only as given.
    if (!program.has_extension())
        names = { program.native() + L".exe", program.native() + L".com" };
    std::wstring_view rest = path;
    while (!rest.empty()) {
        // With no semicolon left, find gives npos and the whole rest is the last folder.
        std::size_t const end = std::min(rest.find(L';'), rest.size());
        std::wstring folder(rest.substr(0, end));
        rest.remove_prefix(std::min(end + 1, rest.size()));
        // Quotes are stripped after the split; empty folders from doubled or trailing semicolons
        // are passed over.
        std::erase(folder, L'"');
        if (folder.empty())
            continue;
        for (auto const& name : names) {
            std::filesystem::path const candidate = std::filesystem::path(folder) / name;
            DWORD const attributes = ::GetFileAttributesW(candidate.c_str());
            // The first file that exists and is not a folder wins, in PATH order.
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

Result<Process> Process::start(std::filesystem::path const& program, std::vector<std::string> const& arguments,
                               StartOptions const& options)
{
    std::optional<std::filesystem::path> const found = find_on_path(program);
    if (!found)
        return fail(fmt::format("cannot start {}: {}", utf8(program), system_text(ERROR_FILE_NOT_FOUND)));
    // The command line starts with the program as the caller named it, while CreateProcessW runs
    // the path found.
    std::vector<std::string> words { utf8(program) };
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::wstring command = wide(windows_command_line(words));
    std::wstring environment = environment_block(options.changes);
    // An empty folder passes null, so the program starts in this process's current folder.
    std::wstring const& folder = options.folder.native();
    // Reads the last error when called, so each use must follow straight after the call that
    // failed.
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
            // Both pipe ends are made inheritable; the read end, kept by this process in the
            // Process as an integer, then loses that flag, since only the write end goes to the
            // program.
            if (!::CreatePipe(&read, &child_end, &inherit, 0))
                return false;
            ::SetHandleInformation(read, HANDLE_FLAG_INHERIT, 0);
            read_end = reinterpret_cast<std::intptr_t>(read);
            return true;
        }
        case Stream::Null: child_end = null_device(GENERIC_WRITE); break;
        case Stream::Inherited:
        // ToOutput reaching here concerns the output stream itself, which then behaves as
        // inherited.
        case Stream::ToOutput: child_end = inheritable_copy(standard); break;
        }
        return child_end != INVALID_HANDLE_VALUE;
    };
    // Standard input is always NUL, so the program never waits for input from this process's
    // console.
    ends.in = null_device(GENERIC_READ);
    if (ends.in == INVALID_HANDLE_VALUE || !lead(options.output, STD_OUTPUT_HANDLE, ends.out, process.m_output))
        return cannot();
    // Errors sent to the output skip lead, leaving ends.err invalid, and share the output's
    // handle.
    if (options.errors != Stream::ToOutput && !lead(options.errors, STD_ERROR_HANDLE, ends.err, process.m_errors))
        return cannot();
    HANDLE const errors = options.errors == Stream::ToOutput ? ends.out : ends.err;

    // Only these handles pass to the program: a pipe another thread opens meanwhile for a program of its own must
    // not stay open in this one, or its reader would wait for this program's end.
    std::vector<HANDLE> passed { ends.in, ends.out };
    if (errors != ends.out)
        passed.push_back(errors);
    // A caller's extra handle is made inheritable, which the handle list requires of each handle
    // in it.
    if (options.inherited) {
        HANDLE const handle = reinterpret_cast<HANDLE>(*options.inherited);
        ::SetHandleInformation(handle, HANDLE_FLAG_INHERIT, HANDLE_FLAG_INHERIT);
        passed.push_back(handle);
    }
    // The sizing call, with no list, fails by design and reports the bytes one attribute needs.
    SIZE_T size = 0;
    ::InitializeProcThreadAttributeList(nullptr, 1, 0, &size);
    std::vector<unsigned char> storage(size);
    auto* const attributes = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(storage.data());
    if (!::InitializeProcThreadAttributeList(attributes, 1, 0, &size))
        return cannot();
    STARTUPINFOEXW startup {};
    startup.StartupInfo.cb = sizeof startup;
    // Without this flag the three standard handles below are ignored.
    startup.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
    startup.StartupInfo.hStdInput = ends.in;
    startup.StartupInfo.hStdOutput = ends.out;
    startup.StartupInfo.hStdError = errors;
    startup.lpAttributeList = attributes;
    PROCESS_INFORMATION started {};
    // With inheritance on, the handle-list attribute limits it to the handles in passed; the block
    // is UTF-16, hence CREATE_UNICODE_ENVIRONMENT, and command goes as a writable buffer because
    // CreateProcessW may change it.
    bool const created = ::UpdateProcThreadAttribute(attributes, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, passed.data(),
                                                     passed.size() * sizeof(HANDLE), nullptr, nullptr)
        && ::CreateProcessW(found->c_str(), command.data(), nullptr, nullptr, TRUE,
                            CREATE_UNICODE_ENVIRONMENT | CREATE_NO_WINDOW | EXTENDED_STARTUPINFO_PRESENT,
                            environment.data(), folder.empty() ? nullptr : folder.c_str(), &startup.StartupInfo,
                            &started);
    // Saved before DeleteProcThreadAttributeList can overwrite it, and restored so that cannot()
    // reports the real failure.
    DWORD const code = ::GetLastError();
    ::DeleteProcThreadAttributeList(attributes);
    if (!created) {
        ::SetLastError(code);
        return cannot();
    }
    ::CloseHandle(started.hThread);
    // The unused thread handle is closed; the process handle and pipe read ends stay as integers
    // until close().
    process.m_id = long(started.dwProcessId);
    process.m_process = reinterpret_cast<std::intptr_t>(started.hProcess);
    return process;
}

void Process::close()
{
    // A started program not yet waited for is killed and reaped before its handle closes.
    if (m_id > 0 && !m_waited) {
        kill();
        wait();
    }
    // -1 marks a closed handle and exchange sets it, so a second close() does nothing.
    for (std::intptr_t* handle : { &m_process, &m_output, &m_errors })
        if (*handle != -1)
            ::CloseHandle(as_handle(std::exchange(*handle, -1)));
}

ProgramOutput Process::read_to_end(std::size_t limit)
{
    ProgramOutput output;
    // Both at once: a program that fills one pipe while the other is read would wait for ever.
    std::thread errors;
    // The error pipe drains on its own thread while this one drains the output; the limit applies
    // to each stream apart, and the join comes before output is returned.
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
    // Blocks without a time limit, once; later calls return the code kept then.
    if (!m_waited && m_process != -1) {
        ::WaitForSingleObject(as_handle(m_process), INFINITE);
        DWORD code = 0;
        bool const known = ::GetExitCodeProcess(as_handle(m_process), &code);
        m_waited = true;
        // After kill(), an exit code equal to KILLED leaves m_code as it was, so the caller sees
        // no code.
        if (known && !(m_killed && code == KILLED))
            m_code = int(code);
    }
    return m_code;
}

void Process::kill()
{
    // Once wait() has run, kill() does nothing; m_killed lets wait() tell KILLED apart.
    if (m_process != -1 && !m_waited) {
        ::TerminateProcess(as_handle(m_process), KILLED);
        m_killed = true;
    }
}

std::optional<std::string> cpu_info()
{
    wchar_t name[256] {};
    // The size is in bytes, 512 for 256 wide characters, and RRF_RT_REG_SZ accepts only a plain
    // string value.
    DWORD size = sizeof name;
    // Only the first processor's key is read; any failure, such as a missing value, gives none.
    if (::RegGetValueW(HKEY_LOCAL_MACHINE, L"HARDWARE\\DESCRIPTION\\System\\CentralProcessor\\0",
                       L"ProcessorNameString", RRF_RT_REG_SZ, nullptr, name, &size)
        != ERROR_SUCCESS)
        return std::nullopt;
    return fmt::format("model name\t: {}\n", narrow(name));
}

} // namespace quillon::platform
