#pragma once

// The renderer's inner steps, shared by Vdp::render and its tests.

#include "render/color.h"
#include "vdp/vdp.h"

#include <array>
#include <cstdint>
#include <span>

namespace quillon::vdp::detail {

enum Intensity : uint8_t { SHADOW = 0, NORMAL = 1, HIGHLIGHT = 2 };

// Every cram entry at the three intensities, after the fade.
struct ColorTable {
    std::array<std::array<render::Color, Vdp::CRAM_SIZE>, 3> at {};
};

enum class FadeDirection : uint8_t { Out, In };

// Fading out by s: each nibble max(n − s, 0); fading in at s: min(n, s).
uint16_t fade_cram_word(uint16_t word, FadeDirection direction, unsigned step);
render::Color shadow_color(uint16_t word);
render::Color normal_color(uint16_t word);
render::Color highlight_color(uint16_t word);
ColorTable color_table(std::span<uint16_t const, Vdp::CRAM_SIZE> cram, FadeDirection direction, unsigned step);

// Entries in link order from entry 0; stops after a link of 0 or above 79, or after 80 entries.
struct SpriteWalk {
    std::array<uint8_t, Vdp::SPRITE_COUNT> entries {};
    unsigned count = 0;
};
SpriteWalk walk_sprites(Vdp const& vdp);

// Plane and sprite pixels packed in a byte: priority << 6 | colour index (palette line × 16 + value).
constexpr uint8_t PACKED_PRIORITY = 0x40;

// One display line of sprites: 0 where empty, else a packed pixel.
using SpriteLine = std::array<uint8_t, Vdp::SCREEN_WIDTH>;
void fetch_sprite_line(Vdp const& vdp, SpriteWalk const& walk, int line, SpriteLine& out);

// One display line of a plane, packed.
using PackedLine = std::array<uint8_t, Vdp::SCREEN_WIDTH>;
void fetch_plane_packed(Vdp const& vdp, uint16_t plane_base, Plane plane, int line, PackedLine& out);

void fetch_plane_line(Vdp const& vdp, uint16_t plane_base, Plane plane, int line,
                      std::span<PlanePixel, Vdp::SCREEN_WIDTH> out);

// One display line resolved to intensity << 6 | colour index; an index whose
// pixel value is 0 stands for the backdrop at that intensity.
using ResolvedLine = std::array<uint8_t, Vdp::SCREEN_WIDTH>;
void compose_indices(Vdp const& vdp, SpriteWalk const& walk, int line, ResolvedLine& out);

// The finished colours of one display line (display enabled).
void compose_line(Vdp const& vdp, SpriteWalk const& walk, ColorTable const& colors, int line,
                  std::span<render::Color, Vdp::SCREEN_WIDTH> out);

} // namespace quillon::vdp::detail
