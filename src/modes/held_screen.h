#pragma once

// A screen that stands in front of the game it holds (pause, round screens,
// game over): it answers for the held game's options, game and music, and its
// own sounds follow the held mode's.

#include "modes/mode.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace quillon::modes {

class HeldScreen : public Mode {
public:
    explicit HeldScreen(ModePtr held)
        : m_held(std::move(held))
    {
    }

    std::optional<game_types::GameOptions> options() const override { return held_options(m_held.get()); }
    void set_options(game_types::GameOptions const& options) override { set_held_options(m_held.get(), options); }
    void take_sound_commands(std::vector<std::uint8_t>& out) override
    {
        drain_wrapped_sounds(m_held.get(), m_sounds, out);
    }
    RunningGame const* game() const override { return m_held ? m_held->game() : nullptr; }
    RunningGame* game_mut() override { return m_held ? m_held->game_mut() : nullptr; }
    void sound_signal(std::uint8_t signal) override
    {
        if (RunningGame* running = game_mut())
            resync_music(*running, signal);
    }

protected:
    // The sound byte at `at` of the held game's image; skipped when it cannot be read.
    void queue_rom_byte(std::uint64_t at)
    {
        RunningGame const* running = game();
        SharedRom const* rom = running ? &running->rom() : nullptr;
        if (rom && *rom && at < (*rom)->size())
            m_sounds.push_back((**rom)[at]);
    }

    ModePtr m_held;
    std::vector<std::uint8_t> m_sounds;
};

} // namespace quillon::modes
