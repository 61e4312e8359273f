#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include <SDL.h>

#include "audio_output/audio_ring.h"
#include "core/result.h"
#include "core/sample_rate.h"
#include "loop/sound_tick.h"

namespace quillon::desktop {

// A tick of stereo sound, at the rate the ticks render at.
constexpr size_t TICK_FRAMES = loop::TICK_SAMPLES / 2;
constexpr uint32_t BEEP_FRAMES = 2400;
constexpr int DEVICE_RATE = static_cast<int>(SAMPLE_RATE);
constexpr int DEVICE_BUFFER_FRAMES = 512;

// One tick of sound as the ring takes it: the beep mixed in and the gain applied.
// `samples` holds 1600 interleaved values; `demo_remaining` counts the beep down.
void mix_tick(std::span<int16_t const> samples, bool rendered, float gain, uint32_t& demo_remaining,
              std::vector<float>& out);

// The playback device and the main thread's side of its ring.
class DesktopAudio {
public:
    DesktopAudio(DesktopAudio&&) = delete;
    ~DesktopAudio();

    // Starts SDL's audio subsystem and opens the default device at 48 kHz float stereo.
    static Result<std::unique_ptr<DesktopAudio>> open();

    void push_tick(std::span<int16_t const> samples, bool rendered, float gain, std::vector<float>& floats);
    void set_paused(bool paused);
    audio_output::AudioProducer const& producer() const { return m_producer; }

    uint32_t demo_remaining = 0;

private:
    DesktopAudio(SDL_AudioDeviceID device, audio_output::AudioProducer producer,
                 std::unique_ptr<audio_output::AudioConsumer> consumer)
        : m_producer(std::move(producer))
        , m_consumer(std::move(consumer))
        , m_device(device)
    {
    }
    static void callback(void* userdata, Uint8* stream, int length);

    audio_output::AudioProducer m_producer;
    std::unique_ptr<audio_output::AudioConsumer> m_consumer;
    SDL_AudioDeviceID m_device = 0;
};

// The sound-test title of a music id, from the cartridge's name table.
std::string track_name(std::span<uint8_t const> rom, std::optional<uint8_t> music);

} // namespace quillon::desktop
