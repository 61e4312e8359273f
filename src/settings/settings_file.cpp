// Reading and saving the settings file: only regular files, moved aside when
// their content cannot be used, written through a flushed temporary file.

#include "settings/settings.h"

#include "core/utf8.h"
#include "files/read.h"
#include "files/replace.h"

#include <atomic>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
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

// The sentence a load error ends with when the file's content is kept aside.
std::string set_aside(std::filesystem::path const& path)
{
    auto aside = files::set_aside(path);
    return aside ? fmt::format("moved to {}", aside->string()) : aside.error();
}

// "settings.ini.<pid>-<n>.tmp": the temporary files of saves.
void remove_stale_temporaries(std::filesystem::path const& path)
{
    files::remove_stale_temporaries(path.parent_path(), path.filename().string() + ".", ".tmp");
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
    std::filesystem::path const target = files::write_target(path);
    remove_stale_temporaries(target);
    auto text = files::read_regular_file(path, MAX_FILE_BYTES, TOO_LARGE);
    if (!text) {
        if (text.error().missing)
            return Loaded {};
        if (!text.error().regular)
            return fail(text.error().message);
        return fail(fmt::format("{}; {}", text.error().message, set_aside(target)));
    }
    if (!valid_utf8(*text))
        return fail(fmt::format("stream did not contain valid UTF-8; {}", set_aside(target)));
    return parse_settings(*text);
}

Result<void> Settings::save(std::filesystem::path const& link) const
{
    // A linked settings file stays linked: the write goes to the file it names.
    std::filesystem::path const path = files::write_target(link);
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
