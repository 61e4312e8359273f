// The console and the requests to close on Windows.

#include "platform/windows/system.h"

#include "platform/process.h"

#include <atomic>
#include <csignal>
#include <cstdlib>
#include <cstdio>
#include <mutex>

#include <fcntl.h>
#include <io.h>

namespace quillon::platform {

namespace {

// The console's code pages before the program set them to UTF-8: the console (the cmd window the player started
// the program from) outlives the program, so they are put back on the way out. 0: nothing to put back.
std::atomic<UINT> original_output { 0 };
std::atomic<UINT> original_input { 0 };

void restore_at_exit() { restore_console(); }

// Whether a request to terminate is taken by a handler (the window loop's, which quits and saves) rather than
// ending the program at once, as the C runtime does by default.
bool termination_handled()
{
    auto const handler = std::signal(SIGTERM, SIG_DFL);
    std::signal(SIGTERM, handler);
    return handler != SIG_DFL && handler != SIG_ERR;
}

} // namespace

void set_up_console()
{
    // Without a console both are 0, and nothing is set or put back. A second call keeps the first one's pages.
    UINT none = 0;
    original_output.compare_exchange_strong(none, ::GetConsoleOutputCP());
    none = 0;
    original_input.compare_exchange_strong(none, ::GetConsoleCP());
    // A return from main and a call of exit() both run it.
    static bool const registered = std::atexit(restore_at_exit) == 0;
    (void)registered;
    ::SetConsoleOutputCP(CP_UTF8);
    ::SetConsoleCP(CP_UTF8);
    // Lines end in "\n" alone, as on Linux, so what the program writes to a file
    // or pipe is the same bytes on both systems.
    ::_setmode(::_fileno(stdout), _O_BINARY);
    ::_setmode(::_fileno(stderr), _O_BINARY);
    // The error stream is written the moment a message is, as on Linux, so that
    // messages and output shared by one file or pipe come in the order written.
    std::setvbuf(stderr, nullptr, _IONBF, 0);
}

void restore_console()
{
    if (UINT const output = original_output.exchange(0))
        ::SetConsoleOutputCP(output);
    if (UINT const input = original_input.exchange(0))
        ::SetConsoleCP(input);
}

// SDL hands window titles to Windows as UTF-16 itself.
void use_utf8_locale() { }

namespace {

// The console's events arrive on a thread of their own. Each asks what a request to terminate asks: the window
// loop's handler (SDL's) turns it into a quit, which saves; without one the C runtime ends the program.
BOOL WINAPI console_event(DWORD event)
{
    switch (event) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
        // Unhandled, the request ends the program at once, without the exit's handlers.
        if (!termination_handled())
            restore_console();
        std::raise(SIGTERM);
        return TRUE;
    case CTRL_CLOSE_EVENT:
    case CTRL_LOGOFF_EVENT:
    case CTRL_SHUTDOWN_EVENT:
        // Windows may end the process before main returns.
        restore_console();
        std::raise(SIGTERM);
        // Windows ends the process once this returns: wait for the loop to save and leave main, which ends the
        // process from there (Windows gives up waiting after a few seconds).
        ::Sleep(30'000);
        return TRUE;
    default: return FALSE;
    }
}

} // namespace

void route_close_requests()
{
    static std::once_flag once;
    std::call_once(once, [] { ::SetConsoleCtrlHandler(console_event, TRUE); });
}

} // namespace quillon::platform
