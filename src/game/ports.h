#pragma once

// The narrow views the stage objects' pass gets of the player and of combat, built from the game's player
// and combat context for one call.

#include "player/player.h"
#include "section_combat/context.h"
#include "stage_objects/objects.h"

#include <cstdint>

namespace quillon::game {

stage_objects::PlayerPort stage_player_of(player::Player& player);
// Combat as the pass reads it, for a camera at camera_x.
stage_objects::CombatView stage_view_of(section_combat::CombatContext const& combat, std::int32_t camera_x);
stage_objects::CombatPort stage_combat_of(section_combat::CombatContext& combat);
// What the pass marked on the player: a ceiling's squeeze, a wall's push and a crush's stop.
void mark_player(player::Player& player, stage_objects::TickOutcome const& outcome);

} // namespace quillon::game
