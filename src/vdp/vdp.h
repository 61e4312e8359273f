#pragma once

// A software model of the console's video display processor, as the front-end
// screens use it: video memory, colour memory, two scroll planes with per-line
// scroll, the sprite attribute table, shadow/highlight, rendered line by line.

#include <array>
#include <cstdint>
#include <span>

namespace quillon::render {
class Frame;
struct Fade;
} // namespace quillon::render

namespace quillon::vdp {

// One pixel of a scroll plane: its cell's priority bit and its colour index
// (palette line × 16 + pixel value; pixel value 0 is transparent).
struct PlanePixel {
    bool priority = false;
    uint8_t color = 0;
    friend constexpr bool operator==(PlanePixel, PlanePixel) = default;
};

// Horizontal scroll of one display line, in pixels; a positive value moves the plane right.
struct LineScroll {
    int16_t plane_a = 0;
    int16_t plane_b = 0;
};

enum class Plane : uint8_t { A = 0, B = 1 };

// 64 KiB of video memory; words are stored big-endian and addresses wrap at 16 bits.
using Vram = std::array<uint8_t, 0x10000>;

// The writers work on bare video memory too, for screens that keep their own.
void write_vram_word(Vram& vram, uint16_t address, uint16_t value);
inline uint16_t read_vram_word(Vram const& vram, uint16_t address)
{
    uint16_t even = address & 0xFFFE;
    return static_cast<uint16_t>(vram[even] << 8 | vram[even + 1]);
}
void write_vram_tiles(Vram& vram, uint16_t first_tile, std::span<uint8_t const> bytes);
void write_vram_name_block(Vram& vram, uint16_t address, uint16_t width, uint16_t base_attribute,
                           std::span<uint16_t const> words);

struct Vdp {
    static constexpr unsigned CRAM_SIZE = 64;
    static constexpr unsigned SPRITE_COUNT = 80;
    static constexpr int SCREEN_WIDTH = 320;
    static constexpr int SCREEN_HEIGHT = 224;

    Vram vram {};
    std::array<LineScroll, SCREEN_HEIGHT> line_scroll {};
    // Colour words, 0000 BBB0 GGG0 RRR0.
    std::array<uint16_t, CRAM_SIZE> cram {};
    uint16_t plane_a_base = 0xC000;
    uint16_t plane_b_base = 0xE000;
    // Each entry: y + 128; size << 8 | link; attribute; x + 128.
    std::array<std::array<uint16_t, 4>, SPRITE_COUNT> sat {};
    // Plane size in 8-pixel cells, shared by both planes.
    uint16_t plane_width = 64;
    uint16_t plane_height = 64;
    std::array<int16_t, 2> vertical_scroll {}; // plane A, plane B
    bool shadow_highlight = false;
    bool display_enable = true;
    uint8_t backdrop = 0;

    // Stores a big-endian word at (address AND $FFFE).
    void write_word(uint16_t address, uint16_t value) { write_vram_word(vram, address, value); }
    uint16_t read_word(uint16_t address) const { return read_vram_word(vram, address); }
    // Copies bytes into VRAM from first_tile × 32 on; addresses wrap at 16 bits.
    void write_tiles(uint16_t first_tile, std::span<uint8_t const> bytes) { write_vram_tiles(vram, first_tile, bytes); }
    // Writes words as a block `width` cells wide, rows 128 bytes apart, each
    // with the base attribute added. A width of 0 writes nothing.
    void write_name_block(uint16_t address, uint16_t width, uint16_t base_attribute, std::span<uint16_t const> words)
    {
        write_vram_name_block(vram, address, width, base_attribute, words);
    }

    // The 320 pixels of one plane for display line `line`.
    std::array<PlanePixel, SCREEN_WIDTH> plane_line(uint16_t plane_base, Plane plane, int line) const;

    // Draws the whole state into the frame with the fade applied to the colours.
    void render(render::Frame& frame, render::Fade fade) const;
};

} // namespace quillon::vdp
