#include "art_pack/source.h"

#include "art_pack/pack_file.h"
#include "art_pack/zip.h"
#include "platform/files.h"
#include "platform/text.h"
#include "core/utf8.h"

#include <fmt/format.h>

#include <algorithm>
#include <system_error>

namespace quillon::art_pack {

namespace fs = std::filesystem;

namespace {

bool is_manifest_name(std::string_view name)
{
    constexpr std::string_view MANIFEST = "pack.json";
    return name == MANIFEST
        || (name.size() > MANIFEST.size() && name.ends_with(MANIFEST)
            && name[name.size() - MANIFEST.size() - 1] == '/');
}

// Whether `path` lies inside `root`, both canonical, component by component.
bool inside(fs::path const& root, fs::path const& path)
{
    auto const [root_end, path_at] = std::mismatch(root.begin(), root.end(), path.begin(), path.end());
    return root_end == root.end() && path_at != path.end();
}

Result<PackSource::Zip> open_zip(fs::path const& path, std::stop_token const& stop)
{
    // The archive's own path may be a link; it is opened once, without blocking, and must be a regular file.
    PackFile file = TRY(PackFile::open(path, PackFile::Links::Followed));
    if (file.size() > ZIP_FILE_LIMIT)
        return fail("ZIP exceeds 1 GiB");
    auto opened = ZipArchive::open(std::move(file));
    if (!opened)
        return fail(fmt::format("ZIP: {}", opened.error()));
    PackSource::Zip zip;
    zip.archive = std::move(*opened);
    uint64_t const count = zip.archive->entry_count();
    if (count > ZIP_ENTRY_LIMIT)
        return fail("ZIP contains too many entries");
    std::vector<std::string> candidates;
    for (uint64_t index = 0; index < count; ++index) {
        if (stop.stop_requested())
            return fail(std::string(LOAD_STOPPED));
        auto entry = zip.archive->entry(index);
        if (!entry)
            return fail(fmt::format("ZIP: {}", entry.error()));
        std::string name = entry->name;
        while (name.ends_with('/'))
            name.pop_back();
        TRY(check_pack_path(name));
        // The symbolic-link type bits; only entries made on Unix record a mode.
        if (entry->unix_mode && (*entry->unix_mode & 0xA000) == 0xA000)
            return fail("ZIP cannot contain symbolic links");
        if (entry->name.ends_with('/') || entry->name.ends_with('\\'))
            continue;
        if (!zip.names.emplace(name, index).second)
            return fail(fmt::format("duplicate ZIP entry: {}", quoted_path(name)));
        if (is_manifest_name(name))
            candidates.push_back(name);
    }
    if (candidates.size() != 1)
        return fail("ZIP must contain exactly one pack.json, at its root or inside a pack folder");
    zip.manifest = candidates.front();
    zip.prefix = zip.manifest.substr(0, zip.manifest.size() - 9);
    return zip;
}

// A file of a folder pack as its check found it: where it lies inside the pack, and which file that was.
struct Checked {
    fs::path path;
    FileIdentity identity;
};

// Resolves `path` (links followed) and checks that it lies inside `root` and is a regular file. A path that
// cannot be resolved gives "{name}: {system text}", one outside or not a file `outside`.
Result<Checked> check_inside(fs::path const& root, fs::path const& path, std::string_view name, std::string outside)
{
    auto found = platform::resolved_path(path);
    if (!found)
        return fail(fmt::format("{}: {}", quoted_path(name), found.error()));
    fs::path resolved = std::move(*found);
    auto identity = regular_file_identity(resolved);
    if (!inside(root, resolved) || !identity)
        return fail(std::move(outside));
    return Checked { std::move(resolved), *identity };
}

// Opens a checked file without following links and makes sure it is still the file the check saw.
Result<PackFile> open_checked(Checked const& checked)
{
    return PackFile::open(checked.path, PackFile::Links::Refused, &checked.identity);
}

// A reason about one file of the pack, naming it; a stopped load says only that.
template <typename T>
Result<T> naming(std::string_view file, Result<T> result)
{
    if (!result && result.error() != LOAD_STOPPED)
        return fail(fmt::format("{}: {}", quoted_path(file), result.error()));
    return result;
}

Result<Checked> check_sheet(PackSource::Folder const& folder, std::string_view file)
{
    return check_inside(folder.root, folder.root / platform::path_from_utf8(file), file,
                        fmt::format("sheet leaves pack directory or is not a file: {}", quoted_path(file)));
}

Result<std::vector<uint8_t>> read_folder_manifest(PackSource::Folder const& folder)
{
    std::string const name = platform::utf8(folder.manifest.filename());
    Checked const checked = TRY(check_inside(folder.root, folder.manifest, name,
                                             fmt::format("manifest leaves pack directory or is not a file: {}", name)));
    PackFile file = TRY(naming(name, open_checked(checked)));
    return naming(name, file.read_all(MANIFEST_LIMIT));
}

} // namespace

std::string quoted_path(std::string_view path) { return excerpt(path, 240); }

bool has_zip_extension(fs::path const& path)
{
    std::string extension = platform::utf8(path.extension());
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return char(c >= 'A' && c <= 'Z' ? c + 32 : c); });
    return extension == ".zip";
}

