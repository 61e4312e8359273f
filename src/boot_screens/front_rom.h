#pragma once

// Small cartridge reads the boot screens share.

#include "rom/image.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace quillon::boot_screens {

// A sound byte when the image holds it; screens leave the sound out otherwise.
std::optional<std::uint8_t> rom_sound(rom::RomBytes rom, std::uint64_t position);

// Appends the byte at `position` to `queue` when the image holds it; answers it.
std::optional<std::uint8_t> queue_rom_sound(rom::RomBytes rom, std::uint64_t position, std::vector<std::uint8_t>& queue);

} // namespace quillon::boot_screens
