#pragma once

// What the riding tick sees of the player and of combat. The game builds them from its player and its
// combat context for each tick; the references point there.

#include "combat/objects.h"
#include "player_animation/machine.h"
#include "section_combat/context.h"
#include "section_combat/player_link.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace quillon::riding {

// The player as the rider: his position, motion and animation, which the tick moves and shows, and the
// camera the riding scroll sets.
struct Rider {
    std::int32_t& x; // 8.8
    std::int32_t& y;
    std::int32_t& vx;
    std::int32_t& vy;
    std::int32_t& settle;
    std::int32_t& camera_x;
    std::int32_t camera_y = 0;
    player_animation::PlayerAnimation& animation;
    std::uint64_t& tick_count;
    std::uint8_t& on_ground;
    std::uint8_t& facing_left;
    std::uint8_t& moved;
    std::uint8_t& squat_started;
    bool high_jump = false;  // the jump ninjutsu's, which the rider's jumps take too
    bool alt_stance = false; // strikes in the other stance
    bool down_held = false;  // the board rider crouches
};

// Combat as the riding tick sees it. The rider publishes what combat reads of the player in normal play:
// his animation and frame, the guard and the crouch, the riding kind and the auto-run's speed. He keeps the
// protection timer, hands on his attacks' sounds and adds the board's spray and trail. Hits, attacks and
// casts go through the player's link to combat.
struct RideCombat {
    std::optional<std::uint64_t>& player_anim;
    std::uint64_t& player_frame;
    section_combat::PlayerBlock& player_block;
    std::uint8_t& riding;
    std::uint16_t& invulnerable_timer;
    std::vector<std::uint8_t>& weapon_sounds;
    std::vector<combat::AmbientObject>& ambient;
    section_combat::ContextCombatLink& link; // its cast block also stops the blink
};

} // namespace quillon::riding
