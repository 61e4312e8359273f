#include "art_pack/library.h"

#include "art_pack/source.h"
#include "platform/process.h"
#include "platform/text.h"

#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <optional>
#include <system_error>

namespace quillon::art_pack {

namespace fs = std::filesystem;

namespace {

#ifdef QUILLON_DEV_ART_PACKS
fs::path const DEV_FOLDER = QUILLON_DEV_ART_PACKS;
#endif

struct CodePoint {
    uint32_t value = 0;
    std::size_t length = 0;
};

// The UTF-8 sequence at `at`, or none where the bytes are not one.
std::optional<CodePoint> decode_utf8(std::string const& text, std::size_t at)
{
    unsigned char const c = static_cast<unsigned char>(text[at]);
    std::size_t const length = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
    if (length == 0 || at + length > text.size())
        return std::nullopt;
    uint32_t value = length == 1 ? c : length == 2 ? c & 0x1F : length == 3 ? c & 0x0F : c & 0x07;
    for (std::size_t k = 1; k < length; ++k) {
        unsigned char const next = static_cast<unsigned char>(text[at + k]);
        if ((next & 0xC0) != 0x80)
            return std::nullopt;
        value = value << 6 | (next & 0x3F);
    }
    return CodePoint {value, length};
}

fs::path canonical_or_same(fs::path const& path)
{
    std::error_code error;
    fs::path canonical = fs::canonical(path, error);
    return error ? path : canonical;
}

// Unicode lower case through the system's tables (ASCII only where it has none); bytes that are not UTF-8
// stay as they are.
std::string lower_case(std::string const& text)
{
    std::string out;
    for (std::size_t i = 0; i < text.size();) {
        auto const decoded = decode_utf8(text, i);
        if (!decoded) {
            out += text[i++];
            continue;
        }
        uint32_t const code = decoded->value;
        i += decoded->length;
        uint32_t const lower = uint32_t(platform::lower_case(char32_t(code)));
        if (lower < 0x80) {
            out += char(lower);
        } else if (lower < 0x800) {
            out += char(0xC0 | lower >> 6);
            out += char(0x80 | (lower & 0x3F));
        } else if (lower < 0x10000) {
            out += char(0xE0 | lower >> 12);
            out += char(0x80 | (lower >> 6 & 0x3F));
            out += char(0x80 | (lower & 0x3F));
        } else {
            out += char(0xF0 | lower >> 18);
            out += char(0x80 | (lower >> 12 & 0x3F));
            out += char(0x80 | (lower >> 6 & 0x3F));
            out += char(0x80 | (lower & 0x3F));
        }
    }
    return out;
}

bool path_less(fs::path const& a, fs::path const& b) { return a.compare(b) < 0; }

int64_t stamp_of(fs::file_time_type time) { return time.time_since_epoch().count(); }

} // namespace

std::string path_text(fs::path const& path)
{
    std::string const raw = platform::utf8(path);
    std::string out;
    for (std::size_t i = 0; i < raw.size();) {
        if (auto const code = decode_utf8(raw, i)) {
            out.append(raw, i, code->length);
            i += code->length;
        } else {
            out += "\xEF\xBF\xBD";
            ++i;
        }
    }
    return out;
}

fs::path library_directory()
{
    if (auto value = platform::environment_variable("QUILLON_ART_PACKS"); value && !value->empty()) {
        fs::path const path = platform::path_from_utf8(*value);
        if (path.is_absolute())
            return path;
        std::error_code error;
        fs::path const here = fs::current_path(error);
        return error ? path : here / path;
    }
    std::error_code error;
    fs::path const executable = platform::executable_path().value_or("quillon-native");
    fs::path folder = executable.parent_path();
    if (folder.empty())
        folder = ".";
    // Inside an application bundle (Contents/MacOS) the packs sit beside the bundle.
    if (folder.filename() == "MacOS") {
        fs::path const up = folder.parent_path().parent_path().parent_path();
        if (std::distance(folder.begin(), folder.end()) > 3)
            folder = up;
    }
    fs::path const candidate = folder / "art-packs";
    if (fs::is_directory(candidate, error))
        return candidate;
    if (fs::exists(folder / "release.json", error))
        return candidate;
#ifdef QUILLON_DEV_ART_PACKS
    if (fs::is_directory(DEV_FOLDER, error))
        return DEV_FOLDER;
#endif
    return candidate;
}

fs::path resolve_selection(fs::path const& library, std::string const& value)
{
    fs::path const path = platform::path_from_utf8(value);
    if (path.is_absolute())
        return path;
    fs::path const joined = library / path;
    std::error_code error;
    if (fs::exists(joined, error))
        return joined;
    if (fs::exists(path, error))
        return path;
    return joined;
}

std::string selection_value(fs::path const& library, fs::path const& pack)
{
    fs::path const root = canonical_or_same(library);
    fs::path const path = canonical_or_same(pack);
    auto const [root_end, path_at] = std::mismatch(root.begin(), root.end(), path.begin(), path.end());
    if (root_end == root.end() && path_at != path.end()) {
        fs::path rest;
        for (auto part = path_at; part != path.end(); ++part)
            rest /= *part;
        return path_text(rest);
    }
    return path_text(path);
}

Result<PackEntry> load_pack_entry(fs::path const& path)
{
    PackSource const source = TRY(PackSource::open(path));
    Manifest const manifest = TRY(read_manifest(source));
    PackEntry entry;
    bool const blank = std::all_of(manifest.name.begin(), manifest.name.end(),
        [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; });
    entry.name = blank ? path_text(path.stem()) : manifest.name;
    std::error_code error;
    fs::path folder = path;
    if (!fs::is_directory(path, error) && path.filename() == "pack.json")
        folder = path.parent_path().empty() ? fs::path(".") : path.parent_path();
    fs::path canonical = fs::canonical(folder, error);
    if (error)
        return fail(error.message());
    entry.path = std::move(canonical);
    return entry;
}

std::string pack_entry_label(PackEntry const& entry)
{
    return fmt::format("{} ({})", entry.name, entry.path ? path_text(entry.path->filename()) : std::string());
}

PackLibrary::PackLibrary(fs::path directory) : m_directory(std::move(directory)) { scan(); }

void PackLibrary::refresh()
{
    m_fingerprint.reset();
    scan();
}

void PackLibrary::scan()
{
    auto failed = [this](std::error_code const& error) {
        m_errors = {fmt::format("Could not read pack folder: {}", error.message())};
        m_fingerprint.reset();
    };
    std::error_code error;
    fs::create_directories(m_directory, error);
    if (error)
        return failed(error);
    std::vector<PackCandidate> candidates;
    fs::directory_iterator it(m_directory, error);
    if (error)
        return failed(error);
    for (; it != fs::directory_iterator(); it.increment(error)) {
        fs::path const path = it->path();
        fs::path stamped;
        if (fs::is_directory(path, error) && fs::is_regular_file(path / "pack.json", error))
            stamped = path / "pack.json";
        else if (fs::is_regular_file(path, error) && has_zip_extension(path))
            stamped = path;
        else
            continue;
        PackCandidate candidate {path};
        candidate.size = fs::file_size(stamped, error);
        if (error)
            return failed(error);
        candidate.modified = stamp_of(fs::last_write_time(stamped, error));
        if (error)
            return failed(error);
        candidates.push_back(std::move(candidate));
    }
    if (error)
        return failed(error);
    std::sort(candidates.begin(), candidates.end(),
        [](PackCandidate const& a, PackCandidate const& b) { return path_less(a.path, b.path); });
    if (m_fingerprint && *m_fingerprint == candidates && m_errors.empty())
        return;
    m_packs.clear();
    m_errors.clear();
    for (PackCandidate const& candidate : candidates) {
        auto entry = load_pack_entry(candidate.path);
        if (entry)
            m_packs.push_back(std::move(*entry));
        else
            m_errors.push_back(fmt::format("{}: {}", path_text(candidate.path.filename()), entry.error()));
    }
    std::vector<std::pair<std::string, PackEntry>> keyed;
    for (PackEntry& entry : m_packs)
        keyed.emplace_back(lower_case(entry.name), std::move(entry));
    std::stable_sort(keyed.begin(), keyed.end(), [](auto const& a, auto const& b) {
        if (a.first != b.first)
            return a.first < b.first;
        return path_less(a.second.path.value_or(fs::path()), b.second.path.value_or(fs::path()));
    });
    m_packs.clear();
    for (auto& [key, entry] : keyed)
        m_packs.push_back(std::move(entry));
    m_fingerprint = std::move(candidates);
}

} // namespace quillon::art_pack
