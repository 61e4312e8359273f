#pragma once

// The art-packs folder: where it is, how the settings' `pack` text maps to a path and back, and the list of
// packs found there for the companion panel.

#include "core/result.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace quillon::art_pack {

// A path as text, with the parts that are not valid UTF-8 replaced by U+FFFD.
std::string path_text(std::filesystem::path const& path);

// The art-packs folder, which need not exist yet.
std::filesystem::path library_directory();
// The path a non-empty `pack` setting names.
std::filesystem::path resolve_selection(std::filesystem::path const& library, std::string const& value);
// The `pack` setting that names a pack path: relative inside the library, else the whole canonical path.
std::string selection_value(std::filesystem::path const& library, std::filesystem::path const& pack);

struct PackEntry {
    std::string name;
    std::optional<std::filesystem::path> path; // canonical; none for the game's own art
    friend bool operator==(PackEntry const&, PackEntry const&) = default;
};

// A pack read far enough to name it.
Result<PackEntry> load_pack_entry(std::filesystem::path const& path);
// "{name} ({file name})".
std::string pack_entry_label(PackEntry const& entry);

struct PackCandidate {
    std::filesystem::path path;
    uint64_t size = 0;
    int64_t modified = 0;
    friend bool operator==(PackCandidate const&, PackCandidate const&) = default;
};

class PackLibrary {
public:
    explicit PackLibrary(std::filesystem::path directory);

    // Brings the lists up to date; cheap when nothing changed.
    void scan();
    // Reads every pack again.
    void refresh();

    std::filesystem::path const& directory() const { return m_directory; }
    std::vector<PackEntry> const& packs() const { return m_packs; }
    std::vector<std::string> const& errors() const { return m_errors; }

private:
    std::filesystem::path m_directory;
    std::vector<PackEntry> m_packs;
    std::vector<std::string> m_errors;
    std::optional<std::vector<PackCandidate>> m_fingerprint;
};

} // namespace quillon::art_pack
