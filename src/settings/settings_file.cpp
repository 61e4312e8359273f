// Reading and saving the settings file: only regular files, moved aside when
// their content cannot be used, written through a flushed temporary file.

#include "settings/settings.h"

#include "core/utf8.h"
#include "files/read.h"
#include "files/replace.h"

#include "platform/files.h"
#include "platform/text.h"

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

// The temporary files of saves: "settings.<pid>-<n>.tmp", and "settings.ini.<pid>-<n>.tmp" of older versions.
constexpr std::string_view TEMPORARY_EXTENSION = ".tmp";

void remove_stale_temporaries(std::filesystem::path const& path)
{
    files::remove_stale_temporaries(path, TEMPORARY_EXTENSION);
    files::remove_stale_temporaries(path.parent_path(), platform::utf8(path.filename()) + ".", TEMPORARY_EXTENSION);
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

bool Settings::kept_in_place(std::filesystem::path const& path)
{
    // Only a regular file is moved aside; what else stands there refuses a save by itself.
    return platform::regular_file_identity(files::write_target(path)).has_value();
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
    return files::write_replacing(link, bytes, TEMPORARY_EXTENSION, files::Durability::Flushed);
}

} // namespace quillon::settings
