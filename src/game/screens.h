#pragma once

// The screens that wrap a running game (pause, round screens, game over) reach
// it through here, and every game the builders make hands over to them.

#include "game/game.h"
#include "modes/factory.h"
#include "modes/mode.h"

#include <memory>

namespace quillon::game {

// The game a mode is or holds; none for any other mode.
Game* game_of(modes::Mode* mode);
Game const* game_of(modes::Mode const* mode);

// The games that the builders make (new, resumed, practice) hand over to `screens`.
void use_screens(std::shared_ptr<modes::SceneBuilders> const& builders, std::shared_ptr<GameScreens const> screens);

// Gives a built game mode its screens; other modes are left alone.
void attach_screens(modes::Mode* mode, std::shared_ptr<GameScreens const> const& screens);

} // namespace quillon::game
