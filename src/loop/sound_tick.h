#pragma once

// The per-tick bridge between the running scene and the sound engine.

#include "core/result.h"
#include "core/sample_rate.h"
#include "input/input.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

namespace quillon::loop {

class Scene;

// 800 interleaved stereo frames at 48 000 Hz: one sixtieth of a second.
constexpr size_t TICK_SAMPLES = 1600;

// The sound engine as the tick loops drive it.
class TickSound {
public:
    virtual ~TickSound() = default;
    virtual void stop_all() = 0;
    virtual Result<void> start_music(uint8_t command) = 0;
    virtual Result<void> start_sfx(uint8_t command) = 0;
    virtual void set_volume(double factor) = 0;
    virtual void queue_command(uint8_t command) = 0;
    virtual Result<void> render(std::span<int16_t> samples) = 0;
    // The status byte left by the music data, reset to 0 by the read.
    virtual uint8_t take_status() = 0;
    // The last music command while any music channel plays; none in silence.
    virtual std::optional<uint8_t> current_music() const = 0;
};

// Renders one tick of sound into `samples`; false (and the buffer untouched) without a sound engine.
// `sound_demo` is the sound-demo flag: there B sounds an effect.
Result<bool> render_sound_tick(TickSound* soundtrack, Scene& scene, input::Input input, bool sound_demo,
                               std::span<int16_t, TICK_SAMPLES> samples);

} // namespace quillon::loop
