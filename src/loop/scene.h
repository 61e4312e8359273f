#pragma once

// The one thing a run drives, as both loops see it: the engine demo, the asset viewer or play under the mode
// host. The entry builds the concrete scene; the loops need only these operations.

#include "input/input.h"
#include "loop/hooks.h"

#include <cstdint>

namespace quillon::render {
class Frame;
}

namespace quillon::loop {

class PlayHost;
class TickSound;

class Scene {
public:
    virtual ~Scene() = default;

    // The scripted player's input for this tick.
    virtual input::Input scripted_input(uint64_t tick) const = 0;
    // One tick; `width` is the frame's width in pixels. True only from the engine demo when it starts an attack
    // or a jump (the window loop then beeps).
    virtual bool tick(input::Input input, uint32_t width) = 0;
    virtual void draw(render::Frame& frame) const = 0;
    virtual bool quit_requested() const = 0;
    // Play leaves Start to the mode (pause); elsewhere Start restarts the music.
    virtual bool is_play() const = 0;

    // Play hands the host's volume and queued sound bytes to the sound engine before the tick's sound is
    // rendered, and the engine's non-zero status byte back after it; the other scenes have no sound of their own.
    virtual void queue_sounds(TickSound&) { }
    virtual void sound_signal(uint8_t) { }
    // The mode host of a play run, for the window loop's hooks.
    virtual PlayHost* play_host() { return nullptr; }
    // The dev tools of a play run over `rom`; none elsewhere.
    virtual std::unique_ptr<Tools> make_tools(std::span<uint8_t const>) { return nullptr; }

protected:
    Scene() = default;
    Scene(Scene const&) = default;
    Scene& operator=(Scene const&) = default;
};

} // namespace quillon::loop
