// Reading and saving the settings file: only regular files, moved aside when
// their content cannot be used, written through a flushed temporary file.

#include "settings/settings.h"

#include "core/utf8.h"

#include <atomic>
#include <charconv>
#include <limits>
#include <optional>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

#include <fmt/format.h>

namespace quillon::settings {

namespace {

// A settings file is a few kilobytes; anything far larger is not one. Saving
// refuses to write past the same limit, so every file written reads back
// (writing can double a file of bare "=" lines).
constexpr uintmax_t MAX_FILE_BYTES = 4 << 20;
constexpr char const* TOO_LARGE = "file is larger than 4 MiB; not a settings file";

std::string system_text(std::error_code const& error) { return error.message(); }


std::string errno_text(int code) { return std::make_error_code(static_cast<std::errc>(code)).message(); }

class Descriptor {
public:
    explicit Descriptor(int fd) : m_fd(fd) {}
    Descriptor(Descriptor const&) = delete;
    Descriptor& operator=(Descriptor const&) = delete;
    ~Descriptor() { close(); }
    int get() const { return m_fd; }
    // Closing reports what the writes left pending.
    int close()
    {
        int result = m_fd >= 0 ? ::close(m_fd) : 0;
        m_fd = -1;
        return result;
    }

private:
    int m_fd;
};

// Digits only, within the type's width.
template <typename T>
std::optional<T> decimal(std::string_view text)
{
    T value {};
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || text.front() < '0' || text.front() > '9' || error != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

// "settings.ini.<pid>-<n>.tmp": the temporary files of saves.
std::optional<pid_t> temporary_owner(std::string_view name, std::string_view file_name)
{
    if (!name.starts_with(file_name) || !name.ends_with(".tmp") || name.size() <= file_name.size() + 1
        || name[file_name.size()] != '.')
        return std::nullopt;
    std::string_view middle = name.substr(file_name.size() + 1, name.size() - file_name.size() - 5);
    size_t dash = middle.find('-');
    if (dash == std::string_view::npos)
        return std::nullopt;
    auto pid = decimal<uint32_t>(middle.substr(0, dash));
    auto serial = decimal<uint64_t>(middle.substr(dash + 1));
    if (!pid || !serial || *pid == 0
        || *pid > static_cast<uint32_t>(std::numeric_limits<pid_t>::max()))
        return std::nullopt;
    return static_cast<pid_t>(*pid);
}

// Saves that were killed leave their temporary file behind; those of
// processes that no longer run are removed.
void remove_stale_temporaries(std::filesystem::path const& path)
{
    std::filesystem::path folder = path.has_parent_path() ? path.parent_path() : std::filesystem::path(".");
    std::string file_name = path.filename().string();
    std::error_code error;
    std::filesystem::directory_iterator entries(folder, error);
    if (error)
        return;
    for (auto const& entry : entries) {
        auto owner = temporary_owner(entry.path().filename().string(), file_name);
        if (!owner || *owner == ::getpid())
            continue;
        if (::kill(*owner, 0) == 0 || errno != ESRCH)
            continue;
        std::filesystem::remove(entry.path(), error);
    }
}

// Moves a file whose content cannot be used to a free name beside it, so that
// the next save does not replace it; returns the sentence the error ends with.
std::string set_aside(std::filesystem::path const& path)
{
    std::error_code error;
    for (int n = 1; n <= 100; ++n) {
        std::filesystem::path aside = path;
        aside += n == 1 ? std::string(".unreadable") : fmt::format(".unreadable-{}", n);
        if (std::filesystem::exists(std::filesystem::symlink_status(aside, error)))
            continue;
        std::filesystem::rename(path, aside, error);
        if (error)
            return fmt::format("could not move it aside: {}", system_text(error));
        return fmt::format("moved to {}", aside.string());
    }
    return "could not move it aside: too many earlier files";
}

// The file's text, or what went wrong and whether the file is one whose
// content would be lost by the next save.
struct ReadFailure {
    std::string message;
    bool keep = false;
    bool missing = false;
};

Expected<std::string, ReadFailure> read_regular_file(std::filesystem::path const& path)
{
    // Non-blocking, so that opening a FIFO cannot hang the start.
    Descriptor fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    if (fd.get() < 0) {
        int code = errno;
        if (code == ENOENT || code == ENOTDIR)
            return Unexpected(ReadFailure { errno_text(code), false, true });
        std::error_code ignored;
        bool regular = std::filesystem::is_regular_file(path, ignored);
        return Unexpected(ReadFailure { errno_text(code), regular });
    }
    struct stat info {};
    if (::fstat(fd.get(), &info) != 0)
        return Unexpected(ReadFailure { errno_text(errno), false });
    if (!S_ISREG(info.st_mode))
        return Unexpected(ReadFailure { "not a regular file", false });
    if (static_cast<uintmax_t>(info.st_size) > MAX_FILE_BYTES)
        return Unexpected(ReadFailure { TOO_LARGE, true });

    std::string text;
    text.reserve(static_cast<size_t>(info.st_size));
    char buffer[65536];
    while (true) {
        ssize_t got = ::read(fd.get(), buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return Unexpected(ReadFailure { errno_text(errno), true });
        if (got == 0)
            break;
        text.append(buffer, static_cast<size_t>(got));
        if (text.size() > MAX_FILE_BYTES)
            return Unexpected(ReadFailure { TOO_LARGE, true });
    }
    return text;
}

// Writes the whole text and flushes it to the disk.
Result<void> write_durably(std::filesystem::path const& path, std::string_view text)
{
    Descriptor fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666));
    if (fd.get() < 0)
        return fail(errno_text(errno));
    while (!text.empty()) {
        ssize_t wrote = ::write(fd.get(), text.data(), text.size());
        if (wrote < 0 && errno == EINTR)
            continue;
        if (wrote < 0)
            return fail(errno_text(errno));
        text.remove_prefix(static_cast<size_t>(wrote));
    }
    if (::fsync(fd.get()) != 0)
        return fail(errno_text(errno));
    if (fd.close() != 0)
        return fail(errno_text(errno));
    return {};
}

} // namespace

Result<Settings::Loaded> Settings::load(std::filesystem::path const& path)
{
    remove_stale_temporaries(path);
    auto text = read_regular_file(path);
    if (!text) {
        if (text.error().missing)
            return Loaded {};
        if (!text.error().keep)
            return fail(text.error().message);
        return fail(fmt::format("{}; {}", text.error().message, set_aside(path)));
    }
    if (!valid_utf8(*text))
        return fail(fmt::format("stream did not contain valid UTF-8; {}", set_aside(path)));
    return parse_settings(*text);
}

Result<void> Settings::save(std::filesystem::path const& path) const
{
    std::string text = serialize_settings(*this);
    if (text.size() > MAX_FILE_BYTES)
        return fail("the settings would be larger than 4 MiB; not saved");

    std::error_code error;
    if (path.has_parent_path()) {
        std::filesystem::create_directories(path.parent_path(), error);
        if (error)
            return fail(system_text(error));
    }
    // A name of its own per process and save, so that runs saving at the same
    // time never write into each other's temporary file.
    static std::atomic<uint64_t> serial { 0 };
    std::filesystem::path temporary = path;
    temporary += fmt::format(".{}-{}.tmp", static_cast<long>(::getpid()), serial.fetch_add(1));

    Result<void> written = write_durably(temporary, text);
    if (written)
        std::filesystem::rename(temporary, path, error);
    if (!written || error) {
        std::error_code ignored;
        std::filesystem::remove(temporary, ignored);
        return written ? fail(system_text(error)) : written;
    }
    return {};
}

} // namespace quillon::settings
