#pragma once

// The Art packs tab: the active artwork, the packs of the art-packs folder, and template export. It never loads
// or exports anything itself: it returns one request that the window loop carries out.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "art_pack/library.h"
#include "core/result.h"
#include "desktop_panel/gallery.h"
#include "loop/hooks.h"

namespace quillon::desktop_panel {

struct ArtPanel {
    using Clock = std::chrono::steady_clock;

    // The art-packs folder is found, and read, only once the tab asks for it.
    ArtPanel();
    explicit ArtPanel(std::filesystem::path const& folder);

    std::string template_name;
    std::string export_error;
    std::optional<art_pack::PackEntry> selected;
    // When the tab last asked for a scan; none before the tab was first shown.
    std::optional<Clock::time_point> last_scan;
    std::size_t size_index = 2;
    std::size_t stage_index = 0;
    std::int32_t part = 0;

    // The library of the art-packs folder, read on its own thread.
    art_pack::LibraryReader& library();
    std::filesystem::path const& folder() { return library().directory(); }
    // The latest listing the library finished; its new problems go to the error stream once.
    art_pack::PackListing const& listing();
    // The artwork now shown (none: the game's own), as a library entry.
    void set_selection(loop::LoadedArt const* art);
    void refresh();

private:
    std::optional<std::filesystem::path> m_folder;
    std::unique_ptr<art_pack::LibraryReader> m_library;
    std::shared_ptr<art_pack::PackListing const> m_listing;
};

// The folder a template of this name goes to: one plain name inside the library folder.
Result<std::filesystem::path> template_folder(std::filesystem::path const& library, std::string const& name);

std::optional<loop::ArtRequest> art_tab(ArtPanel& state, StageList const& stages, std::string const& art_name,
                                        std::string const& art_status);

} // namespace quillon::desktop_panel
