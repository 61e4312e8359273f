#pragma once

// The game as the scene factory and the entry build it.

#include "core/result.h"
#include "game/game.h"
#include "modes/factory.h"
#include "modes/mode.h"

#include <array>
#include <memory>

namespace quillon::game {

// A new run at `stage` with the chosen options and stage effects (palette,
// parallax, priority, vegetation).
Result<Game> new_run(SharedRom rom, StageId stage, game_types::GameOptions const& options,
                     std::array<bool, 4> const& effects);

// The factory's new game: 1-1 part 0 with the context's effects, top score,
// demo counter and options.
Result<modes::ModePtr> new_game(modes::SceneContext const& context);

void add_game(std::shared_ptr<modes::SceneBuilders> const& builders);

} // namespace quillon::game
