#pragma once

// The Art packs tab: the active artwork, the packs of the art-packs folder, and template export. It never loads
// or exports anything itself: it returns one request that the window loop carries out.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "art_pack/library.h"
#include "core/result.h"
#include "desktop_panel/gallery.h"
#include "loop/hooks.h"

namespace quillon::desktop_panel {

struct ArtPanel {
    using Clock = std::chrono::steady_clock;

    ArtPanel();
    explicit ArtPanel(std::filesystem::path const& folder);

    art_pack::PackLibrary library;
    std::string template_name;
    std::string export_error;
    std::optional<art_pack::PackEntry> selected;
    Clock::time_point last_scan;
    std::size_t size_index = 2;
    std::size_t stage_index = 0;
    std::int32_t part = 0;

    // The settings' `pack` text, read as a library entry (none when empty or unreadable).
    void set_selection(std::string const& value);
    void refresh();
};

// The folder a template of this name goes to: one plain name inside the library folder.
Result<std::filesystem::path> template_folder(std::filesystem::path const& library, std::string const& name);

std::optional<loop::ArtRequest> art_tab(ArtPanel& state, StageList const& stages, std::string const& art_name,
    std::string const& art_status);

} // namespace quillon::desktop_panel
