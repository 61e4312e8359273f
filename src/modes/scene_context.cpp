/*
 * Builds a scene context in one of two ways, fresh from ROM bytes or from a running game the front
 * end follows, and steps its random word.
 */
#include "modes/scene_context.h"

#include <algorithm>

namespace quillon::modes {

Result<SceneContext> SceneContext::create(rom::RomBytes rom)
{
    auto shared = std::make_shared<rom::RomImage const>(rom.begin(), rom.end());
    SceneContext context;
    context.text_art = TRY(text::load_fonts_and_hud_art(*shared));
    context.rom = std::move(shared);
    return context;
}

SceneContext SceneContext::from_game(RunningGame const& game)
{
    SceneContext context;
    SharedRom const& rom = game.rom();
    // A game without an image still yields a context with an empty image, so rom is always set
    // afterwards.
    context.rom = rom ? std::make_shared<rom::RomImage const>(*rom) : std::make_shared<rom::RomImage const>();
    context.text_art = game.text_art();
    context.options = game.options();
    context.effects = game.effects();
    context.demo_counter = game.demo_counter();
    context.top_score = std::max(game.top_score(), game.score());
    context.menu_open = true;
    return context;
}

std::uint16_t SceneContext::step_random()
{
    std::uint16_t const taken = random;
    // For example, 3 becomes 16; the product wraps modulo 65536.
    random = static_cast<std::uint16_t>(taken * 5u + 1u);
    return taken;
}

} // namespace quillon::modes
