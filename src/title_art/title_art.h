#pragma once

// The title picture, composed once from the cartridge into the VDP model and
// animated tick by tick: it fades in from black, two palette lines drift toward
// a dusk palette, the logo sprites slide and gain priority, and the font colour
// cycles. The same picture re-dressed is the options screen's backdrop.

#include "core/result.h"
#include "front_vdp/loaders.h"
#include "rom/image.h"
#include "vdp/vdp.h"

#include <array>
#include <cstdint>
#include <span>
#include <string_view>

namespace quillon::title_art {

inline constexpr uint64_t DRIFT_TARGET = 0x7B32;    // 32 words for CRAM lines 1 and 2
inline constexpr uint64_t ALTERNATE_LINES = 0x7B12; // 16 words
inline constexpr uint64_t CYCLE_COLOURS = 0x7C40;   // 16 words
inline constexpr uint64_t CLOSED_MENU_TEXT = 0x9080;
inline constexpr uint64_t MENU_FRAME_TEXT = 0x909C;
inline constexpr uint64_t COPYRIGHT_TEXT = 0x90B8;
inline constexpr uint64_t MENU_HEADER = 0x90F8;
inline constexpr uint16_t ARROW_UP_TILE = 0x440;
inline constexpr uint16_t ARROW_DOWN_TILE = 0x441;

struct TitleArt {
    vdp::Vdp vdp;
    front_vdp::CramWords target {};         // the goal of fade_step
    std::array<uint8_t, 128> font_tiles {}; // tile number by character code
    std::array<uint16_t, 32> drift_target {};
    std::array<uint16_t, 16> alternate_lines {};
    std::array<uint16_t, 16> cycle_colours {};
    uint16_t frame_counter = 0;

    // The options screen's backdrop: the title re-dressed with a panel grid and shadow/highlight.
    static Result<TitleArt> load(rom::RomBytes rom);

    // Every CRAM word one unit per nibble toward the target; false once they all match.
    bool fade_step();
    // One tick of the animation; returns the cycling font colour written this tick.
    uint16_t step(uint16_t counter);
};

Result<TitleArt> build_title_screen(rom::RomBytes rom);

// The title menu (frame, rows, cursor sprite, scroll arrows) written into the art.
Result<void> write_title_menu_text(TitleArt& art, rom::RomBytes rom, std::span<std::string_view const> items,
                                   uint32_t scroll, uint32_t visible, uint32_t selected);

} // namespace quillon::title_art
