#pragma once

// Palette effects: the substage's palette routine, recognised by address,
// with a copy of the ROM's palette tables and its colour cycles.

#include "core/result.h"
#include "rom/image.h"

#include <cstdint>
#include <span>
#include <vector>

namespace quillon::stage {

struct PaletteCycle {
    std::uint8_t first = 0; // CRAM word index
    std::uint8_t end = 0;   // one past the last
    std::uint8_t mask = 0;
    std::uint8_t reverse = 0;
};

// ROM $0A86..$12FF, the palette routines' tables.
inline constexpr std::uint64_t PALETTE_TABLES = 0x0A86;
inline constexpr std::uint64_t PALETTE_TABLES_END = 0x1300;

struct PaletteEffect {
    std::vector<std::uint8_t> tables;
    std::span<PaletteCycle const> cycles;
    std::uint16_t routine = 0;
    std::uint16_t counter = 0;
    std::uint16_t flash = 0;
    std::uint8_t camera_palette_off = 0;
    std::uint8_t finished = 0;
    std::uint8_t sound = 0;
    std::uint8_t step = 0;
    std::uint8_t flash_flags = 0;
};

Result<PaletteEffect> interpret_palette_routine(rom::RomBytes rom, std::uint16_t routine);

} // namespace quillon::stage
