// Tells a test what it was started with: each argument on the output, ended by a line break (or, when
// QUILLON_ECHO_PRINT is set, that text instead, as a stand-in for another program's answer); its working folder
// and the variable QUILLON_ECHO on the error stream, and the system's text for the error code QUILLON_ECHO_ERROR
// names. It exits with the code QUILLON_ECHO_EXIT holds (0 without it), returning from main or, when
// QUILLON_ECHO_CALL_EXIT is set, through exit(); or it waits to be killed when QUILLON_ECHO_WAIT is set.

#include "platform/errors.h"
#include "platform/process.h"
#include "platform/text.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>
#include <thread>

int main(int argc, char** argv)
{
    using namespace quillon;
    platform::set_up_console();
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
