// What the game keeps up around the riding tick: the board's slash trail.

#include "game/game.h"

#include <algorithm>

namespace quillon::game {

void Game::follow_player_effects()
{
    if (m_special.kind == riding::KIND_NONE || !m_special.board_pin)
        return;
    auto& ambient = m_combat.objects().ambient_objects;
    if (player_animation::id(m_player.animation.anim) != m_special.board_pin_anim) {
        std::erase_if(ambient, [](combat::AmbientObject const& object) {
            return object.kind == combat::AmbientKind::RidingTrail;
        });
        return;
    }
    auto const [x, y] = m_player.pixel_position();
    for (combat::AmbientObject& object : ambient) {
        if (object.kind != combat::AmbientKind::RidingTrail)
            continue;
        object.x = x;
        object.y = y;
        // The player's 8.8 fraction becomes the high byte of the object's 16-bit one.
        object.x_frac = static_cast<std::uint16_t>((m_player.x & 0xFF) << 8);
        object.y_frac = static_cast<std::uint16_t>((m_player.y & 0xFF) << 8);
        object.mapping = static_cast<std::uint16_t>(m_special.board_pin_value);
    }
}

} // namespace quillon::game
