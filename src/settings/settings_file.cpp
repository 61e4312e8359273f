// Reading and saving the settings file: only regular files, moved aside when
// their content cannot be used, written through a flushed temporary file.

#include "settings/settings.h"

#include "core/utf8.h"
#include "files/read.h"
#include "files/replace.h"

#include "platform/files.h"
#include "platform/process.h"
#include "platform/text.h"

#include <atomic>
#include <system_error>

#include <fmt/format.h>

namespace quillon::settings {

namespace {

// A settings file is a few kilobytes; anything far larger is not one. Saving
// refuses to write past the same limit, so every file written reads back
// (writing can double a file of bare "=" lines).
constexpr uintmax_t MAX_FILE_BYTES = 4 << 20;
constexpr char const* TOO_LARGE = "file is larger than 4 MiB; not a settings file";

// The sentence a load error ends with when the file's content is kept aside.
std::string set_aside(std::filesystem::path const& path)
{
    auto aside = files::set_aside(path);
    return aside ? fmt::format("moved to {}", platform::utf8(*aside)) : aside.error();
}

// "settings.ini.<pid>-<n>.tmp": the temporary files of saves.
void remove_stale_temporaries(std::filesystem::path const& path)
{
    files::remove_stale_temporaries(path.parent_path(), platform::utf8(path.filename()) + ".", ".tmp");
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
    std::vector<uint8_t> const bytes = TRY(file_bytes());
    return write_file(link, bytes);
}

Result<std::vector<uint8_t>> Settings::file_bytes() const
{
    std::string text = serialize_settings(*this);
    if (text.size() > MAX_FILE_BYTES)
        return fail("the settings would be larger than 4 MiB; not saved");
    return std::vector<uint8_t>(text.begin(), text.end());
}

Result<void> Settings::write_file(std::filesystem::path const& link, std::span<uint8_t const> bytes)
{
    // A linked settings file stays linked: the write goes to the file it names, when that is a regular file.
    std::filesystem::path const path = TRY(files::prepare_target(link));
    // A name of its own per process and save, so that runs saving at the same
    // time never write into each other's temporary file.
    static std::atomic<uint64_t> serial { 0 };
    std::filesystem::path temporary = path;
    temporary += fmt::format(".{}-{}.tmp", platform::process_id(), serial.fetch_add(1));

    Result<void> written = platform::write_file(temporary, bytes, platform::Flush::ToDisk);
    if (written)
        written = platform::move_replacing(temporary, path);
    if (!written) {
        std::error_code ignored;
        std::filesystem::remove(temporary, ignored);
    }
    return written;
}

} // namespace quillon::settings
