#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

namespace quillon::sound {

// Lookup tables of the FM model, computed once per process on first use and
// then shared read-only by every player.
struct FmTables {
    std::array<double, 1024> sine {};                  // SINE[i] = sin((i + 0.5) * 2pi / 1024)
    std::array<double, 1024> att {};                   // ATT[i] = 2^(-i / 64)
    std::array<std::array<double, 15>, 8> pm_ratio {}; // by PM sensitivity, then pm + 7
};

FmTables const& fm_tables();

// An operator's output by attenuation and sine index, SINE[i] × ATT[att] × 8191
// truncated toward zero: one load in place of two lookups, two products and a
// conversion. Row ATT_SILENT and every attenuation above it output 0 (8191 ×
// 2^(−832 / 64) is below 1), so the rows stop there.
inline constexpr uint32_t ATT_SILENT = 832;
std::span<int16_t const> fm_wave_table(); // (ATT_SILENT + 1) rows of 1024

// PSG attenuation steps 0..15 as linear amplitudes: 2 dB a step from 0.1; 15 is silence.
std::array<double, 16> const& psg_volume_table();

} // namespace quillon::sound
