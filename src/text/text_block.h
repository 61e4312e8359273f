#pragma once

// Text blocks: rectangles of character codes that the cartridge stores with
// the video-memory address of their top-left cell.

#include "core/result.h"
#include "rom/image.h"

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

namespace quillon::text {

struct TextBlock {
    std::vector<std::uint8_t> characters; // width x height, row by row
    std::uint32_t width = 0;              // in characters, 1..65536
    std::uint32_t height = 0;             // in rows, 1..65536
    std::uint16_t video_address = 0;      // of the top-left cell

    friend bool operator==(TextBlock const&, TextBlock const&) = default;
};

// The clear title and the bonus tally of the round clear screen.
inline constexpr std::uint64_t ROUND_CLEAR_TITLE = 0xECB6;
inline constexpr std::uint64_t ROUND_CLEAR_TALLY = 0xECCC;

Result<TextBlock> read_text_block(rom::RomBytes rom, std::uint64_t position);

// Both blocks, each absent when it cannot be read; without an image both are absent.
std::pair<std::optional<TextBlock>, std::optional<TextBlock>>
read_round_screen_texts(std::optional<rom::RomBytes> rom, std::uint64_t first, std::uint64_t second);

} // namespace quillon::text
