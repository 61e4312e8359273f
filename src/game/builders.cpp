/*
 * Builds a running game: new_run loads a stage from the cartridge image, sets its effects and
 * starts the run; new_game does this for 1-1 part 0, adds the context's top score and demo counter
 * and wraps the game in a GameMode; add_game installs new_game in the builders.
 */
#include "game/builders.h"

#include "game/mode.h"

namespace quillon::game {

Result<Game> new_run(SharedRom rom, StageId stage, game_types::GameOptions const& options,
                     std::array<bool, 4> const& effects)
{
    Game game = TRY(Game::load_stage(std::move(rom), stage));
    game.set_effects(effects);
    game.start_run(options);
    return game;
}

Result<modes::ModePtr> new_game(modes::SceneContext const& context)
{
    if (!context.rom)
        return fail("no cartridge image");
    Game game = TRY(new_run(context.rom, StageId { 1, 1, 0 }, context.options, context.effects));
    game.set_top_score(context.top_score);
    game.set_demo_counter(context.demo_counter);
    return modes::ModePtr { std::make_unique<GameMode>(std::move(game)) };
}

void add_game(std::shared_ptr<modes::SceneBuilders> const& builders) { builders->new_game = new_game; }

} // namespace quillon::game
