#include "desktop/audio.h"

#include <cmath>
#include <numbers>

#include <fmt/format.h>

namespace quillon::desktop {

void mix_tick(std::span<int16_t const> samples, bool rendered, float gain, uint32_t& demo_remaining, std::vector<float>& out)
{
    out.clear();
    for (size_t i = 0; i < TICK_FRAMES; ++i) {
        float beep = 0.0f;
        if (demo_remaining > 0) {
            // A 660 Hz sine of 50 ms, fading linearly from 0.08.
            float r = static_cast<float>(demo_remaining);
            float k = static_cast<float>(BEEP_FRAMES - demo_remaining);
            beep = std::sin(k * 660.0f * 2.0f * std::numbers::pi_v<float> / static_cast<float>(DEVICE_RATE)) * r / static_cast<float>(BEEP_FRAMES) * 0.08f;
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
    m_producer.push(floats);
}

void DesktopAudio::set_paused(bool paused) { SDL_PauseAudioDevice(m_device, paused ? 1 : 0); }

std::string track_name(std::span<uint8_t const> rom, std::optional<uint8_t> music)
{
    if (!music)
        return "None";
    // The sound test's name table: 29 entries of 16 bytes, id then title at byte 2.
    constexpr size_t TABLE = 0x5986;
    constexpr size_t ENTRIES = 29;
    constexpr size_t ENTRY = 16;
    for (size_t i = 0; i < ENTRIES; ++i) {
        size_t at = TABLE + i * ENTRY;
        if (at + ENTRY > rom.size() || rom[at] != *music)
            continue;
        std::string title;
        // Invalid UTF-8 becomes the replacement character, one per bad byte.
        auto bytes = rom.subspan(at + 2, 14);
        for (size_t k = 0; k < bytes.size();) {
            uint8_t c = bytes[k];
            size_t extra = c < 0x80 ? 0 : (c & 0xE0) == 0xC0 ? 1 : (c & 0xF0) == 0xE0 ? 2 : (c & 0xF8) == 0xF0 ? 3 : 9;
            bool ok = extra != 9 && k + extra < bytes.size() && (extra != 1 || c >= 0xC2);
            for (size_t e = 1; ok && e <= extra; ++e)
                ok = (bytes[k + e] & 0xC0) == 0x80;
            if (ok) {
                title.append(reinterpret_cast<char const*>(&bytes[k]), extra + 1);
                k += extra + 1;
            } else {
                title += "\xEF\xBF\xBD";
                ++k;
            }
        }
        auto is_space = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; };
        size_t first = 0, last = title.size();
        while (first < last && is_space(title[first]))
            ++first;
        while (last > first && is_space(title[last - 1]))
            --last;
        return fmt::format("{} (${:02X})", title.substr(first, last - first), *music);
    }
    return fmt::format("${:02X}", *music);
}

} // namespace quillon::desktop
