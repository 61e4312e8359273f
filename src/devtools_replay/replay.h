#pragma once

// Save replay: a save holds no game state, so a save read from disk becomes a
// game again by replaying its history from the same beginning with a private
// host and private tools. The result counts only when it ends at the saved
// stage showing the saved frame.

#include "core/result.h"
#include "devtools/history.h"
#include "devtools_replay/kit.h"
#include "game/game.h"
#include "loop/hooks.h"
#include "rom/image.h"
#include "stage/parts.h"

#include <cstdint>
#include <memory>
#include <utility>

namespace quillon::modes {
class Modes;
}

namespace quillon::devtools_replay {

struct Replayed {
    game::Game game;
    // The history given, with the view width that matched put in front when one was tried.
    devtools::SaveHistory history;
};

// `progress` hears of every REPORT_EVERY actions; when it answers false the
// replay stops with loop::REPLAY_CANCELLED and changes nothing.
Result<Replayed> replay_save(devtools::SaveHistory const& history, rom::RomBytes rom, stage::StageId stage,
                             std::uint32_t frame_checksum, PlayKit const& kit,
                             loop::ReplayProgress const& progress = {});
inline constexpr std::uint64_t REPORT_EVERY = 1024;

// CRC-32 of the 320-wide frame the game draws: what a save's checksum is made of.
std::uint32_t game_frame_checksum(game::Game const& game);

// The game of the host's current mode, for changes that are journaled on their own.
game::Game* current_game(modes::Modes& host);

// "R-S part P", as the tools' messages show a stage.
std::string stage_text(stage::StageId stage);

// The factory's resume entry: a replay of the saved run's history.
void add_resume(std::shared_ptr<modes::SceneBuilders> const& builders,
                std::shared_ptr<game::GameScreens const> screens);

} // namespace quillon::devtools_replay
