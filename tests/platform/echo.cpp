// Tells a test what it was started with: each argument on the output, ended by a line break (or, when
// QUILLON_ECHO_PRINT is set, that text instead, as a stand-in for another program's answer); its working folder
// and the variable QUILLON_ECHO on the error stream, and the system's text for the error code QUILLON_ECHO_ERROR
// names. It exits with the code QUILLON_ECHO_EXIT holds (0 without it), returning from main or, when
// QUILLON_ECHO_CALL_EXIT is set, through exit(); or it waits to be killed when QUILLON_ECHO_WAIT is set.
// With QUILLON_ECHO_OUTLIVED_BY naming a file, it first starts a copy of itself that keeps its error stream, as a
// program the system starts for it may (Wine's desktop), and does not wait for it: the copy waits until that file
// appears, at most a minute, and then writes "appeared" or "timed out" into the file's name with ".report" added.

#include "platform/errors.h"
#include "platform/process.h"
#include "platform/text.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>
#include <thread>

namespace {

namespace fs = std::filesystem;
using quillon::platform::path_from_utf8;

// The copy's part: it holds the error stream until the file appears or the minute is up.
int await(std::string const& name)
{
    fs::path const file = path_from_utf8(name);
    auto const limit = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    std::error_code error;
    while (!fs::exists(file, error) && std::chrono::steady_clock::now() < limit)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    bool const appeared = fs::exists(file, error);
    std::ofstream(path_from_utf8(name + ".report")) << (appeared ? "appeared" : "timed out");
    return appeared ? 0 : 1;
}

} // namespace

int main(int argc, char** argv)
{
    using namespace quillon;
    platform::set_up_console();
    if (auto const file = platform::environment_variable("QUILLON_ECHO_AWAIT"))
        return await(*file);
    if (auto const file = platform::environment_variable("QUILLON_ECHO_OUTLIVED_BY")) {
        auto const self = platform::executable_path();
        if (!self)
            return 4;
        auto child = platform::Process::start(
            *self, {},
            { .changes = { { "QUILLON_ECHO_OUTLIVED_BY", std::nullopt }, { "QUILLON_ECHO_AWAIT", *file } },
              .output = platform::Stream::Null,
              .errors = platform::Stream::Inherited });
        if (!child) {
            std::fprintf(stderr, "%s\n", child.error().c_str());
            return 4;
        }
        // Its object would kill the copy when it goes, and the copy is to outlive this program.
        std::fflush(nullptr);
        std::_Exit(0);
    }
    std::string out;
    for (std::string const& argument : platform::arguments(argc, argv))
        out += argument + "\n";
    if (auto const print = platform::environment_variable("QUILLON_ECHO_PRINT"))
        out = *print;
    std::fwrite(out.data(), 1, out.size(), stdout);
    std::fflush(stdout);

    std::error_code error;
    auto const variable = platform::environment_variable("QUILLON_ECHO");
    std::string err = "folder=" + platform::utf8(std::filesystem::current_path(error))
        + "\nQUILLON_ECHO=" + variable.value_or("(unset)") + "\n";
    if (auto const code = platform::environment_variable("QUILLON_ECHO_ERROR"))
        err += "error=" + platform::error_text(std::error_code(std::atoi(code->c_str()), std::system_category()))
            + "\n";
    std::fwrite(err.data(), 1, err.size(), stderr);
    std::fflush(stderr);

    if (platform::environment_variable("QUILLON_ECHO_WAIT"))
        for (;;)
            std::this_thread::sleep_for(std::chrono::hours(1));
    auto const code = platform::environment_variable("QUILLON_ECHO_EXIT");
    int const status = code ? std::atoi(code->c_str()) : 0;
    if (platform::environment_variable("QUILLON_ECHO_CALL_EXIT"))
        std::exit(status);
    return status;
}
