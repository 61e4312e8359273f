#pragma once

// Small things the boot screens share: sound bytes from the cartridge, and drawing a screen or black.

#include "front_vdp/front_screen.h"
#include "rom/image.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace quillon::render {
class Frame;
}

namespace quillon::boot_screens {

// A sound byte when the image holds it; screens leave the sound out otherwise.
std::optional<std::uint8_t> rom_sound(rom::RomBytes rom, std::uint64_t position);

// Appends the byte at `position` to `queue` when the image holds it; answers it.
std::optional<std::uint8_t> queue_rom_sound(rom::RomBytes rom, std::uint64_t position,
                                            std::vector<std::uint8_t>& queue);

// The screen's Vdp at full brightness, or a black frame for a screen that could not be built.
void draw_front_screen(front_vdp::FrontScreen const* screen, render::Frame& frame);

} // namespace quillon::boot_screens
