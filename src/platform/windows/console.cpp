// The console and the requests to close on Windows.

#include "platform/windows/system.h"

#include "platform/process.h"

#include <csignal>
#include <cstdio>
#include <mutex>

#include <fcntl.h>
#include <io.h>

namespace quillon::platform {

void set_up_console()
{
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

// SDL hands window titles to Windows as UTF-16 itself.
void use_utf8_locale() { }

namespace {

// The console's events arrive on a thread of their own. Each asks what a request to terminate asks: the window
// loop's handler (SDL's) turns it into a quit, which saves; without one the C runtime ends the program.
BOOL WINAPI console_event(DWORD event)
{
    switch (event) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT: std::raise(SIGTERM); return TRUE;
    case CTRL_CLOSE_EVENT:
    case CTRL_LOGOFF_EVENT:
    case CTRL_SHUTDOWN_EVENT:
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
