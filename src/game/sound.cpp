// Every sound of the running game passes here: music changes the pending
// track, everything else queues, and a dying player silences the effects.

#include "game/game.h"
#include "game/internal.h"

#include "rom/reader.h"
#include "sound_ids/sound_ids.h"

namespace quillon::game {

static bool is_music(std::uint8_t command) { return command >= 0x81 && command <= 0x9C; }

// Effects and voices; a death mutes them until its sequence runs out.
static bool is_mutable(std::uint8_t command)
{
    return (command >= 0x9D && command <= 0xD8) || (command >= 0xDA && command <= 0xFB);
}

// The music plays from the next take of the sound commands on.
static void start_music(SoundState& sound, std::uint8_t music)
{
    sound.current_music = music;
    sound.pending_music = music;
}

static void apply_request(SoundState& sound, std::uint8_t command, bool muted)
{
    if (is_music(command)) {
        if (command != sound.current_music)
            start_music(sound, command);
        return;
    }
    if (muted && is_mutable(command))
        return;
    if (sound.queue.size() >= SOUND_QUEUE_LIMIT)
        sound.queue.erase(sound.queue.begin());
    sound.queue.push_back(command);
}

void Game::request_sound(std::uint8_t command) { apply_request(m_sound, command, muting()); }

void Game::request_sounds(std::span<std::uint8_t const> commands)
{
    bool const muted = muting();
    for (std::uint8_t command : commands)
        apply_request(m_sound, command, muted);
}

void Game::play_music(std::uint8_t music) { start_music(m_sound, music); }

void Game::take_sound_commands(std::vector<std::uint8_t>& out)
{
    if (m_sound.pending_music)
        out.push_back(*m_sound.pending_music);
    m_sound.pending_music.reset();
    out.insert(out.end(), m_sound.queue.begin(), m_sound.queue.end());
    m_sound.queue.clear();
}

void Game::resync_music(std::uint8_t status)
{
    if (status == 0)
        return;
    auto music = sound_ids::event_sound_id(rom_bytes(), EVENT_RESYNC_MUSIC);
    if (music && *music != m_sound.current_music)
        play_music(*music);
}

void Game::event_sound(std::uint8_t event)
{
    if (auto command = sound_ids::event_sound_id(rom_bytes(), event))
        request_sound(*command);
}

} // namespace quillon::game
