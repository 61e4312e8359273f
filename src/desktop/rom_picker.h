#pragma once

// The ROM picker: a small window of its own with a folder browser, opened when a windowed run cannot read
// its cartridge image. It validates the chosen file with the same reader and remembers its path.

#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/result.h"
#include "rom/image.h"
#include "settings/folder_lock.h"

namespace quillon::desktop {

struct FolderEntry {
    std::filesystem::path path;
    bool folder = false;
};

// Folders (links followed) and files ending in ".bin" in any case: folders first, each group by path.
Result<std::vector<FolderEntry>> list_rom_folder(std::filesystem::path const& folder);

// Where the picker starts: the tried path's folder when it exists, else home, else the working folder.
std::filesystem::path picker_start(std::filesystem::path const& tried,
                                   std::optional<std::filesystem::path> const& home);

inline constexpr char const* PICKER_WINDOW = "Locate your Ombrel III ROM";
inline constexpr int PICKER_WIDTH = 760;
inline constexpr int PICKER_HEIGHT = 560;

// The picker window's size: its own, or the usable area of a smaller screen (the width and height of `usable`).
std::pair<int, int> picker_size(std::optional<std::pair<int, int>> usable);

// What the picker shows and what the user asked for in its last frame, apart from its window.
struct PickerView {
    std::filesystem::path folder;
    std::string folder_text;
    Result<std::vector<FolderEntry>> listing = std::vector<FolderEntry> {};
    std::string message;
    std::string file_text;
    std::optional<std::filesystem::path> home;

    // Asked for in the last frame.
    std::optional<std::filesystem::path> requested_folder;
    std::optional<std::filesystem::path> requested_file;
    bool cancel = false;

    void open_folder(std::filesystem::path const& path);
    // One frame's window over the whole display; the file list takes what the other rows leave, so that the
    // Open ROM and Cancel buttons stay on screen whatever the message's length.
    void build();

private:
    void file_region(float height);
};

// The image the user chose, or none when they cancelled.
Result<std::optional<rom::RomImage>> pick_rom(std::filesystem::path const& tried, std::string const& message,
                                              settings::Saving saving);

} // namespace quillon::desktop
