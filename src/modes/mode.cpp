/*
 * Gives Idle its update and holds the free helpers that screens wrapping another mode share. The
 * helpers pass sound queues, music resync and options through to the held mode or its running
 * game, and answer nothing when no game is held.
 */
#include "modes/mode.h"

namespace quillon::modes {

namespace {

// The cartridge keeps the music that the sound driver says should play here.
constexpr std::size_t CURRENT_MUSIC_BYTE = 0x5A86;

} // namespace

std::optional<Transition> Idle::update(std::uint16_t, std::uint16_t) { return std::nullopt; }

void drain_wrapped_sounds(Mode* held, std::vector<std::uint8_t>& own, std::vector<std::uint8_t>& out)
{
    if (held)
        held->take_sound_commands(out);
    // The held mode's bytes go out before the screen's own, so its commands reach the driver
    // first.
    out.insert(out.end(), own.begin(), own.end());
    own.clear();
}

void resync_music(RunningGame& game, std::uint8_t signal)
{
    SharedRom const& rom = game.rom();
    // A zero status byte, a missing image or an image too short to hold the music byte leaves the
    // music alone.
    if (signal == 0 || !rom || rom->size() <= CURRENT_MUSIC_BYTE)
        return;
    std::uint8_t const music = (*rom)[CURRENT_MUSIC_BYTE];
    if (music != game.current_music())
        game.play_music(music);
}

std::optional<game_types::GameOptions> held_options(Mode const* held)
{
    RunningGame const* game = held ? held->game() : nullptr;
    if (!game)
        return std::nullopt;
    return game->options();
}

void set_held_options(Mode* held, game_types::GameOptions const& options)
{
    if (RunningGame* game = held ? held->game_mut() : nullptr)
        game->set_options(options);
}

std::optional<Transition> RunningGame::quit_practice() { return std::nullopt; }

} // namespace quillon::modes
