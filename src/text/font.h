#pragma once

// The cartridge's 8x8 font as one-bit glyphs, read once for the screens that
// draw text straight into the frame.

#include "core/result.h"
#include "render/color.h"
#include "rom/image.h"

#include <array>
#include <cstdint>

namespace quillon::text {

inline constexpr std::size_t GLYPH_COUNT = 128;
inline constexpr std::uint64_t FONT_MAP = 0x48E2;
inline constexpr std::uint64_t FONT_ART = 0x3A000;
inline constexpr std::uint64_t HUD_ART = 0x3BFFA;
inline constexpr std::uint64_t SYMBOL_WORDS = 0xA498;
inline constexpr std::uint64_t TEXT_COLOUR_WORDS[2] { 0x42134, 0x42138 };

// Character codes whose glyphs are the window-frame tiles of the HUD art.
inline constexpr std::array<std::uint8_t, 3> FRAME_GLYPHS { 87, 88, 89 };
// Codes 97..105 are served by the symbol words instead of the font map.
inline constexpr std::uint8_t FIRST_SYMBOL_CODE = 97;
inline constexpr std::size_t SYMBOL_COUNT = 9;
// The HUD art pixel colour that draws the window frame.
inline constexpr std::uint8_t FRAME_COLOUR_INDEX = 11;

struct Glyph {
    bool present = false;
    std::array<std::uint8_t, 8> rows {}; // row 0 first; bit 7 is the leftmost pixel

    friend bool operator==(Glyph const&, Glyph const&) = default;
};

struct FontSet {
    std::array<Glyph, GLYPH_COUNT> glyphs {};
    // The cartridge's tile number for each character code, as stored.
    std::array<std::uint8_t, GLYPH_COUNT> font_map {};
    // Name-table words of codes 97..105: code c uses symbol_words[c - 97].
    std::array<std::uint16_t, SYMBOL_COUNT> symbol_words {};
    std::array<render::Color, 2> colours {};
};

Result<FontSet> load_fonts_and_hud_art(rom::RomBytes rom);

} // namespace quillon::text
