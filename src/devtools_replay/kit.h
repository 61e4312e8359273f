#pragma once

// What a replay or a warp needs to build games the way the program does: the
// screens' builders and the screens a game hands over to.

#include "game/game.h"
#include "modes/factory.h"

#include <memory>

namespace quillon::devtools_replay {

struct PlayKit {
    std::shared_ptr<modes::SceneBuilders const> builders;
    std::shared_ptr<game::GameScreens const> screens;
};

} // namespace quillon::devtools_replay
