#pragma once

// The running process as the system describes it: its command line, environment, executable, console, id,
// and the requests to close it that a desktop or terminal sends.

#include "core/result.h"

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace quillon::platform {

enum class System : uint8_t { Posix, Windows };

// The system this build is for.
System system();
// As the rendering benchmark's metadata names them: "linux" or "windows"; "x86_64" or "aarch64".
char const* os_name();
char const* arch_name();

// The arguments after the program's name, as UTF-8.
std::vector<std::string> arguments(int argc, char** argv);
// An environment variable as UTF-8; none when it is not set.
std::optional<std::string> environment_variable(char const* name);
// The running executable; none when the system cannot tell.
std::optional<std::filesystem::path> executable_path();

long process_id();
// Whether a process of that id may still run (an id that cannot be asked about counts as running).
bool process_runs(long pid);

// Text written to the console arrives as UTF-8, its lines ending in "\n" alone. On Windows the console's code
// pages are set for that and put back when the program ends (a return from main, exit(), the console's close or
// an unhandled Ctrl-C): the console outlives the program.
void set_up_console();
// Puts back now what set_up_console changed in the console (nothing on POSIX systems).
void restore_console();
// Window titles and other text handed to system libraries are read as UTF-8.
void use_utf8_locale();
// Names the calling thread for debuggers and process lists.
void name_thread(char const* name);

// Variables to set in a started program's environment, or to remove (none). On Windows an empty value removes
// the variable too: Windows keeps no empty variables.
using EnvironmentChanges = std::vector<std::pair<std::string, std::optional<std::string>>>;

// Where a started program's output or error stream goes.
enum class Stream : uint8_t {
    Piped,     // to this process, read through Process::read_to_end
    Null,      // discarded
    Inherited, // to this process's own stream
    ToOutput,  // the error stream only: wherever the output goes (2>&1)
};

struct StartOptions {
    std::filesystem::path folder; // the program's working folder; empty: this one's
    EnvironmentChanges changes;
    Stream output = Stream::Piped;
    Stream errors = Stream::Piped;
    // A handle the program inherits besides its standard streams (Windows; a descriptor passes on POSIX unless it
    // closes on exec).
    std::optional<std::intptr_t> inherited;
};

// What a program wrote to the streams it was started with piped.
struct ProgramOutput {
    std::string out;
    std::string err;
    bool timed_out = false; // the deadline came first, and the program was killed
};

// A program started with its input empty; killed and waited for if it still runs when the object goes.
class Process {
public:
    // `program` without a folder is looked for as the system's shell looks for commands (the PATH). The
    // arguments reach it as given, whatever spaces, quotes or backslashes they hold; the system's text, naming
    // the program, when it cannot be started.
    static Result<Process> start(std::filesystem::path const& program, std::vector<std::string> const& arguments,
                                 StartOptions const& options);

    Process(Process&& other) noexcept;
    Process& operator=(Process&& other) noexcept;
    Process(Process const&) = delete;
    Process& operator=(Process const&) = delete;
    ~Process();

    long id() const { return m_id; }
    // Reads the piped streams to their end, at most `limit` bytes of each kept (the rest is read and dropped, so
    // the program never waits on a full pipe). With a deadline, the program must also have ended by then: past it,
    // it is killed and what it wrote so far is kept. Reads on the calling thread alone.
    ProgramOutput read_to_end(std::size_t limit,
                              std::optional<std::chrono::steady_clock::time_point> deadline = std::nullopt);
    // Its exit code once it ended; none when it did not end by itself (a signal, kill()).
    std::optional<int> wait();
    // Ends it at once, wherever it is.
    void kill();

private:
    Process() = default;
    void close();
    // Waits for its end until the deadline; false when it still runs then.
    bool wait_until(std::chrono::steady_clock::time_point deadline);

    long m_id = -1;
    std::intptr_t m_process = -1; // the process handle (Windows)
    std::intptr_t m_output = -1;  // the read ends of the piped streams
    std::intptr_t m_errors = -1;
    bool m_killed = false;
    bool m_waited = false;
    std::optional<int> m_code;
};

// A program run to its end.
struct ProgramRun {
    std::string out;
    std::string err;
    std::optional<int> code; // none: it did not end by itself
    bool timed_out = false;  // killed at the time limit
};

struct RunOptions {
    std::filesystem::path folder; // the program's working folder; empty: this one's
    EnvironmentChanges changes;
    Stream errors = Stream::Piped;                       // kept apart from the output
    std::size_t limit = std::size_t(-1);                 // bytes kept of each stream
    std::optional<std::chrono::milliseconds> time_limit; // killed when it has not ended by then
};

// Runs a program to its end (as Process::start finds and starts it), its output and errors collected.
Result<ProgramRun> run_program(std::filesystem::path const& program, std::vector<std::string> const& arguments,
                               RunOptions const& options = {});

// The standard output of a program found on the PATH, run with `arguments`, when it ran and exited with 0 within
// `time_limit` (else it is killed); at most `limit` bytes of it. Otherwise why not, naming the program.
Result<std::string> command_output(std::vector<std::string> const& arguments, std::size_t limit,
                                   std::chrono::milliseconds time_limit);

// The command line from which a program that splits its line as the Microsoft C runtime and CommandLineToArgvW
// do gets `words` back: each word that holds a space, tab or quote, and the empty word, quoted, and backslashes
// doubled where a quote follows them. The first word, the program, is read up to its closing quote without
// escapes, so it must hold no quote (no Windows file name does). On every system, for the tests.
std::string windows_command_line(std::vector<std::string> const& words);
// What the system says about the processor, in the form of /proc/cpuinfo ("model name\t: ..." lines).
std::optional<std::string> cpu_info();

// From here on, the requests to close that a desktop or terminal sends when it goes away (a hang-up; on Windows
// the console's close, Ctrl-C and Ctrl-Break) end the program the way a request to terminate does: where the
// window has taken that request over, it closes and saves. A hang-up that was set to be ignored (nohup) stays
// ignored. A write to a closed pipe no longer ends the program; the write fails instead.
void route_close_requests();

} // namespace quillon::platform
