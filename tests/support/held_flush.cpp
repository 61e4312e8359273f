// Preloaded into the program by window tests (LD_PRELOAD, Linux only): the flushes of chosen files are slow or
// held, as on a slow disk or a share that stopped answering, while every other file is written as usual.
//
//   QUILLON_TEST_HOLD_NAME   a file whose name (not its folder's) contains this text is chosen
//   QUILLON_TEST_HOLD_MS     each flush of a chosen file first waits this many milliseconds
//   QUILLON_TEST_HOLD_WHILE  and then waits as long as a file at this path exists
//   QUILLON_TEST_HOLD_NOTE   made when a chosen file's flush begins to wait, so that a test can wait for it
//
// A flush is fsync, fdatasync, fflush or fclose (the program's own calls; the C library's inner writes are not
// seen, nor need they be: each file the program writes ends with one of these).

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

namespace {

char const* setting(char const* name)
{
    char const* value = std::getenv(name);
    return value && *value ? value : nullptr;
}

bool chosen(int descriptor)
{
    char const* wanted = setting("QUILLON_TEST_HOLD_NAME");
    if (!wanted || descriptor < 0)
        return false;
    char link[64];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", descriptor);
    char path[PATH_MAX];
    ssize_t const length = ::readlink(link, path, sizeof path - 1);
    if (length <= 0)
        return false;
    path[length] = '\0';
    char const* name = std::strrchr(path, '/');
    return std::strstr(name ? name + 1 : path, wanted) != nullptr;
}

void pause_ms(long ms)
{
    timespec left { ms / 1000, (ms % 1000) * 1'000'000 };
    while (::nanosleep(&left, &left) != 0 && errno == EINTR) { }
}

// Leaves errno as it was: the real call sets it.
void hold(int descriptor)
{
    int const saved = errno;
    if (!chosen(descriptor)) {
        errno = saved;
        return;
    }
    if (char const* note = setting("QUILLON_TEST_HOLD_NOTE")) {
        int const made = ::open(note, O_CREAT | O_WRONLY | O_CLOEXEC, 0600);
        if (made >= 0)
            ::close(made);
    }
    if (char const* ms = setting("QUILLON_TEST_HOLD_MS"))
        pause_ms(std::atol(ms));
    if (char const* gate = setting("QUILLON_TEST_HOLD_WHILE"))
        while (::access(gate, F_OK) == 0)
            pause_ms(10);
    errno = saved;
}

template <class Function>
Function next(char const* name)
{
    return reinterpret_cast<Function>(::dlsym(RTLD_NEXT, name));
}

} // namespace

extern "C" {

int fsync(int descriptor)
{
    static auto const real = next<int (*)(int)>("fsync");
    hold(descriptor);
    return real(descriptor);
}

int fdatasync(int descriptor)
{
    static auto const real = next<int (*)(int)>("fdatasync");
    hold(descriptor);
    return real(descriptor);
}

int fflush(FILE* stream)
{
    static auto const real = next<int (*)(FILE*)>("fflush");
    if (stream)
        hold(::fileno(stream));
    return real(stream);
}

int fclose(FILE* stream)
{
    static auto const real = next<int (*)(FILE*)>("fclose");
    if (stream)
        hold(::fileno(stream));
    return real(stream);
}
}
