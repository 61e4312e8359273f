#pragma once

// Practice attempts: one substage played alone, either without enemies until
// the finish (explore) or timed with a ghost recorded and the best one raced.

#include "modes/factory.h"
#include "modes/mode.h"
#include "modes/scene_context.h"
#include "profile/data.h"
#include "render/color.h"
#include "stage/parts.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace quillon::render {
class Frame;
}

namespace quillon::game {

class Game;

struct PracticeRun {
    // Handed back to the practice menu when the attempt ends.
    modes::SceneContext context;
    std::vector<profile::GhostFrame> ghost;
    std::uint64_t ticks = 0;
    // The stored best being raced; shared, never changed.
    std::shared_ptr<profile::Record const> race;
    modes::PracticeKind kind = modes::PracticeKind::Explore;
    // The time may be stored: no cheats, no changes, still the same substage.
    bool valid = false;
    stage::StageId stage;
};

// The player as the ghost records it this update.
profile::GhostFrame ghost_frame(Game const& game);

// Whether an explore attempt's player has reached the end of the live part.
bool explore_finish_reached(Game const& game);

// One update of a practice attempt around the game's own; the attempt's end
// comes back as FinishPractice.
std::optional<modes::Transition> practice_update(Game& game, std::uint16_t held, std::uint16_t pressed);

// Takes the attempt out of the game as its end.
modes::Transition finish_practice(Game& game, bool completed);

// The raced ghost's colours: black, then 15 steps of blue.
render::Palette ghost_palette();

// The time (or EXPLORE) and the best being raced, over the top of the view.
void draw_practice_overlay(Game const& game, render::Frame& frame);

// The factory's practice attempt: the stage loaded and turned into an attempt.
Result<modes::ModePtr> practice_game(modes::SceneContext const& context, stage::StageId stage, modes::PracticeKind kind,
                                     std::optional<profile::Record> best);
void add_practice(std::shared_ptr<modes::SceneBuilders> const& builders);

} // namespace quillon::game
