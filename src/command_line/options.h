#pragma once

// The parsed command line and its parser.

#include "core/result.h"
#include "viewer/asset_view.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace quillon::command_line {

// Which sound an isolated cue renders.
enum class Stem : uint8_t { Mix = 0, Fm = 1, Psg = 2 };

struct Camera {
    int32_t x = 0;
    int32_t y = 0;
    friend bool operator==(Camera, Camera) = default;
};

struct Options {
    bool headless = false;
    std::optional<uint64_t> frames; // never 0
    bool scripted = false;
    bool mute = false;
    bool widescreen = false;
    bool devtools = false;
    // The mode flags. After the mode rules exactly one is set, and boot also sets play.
    bool assets = false;
    bool play = false;
    bool boot = false;
    bool sound = false;
    bool demo = false;
    std::optional<std::filesystem::path> rom;
    std::optional<std::filesystem::path> capture;
    std::optional<std::filesystem::path> dump_frames;
    std::optional<std::filesystem::path> wav;
    std::optional<std::filesystem::path> trace;
    std::optional<std::filesystem::path> input_script;
    std::optional<std::filesystem::path> asset_report;
    std::optional<std::filesystem::path> render_benchmark;
    std::optional<uint8_t> round;
    std::optional<uint8_t> substage;
    uint64_t part = 0; // 0 counts as not given
    std::optional<viewer::AssetView> view;
    std::optional<uint64_t> page; // 1-based
    std::optional<uint64_t> palette;
    std::optional<Camera> camera;
    std::optional<uint8_t> sound_cue;
    Stem stem = Stem::Mix;
    std::vector<std::string> disabled_effects;

    bool stage_given() const { return round || substage || part != 0; }
};

// What the command line asks for: a run with options, or the usage text.
struct CommandLine {
    bool show_usage = false;
    Options options;
};

// Parses the arguments after the program name, left to right; the first bad one ends parsing with its message.
Result<CommandLine> parse_command_line(std::span<std::string const> arguments);

// The 22 lines printed by -h and --help.
extern std::string_view const USAGE;

} // namespace quillon::command_line
