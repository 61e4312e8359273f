#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/result.h"
#include "game_types/game_options.h"
#include "platform/process.h"
#include "render/frame.h"
#include "settings/bindings.h"

namespace quillon::settings {

constexpr uint32_t MIN_SCALE = 1;
constexpr uint32_t MAX_SCALE = 8;
constexpr uint8_t MAX_VOLUME = 100;
constexpr char const* CONFIG_ENV = "QUILLON_CONFIG";

// A line of the file that names no known key; written back where it was found.
struct UnknownEntry {
    std::string section; // lower-cased; empty before the first section header
    std::string key;     // lower-cased
    std::string value;   // as written, trimmed
    // A comment or a line without "=", trimmed and written back as it stands
    // (key and value empty): hand edits survive a save.
    std::string line;
    friend bool operator==(UnknownEntry const&, UnknownEntry const&) = default;
};

struct Settings;

// The display values that the desktop and the Options screen exchange.
struct DisplaySettings {
    bool fullscreen = false;
    uint32_t scale = 3;
    bool widescreen = true;
    size_t aspect = 0;
    bool integer_scale = true;
    bool smooth_wave_effects = true;
    bool crt = false;
    uint8_t crt_curvature = 25;
    uint8_t scanlines = 0;

    static DisplaySettings from(Settings const& settings);
    void apply(Settings& settings) const;
    friend bool operator==(DisplaySettings const&, DisplaySettings const&) = default;
};

struct Settings {
    uint32_t scale = 3;
    bool fullscreen = false;
    bool widescreen = true;
    size_t aspect = 0; // 0 native pixels, 1 a 4:3 picture, 2 fill the window
    bool integer_scale = true;
    bool smooth_wave_effects = true;
    uint8_t scanlines = 0;
    bool crt = false;
    uint8_t crt_curvature = 25;
    std::string art_pack;
    uint8_t volume = 100;
    bool muted = false;
    std::string controller;
    game_types::GameOptions game;
    Bindings keyboard = Bindings::default_keyboard();
    Bindings gamepad = Bindings::default_gamepad();
    std::vector<UnknownEntry> unknown;

    struct Loaded;
    // A missing file gives the defaults; an unreadable one an error, and it is moved aside.
    static Result<Loaded> load(std::filesystem::path const& path);
    // After a load that failed: whether the unreadable file is still in place (it could not be moved aside). A
    // save would then write over what the player may want back.
    static bool kept_in_place(std::filesystem::path const& path);
    // Writes a temporary file beside the path, then renames it over the path.
    Result<void> save(std::filesystem::path const& path) const;
    // The file's bytes, or why they are not saved.
    Result<std::vector<uint8_t>> file_bytes() const;
    // save's writing half, for bytes made by file_bytes (a background writer calls it).
    static Result<void> write_file(std::filesystem::path const& path, std::span<uint8_t const> bytes);

    float gain() const;
    uint32_t frame_width() const { return widescreen ? render::WIDE_WIDTH : render::WIDTH; }
    DisplaySettings display() const { return DisplaySettings::from(*this); }
    Bindings& bindings(Device device) { return device == Device::Keyboard ? keyboard : gamepad; }
    Bindings const& bindings(Device device) const { return device == Device::Keyboard ? keyboard : gamepad; }

    friend bool operator==(Settings const&, Settings const&) = default;
};

struct Settings::Loaded {
    Settings settings;
    std::vector<std::string> warnings;
};

// The settings file's location; `lookup` reads an environment variable (absent
// or empty both count as unset).
using EnvLookup = std::function<std::optional<std::string>(char const* name)>;
std::optional<std::filesystem::path> config_path(EnvLookup const& lookup, platform::System system);
std::optional<std::filesystem::path> config_path(EnvLookup const& lookup);
std::optional<std::filesystem::path> config_path();

Settings::Loaded parse_settings(std::string_view text);
std::string serialize_settings(Settings const& settings);
void write_unknown_entries(std::vector<UnknownEntry> const& entries, std::string_view section, std::string& out);
std::optional<bool> parse_bool(std::string_view value);

} // namespace quillon::settings
