#pragma once

// The screen record of the boot screens: a Vdp plus the state staged for it
// once per tick (sprites, palettes, scroll), and the palette fades.

#include "vdp/vdp.h"

#include <array>
#include <cstdint>
#include <span>

namespace quillon::front_vdp {

// Each of the colour word's three nibbles one unit toward the target's (bits 12-15 end up 0).
uint16_t step_colour_toward(uint16_t word, uint16_t target);

struct FrontScreen {
    FrontScreen(uint16_t fade_mask, uint16_t frame_counter);

    // Copies the staged state into the Vdp (the palette only when dirty) and advances the frame counter.
    void commit();

    // Colours first .. first + min(count, 64 − first) − 1 move one nibble step toward the targets.
    void fade_toward(unsigned first, std::span<uint16_t const> targets, unsigned count);
    // One step toward the target palette; gated by the fade mask. Returns whether a fade is under way.
    bool fade_in_step();
    // One step toward black; gated by the fade mask. Returns whether a fade is under way.
    bool fade_out_step();
    // One step of the sixteen colours from `first` (at most 48) toward white; returns whether any changed.
    bool whiten_line(unsigned first);

    vdp::Vdp vdp;
    // Colour words 0000 BBB0 GGG0 RRR0: the colours shown, and the goal of fade_in_step.
    std::array<uint16_t, vdp::Vdp::CRAM_SIZE> palette {};
    std::array<uint16_t, vdp::Vdp::CRAM_SIZE> target_palette {};
    std::array<std::array<uint16_t, 4>, vdp::Vdp::SPRITE_COUNT> sprites {};
    int16_t hscroll_a = 0;
    int16_t hscroll_b = 0;
    int16_t vscroll_a = 0;
    int16_t vscroll_b = 0;
    // A fade step runs only on ticks where (fade_mask AND frame_counter) is 0.
    uint16_t fade_mask = 0;
    uint16_t frame_counter = 0;
    bool palette_dirty = false;

private:
    bool fade_gated() const { return (fade_mask & frame_counter) != 0; }
};

} // namespace quillon::front_vdp
