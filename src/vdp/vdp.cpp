#include "vdp/vdp.h"

#include "vdp/compose.h"

namespace quillon::vdp {

void write_vram_word(Vram& vram, uint16_t address, uint16_t value)
{
    uint16_t even = address & 0xFFFE;
    vram[even] = static_cast<uint8_t>(value >> 8);
    vram[even + 1] = static_cast<uint8_t>(value);
}

void write_vram_tiles(Vram& vram, uint16_t first_tile, std::span<uint8_t const> bytes)
{
    // VRAM addresses are 16 bits: a block running past $FFFF continues at 0.
    uint16_t address = static_cast<uint16_t>(first_tile * 32u);
    for (uint8_t byte : bytes)
        vram[address++] = byte;
}

void write_vram_name_block(Vram& vram, uint16_t address, uint16_t width, uint16_t base_attribute,
                           std::span<uint16_t const> words)
{
    if (width == 0)
        return;
    for (size_t i = 0; i < words.size(); ++i) {
        // Rows are 128 bytes apart, as in a 64-cell plane, whatever the block's width.
        uint32_t offset = static_cast<uint32_t>(i / width) * 128u + static_cast<uint32_t>(i % width) * 2u;
        write_vram_word(vram, static_cast<uint16_t>(address + offset),
                        static_cast<uint16_t>(words[i] + base_attribute));
    }
}

std::array<PlanePixel, Vdp::SCREEN_WIDTH> Vdp::plane_line(uint16_t plane_base, Plane plane, int line) const
{
    std::array<PlanePixel, SCREEN_WIDTH> out;
    detail::fetch_plane_line(*this, plane_base, plane, line, out);
    return out;
}

} // namespace quillon::vdp
