// The console, the locale and the requests to close on POSIX systems.

#include "platform/process.h"

#include <clocale>
#include <csignal>
#include <string_view>

#include <langinfo.h>

namespace quillon::platform {

void set_up_console() { }

void restore_console() { }

void use_utf8_locale()
{
    if (std::setlocale(LC_CTYPE, "") && std::string_view(nl_langinfo(CODESET)) == "UTF-8")
        return;
    if (!std::setlocale(LC_CTYPE, "C.UTF-8"))
        std::setlocale(LC_CTYPE, "C");
}

namespace {

// A hang-up is answered as a request to terminate: the window loop's handler (SDL's) turns that into a quit,
// which saves. Where nothing handles it, the hang-up keeps its own default, so the exit status still says
// SIGHUP. Only async-signal-safe calls here.
void hang_up(int)
{
    struct sigaction terminate { };
    if (::sigaction(SIGTERM, nullptr, &terminate) == 0 && terminate.sa_handler != SIG_DFL
        && terminate.sa_handler != SIG_IGN) {
        ::raise(SIGTERM);
        return;
    }
    ::signal(SIGHUP, SIG_DFL);
    ::raise(SIGHUP);
}

} // namespace

void route_close_requests()
{
    struct sigaction current { };
    if (::sigaction(SIGHUP, nullptr, &current) == 0 && current.sa_handler == SIG_DFL) {
        struct sigaction action { };
        action.sa_handler = hang_up;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESTART;
        ::sigaction(SIGHUP, &action, nullptr);
    }
    // A closed terminal or log pipe must not end the run before it saves; messages to it are lost instead.
    ::signal(SIGPIPE, SIG_IGN);
}

} // namespace quillon::platform
