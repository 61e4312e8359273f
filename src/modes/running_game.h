#pragma once

// The running game as the modes, the host and the scene context reach it. The
// game implements this; a mode that is or holds a game hands it out.

#include "devtools/save_file.h"
#include "game_types/game_options.h"
#include "profile/data.h"
#include "rom/image.h"
#include "stage/parts.h"

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>

namespace quillon::text {
struct FontSet;
}

namespace quillon::modes {

using SharedRom = std::shared_ptr<rom::RomImage const>;

struct Transition;

class RunningGame {
public:
    virtual ~RunningGame() = default;

    // The run record the profile is kept in step with.
    virtual profile::Run& run() = 0;
    virtual profile::Run const& run() const = 0;

    virtual game_types::GameOptions options() const = 0;
    // All five values, as a menu or a wrapper screen sets them.
    virtual void set_options(game_types::GameOptions const& options) = 0;

    virtual stage::StageId stage() const = 0;
    virtual SharedRom const& rom() const = 0;
    virtual text::FontSet const& text_art() const = 0;
    virtual std::uint32_t score() const = 0;
    virtual std::uint32_t top_score() const = 0;
    virtual std::uint16_t demo_counter() const = 0;
    // Palette, parallax, priority, vegetation.
    virtual std::array<bool, 4> effects() const = 0;

    virtual std::uint8_t current_music() const = 0;
    // Makes `music` the current and the pending track, which starts it.
    virtual void play_music(std::uint8_t music) = 0;

    // The shuriken stock now, and the stock a run starts with under the
    // game's options.
    virtual std::uint16_t shuriken_stock() const = 0;
    virtual std::uint16_t starting_shurikens() const = 0;

    // A practice attempt is never saved as the saved run.
    virtual bool is_practice_attempt() const = 0;
    // The attempt's time may no longer be recorded.
    virtual void invalidate_practice() = 0;
    // A practice attempt's end, not completed (quit from the pause screen);
    // none for any other game.
    virtual std::optional<Transition> quit_practice();
    // Game over with no continue left: the saved run goes.
    virtual bool over_for_good() const = 0;

    // The picture's width for the camera limits; true when the width or a
    // visible limit changed.
    virtual bool set_view_width(std::uint16_t width) = 0;

    // The game as a save of this name at tick 0.
    virtual devtools::SaveState capture_save(std::string_view name) const = 0;
};

} // namespace quillon::modes
