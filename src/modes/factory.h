#pragma once

// The scene factory: a screen that is done asks for its successor with a
// request byte and gets a Transition back, either a built screen or a request
// the host carries out itself. The screens and the game live in modules above
// this one; each registers its builder here when it exists, and a request for
// a screen without a builder is answered with no transition.

#include "core/result.h"
#include "loop/hooks.h"
#include "modes/mode.h"
#include "modes/scene_context.h"
#include "profile/data.h"
#include "stage/parts.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>

namespace quillon::modes {

// The request bytes the screens ask the factory for.
enum class SceneRequest : std::uint8_t {
    IntroFirst = 0,
    IntroSecond = 1,
    StartupLogo = 2,
    Story = 4,
    Title = 5,
    Options = 6,
    ProfileAchievements = 7,
    ProfileStatistics = 8,
    PracticeMenu = 9,
    NewGame = 10,
    Continue = 11,
    AttractDemo = 12,
    Quit = 13,
};

// What builds the screens and games the factory and the host install. Empty
// entries are screens this build does not have.
struct SceneBuilders {
    // The intro's first (part false) or second part, with the context's blink
    // mask and screen ticks handed to its front screen.
    std::function<ModePtr(SceneContext, bool second_part)> intro;
    // The start-up logo in variant 0 or 1.
    std::function<ModePtr(SceneContext, std::uint8_t variant)> startup_logo;
    // The story, with its screen or, when that cannot be built, without one.
    std::function<ModePtr(SceneContext)> story;
    std::function<ModePtr(SceneContext)> title;
    std::function<ModePtr(SceneContext)> title_with_menu;
    std::function<ModePtr(SceneContext)> options_screen;
    std::function<Result<ModePtr>(SceneContext)> attract_demo;
    std::function<ModePtr(SceneContext, profile::Data snapshot, std::string notice, std::uint8_t tab)> profile_screen;
    std::function<ModePtr(SceneContext, profile::Data snapshot, PracticeKind, std::optional<stage::StageId>,
                          std::string message)>
        practice_menu;
    // The round card shown around a new or continued game.
    std::function<ModePtr(ModePtr game)> round_card;
    // The ending after the last stage, holding the finished game.
    std::function<ModePtr(ModePtr game)> ending;

    // A new game at 1-1 part 0 that took the context's effects, top score and
    // demo counter and started its run with the context's options; or the
    // loader's message.
    std::function<Result<ModePtr>(SceneContext const&)> new_game;
    // A practice attempt of `kind` at `stage`, racing `best` when given; or the
    // loader's message.
    std::function<Result<ModePtr>(SceneContext const&, stage::StageId, PracticeKind,
                                  std::optional<profile::Record> best)>
        practice_game;
    // The game of a save with its history: a copy of the game the save holds
    // in memory, else rebuilt by replaying the history over the image.
    std::function<Result<std::pair<ModePtr, devtools::SaveHistory>>(devtools::SaveState const&, rom::RomBytes,
                                                                    loop::ReplayProgress const&)>
        resume;
};

// The successor `request` asks for; `context` is copied into whatever is built.
// An unknown request, or one for a screen without a builder, stays (none).
std::optional<Transition> make_scene(SceneBuilders const& builders, SceneContext const& context, std::uint8_t request);

} // namespace quillon::modes
