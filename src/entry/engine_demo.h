#pragma once

// The engine demo: a figure of rectangles walking, jumping and attacking over a procedural landscape,
// with no cartridge data at all.

#include <cstdint>

namespace quillon::render {
class Frame;
}

namespace quillon::entry {

// Positions are world pixels in 8.8 fixed point; y grows downward and is the figure's feet.
struct EngineDemo {
    int32_t x = 10240;
    int32_t y = 49152;
    int32_t vy = 0;
    uint8_t attack = 0;
    bool grounded = true;
    bool facing_left = false;

    // One tick; true when the tick starts an attack or a jump.
    bool tick(uint16_t held, uint16_t pressed);
    // The whole picture, laid out for a 320-pixel view, into a frame of any width.
    void draw(render::Frame& frame) const;

    // The camera of the 320-pixel view for the figure's position.
    int32_t camera() const;

    friend bool operator==(EngineDemo const&, EngineDemo const&) = default;
};

} // namespace quillon::entry
