#pragma once

// What the tests need from the operating system beyond what the program's own
// platform layer offers, in one place for Linux and Windows: temporary names,
// changes to the environment, special files, and child processes to kill part
// way.

#include "platform/process.h"
#include "platform/text.h"

#include <cstdint>
#include <filesystem>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace quillon::test {

// This process's id, as the program writes it into the names of its temporary files.
inline long process_id() { return platform::process_id(); }
// The id of a process that has ended: one started here and waited for.
long ended_process_id();
// The id of a process that runs: the parent on Linux; this one on Windows, where a
// process under Wine may have no Windows parent.
long running_process_id();

// "<system temporary folder>/<stem>-<process id>": a name no other test process uses.
std::filesystem::path temp_path(std::string_view stem);
// A folder under `base` (not made) whose path is over 300 characters long: past the 260 Windows once allowed,
// where some of its calls quietly use another folder.
std::filesystem::path deep_folder(std::filesystem::path const& base);
// Removes `folder` and all it holds, however deep: std::filesystem::remove_all cannot list a folder that deep
// on Windows.
void remove_folder(std::filesystem::path const& folder);

// A path given to the system in its own encoding (UTF-8 on Linux, UTF-16 on Windows)
// turned into the UTF-8 text the program's messages use. What is not Unicode stays
// so: bytes on Linux, a lone surrogate on Windows as WTF-8 writes it.
inline std::string utf8(std::filesystem::path const& path) { return platform::utf8(path); }
// The path that UTF-8 text names.
inline std::filesystem::path path_of(std::string_view utf8) { return platform::path_from_utf8(utf8); }
// A piece of a file name that no Unicode text spells, as the UTF-8 of the two
// functions above writes it: the byte 0xFF on Linux, where names are bytes; a
// lone surrogate on Windows, where names are UTF-16 (the three bytes of its
// code point, as WTF-8 writes it).
std::string not_unicode();

// Windows keeps no empty variables: there an empty value removes the variable,
// which the program reads as it reads an empty one.
void set_environment(std::string const& name, std::string const& value);
void unset_environment(std::string const& name);

// Changes to this process's environment (none: unset), undone when the object goes, so that a variable a test
// points at a folder it then deletes does not reach the tests after it.
class ScopedEnvironment {
public:
    ScopedEnvironment(std::initializer_list<platform::EnvironmentChanges::value_type> changes);
    ~ScopedEnvironment();
    ScopedEnvironment(ScopedEnvironment const&) = delete;
    ScopedEnvironment& operator=(ScopedEnvironment const&) = delete;

private:
    platform::EnvironmentChanges m_before;
};

// Special files placed where a regular file is expected. Each returns why it
// could not be made on this system; empty when it was.
std::string make_fifo(std::filesystem::path const& path);
// A symbolic link at `link` to `target` (relative to the link's folder when relative).
std::string make_link(std::filesystem::path const& target, std::filesystem::path const& link);
// Whether the path itself is a link (std::filesystem cannot tell on Windows).
bool is_link(std::filesystem::path const& path);
// Removes the link itself, never the file it names (Wine removes that one through a POSIX link).
void remove_link(std::filesystem::path const& path);
// A link at `link` to a device that reads without end (/dev/zero).
std::string make_device_link(std::filesystem::path const& link);
// A socket bound at a path while the object lives: a file that exists but that no
// one, root included, can open.
class SocketFile {
public:
    explicit SocketFile(std::filesystem::path const& path);
    ~SocketFile();
    SocketFile(SocketFile const&) = delete;
    SocketFile& operator=(SocketFile const&) = delete;
    // Why it could not be bound; empty when it was.
    std::string const& cannot() const { return m_cannot; }

private:
    int m_fd = -1;
    std::string m_cannot;
};

// The reasons of the cases a test could not set up, for its skip message.
std::string joined(std::vector<std::string> const& reasons);
// A device that discards what is written and reads as empty: /dev/null, NUL.
std::filesystem::path null_device();
// A device every write to fails on as a full disk, when the system has one.
std::optional<std::filesystem::path> full_device();

// The standard error stream of this process led into a pipe while the object lives.
class ErrorCapture {
public:
    ErrorCapture();
    ~ErrorCapture();
    ErrorCapture(ErrorCapture const&) = delete;
    ErrorCapture& operator=(ErrorCapture const&) = delete;

    // Blocks for the next bytes written; empty once the capture has been ended.
    std::string read_some();
    // Puts the stream back; read_some then sees the end.
    void end();

private:
    long read_pipe(char* buffer, std::size_t size);

    int m_read = -1;
    int m_saved = -1;
    // The pipe's own write end, kept to write the end mark through.
    int m_write = -1;
    // Read but not yet handed out: what could be the start of the end mark.
    std::string m_held;
    bool m_ended = false;
};

// A built program run to its end, as a shell would.
struct ProgramRun {
    std::string out;
    std::string err; // empty when it went to the output; why it could not start when it did not
    int code = -1;   // -1: it did not start, or did not end by itself
};

using RunOptions = platform::RunOptions;

ProgramRun run_program(std::filesystem::path const& program, std::vector<std::string> const& arguments,
                       RunOptions const& options = {});

// Words split at spaces; double or single quotes keep spaces inside a word.
std::vector<std::string> split_arguments(std::string_view line);

// A function a child process runs, registered under a name when the test
// program starts. It gets the text it was started with and a channel to tell the
// test about its progress; it runs until it returns or is killed.
class ChildChannel;
using ChildBody = void (*)(std::string const& argument, ChildChannel& channel);

class ChildEntry {
public:
    ChildEntry(char const* name, ChildBody body);
};

class ChildChannel {
public:
    explicit ChildChannel(std::intptr_t handle)
        : m_handle(handle)
    {
    }
    // One sign of progress; false when the test no longer listens.
    bool send();

private:
    std::intptr_t m_handle;
};

// A child process running a registered body: forked on Linux, this test program
// started again on Windows (running only the body, from the same test).
class ChildProcess {
public:
    ChildProcess(std::string const& name, std::string const& argument);
    ~ChildProcess();
    ChildProcess(ChildProcess const&) = delete;
    ChildProcess& operator=(ChildProcess const&) = delete;

    bool started() const;
    long id() const { return m_id; }
    // Waits for the next sign of progress; false once the child has ended.
    bool receive();
    // Stops it and lets it go on (SIGSTOP and SIGCONT, or all its threads suspended).
    bool pause();
    void resume();
    // Ends it at once, wherever it is (SIGKILL, TerminateProcess).
    void kill();
    struct End {
        bool killed = false;
        int code = -1;
    };
    End wait();

private:
    long m_id = -1;
    std::optional<platform::Process> m_process; // on Windows
    std::intptr_t m_channel = -1;               // the read end
    bool m_waited = false;
    End m_end;
};

} // namespace quillon::test
