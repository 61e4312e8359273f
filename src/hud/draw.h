#pragma once

// The heads-up display composed from the game's current values and painted
// over display lines 0..24, stretched at tile column 17 in wider frames.
// Nothing is kept between frames.

#include "hud/data.h"

#include <array>
#include <cstdint>

namespace quillon::render {
class Frame;
}

namespace quillon::hud {

// Display lines the HUD covers.
inline constexpr unsigned LINES = 25;

struct HudValues {
    std::uint32_t score = 0; // the displayed score
    std::uint16_t shuriken_count = 0;
    std::uint8_t health = 0;     // in half cells
    std::uint8_t max_health = 0; // in half cells
    std::uint8_t lives = 0;
    std::uint8_t ninjutsu_count = 0;
    std::uint8_t selected_ninjutsu = 0; // 0..3
    bool infinite = false;              // the option of infinite shurikens
    bool melee_only = false;            // the shuriken option 8
};

// A range of columns that draw_hud redraws from the composed frame.
struct HudField {
    std::uint8_t first_column = 0;
    std::uint8_t last_column = 0;
    // Drawn one line lower than centred: the fields of the lives, shuriken and ninjutsu digits and the score.
    bool lowered() const { return first_column == 3 || first_column == 20 || first_column == 27 || first_column == 30; }
};

inline constexpr std::array<HudField, 10> HUD_FIELDS { {
    { 1, 2 },   // left part of the lives table
    { 3, 4 },   // lives marker and digit
    { 5, 8 },   // the 4 x 1 table of row 1
    { 9, 16 },  // health bar
    { 18, 19 }, // left part of the shuriken table
    { 20, 23 }, // right column of the shuriken table and the shuriken digits
    { 25, 26 }, // left part of the ninjutsu table
    { 27, 28 }, // right column of the ninjutsu table and the ninjutsu count
    { 30, 36 }, // score
    { 37, 39 }, // the 3 x 1 table of row 1
} };

// The 120 cells of the HUD with the current values written into base_frame.
HudFrame compose_hud_frame(Hud const& hud, HudValues const& values);

// Paints the HUD into display lines 0..24 of the whole frame width, whatever the frame's origin.
void draw_hud(Hud const& hud, render::Frame& frame, HudValues const& values);

// Records the six sprite-table entries that hide every game sprite on the HUD's lines.
// Outside a recorded sprite table they draw nothing.
void window_masks(render::Frame& frame);

} // namespace quillon::hud
