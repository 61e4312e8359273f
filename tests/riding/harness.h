/*
 * Builds the riding tick's two ports: the rider view of a player, and the combat view of a combat
 * context with its link. Both are filled field by field from the sources the game uses, so tests
 * can drive the tick directly.
 */
#pragma once

// The riding tick's ports over a player and a combat context, built as the game builds them.

#include "player/player.h"
#include "riding/ports.h"
#include "section_combat/context.h"
#include "section_combat/player_link.h"

namespace quillon::riding::test {

inline Rider rider_of(player::Player& p)
{
    // The player's byte flags become bools by comparing with zero.
    return { .x = p.x, .y = p.y, .vx = p.vx, .vy = p.vy, .settle = p.settle, .camera_x = p.camera_x,
             .camera_y = p.camera_y, .animation = p.animation, .tick_count = p.tick_count, .on_ground = p.on_ground,
             .facing_left = p.facing_left, .moved = p.moved, .squat_started = p.squat_started,
             .high_jump = p.high_jump != 0, .alt_stance = p.alt_stance != 0, .down_held = p.down_held != 0 };
}

inline RideCombat ride_combat_of(section_combat::CombatContext& combat, section_combat::ContextCombatLink& link)
{
    // The fields come from four parts of the context: weapons, tick, run and objects.
    auto& weapons = combat.weapons();
    return { .player_anim = weapons.player_anim,
             .player_frame = combat.tick().player_frame,
             .player_block = weapons.player_block,
             .riding = combat.tick().riding,
             .invulnerable_timer = combat.run().invulnerable_timer,
             .weapon_sounds = weapons.weapon_sounds,
             .ambient = combat.objects().ambient_objects,
             .link = link };
}

} // namespace quillon::riding::test
