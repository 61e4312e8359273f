#pragma once

// A boss has no health bar: one palette line shows the health left, and a
// hit flashes that line. Readers of those palettes, and the palette signals
// a boss leaves for the game, tick by tick.

#include "core/result.h"
#include "game_types/game_signal.h"
#include "rom/image.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

namespace quillon::combat {

// 16 colour words as the cartridge stores them.
using Palette = game_types::palette::Colours;

inline constexpr std::uint64_t PALETTE_SETS = 0x362A4;     // pointers; at each: count - 1, then the palettes
inline constexpr std::uint64_t INDEXED_OFFSETS = 0x2BFCA;  // round-3 boss: word offsets...
inline constexpr std::uint64_t INDEXED_PALETTES = 0x42062; // ...into these palettes
inline constexpr std::uint8_t HEALTH_LINE = 1;

struct HealthPalette {
    std::vector<Palette> palettes; // never empty; entry i is the look at health index i
    std::uint8_t line = HEALTH_LINE;

    // An index beyond the end shows the last palette.
    Palette const& at(std::size_t health_index) const { return palettes[std::min(health_index, palettes.size() - 1)]; }
};

Result<HealthPalette> read_health_palette(rom::RomBytes rom, std::uint8_t line, std::uint64_t start,
                                          std::uint64_t count);
Result<HealthPalette> read_health_palette_set(rom::RomBytes rom, std::uint64_t set);
// The first palette of set 0: the colours of a hit flash.
Result<Palette> read_flash_palette(rom::RomBytes rom);
// Palettes first..end-1 through the round-3 boss's offset table.
Result<HealthPalette> collect_health_palette(rom::RomBytes rom, std::uint8_t line, std::uint64_t first,
                                             std::uint64_t end);

// Each writer appends palette signals (kind Palette) to `out`.
void set_health_palette(HealthPalette const& palette, std::vector<game_types::GameSignal>& out,
                        std::size_t health_index);
void fade_to_health_palette(HealthPalette const& palette, std::vector<game_types::GameSignal>& out,
                            std::size_t health_index);

// One tick of a hit flash. The state's low word is the flash length N, its high word the ticks done; 0 is idle.
// Flash and health colours alternate, flash first, and the N-th tick restores the health palette.
void flash_health_palette(Palette const& flash, std::vector<game_types::GameSignal>& out, std::uint32_t& state,
                          HealthPalette const& palette, std::size_t health_index);

// One whitening step of each line first..last, in increasing order; nothing when first > last.
void whiten_palette_lines(std::vector<game_types::GameSignal>& out, std::uint8_t first, std::uint8_t last);

} // namespace quillon::combat
