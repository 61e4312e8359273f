#pragma once

// The record the front-end screens hand from screen to screen: the shared ROM
// image, the text art, the options a new game takes, and what lets the next
// screen go on where the last one stopped.

#include "core/result.h"
#include "game_types/game_options.h"
#include "modes/running_game.h"
#include "rom/image.h"
#include "text/font.h"

#include <array>
#include <cstdint>
#include <optional>

namespace quillon::modes {

struct SceneContext {
    // Copies share the image and duplicate the rest.
    SharedRom rom;
    text::FontSet text_art;
    // The title menu's row and first shown row when the title is entered again.
    std::uint64_t menu_row = 0;
    std::uint64_t menu_top = 0;
    // The CRAM words the previous screen left, so the next one starts from them.
    std::array<std::uint16_t, 64> palette {};
    // Palette, parallax, priority, vegetation: the stage effects a new game takes.
    std::array<bool, 4> effects { true, true, true, true };
    std::uint32_t top_score = 10000;
    // The music command the last front-end screen started.
    std::optional<std::uint8_t> music;
    // Attract demos started; a new game carries it along.
    std::uint16_t demo_counter = 0;
    std::uint16_t blink_mask = 0;
    std::uint16_t screen_ticks = 0;
    // The front end's random word.
    std::uint16_t random = 0;
    game_types::GameOptions options;
    // The title opens with its menu shown instead of its start prompt.
    bool menu_open = false;

    // A fresh context over a copy of the image; fails only when the text art
    // cannot be read.
    static Result<SceneContext> create(rom::RomBytes rom);
    // The context of a screen that follows a running game (quit to the title).
    static SceneContext from_game(RunningGame const& game);

    // One step of the front end's random word: the value taken, and the word
    // becomes value * 5 + 1.
    std::uint16_t step_random();
};

} // namespace quillon::modes
