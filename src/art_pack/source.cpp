#include "art_pack/source.h"

#include "art_pack/zip.h"

#include <fmt/format.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <system_error>

namespace quillon::art_pack {

namespace fs = std::filesystem;

namespace {

bool is_manifest_name(std::string_view name)
{
    constexpr std::string_view MANIFEST = "pack.json";
    return name == MANIFEST || (name.size() > MANIFEST.size() && name.ends_with(MANIFEST)
        && name[name.size() - MANIFEST.size() - 1] == '/');
}

// Whether `path` lies inside `root`, both canonical, component by component.
bool inside(fs::path const& root, fs::path const& path)
{
    auto const [root_end, path_at] = std::mismatch(root.begin(), root.end(), path.begin(), path.end());
    return root_end == root.end() && path_at != path.end();
}

Result<PackSource::Zip> open_zip(fs::path const& path)
{
    std::error_code error;
    uint64_t const size = fs::file_size(path, error);
    if (error)
        return fail(error.message());
    if (size > ZIP_FILE_LIMIT)
        return fail("ZIP exceeds 1 GiB");
    auto opened = ZipArchive::open(path);
    if (!opened)
        return fail(fmt::format("ZIP: {}", opened.error()));
    PackSource::Zip zip;
    zip.archive = std::move(*opened);
    uint64_t const count = zip.archive->entry_count();
    if (count > ZIP_ENTRY_LIMIT)
        return fail("ZIP contains too many entries");
    std::vector<std::string> candidates;
    for (uint64_t index = 0; index < count; ++index) {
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
            return fail(fmt::format("duplicate ZIP entry: {}", name));
        if (is_manifest_name(name))
            candidates.push_back(name);
    }
    if (candidates.size() != 1)
        return fail("ZIP must contain exactly one pack.json, at its root or inside a pack folder");
    zip.manifest = candidates.front();
    zip.prefix = zip.manifest.substr(0, zip.manifest.size() - 9);
    return zip;
}

std::string system_error() { return std::strerror(errno); }

} // namespace

bool has_zip_extension(fs::path const& path)
{
    std::string extension = path.extension().string();
    std::transform(extension.begin(), extension.end(), extension.begin(),
        [](unsigned char c) { return char(c >= 'A' && c <= 'Z' ? c + 32 : c); });
    return extension == ".zip";
}

Result<PackSource> PackSource::open(fs::path const& path)
{
    std::error_code error;
    if (has_zip_extension(path) && !fs::is_directory(path, error))
        return PackSource(TRY(open_zip(path)));
    Folder folder;
    folder.manifest = fs::is_directory(path, error) ? path / "pack.json" : path;
    fs::path parent = folder.manifest.parent_path();
    if (parent.empty())
        parent = ".";
    folder.root = fs::canonical(parent, error);
    if (error)
        return fail(error.message());
    return PackSource(std::move(folder));
}

Result<void> check_pack_path(std::string_view path)
{
    bool bad = path.empty() || path.find(':') != std::string_view::npos || path.find('\\') != std::string_view::npos
        || path.starts_with('/');
    for (std::size_t at = 0; !bad;) {
        std::size_t const slash = path.find('/', at);
        std::string_view const part = path.substr(at, slash == std::string_view::npos ? std::string_view::npos : slash - at);
        bad = part.empty() || part == "." || part == "..";
        if (slash == std::string_view::npos)
            break;
        at = slash + 1;
    }
    if (bad)
        return fail(fmt::format("pack files must use relative paths: {}", path));
    return {};
}

Result<std::vector<uint8_t>> read_capped(std::istream& stream, uint64_t limit)
{
    std::vector<uint8_t> bytes;
    char buffer[65536];
    while (stream) {
        stream.read(buffer, sizeof buffer);
        std::streamsize const got = stream.gcount();
        if (stream.bad())
            return fail(system_error());
        if (bytes.size() + uint64_t(got) > limit)
            return fail(fmt::format("pack file exceeds {} MiB", limit / MIB));
        bytes.insert(bytes.end(), buffer, buffer + got);
    }
    return bytes;
}

Result<std::string> PackSource::locate_sheet(std::string_view file) const
{
    TRY(check_pack_path(file));
    if (auto const* zip = std::get_if<Zip>(&m_form)) {
        std::string name = zip->prefix + std::string(file);
        if (!zip->names.contains(name))
            return fail(fmt::format("ZIP sheet is missing: {}", file));
        return name;
    }
    auto const& folder = std::get<Folder>(m_form);
    std::error_code error;
    fs::path const resolved = fs::canonical(folder.root / fs::path(std::string(file)), error);
    if (error)
        return fail(fmt::format("{}: {}", file, error.message()));
    if (!inside(folder.root, resolved) || !fs::is_regular_file(resolved, error))
        return fail(fmt::format("sheet leaves pack directory or is not a file: {}", file));
    return std::string(file);
}

Result<SheetImage> PackSource::read_sheet(std::string_view file) const
{
    std::string const name = TRY(locate_sheet(file));
    if (auto const* zip = std::get_if<Zip>(&m_form)) {
        auto const bytes = TRY(zip->archive->read(zip->names.at(name), SHEET_ENTRY_LIMIT));
        return decode_png_rgba(bytes);
    }
    return decode_png_rgba(std::get<Folder>(m_form).root / fs::path(name));
}

Result<Manifest> read_manifest(PackSource const& source)
{
    std::vector<uint8_t> bytes;
    if (auto const* zip = std::get_if<PackSource::Zip>(&source.m_form)) {
        bytes = TRY(zip->archive->read(zip->names.at(zip->manifest), MANIFEST_LIMIT));
    } else {
        std::ifstream stream(std::get<PackSource::Folder>(source.m_form).manifest, std::ios::binary);
        if (!stream)
            return fail(system_error());
        bytes = TRY(read_capped(stream, MANIFEST_LIMIT));
    }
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
