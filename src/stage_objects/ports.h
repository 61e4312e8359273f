#pragma once

// What one pass of the stage objects sees of the player and of combat, and the few things it changes there.
// The game builds them from its player and its combat context for each pass; nothing else reads or writes
// those while the pass runs.

#include "assets/collision_map.h"
#include "combat/objects.h"
#include "combat/random.h"
#include "combat/rom_tables.h"
#include "player_animation/machine.h"
#include "section_combat/context.h"
#include "section_combat/hits.h"

#include <cstdint>
#include <vector>

namespace quillon::stage_objects {

// The player as the devices see him. Position and speed (8.8) and the animation stay live through the pass:
// devices carry him and crush him, and the devices after see it. What they only mark on him goes out in the
// outcome.
struct PlayerPort {
    std::int32_t& x;
    std::int32_t& y;
    std::int32_t& vx;
    std::int32_t& vy;
    player_animation::PlayerAnimation& animation;
    bool facing_left = false;
    std::uint8_t up_pressed = 0; // 1 opens a door trigger
};

// Combat as a pass reads it, fixed from its start.
struct CombatView {
    combat::MappingTable const& mappings;                 // the boxes of every sprite
    combat::CombatRomTables const& tables;                // the walkers' debris bursts
    std::vector<section_combat::PlayerAttackBox> attacks; // the player's attacks; the outcome ends those that struck
    std::uint8_t strike_sound = 0;                        // a star or thrown object that strikes an object sounds this
    std::uint16_t player_mapping = 0;                     // the mapping of the player's sprite, his body box; 0: none
    std::uint8_t player_layer = 0;
    std::int32_t view_left = 0; // the widened view's left edge and width
    std::int32_t view_width = 0;
};

// What a pass changes in combat as it goes: the player's stock and protection, which the pickups raise and a
// crush ends, the stage's hit on him and the hazards it reports, the random numbers and the ambient objects
// it adds. The references point into the game's combat context.
struct CombatPort {
    section_combat::RunValues& run;
    std::uint8_t& powered; // the power-up's stance
    std::uint8_t& ninjutsu_stock;
    std::uint8_t& shield_hits;
    section_combat::ContactHit& contact_hit_prev; // the hit the stage leaves for the next tick
    std::uint8_t& hurt_kind;                      // the door's and the obstacles' event for the player
    std::uint8_t& hazard_damage;                  // the laser's and the pistons' hit, the strongest holds
    combat::Random& random;
    std::vector<combat::AmbientObject>& ambient;
};

// Bonus counters of the player's stock that the combat context does not keep; the game owns them and lends
// them to every pass, so they outlive a part.
struct BonusCounts {
    std::uint8_t power_bonus = 0;
    std::uint8_t full_health_bonus = 0;

    bool operator==(BonusCounts const&) const = default;
};

// What the game hands the pass for one call.
struct TickContext {
    PlayerPort player;
    CombatView view;
    CombatPort combat;
    assets::CollisionMap const& terrain;
    BonusCounts& bonus;
    std::int32_t camera_x = 0;
    std::int32_t camera_y = 0;
    std::uint64_t anim_counter = 0;
    std::uint32_t trigger_mask = 0; // the player's probes' touched set
};

} // namespace quillon::stage_objects
