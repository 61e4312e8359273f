#pragma once

// The running process as the system describes it: its command line, environment, executable, console, id,
// and the requests to close it that a desktop or terminal sends.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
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

// Text written to the console arrives as UTF-8, its lines ending in "\n" alone.
void set_up_console();
// Window titles and other text handed to system libraries are read as UTF-8.
void use_utf8_locale();
// Names the calling thread for debuggers and process lists.
void name_thread(char const* name);

// The standard output of a program found on the PATH, run with `arguments`, when it ran and exited with 0;
// at most `limit` bytes of it.
std::optional<std::string> command_output(std::vector<std::string> const& arguments, std::size_t limit);
// What the system says about the processor, in the form of /proc/cpuinfo ("model name\t: ..." lines).
std::optional<std::string> cpu_info();

// From here on, the requests to close that a desktop or terminal sends when it goes away (a hang-up; on Windows
// the console's close, Ctrl-C and Ctrl-Break) end the program the way a request to terminate does: where the
// window has taken that request over, it closes and saves. A hang-up that was set to be ignored (nohup) stays
// ignored. A write to a closed pipe no longer ends the program; the write fails instead.
void route_close_requests();

} // namespace quillon::platform
