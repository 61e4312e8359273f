#include "desktop/audio.h"

#include "sound_ids/sound_ids.h"

#include <cmath>
#include <numbers>

#include <fmt/format.h>

namespace quillon::desktop {

void mix_tick(std::span<int16_t const> samples, bool rendered, float gain, uint32_t& demo_remaining,
              std::vector<float>& out)
{
    out.clear();
    for (size_t i = 0; i < TICK_FRAMES; ++i) {
        float beep = 0.0f;
        if (demo_remaining > 0) {
            // A 660 Hz sine of 50 ms, fading linearly from 0.08.
            float r = static_cast<float>(demo_remaining);
            float k = static_cast<float>(BEEP_FRAMES - demo_remaining);
            beep = std::sin(k * 660.0f * 2.0f * std::numbers::pi_v<float> / static_cast<float>(DEVICE_RATE)) * r
                / static_cast<float>(BEEP_FRAMES) * 0.08f;
            --demo_remaining;
        }
        if (rendered && 2 * i + 1 < samples.size()) {
            out.push_back((beep + static_cast<float>(samples[2 * i]) / 32768.0f) * gain);
            out.push_back((beep + static_cast<float>(samples[2 * i + 1]) / 32768.0f) * gain);
        } else {
            out.push_back(beep * gain);
            out.push_back(beep * gain);
        }
    }
}

void DesktopAudio::callback(void* userdata, Uint8* stream, int length)
{
    auto* consumer = static_cast<audio_output::AudioConsumer*>(userdata);
    size_t floats = static_cast<size_t>(length) / sizeof(float);
    consumer->fill(std::span<float>(reinterpret_cast<float*>(stream), floats & ~size_t(1)));
}

Result<std::unique_ptr<DesktopAudio>> DesktopAudio::open()
{
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0)
        return fail(SDL_GetError());
    // The consumer needs the obtained rate, which SDL reports only on open;
    // with no deviations allowed the obtained rate is the one asked for.
    auto [producer, consumer] = audio_output::AudioRing::create(DEVICE_RATE);
    auto owned_consumer = std::make_unique<audio_output::AudioConsumer>(std::move(consumer));
    SDL_AudioSpec want {};
    want.freq = DEVICE_RATE;
    want.format = AUDIO_F32SYS;
    want.channels = 2;
    want.samples = DEVICE_BUFFER_FRAMES;
    want.callback = &DesktopAudio::callback;
    want.userdata = owned_consumer.get();
    SDL_AudioSpec have {};
    SDL_AudioDeviceID device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (device == 0)
        return fail(SDL_GetError());
    if (have.channels != 2) {
        SDL_CloseAudioDevice(device);
        return fail("audio device must support stereo output");
    }
    std::unique_ptr<DesktopAudio> audio(new DesktopAudio(device, std::move(producer), std::move(owned_consumer)));
    SDL_PauseAudioDevice(device, 0);
    return audio;
}

DesktopAudio::~DesktopAudio()
{
    // Closing waits for the callback to return; only then may the consumer go.
    if (m_device)
        SDL_CloseAudioDevice(m_device);
}

void DesktopAudio::push_tick(std::span<int16_t const> samples, bool rendered, float gain, std::vector<float>& floats)
{
    mix_tick(samples, rendered, gain, demo_remaining, floats);
    // A tick the ring has no room for is lost: synthesis has moved on, so the music does not fall behind.
    (void)m_producer.push(floats);
}

void DesktopAudio::set_paused(bool paused) { SDL_PauseAudioDevice(m_device, paused ? 1 : 0); }

std::string track_name(std::span<uint8_t const> rom, std::optional<uint8_t> music)
{
    if (!music)
        return "None";
    // The sound test's music rows: id in byte 0, title from byte 2.
    constexpr size_t ENTRIES = 29;
    for (size_t i = 0; i < ENTRIES; ++i) {
        size_t at = sound_ids::MUSIC_TABLE + i * sound_ids::SOUND_ROW_SIZE;
        if (at + sound_ids::SOUND_ROW_SIZE > rom.size() || rom[at] != *music)
            continue;
        return fmt::format("{} (${:02X})", sound_ids::sound_row_name(rom, at), *music);
    }
    return fmt::format("${:02X}", *music);
}

} // namespace quillon::desktop
