// Running programs the same way on every system, and the command line of a Windows program (built everywhere, so
// that its rules are tested everywhere).

#include "platform/process.h"
#include "platform/text.h"

#include <utility>

#include <fmt/format.h>

namespace quillon::platform {

std::string windows_command_line(std::vector<std::string> const& words)
{
    std::string line;
    for (std::string const& word : words) {
        if (!line.empty())
            line += ' ';
        if (!word.empty() && word.find_first_of(" \t\n\v\"") == std::string::npos) {
            line += word;
            continue;
        }
        // Backslashes are literal except in a run that ends at a quote: there each pair gives one, and an odd one
        // makes the quote a letter. The closing quote counts as such a quote too.
        line += '"';
        std::size_t backslashes = 0;
        for (char c : word) {
            if (c == '\\') {
                ++backslashes;
                continue;
            }
            line.append(c == '"' ? backslashes * 2 + 1 : backslashes, '\\');
            backslashes = 0;
            line += c;
        }
        line.append(backslashes * 2, '\\');
        line += '"';
    }
    return line;
}

// The moved-from object gets id -1, waited true and read ends -1, so its destructor neither kills,
// waits nor closes anything.
Process::Process(Process&& other) noexcept
    : m_id(std::exchange(other.m_id, -1))
    , m_process(std::exchange(other.m_process, -1))
    , m_output(std::exchange(other.m_output, -1))
    , m_errors(std::exchange(other.m_errors, -1))
    , m_killed(other.m_killed)
    , m_waited(std::exchange(other.m_waited, true))
    , m_code(other.m_code)
{
}

Process& Process::operator=(Process&& other) noexcept
{
    if (this != &other) {
        // close first ends this object's own process and closes its pipes, then takes over the
        // other's.
        close();
        m_id = std::exchange(other.m_id, -1);
        m_process = std::exchange(other.m_process, -1);
        m_output = std::exchange(other.m_output, -1);
        m_errors = std::exchange(other.m_errors, -1);
        m_killed = other.m_killed;
        m_waited = std::exchange(other.m_waited, true);
        m_code = other.m_code;
    }
    return *this;
}

Process::~Process() { close(); }

Result<ProgramRun> run_program(std::filesystem::path const& program, std::vector<std::string> const& arguments,
                               RunOptions const& options)
{
    // Output is always piped so that read_to_end collects it; the errors go where the caller
    // chose.
    auto process = TRY(Process::start(
        program, arguments,
        { .folder = options.folder, .changes = options.changes, .output = Stream::Piped, .errors = options.errors }));
    std::optional<std::chrono::steady_clock::time_point> deadline;
    // The deadline counts from just after the start, so the time to start the program is not part
    // of the limit.
    if (options.time_limit)
        deadline = std::chrono::steady_clock::now() + *options.time_limit;
    ProgramOutput output = process.read_to_end(options.limit, deadline);
    // By this point read_to_end has returned. wait then gives the exit code, or none when the
    // program was killed at the deadline.
    return ProgramRun { std::move(output.out), std::move(output.err), process.wait(), output.timed_out };
}

Result<std::string> command_output(std::vector<std::string> const& arguments, std::size_t limit,
                                   std::chrono::milliseconds time_limit)
{
    if (arguments.empty())
        return fail("no program to run");
    auto run = TRY(run_program(path_from_utf8(arguments[0]), { arguments.begin() + 1, arguments.end() },
                               { .errors = Stream::Null, .limit = limit, .time_limit = time_limit }));
    // Checked before the code, since a program killed at the limit also has none. A limit of 5000
    // ms reads "within 5 s", and 1500 reads "within 1500 ms".
    if (run.timed_out) {
        long long const ms = time_limit.count();
        return fail(ms % 1000 == 0 ? fmt::format("{} did not finish within {} s", arguments[0], ms / 1000)
                                   : fmt::format("{} did not finish within {} ms", arguments[0], ms));
    }
    if (!run.code)
        return fail(fmt::format("{} was ended before it finished", arguments[0]));
    if (*run.code != 0)
        return fail(fmt::format("{} exited with code {}", arguments[0], *run.code));
    // The error stream was discarded (Stream::Null), so only the standard output comes back, cut
    // to limit bytes.
    return std::move(run.out);
}

} // namespace quillon::platform
