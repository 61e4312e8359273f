/*
 * Locates the art-pack folder, turns pack selections into settings text and back, and scans the
 * folder into a list of packs sorted by name, plus error lines. PackLibrary::scan lists the
 * candidates and reuses the last scan's outcome for those whose stamps have not changed; it
 * reports whether the packs or errors changed, and refresh forgets the stored outcomes first.
 * LibraryReader starts a PackLibrary on a std::jthread at the first request. Requests made during
 * a scan fold into one further scan. Each result is published as an immutable shared PackListing
 * under the reader's mutex.
 */
#include "art_pack/library.h"

#include "art_pack/source.h"
#include "platform/errors.h"
#include "platform/files.h"
#include "platform/process.h"
#include "platform/text.h"
#include "core/caught.h"
#include "core/utf8.h"

#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <optional>
#include <system_error>
#include <utility>

namespace quillon::art_pack {

namespace fs = std::filesystem;

namespace {

#ifdef QUILLON_DEV_ART_PACKS
// Used only as the last choice in library_directory, and only when that folder exists.
fs::path const DEV_FOLDER = QUILLON_DEV_ART_PACKS;
#endif

// One decoded code point and the number of bytes it took.
struct CodePoint {
    uint32_t value = 0;
    std::size_t length = 0;
};

// The UTF-8 sequence at `at`, or none where the bytes are not one.
std::optional<CodePoint> decode_utf8(std::string const& text, std::size_t at)
{
    unsigned char const c = static_cast<unsigned char>(text[at]);
    // The lead byte gives the length: below 0x80 one byte, 110xxxxx two, 1110xxxx three, 11110xxx
    // four; a continuation byte or any other lead gives 0, which means no sequence.
    std::size_t const length = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
    // A sequence cut short by the end of the text counts as no sequence.
    if (length == 0 || at + length > text.size())
        return std::nullopt;
    uint32_t value = length == 1 ? c : length == 2 ? c & 0x1F : length == 3 ? c & 0x0F : c & 0x07;
    for (std::size_t k = 1; k < length; ++k) {
        unsigned char const next = static_cast<unsigned char>(text[at + k]);
        // Every byte after the lead must be 10xxxxxx. The bytes C3 A9 give (0x03 << 6) | 0x29 =
        // 0xE9.
        if ((next & 0xC0) != 0x80)
            return std::nullopt;
        value = value << 6 | (next & 0x3F);
    }
    return CodePoint { value, length };
}

// The resolved path where the platform can give one, or else the path unchanged.
fs::path canonical_or_same(fs::path const& path) { return platform::resolved_path(path).value_or(path); }

// Unicode lower case through the system's tables (ASCII only where it has none); bytes that are not UTF-8
// stay as they are.
std::string lower_case(std::string const& text)
{
    std::string out;
    for (std::size_t i = 0; i < text.size();) {
        auto const decoded = decode_utf8(text, i);
        if (!decoded) {
            // A byte that starts no sequence is copied as it is, and the loop moves on by one
            // byte.
            out += text[i++];
            continue;
        }
        uint32_t const code = decoded->value;
        i += decoded->length;
        uint32_t const lower = uint32_t(platform::lower_case(char32_t(code)));
        // The lowered code is encoded again as one to four bytes according to its range. U+00C9
        // lowers to U+00E9, which is below 0x800 and so becomes C3 A9.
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

// fs::path::compare works element by element, so "a/b" and "a-b" order by their parts and not by
// raw strings.
bool path_less(fs::path const& a, fs::path const& b) { return a.compare(b) < 0; }

} // namespace

// Used for every path that reaches a name, a selection or a message.
std::string path_text(fs::path const& path) { return with_replacements(platform::utf8(path)); }

fs::path library_directory()
{
    // A non-empty variable overrides everything else. A relative value is taken against the
    // current folder, or left relative when the current folder cannot be had.
    if (auto value = platform::environment_variable("QUILLON_ART_PACKS"); value && !value->empty()) {
        fs::path const path = platform::path_from_utf8(*value);
        if (path.is_absolute())
            return path;
        auto const here = platform::current_folder();
        return here ? *here / path : path;
    }
    // With no executable path the fallback name has an empty parent, which becomes ".".
    fs::path const executable = platform::executable_path().value_or("quillon-native");
    fs::path folder = executable.parent_path();
    if (folder.empty())
        folder = ".";
    // Inside an application bundle (Contents/MacOS) the packs sit beside the bundle.
    if (folder.filename() == "MacOS") {
        fs::path const up = folder.parent_path().parent_path().parent_path();
        // The bundle rule applies only when the folder has more than three parts.
        // /Apps/Q.app/Contents/MacOS has five ("/", Apps, Q.app, Contents, MacOS), so the search
        // moves up to /Apps.
        if (std::distance(folder.begin(), folder.end()) > 3)
            folder = up;
    }
    fs::path const candidate = folder / "art-packs";
    if (platform::folder_at(candidate))
        return candidate;
    // A release.json beside the executable marks a release layout, so the art-packs path is
    // returned there even before the folder exists.
    if (platform::anything_at(folder / "release.json"))
        return candidate;
#ifdef QUILLON_DEV_ART_PACKS
    if (platform::folder_at(DEV_FOLDER))
        return DEV_FOLDER;
#endif
    // With nothing found, the path beside the executable is still the answer, and scan creates it.
    return candidate;
}

// A relative value is tried inside the library first, then as given against the working folder;
// when neither exists, the path inside the library is returned.
fs::path resolve_selection(fs::path const& library, std::string const& value)
{
    fs::path const path = platform::path_from_utf8(value);
    if (path.is_absolute())
        return path;
    fs::path const joined = library / path;
    if (platform::anything_at(joined))
        return joined;
    if (platform::anything_at(path))
        return path;
    return joined;
}

std::string selection_value(fs::path const& library, fs::path const& pack)
{
    fs::path const root = canonical_or_same(library);
    fs::path const path = canonical_or_same(pack);
    // Compares the two resolved paths part by part. The pack lies inside the library only if every
    // library part matched and the pack has parts left over.
    auto const [root_end, path_at] = std::mismatch(root.begin(), root.end(), path.begin(), path.end());
    // Inside the library, parts are joined with '/' on every system, so a settings file names the same pack on
    // both.
    if (root_end == root.end() && path_at != path.end()) {
        // With root /home/a/art-packs and pack /home/a/art-packs/sub/p.zip, the result is
        // "sub/p.zip". A pack equal to the root gets its full path text.
        std::string rest;
        for (auto part = path_at; part != path.end(); ++part)
            rest += (rest.empty() ? "" : "/") + path_text(*part);
        return rest;
    }
    return path_text(path);
}

std::string entry_name(fs::path const& path, std::string const& manifest_name)
{
    // Empty or whitespace-only manifest names count as blank. For "forest.zip" the entry is then
    // named "forest".
    bool const blank = std::all_of(manifest_name.begin(), manifest_name.end(), [](char c) {
        return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
    });
    return blank ? path_text(path.stem()) : manifest_name;
}

Result<PackEntry> pack_entry(fs::path const& path, std::string const& manifest_name)
{
    PackEntry entry;
    entry.name = entry_name(path, manifest_name);
    fs::path folder = path;
    // A path naming a pack.json file stands for its folder, and a bare "pack.json" stands for ".".
    if (!platform::folder_at(path) && path.filename() == "pack.json")
        folder = path.parent_path().empty() ? fs::path(".") : path.parent_path();
    // If the folder cannot be resolved, the error is returned instead of an entry.
    entry.path = TRY(platform::resolved_path(folder));
    return entry;
}

Result<PackEntry> load_pack_entry(fs::path const& path, std::stop_token stop)
{
    // Opening the source or reading its manifest can fail, and either failure becomes the entry's
    // error.
    PackSource const source = TRY(PackSource::open(path, std::move(stop)));
    Manifest const manifest = TRY(read_manifest(source));
    return pack_entry(path, manifest.name);
}

std::string pack_entry_label(PackEntry const& entry)
{
    // A name can be megabytes long: the list shows its start.
    return fmt::format("{} ({})", excerpt(entry.name, NAME_SHOWN),
                       entry.path ? path_text(entry.path->filename()) : std::string());
}

bool PackLibrary::refresh(std::stop_token stop)
{
    // With no stored reads, scan finds nothing to reuse and reads every candidate again.
    m_reads.clear();
    return scan(std::move(stop));
}

bool PackLibrary::scan(std::stop_token stop)
{
    // Replaces the errors with a single folder message and leaves the packs and stored reads as
    // they were. It reports a change only if the message differs from the errors already held.
    auto failed = [this](std::string const& message) {
        std::vector<std::string> errors { fmt::format("Could not read pack folder: {}", message) };
        bool const changed = errors != m_errors;
        m_errors = std::move(errors);
        return changed;
    };
    // The folder is created before listing, so a missing library is made, not reported.
    if (auto made = platform::create_folders(m_directory, platform::FolderAccess::Inherited); !made)
        return failed(made.error());
    std::vector<Read> reads;
    auto listing = platform::list_directory(m_directory);
    if (!listing)
        return failed(listing.error());
    for (platform::DirectoryEntry const& entry : *listing) {
        fs::path const path = m_directory / entry.name;
        // A name Windows opens as something else (a device, the name without its dot) or cannot open at all: the
        // listing shows it, and the tab says why it is no pack rather than passing over it.
        if (auto problem = platform::reserved_path_problem(path.filename())) {
            // These reads count as settled with their failure, are never opened, and are skipped
            // by the reuse loop below.
            reads.push_back({ PackCandidate { path }, false, fail(*problem), true });
            continue;
        }
        fs::path stamped;
        bool folder = false;
        // Only a folder holding a regular pack.json file, or a regular file with a zip extension,
        // is a candidate; other entries are passed over without a message.
        if (platform::folder_at(path) && platform::regular_file_at(path / "pack.json")) {
            stamped = path / "pack.json";
            folder = true;
        } else if (platform::regular_file_at(path) && has_zip_extension(path)) {
            stamped = path;
        } else {
            continue;
        }
        Read read { PackCandidate { path }, folder, fail(std::string()) };
        // A folder is stamped by its pack.json and an archive by itself, so only those size and
        // time changes count as a change.
        auto const stamp = platform::file_stamp(stamped);
        // One stamp that cannot be read ends the whole scan as a folder error.
        if (!stamp)
            return failed(stamp.error());
        read.candidate.size = stamp->size;
        read.candidate.modified = stamp->modified;
        reads.push_back(std::move(read));
    }
    // Sorting by path lets the loop below walk the new reads and the stored reads together with
    // one forward cursor.
    std::sort(reads.begin(), reads.end(),
              [](Read const& a, Read const& b) { return path_less(a.candidate.path, b.candidate.path); });

    // What the last scan read stays where the candidate's stamps are the same; a failed folder pack is read again.
    auto last = m_reads.begin();
    for (Read& read : reads) {
        if (read.settled)
            continue;
        while (last != m_reads.end() && path_less(last->candidate.path, read.candidate.path))
            ++last;
        // An equal candidate reuses its stored outcome when that outcome succeeded or the
        // candidate is an archive. A folder pack that failed is read again.
        if (last != m_reads.end() && last->candidate == read.candidate && (last->outcome || !read.folder)) {
            read.outcome = last->outcome;
            continue;
        }
        read.outcome = load_pack_entry(read.candidate.path, stop);
        // A stop discards this scan's reads, so m_reads keeps the previous scan.
        if (stop.stop_requested())
            return false;
    }
    m_reads = std::move(reads);

    std::vector<PackEntry> packs;
    std::vector<std::string> errors;
    for (Read const& read : m_reads) {
        if (read.outcome)
            packs.push_back(*read.outcome);
        else
            errors.push_back(fmt::format("{}: {}", path_text(read.candidate.path.filename()), read.outcome.error()));
    }
    std::vector<std::pair<std::string, PackEntry>> keyed;
    for (PackEntry& entry : packs)
        keyed.emplace_back(lower_case(entry.name), std::move(entry));
    // Names are compared in lower case, and equal names fall back to path order. The stable sort
    // keeps the result the same from scan to scan.
    std::stable_sort(keyed.begin(), keyed.end(), [](auto const& a, auto const& b) {
        if (a.first != b.first)
            return a.first < b.first;
        return path_less(a.second.path.value_or(fs::path()), b.second.path.value_or(fs::path()));
    });
    packs.clear();
    for (auto& [key, entry] : keyed)
        packs.push_back(std::move(entry));
    // No change returns false, so the reader does not publish an identical listing.
    if (packs == m_packs && errors == m_errors)
        return false;
    m_packs = std::move(packs);
    m_errors = std::move(errors);
    return true;
}

// The stop request wakes the worker out of its stop-aware wait, so the jthread can join it.
LibraryReader::~LibraryReader() { m_thread.request_stop(); }

void LibraryReader::scan() { request(false); }
void LibraryReader::refresh() { request(true); }

// The refresh flag stays set until the worker takes it, so a refresh asked during a scan is not
// lost to a later plain scan.
void LibraryReader::request(bool refresh)
{
    std::lock_guard lock(m_mutex);
    m_scan_asked = true;
    m_refresh_asked = m_refresh_asked || refresh;
    // The worker thread starts only on the first request.
    if (!m_thread.joinable())
        m_thread = std::jthread([this](std::stop_token stop) { work(stop); });
    m_wake.notify_all();
}

std::shared_ptr<PackListing const> LibraryReader::listing() const
{
    std::lock_guard lock(m_mutex);
    // The listing is null until the first scan publishes one; callers share the snapshot without
    // copying.
    return m_listing;
}

bool LibraryReader::busy() const
{
    std::lock_guard lock(m_mutex);
    // Busy from the moment of a request until the worker has finished the scan it started.
    return m_working || m_scan_asked;
}

void LibraryReader::work(std::stop_token stop)
{
    PackLibrary library(m_directory);
    bool read_again = false;
    std::unique_lock lock(m_mutex);
    // The wait returns false on a stop request, which ends the loop. Several requests made during
    // one scan leave a single flag set and cause one more scan.
    while (m_wake.wait(lock, stop, [this] { return m_scan_asked; })) {
        bool const refresh = std::exchange(m_refresh_asked, false);
        m_scan_asked = false;
        m_working = true;
        lock.unlock();
        std::shared_ptr<PackListing const> listing;
        try {
            try {
                // After an exception the next pass refreshes, because the stored reads may be
                // partial.
                bool const changed = (refresh || read_again) ? library.refresh(stop) : library.scan(stop);
                read_again = false;
                // The first pass always builds a listing, even when nothing changed, so listing()
                // stops returning null.
                if (changed || !m_listing)
                    listing = std::make_shared<PackListing const>(PackListing { library.packs(), library.errors() });
            } catch (...) {
                // As a folder that could not be read: the packs listed stay, and the next scan reads every pack.
                read_again = true;
                listing = std::make_shared<PackListing const>(PackListing {
                    library.packs(), { fmt::format("Could not read pack folder: {}", caught_reason()) } });
            }
        } catch (...) {
            listing = nullptr; // not even that could be had: the listing shown stays
        }
        lock.lock();
        m_working = false;
        // After a stop nothing is published, and the last listing stays.
        if (listing && !stop.stop_requested())
            m_listing = std::move(listing);
    }
}

} // namespace quillon::art_pack
