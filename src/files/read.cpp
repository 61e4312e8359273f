#include "files/read.h"

#include <cerrno>
#include <system_error>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quillon::files {

namespace {

std::string errno_text(int code) { return std::make_error_code(static_cast<std::errc>(code)).message(); }

class Descriptor {
public:
    explicit Descriptor(int fd) : m_fd(fd) { }
    Descriptor(Descriptor const&) = delete;
    Descriptor& operator=(Descriptor const&) = delete;
    ~Descriptor()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    int get() const { return m_fd; }

private:
    int m_fd;
};

} // namespace

Expected<std::string, ReadFailure> read_regular_file(std::filesystem::path const& path, std::uintmax_t limit,
                                                     std::string_view too_large)
{
    Descriptor fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    if (fd.get() < 0) {
        int code = errno;
        if (code == ENOENT || code == ENOTDIR)
            return Unexpected(ReadFailure { errno_text(code), true, false });
        std::error_code ignored;
        return Unexpected(ReadFailure { errno_text(code), false, std::filesystem::is_regular_file(path, ignored) });
    }
    struct stat info { };
    if (::fstat(fd.get(), &info) != 0)
        return Unexpected(ReadFailure { errno_text(errno) });
    if (!S_ISREG(info.st_mode))
        return Unexpected(ReadFailure { "not a regular file" });
    if (static_cast<std::uintmax_t>(info.st_size) > limit)
        return Unexpected(ReadFailure { std::string(too_large), false, true });

    std::string text;
    text.reserve(static_cast<std::size_t>(info.st_size));
    char buffer[1 << 16];
    while (true) {
        ssize_t got = ::read(fd.get(), buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return Unexpected(ReadFailure { errno_text(errno), false, true });
        if (got == 0)
            break;
        text.append(buffer, static_cast<std::size_t>(got));
        // The file may grow while it is read.
        if (text.size() > limit)
            return Unexpected(ReadFailure { std::string(too_large), false, true });
    }
    return text;
}

} // namespace quillon::files
