/*
 * Draws the Art packs tab with Dear ImGui each frame and turns the user's clicks into at most one
 * loop::ArtRequest for the caller. art_tab starts a folder scan at most every two seconds, shows
 * the latest listing the library reader finished, and gathers a request from artwork_combo, the
 * Reload button and export_controls. A later source in the same frame replaces an earlier one.
 * ArtPanel creates its LibraryReader only on the first call to library(), and listing() returns an
 * empty listing until then. template_folder checks an export name before any Export request is
 * built.
 */
#include "desktop_panel/art_tab.h"

#include <algorithm>
#include <array>
#include <ctime>
#include <iostream>

#include <imgui.h>
#include <imgui_stdlib.h>

#include "desktop_panel/widgets.h"
#include "platform/text.h"

namespace quillon::desktop_panel {
using namespace quillon::desktop;

namespace fs = std::filesystem;

namespace {

// The text shown in the Artwork size combo, and the whole-number scale factor an Export request
// carries.
struct ExportSize {
    char const* label;
    uint32_t scale;
};
// Indexed by ArtPanel::size_index, whose default of 2 picks "4x"; the index is read without a
// bounds check, so it must stay below five.
constexpr std::array<ExportSize, 5> EXPORT_SIZES {
    { { "1x (original)", 1 }, { "2x", 2 }, { "4x", 4 }, { "8x", 8 }, { "10x (4K)", 10 } }
};
// Least time between two scans started by art_tab; refresh() also resets this wait.
constexpr auto RESCAN = std::chrono::seconds(2);

std::string default_template_name()
{
    // Whole seconds since the epoch; a clock set before the epoch is clamped to 0, giving
    // "template-0", and 1000 seconds gives "template-1000".
    auto const seconds
        = std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
    return fmt::format("template-{}", std::max<int64_t>(seconds, 0));
}

// Paths compared component by component.
bool same_path(std::optional<fs::path> const& a, std::optional<fs::path> const& b)
{
    // An absent path on either side never matches, so "no selection" does not equal a pack that
    // has no path.
    return a && b && a->compare(*b) == 0;
}

// No path asks for the game's own artwork; any path asks to load that pack.
std::optional<loop::ArtRequest> load_or_original(std::optional<fs::path> const& path)
{
    if (!path)
        return loop::ArtRequest { .kind = loop::ArtRequest::Kind::Original };
    return loop::ArtRequest { .kind = loop::ArtRequest::Kind::Load, .path = *path };
}

// The Artwork combo: the original artwork, the library's packs, then a selection found nowhere else.
std::optional<loop::ArtRequest> artwork_combo(ArtPanel& state)
{
    auto const& packs = state.listing().packs;
    // True when nothing is selected or some pack has the selection's path; only an unlisted
    // selection gets its own extra row.
    bool const selection_listed = !state.selected || std::any_of(packs.begin(), packs.end(), [&](auto const& pack) {
        return same_path(pack.path, state.selected->path);
    });
    std::string shown = "Original artwork";
    if (state.selected)
        shown = art_pack::pack_entry_label(*state.selected);
    std::optional<loop::ArtRequest> request;
    // While the combo is closed, no row can be picked, so no request is returned.
    if (!ImGui::BeginCombo("Artwork", shown.c_str()))
        return request;
    if (ImGui::Selectable("Original artwork", !state.selected))
        request = load_or_original(std::nullopt);
    auto entry = [&](art_pack::PackEntry const& pack, std::size_t i) {
        // The index becomes the ImGui ID, so two packs with the same label stay separate. The
        // unlisted selection gets index packs.size(), which no pack uses.
        ImGui::PushID(int(i));
        if (ImGui::Selectable(art_pack::pack_entry_label(pack).c_str(),
                              state.selected && same_path(pack.path, state.selected->path)))
            request = load_or_original(pack.path);
        ImGui::PopID();
    };
    for (std::size_t i = 0; i < packs.size(); ++i)
        entry(packs[i], i);
    if (!selection_listed)
        entry(*state.selected, packs.size());
    ImGui::EndCombo();
    return request;
}

std::optional<loop::ArtRequest> export_controls(ArtPanel& state, StageList const& stages)
{
    // Draws the Stage and Part combos, updating stage_index and part in place. The "##art"
    // suffixes keep their IDs apart from combos with the same visible names.
    auto const& stage
        = stage_and_part("Stage##art", "Part##art", stages, state.stage_index, state.part, PartCount::Hidden).first;
    if (ImGui::BeginCombo("Artwork size", EXPORT_SIZES[state.size_index].label)) {
        for (std::size_t i = 0; i < EXPORT_SIZES.size(); ++i)
            if (ImGui::Selectable(EXPORT_SIZES[i].label, i == state.size_index))
                state.size_index = i;
        ImGui::EndCombo();
    }
    ImGui::InputText("New template name", &state.template_name);
    disabled_text("Exports into the pack folder. Existing artwork is never overwritten.");
    std::optional<loop::ArtRequest> request;
    if (ImGui::Button("Export easy mode template")) {
        // On success any old error is cleared; on failure the message stays under the button on
        // later frames until an export click succeeds.
        if (auto folder = template_folder(state.folder(), state.template_name)) {
            state.export_error.clear();
            request = loop::ArtRequest { .kind = loop::ArtRequest::Kind::Export,
                                         .path = *folder,
                                         .round = stage.round,
                                         .substage = stage.substage,
                                         .part = uint8_t(state.part),
                                         .scale = EXPORT_SIZES[state.size_index].scale };
        } else {
            state.export_error = folder.error();
        }
    }
    if (!state.export_error.empty())
        wrapped(state.export_error.c_str());
    return request;
}

} // namespace

// Leaves m_folder empty, so library() later reads art_pack::library_directory().
ArtPanel::ArtPanel()
    : template_name(default_template_name())
{
}

// library() reads this folder rather than the default one.
ArtPanel::ArtPanel(fs::path const& folder)
    : template_name(default_template_name())
    , m_folder(folder)
{
}

art_pack::LibraryReader& ArtPanel::library()
{
    // Created on first use, so constructing the panel never touches the file system.
    if (!m_library)
        m_library = std::make_unique<art_pack::LibraryReader>(m_folder ? *m_folder : art_pack::library_directory());
    return *m_library;
}

art_pack::PackListing const& ArtPanel::listing()
{
    // A static empty listing, returned while nothing has been read yet.
    static art_pack::PackListing const NOTHING;
    if (!m_library)
        return m_listing ? *m_listing : NOTHING;
    auto latest = m_library->listing();
    // Compares shared pointers, not contents, so only a different listing object replaces the kept
    // one. An empty result keeps the old listing.
    if (latest && latest != m_listing) {
        // Each problem reaches the error stream once, when it first shows.
        for (std::string const& error : latest->errors) {
            // A problem is printed only if it is not in the kept listing: kept errors {A} and
            // latest {A, B} print only B.
            if (!m_listing
                || std::find(m_listing->errors.begin(), m_listing->errors.end(), error) == m_listing->errors.end())
                std::cerr << error << '\n';
        }
        m_listing = std::move(latest);
    }
    return m_listing ? *m_listing : NOTHING;
}

void ArtPanel::set_selection(loop::LoadedArt const* art)
{
    // Cleared first, so a null art or one with an empty path means the original artwork.
    selected.reset();
    if (art && !art->path.empty())
        selected = art_pack::PackEntry { art_pack::entry_name(art->path, art->name), art->path };
}

void ArtPanel::refresh()
{
    library().refresh();
    // Counts as a scan, so art_tab waits a full RESCAN before scanning again.
    last_scan = Clock::now();
}

Result<fs::path> template_folder(fs::path const& library, std::string const& name)
{
    constexpr char const* BLANKS = " \t\n\r\f\v";
    // Trims ASCII whitespace at both ends: "  my pack \n" becomes "my pack". A name that is all
    // blanks becomes empty and fails below.
    std::size_t const first = name.find_first_not_of(BLANKS);
    std::string const trimmed
        = first == std::string::npos ? std::string() : name.substr(first, name.find_last_not_of(BLANKS) - first + 1);
    // The view has length 4, so the NUL byte is in the set. Slashes, backslashes, colons, "." and
    // ".." are refused, which keeps the result one level inside the library.
    bool const plain = !trimmed.empty() && trimmed.find_first_of(std::string_view("/:\\\0", 4)) == std::string::npos
        && trimmed != "." && trimmed != "..";
    if (!plain)
        return fail("Choose a folder name inside the art-packs folder.");
    // The platform may also refuse a name; its reason follows the name, as "{name} {reason};
    // choose another name."
    if (auto problem = platform::reserved_path_problem(platform::path_from_utf8(trimmed)))
        return fail(fmt::format("{} {}; choose another name.", trimmed, *problem));
    return library / platform::path_from_utf8(trimmed);
}

std::optional<loop::ArtRequest> art_tab(ArtPanel& state, StageList const& stages, std::string const& art_name,
                                        std::string const& art_status)
{
    text(Line("Active artwork: {}", art_name));
    // The folder is read off this thread: the tab shows the latest list the reader finished.
    if (!state.last_scan || ArtPanel::Clock::now() - *state.last_scan >= RESCAN) {
        state.library().scan();
        state.last_scan = ArtPanel::Clock::now();
    }
    // A copy shown read-only, so nothing typed can change the folder.
    std::string folder = art_pack::path_text(state.folder());
    ImGui::InputText("Pack folder", &folder, ImGuiInputTextFlags_ReadOnly);
    wrapped("Drop ZIP files or pack folders here. New packs appear automatically.");
    std::optional<loop::ArtRequest> request = artwork_combo(state);
    if (ImGui::Button("Refresh list"))
        state.refresh();
    ImGui::SameLine();
    if (ImGui::Button("Reload artwork"))
        request = load_or_original(state.selected ? state.selected->path : std::nullopt);
    wrapped("Edit folder packs and reload to see changes. Missing artwork uses the original graphics.");
    for (std::string const& error : state.listing().errors)
        wrapped(error.c_str());
    // The reader has not yet finished any listing of the folder.
    if (!state.library().listing())
        disabled_text("Reading the pack folder...");
    ImGui::Separator();
    ImGui::TextUnformatted("Create a pack: easy mode");
    wrapped("Export assembled player frames and a stage's tile sheets, ready to paint in any PNG editor. Animation and "
            "alignment are "
            "already mapped.");
    if (!stages.empty()) {
        // An export click wins over a combo pick or reload in the same frame.
        if (auto exported = export_controls(state, stages))
            request = exported;
    } else {
        wrapped("Start play mode to select a stage and export its artwork.");
    }
    if (!art_status.empty()) {
        ImGui::Separator();
        wrapped(art_status.c_str());
    }
    return request;
}

} // namespace quillon::desktop_panel
