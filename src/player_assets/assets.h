#pragma once

// The player's 202 frames, assembled without video memory: the cartridge's
// resident tiles and each frame's transfer list are replayed on a model of
// video memory, and every tile a frame shows must have been written.

#include "core/result.h"
#include "player_animation/tables.h"
#include "render/color.h"
#include "rom/image.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace quillon::player_assets {

using Range = std::pair<std::uint64_t, std::uint64_t>; // [start, end)

struct PlayerCell {
    render::Tile tile;
    std::uint8_t line = 0;
    std::int32_t x = 0, y = 0;
    bool hflip = false, vflip = false;
};

struct PlayerPiece {
    std::pair<std::size_t, std::size_t> cells; // indices into the frame's cells
    std::int32_t x = 0, y = 0;
    std::uint8_t width = 1, height = 1;
};

struct PlayerFrame {
    std::optional<std::uint64_t> frame;
    bool retains_dma = false;
    std::uint64_t retained_from = 0;
    std::vector<Range> art;
    std::vector<PlayerCell> cells;
    std::vector<PlayerPiece> pieces;
    std::uint16_t mapping_index = 0;
    Range mapping;
    Range dma;
};

struct PlayerDma {
    std::uint64_t source = 0, end = 0;
    std::uint32_t destination = 0;
};

struct DmaList {
    std::vector<PlayerDma> transfers;
    std::uint64_t start = 0, end = 0;
};

// Video memory as the load sees it: each byte known or not.
struct PlayerVram {
    std::vector<std::uint8_t> bytes = std::vector<std::uint8_t>(65536);
    std::vector<std::uint8_t> known = std::vector<std::uint8_t>(65536);
};

struct PlayerAssets {
    std::vector<PlayerFrame> frames;                                 // 202
    std::vector<std::pair<std::uint16_t, PlayerFrame>> extra_frames; // keys 29 and 31
    std::shared_ptr<player_animation::PlayerTables const> tables;

    static Result<PlayerAssets> load(rom::RomBytes rom);
    std::string describe() const;
};

inline constexpr std::uint64_t DMA_FIRST = 0x23E06;
inline constexpr std::uint64_t DMA_LAST = 0x24928;
inline constexpr std::uint16_t LAST_MAPPING = 958;

Result<DmaList> read_player_dma_list(rom::RomBytes rom, std::uint64_t frame);
Result<void> apply_player_dma(rom::RomBytes rom, std::vector<PlayerDma> const& transfers, PlayerVram& vram,
                              std::vector<Range>& touched);
struct BuiltFrame {
    std::vector<PlayerCell> cells;
    std::vector<PlayerPiece> pieces;
    std::uint64_t mapping_end = 0;
};
Result<BuiltFrame> build_player_frame(rom::RomBytes rom, std::uint64_t frame, std::uint16_t mapping,
                                      PlayerVram const& vram);

} // namespace quillon::player_assets