Result<PackSource> PackSource::open(fs::path const& path, std::stop_token stop)
{
    // A device name or a form Windows rewrites would open something else than the pack named.
    if (auto problem = platform::reserved_path_problem(path))
        return fail(*problem);
    if (has_zip_extension(path) && !platform::folder_at(path))
        return PackSource(TRY(open_zip(path, stop)), std::move(stop));
    Folder folder;
    folder.manifest = platform::folder_at(path) ? path / "pack.json" : path;
    fs::path parent = folder.manifest.parent_path();
    if (parent.empty())
        parent = ".";
    folder.root = TRY(platform::resolved_path(parent));
    return PackSource(std::move(folder), std::move(stop));
}

Result<void> check_pack_path(std::string_view path)
{
    bool bad = path.empty() || path.find(':') != std::string_view::npos || path.find('\\') != std::string_view::npos
        || path.starts_with('/');
    for (std::size_t at = 0; !bad;) {
        std::size_t const slash = path.find('/', at);
        std::string_view const part
            = path.substr(at, slash == std::string_view::npos ? std::string_view::npos : slash - at);
        bad = part.empty() || part == "." || part == "..";
        if (slash == std::string_view::npos)
            break;
        at = slash + 1;
    }
    if (bad)
        return fail(fmt::format("pack files must use relative paths: {}", quoted_path(path)));
    return {};
}

Result<std::string> PackSource::locate_sheet(std::string_view file) const
{
    TRY(check_pack_path(file));
    if (auto const* zip = std::get_if<Zip>(&m_form)) {
        std::string name = zip->prefix + std::string(file);
        if (!zip->names.contains(name))
            return fail(fmt::format("ZIP sheet is missing: {}", quoted_path(file)));
        return name;
    }
    auto const& folder = std::get<Folder>(m_form);
    TRY(check_sheet(folder, file));
    return std::string(file);
}

Result<void> PackSource::read_sheet(std::string_view file, SheetReader& reader) const
{
    if (auto const* zip = std::get_if<Zip>(&m_form)) {
        std::string const name = TRY(locate_sheet(file));
        auto const bytes = TRY(naming(file, zip->archive->read(zip->names.at(name), SHEET_ENTRY_LIMIT, m_stop)));
        return naming(file, decode_png_rgba(bytes, reader, m_stop));
    }
    // Checked here again and opened at once: the check that counts is the one just before the open.
    Checked const checked = TRY(check_sheet(std::get<Folder>(m_form), file));
    PackFile opened = TRY(naming(file, open_checked(checked)));
    return naming(file, decode_png_rgba(opened, SHEET_ENTRY_LIMIT, reader, m_stop));
}

Result<SheetImage> PackSource::read_sheet(std::string_view file) const
{
    WholeImage whole;
    TRY(read_sheet(file, whole));
    TRY(naming(file, whole.outcome()));
    return std::move(whole.image);
}

Result<Manifest> read_manifest(PackSource const& source)
{
    std::vector<uint8_t> bytes;
    if (auto const* zip = std::get_if<PackSource::Zip>(&source.m_form))
        bytes = TRY(
            naming(zip->manifest, zip->archive->read(zip->names.at(zip->manifest), MANIFEST_LIMIT, source.m_stop)));
    else
        bytes = TRY(read_folder_manifest(std::get<PackSource::Folder>(source.m_form)));
    auto parsed = parse_manifest(std::string_view(reinterpret_cast<char const*>(bytes.data()), bytes.size()));
    if (!parsed)
        return fail(fmt::format("pack.json: {}", parsed.error()));
    Manifest manifest = std::move(*parsed);
    if (manifest.version != 1)
        return fail(fmt::format("unsupported art pack version {}", manifest.version));
    if (manifest.name.find('\0') != std::string::npos)
        return fail("pack name cannot contain a null character");
    for (Sheet const& sheet : manifest.sheets)
        TRY(source.locate_sheet(sheet.file));
    for (PlayerSheet const& sheet : manifest.player_frames)
        TRY(source.locate_sheet(sheet.file));
    return manifest;
}

} // namespace quillon::art_pack
