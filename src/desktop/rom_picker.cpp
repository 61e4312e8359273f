/*
 * Runs a small SDL window with Dear ImGui where the user browses folders and chooses a cartridge
 * image. pick_rom owns the window and its event loop, while PickerView holds what the screen shows
 * and what its last frame asked for. Each iteration clears the requests, builds one frame through
 * build, and then acts on them. A folder request lists the folder again through list_rom_folder. A
 * file request reads the image through rom_source::read and returns it, or puts the read's error
 * in the message and goes on. Escape, closing the window and Cancel each return no image.
 */
#include "desktop/rom_picker.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <iostream>
#include <thread>

#include <SDL.h>
#include <imgui.h>
#include <imgui_stdlib.h>

#include "desktop/gui.h"
#include "desktop/presentation.h"
#include "desktop/sdl.h"
#include "core/utf8.h"
#include "rom_source/rom_source.h"
#include "platform/errors.h"
#include "platform/files.h"
#include "platform/process.h"
#include "platform/text.h"

namespace quillon::desktop {

namespace fs = std::filesystem;

namespace {

// Paths whose text is not valid Unicode still show, with the bad bytes replaced.
std::string path_text(fs::path const& path) { return with_replacements(platform::utf8(path)); }

// HOME is tried before USERPROFILE. A variable that is set but empty counts as unset, and none is
// returned when neither gives a value.
std::optional<fs::path> home_folder()
{
    for (char const* name : { "HOME", "USERPROFILE" })
        if (auto value = platform::environment_variable(name); value && !value->empty())
            return platform::path_from_utf8(*value);
    return std::nullopt;
}

// When the path cannot be resolved (for example, it does not exist), it is kept as given.
fs::path canonical_or_same(fs::path const& path) { return platform::resolved_path(path).value_or(path); }

} // namespace

// A folder that cannot be listed is not an error here. The failure stays in listing and is shown
// in the file region in place of the entries.
void PickerView::open_folder(fs::path const& path)
{
    // The field is refilled from the resolved folder, so what the user typed is replaced by the
    // path actually opened.
    folder = canonical_or_same(path);
    folder_text = path_text(folder);
    listing = list_rom_folder(folder);
}

void PickerView::build()
{
    ImGuiIO const& io = ImGui::GetIO();
    ImGui::SetNextWindowPos(ImVec2(0, 0), ImGuiCond_Always);
    ImGui::SetNextWindowSize(io.DisplaySize, ImGuiCond_Always);
    // The window always covers the whole display and has no title bar, so the picker fills its SDL
    // window.
    ImGui::Begin(PICKER_WINDOW, nullptr,
                 ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoMove);
    ImGui::TextUnformatted("A user-supplied ROM is required");
    ImGui::TextWrapped(
        "This release contains no game data. Select your own plain US or EU retail cartridge dump (.bin, 1 MiB). "
        "No download is provided.");
    ImGui::PushStyleColor(ImGuiCol_Text, ImVec4(1.0f, 0.55f, 0.48f, 1));
    ImGui::TextWrapped("%s", message.c_str());
    ImGui::PopStyleColor();
    ImGui::Separator();
    ImGui::InputText("Folder", &folder_text);
    if (ImGui::Button("Go"))
        requested_folder = platform::path_from_utf8(folder_text);
    ImGui::SameLine();
    // A root folder such as "/" has no relative part, so Parent does nothing there rather than
    // asking for the same folder again.
    if (ImGui::Button("Parent") && folder.has_relative_path())
        requested_folder = folder.parent_path();
    if (home) {
        ImGui::SameLine();
        if (ImGui::Button("Home"))
            requested_folder = *home;
    }
    ImGui::SameLine();
    // No drive letters here: the button offers the file system's root.
    if (ImGui::Button("C:\\"))
        requested_folder = fs::path("/");
    // Below the list: the file field and the buttons, a row each.
    float const below = 2 * ImGui::GetFrameHeightWithSpacing();
    // The list gets whatever height the two rows below it leave, and never less than one frame's
    // height. This keeps Open ROM and Cancel on screen even when a long message takes the space.
    file_region(std::max(ImGui::GetContentRegionAvail().y - below, ImGui::GetFrameHeight()));
    ImGui::InputText("ROM file", &file_text);
    // An empty file field is ignored; nothing is requested.
    if (ImGui::Button("Open ROM") && !file_text.empty())
        requested_file = platform::path_from_utf8(file_text);
    ImGui::SameLine();
    if (ImGui::Button("Cancel"))
        cancel = true;
    ImGui::End();
}

void PickerView::file_region(float height)
{
    // The child window scrolls on its own, so a long listing does not push the rows below it off
    // the window.
    ImGui::BeginChild("files", ImVec2(0, height), false);
    if (!listing) {
        ImGui::TextWrapped("%s", listing.error().c_str());
    } else {
        for (FolderEntry const& entry : *listing) {
            std::string const name = path_text(entry.path.filename());
            std::string const label = entry.folder ? "[Folder] " + name : name;
            // A folder opens on one click. A file only fills the ROM file field, and Open ROM
            // still has to be pressed.
            if (ImGui::Selectable(label.c_str())) {
                if (entry.folder)
                    requested_folder = entry.path;
                else
                    file_text = path_text(entry.path);
            }
        }
    }
    ImGui::EndChild();
}

namespace {

// Quits the video subsystem on every return from pick_rom after it was started, including returns
// through TRY and fail.
struct SdlVideo {
    ~SdlVideo() { SDL_QuitSubSystem(SDL_INIT_VIDEO); }
};

} // namespace

Result<std::vector<FolderEntry>> list_rom_folder(fs::path const& folder)
{
    using Kind = platform::DirectoryEntry::Kind;
    std::vector<FolderEntry> entries;
    // A folder that cannot be listed fails the whole call; open_folder keeps that failure to show
    // it.
    for (platform::DirectoryEntry const& entry : TRY(platform::list_directory(folder))) {
        fs::path const path = folder / entry.name;
        bool folder_entry = entry.kind == Kind::Folder;
        // A link is what it leads to; one that leads nowhere is left out.
        if (entry.kind != Kind::Folder && entry.kind != Kind::Regular) {
            auto const examined = platform::path_kind(path, platform::Links::Followed);
            if (!examined || *examined == platform::PathKind::Missing)
                continue;
            folder_entry = *examined == platform::PathKind::Folder;
        }
        std::string extension = platform::utf8(path.extension());
        // Lowercasing makes ".BIN" and ".Bin" match. The cast to unsigned char keeps bytes above
        // 127 from reaching tolower as negative values.
        std::transform(extension.begin(), extension.end(), extension.begin(),
                       [](unsigned char c) { return char(std::tolower(c)); });
        if (folder_entry || extension == ".bin")
            entries.push_back({ path, folder_entry });
    }
    // Folders come before files, and each group is in path order: folder "z" comes before file
    // "a.bin".
    std::sort(entries.begin(), entries.end(), [](FolderEntry const& a, FolderEntry const& b) {
        if (a.folder != b.folder)
            return a.folder;
        return a.path < b.path;
    });
    return entries;
}

fs::path picker_start(fs::path const& tried, std::optional<fs::path> const& home)
{
    fs::path const parent = tried.parent_path();
    // A bare "rom.bin" has an empty parent, so the picker starts at home, or at "." when there is
    // no home.
    fs::path start = !parent.empty() && platform::folder_at(parent) ? parent : home ? *home : fs::path(".");
    return canonical_or_same(start);
}

std::pair<int, int> picker_size(std::optional<std::pair<int, int>> usable)
{
    if (!usable)
        return { PICKER_WIDTH, PICKER_HEIGHT };
    // Each side is clamped to 1 up to the picker's own size: a usable area of 1366x500 gives
    // 760x500.
    return { std::clamp(usable->first, 1, PICKER_WIDTH), std::clamp(usable->second, 1, PICKER_HEIGHT) };
}

Result<std::optional<rom::RomImage>> pick_rom(fs::path const& tried, std::string const& message,
                                              settings::Saving saving)
{
    // prepare_video must come before SDL's video starts, so that the title's text encoding and the
    // DPI awareness take effect.
    prepare_video();
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
        return fail(SDL_GetError());
    SdlVideo video;
    // A screen smaller than the picker gets a picker of its size, centred on what panels and docks leave.
    auto const area = usable_area(nullptr);
    auto const [width, height] = picker_size(area ? std::optional(std::pair(area->w, area->h)) : std::nullopt);
    // The window is centred in the usable area: an area at x 0 and 1366 wide gives (1366-760)/2 =
    // 303.
    int const x = area ? area->x + (area->w - width) / 2 : int(SDL_WINDOWPOS_CENTERED);
    int const y = area ? area->y + (area->h - height) / 2 : int(SDL_WINDOWPOS_CENTERED);
    WindowPtr window(
        SDL_CreateWindow("Quillon — Locate ROM", x, y, width, height, SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI));
    if (!window)
        return fail(SDL_GetError());
    TRY(set_icon(window.get()));
    RendererPtr renderer(SDL_CreateRenderer(window.get(), -1, 0));
    if (!renderer)
        return fail(SDL_GetError());
    auto gui = TRY(Gui::create(renderer.get(), std::nullopt));

    PickerView picker;
    picker.home = home_folder();
    picker.open_folder(picker_start(tried, picker.home));
    picker.message = message;
    // Tracks whether SDL text input is on, so it is started or stopped only when ImGui's wish
    // changes.
    bool text_input = false;
    while (true) {
        SDL_Event event;
        while (SDL_PollEvent(&event)) {
            if (event.type == SDL_QUIT
                || (event.type == SDL_KEYDOWN && event.key.keysym.scancode == SDL_SCANCODE_ESCAPE))
                return std::optional<rom::RomImage> {};
            if (event.type == SDL_WINDOWEVENT && event.window.event == SDL_WINDOWEVENT_CLOSE)
                return std::optional<rom::RomImage> {};
            gui->handle_event(event);
        }
        if (gui->wants_text() != text_input) {
            text_input = gui->wants_text();
            text_input ? SDL_StartTextInput() : SDL_StopTextInput();
        }
        // Requests are cleared before each build so that one click acts exactly once.
        picker.requested_folder.reset();
        picker.requested_file.reset();
        picker.cancel = false;
        SDL_SetRenderDrawColor(renderer.get(), 19, 20, 24, 255);
        SDL_RenderClear(renderer.get());
        TRY(gui->draw(renderer.get(), [&] { picker.build(); }));
        SDL_RenderPresent(renderer.get());
        if (picker.cancel)
            return std::optional<rom::RomImage> {};
        if (picker.requested_folder)
            picker.open_folder(*picker.requested_folder);
        if (picker.requested_file) {
            // A relative name typed or picked in the field is taken against the folder being
            // shown, not the working folder.
            fs::path const file = picker.requested_file->is_relative() ? picker.folder / *picker.requested_file
                                                                       : *picker.requested_file;
            auto image = rom_source::read(file);
            if (image) {
                // Another run keeps the settings folder: the choice holds for this run only.
                if (saving == settings::Saving::Off)
                    return std::optional<rom::RomImage>(std::move(*image));
                // Failing to remember the path only warns; the image read is still returned.
                if (auto remembered = rom_source::remember_rom_path(file); !remembered)
                    std::cerr << "warning: could not remember ROM path: " << remembered.error() << '\n';
                return std::optional<rom::RomImage>(std::move(*image));
            }
            picker.message = image.error();
        }
        // Sleeping about 16 ms holds the picker near 60 frames a second.
        std::this_thread::sleep_for(std::chrono::milliseconds(16));
    }
}

} // namespace quillon::desktop
