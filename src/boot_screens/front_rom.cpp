/*
 * Reads single sound bytes from the cartridge image, and draws a front screen at full brightness
 * or a black frame.
 */
#include "boot_screens/front_rom.h"

#include "render/fade.h"
#include "render/frame.h"
#include "rom/reader.h"

namespace quillon::boot_screens {

std::optional<std::uint8_t> rom_sound(rom::RomBytes rom, std::uint64_t position)
{
    auto byte = rom::read_byte(rom, position);
    // A byte the image cannot supply becomes nullopt, so callers drop that sound instead of
    // failing.
    return byte ? std::optional<std::uint8_t>(*byte) : std::nullopt;
}

std::optional<std::uint8_t> queue_rom_sound(rom::RomBytes rom, std::uint64_t position, std::vector<std::uint8_t>& queue)
{
    auto byte = rom_sound(rom, position);
    if (byte)
        queue.push_back(*byte);
    return byte;
}

void draw_front_screen(front_vdp::FrontScreen const* screen, render::Frame& frame)
{
    if (screen)
        screen->vdp.render(frame, render::Fade::in(render::FADE_STEPS));
    else
        frame.clear(render::Color { 0, 0, 0 });
}

} // namespace quillon::boot_screens
