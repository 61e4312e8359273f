/*
 * Finds the Game inside a mode and wraps the scene builders so the games they make get the shared
 * screens. game_of goes through the mode's game accessor, cast to GameSession, and gives null for
 * a null mode or a game of another type. attach_screens relies on it, so other modes are left as
 * they are. use_screens replaces each present builder (new game, resume, practice) with a wrapper
 * that calls the old builder and attaches the screens only when the build succeeds.
 */
#include "game/screens.h"

#include "game/mode.h"

namespace quillon::game {

Game* game_of(modes::Mode* mode)
{
    auto* session = mode ? dynamic_cast<GameSession*>(mode->game_mut()) : nullptr;
    return session ? &session->game() : nullptr;
}

Game const* game_of(modes::Mode const* mode)
{
    auto const* session = mode ? dynamic_cast<GameSession const*>(mode->game()) : nullptr;
    return session ? &session->game() : nullptr;
}

void attach_screens(modes::Mode* mode, std::shared_ptr<GameScreens const> const& screens)
{
    if (Game* game = game_of(mode))
        game->set_screens(screens);
}

void use_screens(std::shared_ptr<modes::SceneBuilders> const& builders, std::shared_ptr<GameScreens const> screens)
{
    // A builder that is empty stays empty, so no builder is added here.
    if (auto inner = builders->new_game) {
        builders->new_game = [inner, screens](modes::SceneContext const& context) -> Result<modes::ModePtr> {
            // The inner builder's result, success or failure, is returned as it came back.
            auto built = inner(context);
            if (built)
                attach_screens(built->get(), screens);
            return built;
        };
    }
    if (auto inner = builders->resume) {
        builders->resume
            = [inner, screens](
                  devtools::SaveState const& save, rom::RomBytes rom,
                  loop::ReplayProgress const& progress) -> Result<std::pair<modes::ModePtr, devtools::SaveHistory>> {
            auto built = inner(save, rom, progress);
            if (built)
                attach_screens(built->first.get(), screens);
            return built;
        };
    }
    if (auto inner = builders->practice_game) {
        builders->practice_game
            = [inner, screens](modes::SceneContext const& context, stage::StageId stage, modes::PracticeKind kind,
                               std::optional<profile::Record> best) -> Result<modes::ModePtr> {
            auto built = inner(context, stage, kind, std::move(best));
            if (built)
                attach_screens(built->get(), screens);
            return built;
        };
    }
}

} // namespace quillon::game
