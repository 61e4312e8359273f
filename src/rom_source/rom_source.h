#pragma once

// Finds the cartridge image the user supplies, reads it, and hands back the
// image in the program's canonical form.

#include "core/result.h"
#include "rom/image.h"

#include <array>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace quillon::rom_source {

inline constexpr std::array<std::string_view, 3> DEFAULT_NAMES { "ombrel3_us.bin", "ombrel3_eu.bin", "ombrel3_jp.bin" };
inline constexpr std::string_view REMEMBERED_NAME = "rom-path.txt";
inline constexpr char const* ROM_ENV = "QUILLON_ROM";

// What the search consults, so that tests can supply their own.
struct Environment {
    std::optional<std::filesystem::path> executable; // absent when the platform cannot tell
    std::optional<std::string> rom_variable;         // QUILLON_ROM
    std::optional<std::filesystem::path> config;     // the settings file
    std::filesystem::path fallback;
};

// A build that may be run from the tree it was built in: its build folder and the cartridge its source tree keeps.
struct BuildTree {
    std::filesystem::path folder;
    std::filesystem::path rom;
};

// The path tried last, which a message names when nothing exists: the tree's cartridge for a program run from
// its build folder; else the US name beside the program, where a player who copied it puts the cartridge.
std::filesystem::path fallback_path(std::optional<std::filesystem::path> const& executable,
                                    std::optional<BuildTree> const& tree);

// The running process's: its executable, QUILLON_ROM, the settings path, the
// fallback for where it runs.
Environment process_environment();

// Where the search ended.
struct Located {
    // The first existing candidate, else the fallback.
    std::filesystem::path path;
    // Set when nothing exists and rom-path.txt (`remembered_in`) names a file that is gone: that file, not the
    // fallback, is what the user expects to be read.
    std::optional<std::filesystem::path> missing_remembered;
    std::filesystem::path remembered_in;

    // The file a message names and the picker starts beside.
    std::filesystem::path const& tried() const { return missing_remembered ? *missing_remembered : path; }
};

// The `--rom` path, else QUILLON_ROM, else the first existing candidate
// (default names beside the executable and beside an application bundle, the
// remembered path), else the fallback. Never fails.
Located locate_rom(std::optional<std::filesystem::path> const& rom, Environment const& environment);
Located locate_rom(std::optional<std::filesystem::path> const& rom);
std::filesystem::path resolve_rom_path(std::optional<std::filesystem::path> const& rom, Environment const& environment);
std::filesystem::path resolve_rom_path(std::optional<std::filesystem::path> const& rom);

// Reads, identifies and normalises the image; on success writes the line
// "ROM: {} — native 60 Hz timing" to `log`. Failures print nothing; each
// message names the file and says what is wrong with it.
Result<rom::RomImage> read(std::filesystem::path const& path, std::FILE* log = stderr);
// The located file; a remembered file that is gone is named as such.
Result<rom::RomImage> read(Located const& located, std::FILE* log = stderr);

// Stores the path's canonical absolute form in rom-path.txt beside the
// settings file; does nothing without a settings path.
Result<void> remember_rom_path(std::filesystem::path const& path, std::optional<std::filesystem::path> const& config);
Result<void> remember_rom_path(std::filesystem::path const& path);

} // namespace quillon::rom_source
