#pragma once

// Save files (.qls): one captured moment of a game and the journal that led to
// it. The file keeps no game state: a save read from disk is rebuilt by
// replaying its history, and the frame checksum tells whether that worked.

#include "core/result.h"
#include "devtools/history.h"
#include "stage/parts.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace quillon::devtools {

inline constexpr std::size_t THUMB_WIDTH = 160;
inline constexpr std::size_t THUMB_HEIGHT = 112;
inline constexpr std::size_t THUMBNAIL_BYTES = THUMB_WIDTH * THUMB_HEIGHT * 3;

inline constexpr std::string_view SAVE_MAGIC = "QLSAVE02";
inline constexpr std::string_view OLD_SAVE_MAGIC = "QLSAVE01";
inline constexpr std::size_t MAX_SAVE_BYTES = 16'000'000;
inline constexpr std::size_t MAX_SAVE_NAME_BYTES = 256;
// Why a session past what a save file holds is not written: the player learns what still saves.
inline constexpr std::string_view SESSION_TOO_LONG = "the session's history is too long to save (over 2000000 actions, "
                                                     "about nine hours of play); a new game saves again";

struct SaveState {
    std::string name;
    std::array<std::uint8_t, THUMBNAIL_BYTES> thumbnail {}; // RGB rows, top to bottom
    std::optional<SaveHistory> history;                     // absent when no journal was kept
    std::uint64_t tick = 0;
    std::uint32_t frame_checksum = 0; // CRC-32 of the 320-wide frame's RGB bytes
    stage::StageId stage;

    bool operator==(SaveState const&) const = default;
};

// The CRC-32 of the image the user supplied: for a 2 MiB canonical JP image,
// of its upper megabyte, which holds the original cartridge.
std::uint32_t rom_identity(std::span<std::uint8_t const> image);

// The whole file, trailer included. Refuses a state without a history, and a
// name, a history or a size the reader would refuse.
Result<std::vector<std::uint8_t>> encode_save(SaveState const& state, std::uint32_t rom_identity);

// Writes through a temporary file beside `path` and a rename, so that no
// reader ever sees half a file under the final name.
Result<void> write_save(SaveState const& state, std::filesystem::path const& path, std::uint32_t rom_identity);
// write_save's writing half, for bytes made by encode_save (a background writer calls it).
Result<void> write_save_file(std::filesystem::path const& path, std::span<std::uint8_t const> bytes);

// A save made for this ROM image, or the first fault found; nothing of a
// faulty file is kept.
Result<SaveState> parse_save(std::span<std::uint8_t const> bytes, std::uint32_t rom_identity);

// A save file from disk: nothing when the file does not exist, the system's
// text when it cannot be read, and parse_save's messages otherwise. Only a
// regular file is read, and its size is checked before it is read whole.
Result<std::optional<SaveState>> read_save(std::filesystem::path const& path, std::uint32_t rom_identity);

// Moves a save file that cannot be read out of the way of the next write
// ("slot-1.qls.unreadable"); the new name, or why it stayed.
Result<std::filesystem::path> keep_aside(std::filesystem::path const& path);

// Removes the temporary files that killed writes of the save at `path` left behind.
void remove_stale_temporaries(std::filesystem::path const& path);

} // namespace quillon::devtools
