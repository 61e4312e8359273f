#pragma once

// What later parts of the program plug into the loops: the mode host of a play
// run, the dev tools, art packs and the companion panel. Each is a small
// interface that its own module implements; src/main.cpp hands the real ones
// in, and a loop uses whichever is given.

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <stop_token>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "core/result.h"
#include "files/writer.h"
#include "game_types/game_options.h"
#include "input/input.h"
#include "input/menu_event.h"
#include "settings/settings.h"

namespace quillon::render {
class Frame;
}

namespace quillon::loop {

using input::MenuBack;
using input::MenuClick;
using input::MenuEvent;
using input::MenuHover;
using input::MenuScroll;

// Told how far a long replay has got (actions replayed of all it may take);
// answers false to stop it, which then fails with REPLAY_CANCELLED.
using ReplayProgress = std::function<bool(uint64_t done, uint64_t total)>;
inline constexpr std::string_view REPLAY_CANCELLED = "replay cancelled";

// Whether a play run keeps the player's saved run: a run of the whole game
// does; direct play of a chosen stage leaves the file alone.
enum class SavedRunFile : uint8_t { Used, Untouched };

// The mode host of a play run, as the window loop drives it.
class PlayHost {
public:
    virtual ~PlayHost() = default;
    virtual void set_options(game_types::GameOptions const& options) = 0;
    // The current mode's game options, when it has any.
    virtual std::optional<game_types::GameOptions> options() const = 0;
    virtual void display_context(settings::DisplaySettings const& display, std::optional<std::string> const& crt_error)
        = 0;
    // Display changes made by the Options screen since the last call.
    virtual std::optional<settings::DisplaySettings> take_display_settings() = 0;
    virtual std::string_view mode_name() const = 0;
    virtual void menu_event(MenuEvent const& event) = 0;
    // Saves the profile and the saved run.
    virtual void checkpoint() = 0;
    // The profile lives beside `continue_file`; the saved run there only when `saved_run` is Used.
    virtual void enable_progress(std::optional<std::filesystem::path> const& continue_file,
                                 std::span<uint8_t const> rom, SavedRunFile saved_run)
        = 0;
    // The profile's notice when it cannot be written this run (unreadable, damaged, newer): nothing is recorded.
    virtual std::optional<std::string> profile_read_only() const = 0;
    // The profile's notice, empty while it saves: why it is read-only, or why its last save failed.
    virtual std::string_view profile_notice() const = 0;
    // The saved run's last problem (a checkpoint that could not reach the disk), empty when there is none.
    virtual std::string_view saved_run_notice() const = 0;
    // Replays of the saved run report to `progress`.
    virtual void watch_replays(ReplayProgress progress) = 0;
    // The profile, the saved run and the slots are written through `writer` from now on; none: at once.
    virtual void set_writer(files::Writer* /*writer*/) { }
    // A write the writer finished; true when it was of a file the host (or its tools) keeps, whose notice then
    // says what became of it.
    virtual bool file_written(files::WriteOutcome const& /*outcome*/) { return false; }
};

// Save slots, speed, pause and cheats around each tick of a play run.
class Tools {
public:
    virtual ~Tools() = default;
    virtual void enable_disk_saves(PlayHost& host, std::array<bool, 4> effects,
                                   std::optional<std::filesystem::path> const& folder)
        = 0;
    virtual uint64_t scale_ticks(uint64_t ticks) = 0;
    virtual void before_tick(PlayHost& host) = 0;
    virtual void after_tick(PlayHost& host) = 0;
    virtual void save(PlayHost& host, uint64_t total_ticks) = 0;
    virtual void load(PlayHost& host) = 0;
    virtual bool paused() const = 0;
    virtual std::string const& status() const = 0;
    // Replays of the slots report to `progress`.
    virtual void watch_replays(ReplayProgress progress) = 0;
    // A write the writer finished; true when it was of a slot's file, whose status then says what became of it.
    virtual bool file_written(files::WriteOutcome const& /*outcome*/) { return false; }
    // The slot folder is no longer this run's to write (the settings folder's lock was lost): from now on the slots
    // are kept in memory, and saying so.
    virtual void keep_slots_in_memory() { }
};

// A loaded art pack, attached to the frame.
struct LoadedArt {
    std::function<void(render::Frame&)> attach;
    std::string name;
    std::filesystem::path path; // canonical: the pack's folder or ZIP file; empty where unknown
    uint32_t scale = 1;
    uint64_t replacement_count = 0;
    uint64_t player_frame_count = 0;
};

// What the art packs tab asks for.
struct ArtRequest {
    enum class Kind : uint8_t { Load, Original, Export };
    Kind kind = Kind::Original;
    std::filesystem::path path;                // the pack to load, or the new template folder
    uint8_t round = 1, substage = 1, part = 0; // the stage a template shows
    uint32_t scale = 4;
};

class ArtLibrary {
public:
    virtual ~ArtLibrary() = default;
    // The pack that a `pack` setting names, or the pack at a path. The window loop calls them on a thread of its
    // own and requests `stop` when it no longer wants the pack (quitting, other art chosen); the returned `attach`
    // runs on the loop's thread.
    virtual Result<LoadedArt> load(std::string const& selection, std::stop_token stop) const = 0;
    virtual Result<LoadedArt> load_path(std::filesystem::path const& pack, std::stop_token stop) const = 0;
    // The `pack` setting that names this pack.
    virtual std::string selection_value(std::filesystem::path const& pack) const = 0;
    virtual Result<void> export_template(std::span<uint8_t const> rom, ArtRequest const& request) const = 0;
};

// What the companion panel is shown about the run.
struct PanelInfo {
    std::string art_name;
    std::string art_status;
    uint64_t ticks = 0;
    std::vector<std::string> controllers;
    std::optional<std::pair<input::Button, settings::Device>> capture;
    uint16_t held = 0;
    std::array<int16_t, 2> axes {};
    std::string track;
    bool audio_available = false;
    uint64_t queued_audio = 0;
    uint64_t underruns = 0;
};

// What the panel asks of the loop after a frame.
struct Actions {
    std::optional<ArtRequest> art;
    std::optional<std::pair<input::Button, settings::Device>> capture; // one binding to capture
    bool scene_changed = false;                                        // a load, a warp or a cheat
};

// The GUI host's images as the panel fills them: id 1 the gallery, slot + 2 the save thumbnails.
class Images {
public:
    virtual ~Images() = default;
    virtual Result<void> set_image(uint32_t id, std::span<uint8_t const> rgb, uint32_t width, uint32_t height) = 0;
};

// The F1 companion panel, drawn inside a Dear ImGui frame. It edits the settings in place and hands back
// everything else as `Actions`. `play` and `tools` are those of a play run, null elsewhere.
class Companion {
public:
    virtual ~Companion() = default;
    // Before each panel frame: the images whose content changed since they were last set.
    virtual Result<void> prepare_images(std::span<uint8_t const> rom, Tools* tools, Images& images) = 0;
    // The GUI host dropped its images (a renderer reset): every one is set again.
    virtual void images_lost() = 0;
    virtual Actions show(PlayHost* play, Tools* tools, settings::Settings& settings, PanelInfo const& info) = 0;
    virtual void observe_present(float period_ms) = 0;
    // The artwork now shown (none: the game's own) and the `pack` setting that names it.
    virtual void art_changed(LoadedArt const* art, std::string const& selection) = 0;
    // A template was exported into the art-packs folder.
    virtual void refresh_art_packs() = 0;
};

struct Hooks {
    PlayHost* play = nullptr;
    // The window's writer of the player's files; none: the loop makes its own.
    files::Writer* writer = nullptr;
    // Made at set-up in play runs, with the ROM image.
    std::function<std::unique_ptr<Tools>(std::span<uint8_t const> rom)> make_tools;
    ArtLibrary const* art = nullptr;
    Companion* companion = nullptr;
};

} // namespace quillon::loop
