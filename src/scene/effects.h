#pragma once

// The per-tick halves of the stage's tile animation and palette effects.

#include "stage/data.h"
#include "stage/palette_fx.h"
#include "stage/tile_anim.h"

#include <array>
#include <cstdint>
#include <optional>
#include <span>

namespace quillon::scene {

// Applies the due patch of every entry to the tile image (never fails; misfit patches are skipped).
void step_tile_animation(stage::TileAnimation& animation, bool camera_trigger, std::int32_t x,
                         std::span<stage::TileBytes> tiles);
// The camera-driven frame: changes every 4 pixels of x, repeats every 32.
std::uint64_t camera_frame(std::int32_t x);

struct PaletteStepInputs {
    std::uint64_t part = 0;
    std::int32_t x = 0;
    std::uint8_t mode = 0;
    bool paused = false;
};

// One step of the palette routine over 64 CRAM words; a lightning flash returns its sound command.
std::optional<std::uint8_t> step_palette_effect(stage::PaletteEffect& effect, std::array<std::uint16_t, 64>& cram,
                                                PaletteStepInputs const& inputs);

} // namespace quillon::scene
