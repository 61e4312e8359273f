/*
 * Builds the narrow structures the stage objects' pass works on from the game's player and combat
 * context. The player port carries position, velocity, animation, facing and the up input. The
 * combat view is read-only, and the combat port is built from a mutable context. After the pass,
 * mark_player folds its TickOutcome back onto the player. None of these functions keep state, so
 * callers build the ports before each pass and call mark_player after it.
 */
#include "game/ports.h"

#include "section_combat/hits.h"
#include "section_combat/projectiles.h"

#include <algorithm>

namespace quillon::game {

stage_objects::PlayerPort stage_player_of(player::Player& player)
{
    // facing_left is stored as a nonzero byte on the player, so it is turned into a bool here.
    return { .x = player.x,
             .y = player.y,
             .vx = player.vx,
             .vy = player.vy,
             .animation = player.animation,
             .facing_left = player.facing_left != 0,
             .up_pressed = player.up_pressed };
}

stage_objects::CombatView stage_view_of(section_combat::CombatContext const& combat, std::int32_t camera_x)
{
    // A negative view width in the tick is clamped to 0, so the pass never sees a negative width.
    return { .mappings = combat.data().mappings,
             .tables = combat.data().tables,
             .attacks = section_combat::player_attack_boxes(combat),
             .strike_sound = section_combat::stage_strike_sound(combat),
             .player_mapping = section_combat::player_mapping(combat),
             .player_layer = combat.weapons().player_block.player_layer,
             .view_left = section_combat::view_window(combat.tick(), camera_x).left,
             .view_width = std::max(combat.tick().view_width, 0) };
}

stage_objects::CombatPort stage_combat_of(section_combat::CombatContext& combat)
{
    auto& weapons = combat.weapons();
    return { .run = combat.run(),
             .powered = weapons.player_block.powered,
             .ninjutsu_stock = weapons.ninjutsu_stock,
             .shield_hits = weapons.shield_hits,
             .contact_hit_prev = combat.hand_overs().contact_hit_prev,
             .hurt_kind = combat.tick().hurt_kind,
             .hazard_damage = combat.tick().hazard_damage,
             .random = combat.tick().random,
             .ambient = combat.objects().ambient_objects };
}

// Only sets flags and never clears them, so any flag the player already had stays set when the
// outcome is false.
void mark_player(player::Player& player, stage_objects::TickOutcome const& outcome)
{
    if (outcome.ceiling_squeeze)
        player.ceiling_squeeze = 1;
    // A wall push sets all four wall fields to 1 together.
    if (outcome.wall_pushed) {
        player.wall_blocked = 1;
        player.wall_dir = 1;
        player.wall_code = 1;
        player.wall_low = 1;
    }
    if (outcome.player_crushed) {
        // A crush stops every movement and pose state at once by zeroing it.
        player.squat = player.jump_hold = player.running = player.run_armed = player.push_back_ticks = 0;
        player.hanging = player.squatting = player.squat_started = 0;
    }
}

} // namespace quillon::game
