#pragma once

// The sound engine as the entry drives it: the player behind the tick loops,
// the isolated cue and the WAV file.

#include "core/result.h"
#include "command_line/options.h"
#include "loop/sound_tick.h"
#include "rom/image.h"
#include "sound/player.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>

namespace quillon::entry {

// The player behind the tick loops.
class PlayerSound final : public loop::TickSound {
public:
    static Result<std::unique_ptr<PlayerSound>> create(rom::RomBytes rom);

    void stop_all() override { m_player.stop_all(); }
    Result<void> start_music(uint8_t command) override { return m_player.start_music(command); }
    Result<void> start_sfx(uint8_t command) override { return m_player.start_sfx(command); }
    void set_volume(double factor) override { m_player.set_volume(factor); }
    void queue_command(uint8_t command) override { m_player.queue_command(command); }
    Result<void> render(std::span<int16_t> samples) override { return m_player.render(samples); }
    uint8_t take_status() override { return m_player.take_status(); }
    std::optional<uint8_t> current_music() const override { return m_player.current_music(); }

    sound::SoundPlayer& player() { return m_player; }

private:
    explicit PlayerSound(sound::SoundPlayer player)
        : m_player(std::move(player))
    {
    }
    sound::SoundPlayer m_player;
};

// Ticks an isolated cue lasts without --frames: three seconds.
constexpr uint32_t DEFAULT_CUE_TICKS = 180;

sound::Stem sound_stem(command_line::Stem stem);

// Encodes the samples at 48 000 Hz and writes them as it goes; a write failure names the path.
Result<void> write_wav_output(std::filesystem::path const& path, std::span<int16_t const> samples);

} // namespace quillon::entry
