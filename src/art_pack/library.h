#pragma once

// The art-packs folder: where it is, how the settings' `pack` text maps to a path and back, and the list of
// packs found there for the companion panel.

#include "core/result.h"

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string>
#include <thread>
#include <vector>

namespace quillon::art_pack {

// A path as text, with the parts that are not valid UTF-8 replaced by U+FFFD.
std::string path_text(std::filesystem::path const& path);

// The art-packs folder, which need not exist yet.
std::filesystem::path library_directory();
// The path a non-empty `pack` setting names.
std::filesystem::path resolve_selection(std::filesystem::path const& library, std::string const& value);
// The `pack` setting that names a pack path: relative inside the library (parts joined with '/'), else the whole
// canonical path.
std::string selection_value(std::filesystem::path const& library, std::filesystem::path const& pack);

struct PackEntry {
    std::string name;
    std::optional<std::filesystem::path> path; // canonical; none for the game's own art
    friend bool operator==(PackEntry const&, PackEntry const&) = default;
};

// A pack read far enough to name it; reading stops with LOAD_STOPPED once `stop` is requested.
Result<PackEntry> load_pack_entry(std::filesystem::path const& path, std::stop_token stop = {});
// The name a pack is listed under: its manifest's name, or its file stem when that is blank.
std::string entry_name(std::filesystem::path const& path, std::string const& manifest_name);
// The entry of a pack already read: its manifest's name (the file stem when blank) and its canonical folder or
// ZIP file.
Result<PackEntry> pack_entry(std::filesystem::path const& path, std::string const& manifest_name);
// How much of a pack's name is shown.
inline constexpr std::size_t NAME_SHOWN = 120;
// "{name} ({file name})", the name cut short past NAME_SHOWN bytes.
std::string pack_entry_label(PackEntry const& entry);

struct PackCandidate {
    std::filesystem::path path;
    uint64_t size = 0;
    int64_t modified = 0;
    friend bool operator==(PackCandidate const&, PackCandidate const&) = default;
};

// The packs of a folder. A scan reads again only the candidates whose stamps changed, and folder packs that
// failed (their fault may lie in a sheet the stamps do not cover); the others keep what they read last.
class PackLibrary {
public:
    explicit PackLibrary(std::filesystem::path directory)
        : m_directory(std::move(directory))
    {
    }

    // Brings the lists up to date; false when nothing changed. Asked to stop, it changes nothing.
    bool scan(std::stop_token stop = {});
    // Reads every pack again.
    bool refresh(std::stop_token stop = {});

    std::filesystem::path const& directory() const { return m_directory; }
    std::vector<PackEntry> const& packs() const { return m_packs; }
    std::vector<std::string> const& errors() const { return m_errors; }

private:
    struct Read {
        PackCandidate candidate;
        bool folder = false;
        Result<PackEntry> outcome;
        bool settled = false; // the outcome is known without reading the pack
    };

    std::filesystem::path m_directory;
    std::vector<PackEntry> m_packs;
    std::vector<std::string> m_errors;
    std::vector<Read> m_reads; // the candidates of the last scan, in path order
};

// The packs and problems of one finished scan.
struct PackListing {
    std::vector<PackEntry> packs;
    std::vector<std::string> errors;
};

// A library read on a thread of its own, started by the first request: the window asks for scans and shows the
// latest finished listing, so no pack holds up its frames. Destroying it stops a scan under way and joins.
class LibraryReader {
public:
    explicit LibraryReader(std::filesystem::path directory)
        : m_directory(std::move(directory))
    {
    }
    LibraryReader(LibraryReader const&) = delete;
    LibraryReader& operator=(LibraryReader const&) = delete;
    ~LibraryReader();

    std::filesystem::path const& directory() const { return m_directory; }
    // Asks for a scan, or for every pack read again; returns at once. Requests made during a scan make one
    // more scan after it.
    void scan();
    void refresh();
    // The latest finished listing (null before the first), and whether a request is still being worked on.
    std::shared_ptr<PackListing const> listing() const;
    bool busy() const;

private:
    void request(bool refresh);
    void work(std::stop_token stop);

    std::filesystem::path m_directory;
    mutable std::mutex m_mutex;
    std::condition_variable_any m_wake;
    bool m_scan_asked = false;
    bool m_refresh_asked = false;
    bool m_working = false;
    std::shared_ptr<PackListing const> m_listing;
    std::jthread m_thread; // last: stopped and joined before the rest goes
};

} // namespace quillon::art_pack
