/*
 * Describes tile animations as data. Each patch pairs a destination tile index with 32-byte tiles.
 * Each entry schedules a list of patches with start, first-tick, period and first-frame numbers
 * under one of two modes. A TileAnimation groups the regular and triggered entry lists with the
 * routine address they came from. The loader in tile_anim.cpp fills routine, both entry lists and,
 * for one routine, initial_copy. It leaves triggered, trigger_ticks and steps at their defaults.
 */
#pragma once

// Tile animation: the substage's animation routine, recognised by address,
// as schedules of tile patches read out of the ROM.

#include "core/result.h"
#include "rom/image.h"

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

namespace quillon::stage {

// One copy of consecutive tiles starting at dest_tile. The loader keeps dest_tile plus the tile
// count at or below 2048.
struct AnimPatch {
    std::uint64_t dest_tile = 0;
    std::vector<std::array<std::uint8_t, 32>> tiles;
};

enum : std::uint64_t { ANIM_TIMED = 0, ANIM_CAMERA_FRAME = 1 };

// address records where the patch list was read in the ROM.
struct AnimEntry {
    std::uint64_t mode = ANIM_TIMED;
    std::uint64_t start = 0;
    std::uint64_t first_tick = 0;
    std::uint64_t period = 1;
    std::uint64_t first_frame = 0;
    std::vector<AnimPatch> patches;
    std::uint64_t address = 0;
};

// The loader fills only routine, entries, triggered_entries and initial_copy, so the other fields
// keep their defaults here.
struct TileAnimation {
    std::optional<std::uint64_t> initial_copy;
    bool triggered = false;
    std::uint64_t trigger_ticks = 0;
    std::vector<AnimEntry> entries;
    std::vector<AnimEntry> triggered_entries;
    std::uint64_t routine = 0;
    std::uint64_t steps = 0;
};

// The work-RAM address of the cartridge's decompression buffer.
inline constexpr std::uint64_t ANIMATION_BUFFER = 0xFF5F10;

// An empty optional means the routine is recognised but animates nothing. An unrecognised routine
// is returned as a failure.
Result<std::optional<TileAnimation>> interpret_tile_animation_routine(rom::RomBytes rom, std::uint32_t routine,
                                                                      std::uint8_t part);
Result<void> load_animation_frames(rom::RomBytes rom, std::vector<std::uint8_t>& buffer, std::uint64_t table,
                                   std::uint32_t offset, std::uint32_t at);
Result<std::vector<AnimPatch>> load_animation_patches(rom::RomBytes rom, std::vector<std::uint8_t> const& buffer,
                                                      std::uint64_t address, std::uint64_t count,
                                                      std::uint64_t tiles_per_patch);

} // namespace quillon::stage
