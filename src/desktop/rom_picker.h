#pragma once

// The ROM picker: a small window of its own with a folder browser, opened when a windowed run cannot read
// its cartridge image. It validates the chosen file with the same reader and remembers its path.

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "core/result.h"
#include "rom/image.h"

namespace quillon::desktop {

struct FolderEntry {
    std::filesystem::path path;
    bool folder = false;
};

// Folders (links followed) and files ending in ".bin" in any case: folders first, each group by path.
Result<std::vector<FolderEntry>> list_rom_folder(std::filesystem::path const& folder);

// Where the picker starts: the tried path's folder when it exists, else home, else the working folder.
std::filesystem::path picker_start(std::filesystem::path const& tried, std::optional<std::filesystem::path> const& home);

// The image the user chose, or none when they cancelled.
Result<std::optional<rom::RomImage>> pick_rom(std::filesystem::path const& tried, std::string const& message);

} // namespace quillon::desktop
