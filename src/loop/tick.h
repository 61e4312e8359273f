#pragma once

// One tick in the one order every loop runs it. The headless loop and the window loop differ in where input
// comes from and what they do with a tick's outputs, never in the order: saved states, replays and traces
// depend on that order being the same everywhere.

#include "core/result.h"
#include "input/input.h"
#include "loop/sound_tick.h"

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>

namespace quillon::loop {

class PlayHost;
class Scene;
class Tools;

// Where a tick's input comes from, first match wins: the tape, the sound demo's pattern (when scripted), the
// scene's scripted player (when scripted, or when there is no live input), the live input.
struct InputChoice {
    // One input a tick, then no buttons once it runs out.
    std::optional<std::span<input::Input const>> tape;
    bool scripted = false;
    // The sound demo: its own scripted pattern, and B sounds an effect.
    bool sound_demo = false;
    // The person at the keys and pads, one tick's input a call.
    std::function<input::Input()> live;
};

// What the loop around the tick does at the tick's two openings.
class TickOutputs {
public:
    virtual ~TickOutputs() = default;
    // Right after the scene's tick; `beep` is the scene's answer.
    virtual Result<void> scene_ticked(uint64_t tick, bool beep) = 0;
    // Right after the tick's sound; `rendered` is false without a sound engine, the samples then untouched.
    virtual Result<void> sound_rendered(std::span<int16_t const, TICK_SAMPLES> samples, bool rendered) = 0;
};

// What a tick drives. The host and the tools are given only in play runs that have them.
struct TickParts {
    Scene& scene;
    TickSound* soundtrack = nullptr;
    PlayHost* host = nullptr;
    Tools* tools = nullptr;
    TickOutputs* outputs = nullptr;
};

// What a loop keeps from tick to tick.
struct TickState {
    // Ticks run so far, which is also the number of the next tick.
    uint64_t ticks = 0;
    // Escape in the game: the next tick gets a Start press.
    bool start_pending = false;
    // One tick of sound, reused every tick.
    std::array<int16_t, TICK_SAMPLES> samples {};
};

// Checkpoints of a play run fall every this many ticks.
constexpr uint64_t CHECKPOINT_TICKS = 300;

// The sound demo's scripted pattern: B every two seconds.
input::Input sound_demo_input(uint64_t tick);

// The input of tick `tick` as `choice` picks it, before any pending Start press.
input::Input pick_input(InputChoice const& choice, Scene const& scene, uint64_t tick);

// One tick: pick the input, the tools before, the scene's tick (then `scene_ticked`), the tools after, the
// tick's sound (then `sound_rendered`), count it, and a checkpoint when the count reaches a multiple of
// CHECKPOINT_TICKS. `width` is the frame's width in pixels. An error ends the run.
Result<void> step_tick(TickParts const& parts, InputChoice const& choice, uint32_t width, TickState& state);

} // namespace quillon::loop
