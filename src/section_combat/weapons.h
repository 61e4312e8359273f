#pragma once

// The player's attacks: starting a swing, a thrown star or the burst, the
// slash-or-throw distance, the ninjutsu's screen attack, and the per-tick
// step of everything the player has put into the world.

#include "assets/collision_map.h"
#include "combat/hit_boxes.h"
#include "section_combat/context.h"
#include "section_combat/outcome.h"
#include "section_combat/projectiles.h"

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace quillon::section_combat {

inline constexpr std::uint8_t ATTACK_SWING = 0;
inline constexpr std::uint8_t ATTACK_STAR = 1;
inline constexpr std::uint8_t ATTACK_NOTHING = 2;
inline constexpr std::int32_t NO_TARGET = 0x7FFF;

std::uint8_t spawn_player_attack(CombatContext& context, std::uint8_t request, std::int32_t x, std::int32_t y,
                                 bool facing_left);
void throw_star_burst(CombatContext& context, std::uint16_t x, std::uint16_t y, bool facing_left);
void request_player_throw(CombatContext& context);
std::int32_t nearest_target_distance(CombatContext const& context, std::int32_t x, std::int32_t y, bool facing_left);
std::uint64_t apply_screen_attack(CombatContext& context, std::int32_t camera_x, std::int32_t camera_y,
                                  std::uint8_t damage);

void update_player_weapons(CombatContext& context, std::int32_t player_x, std::int32_t player_y, bool facing_left,
                           std::int32_t camera_x, std::int32_t camera_y, assets::CollisionMap const& terrain,
                           CombatOutcome& outcome);
combat::HitBox melee_swing_box(CombatContext const& context, SwingKind kind, std::uint16_t timer, bool extended,
                               std::int32_t x, std::int32_t y, bool facing_left);
std::pair<std::int32_t, std::int32_t> swing_origin(CombatContext const& context, SwingKind kind, std::int32_t x,
                                                   std::int32_t y, bool facing_left);

// Everything the player has put into the world; at 8 every new attack is refused.
inline constexpr std::size_t MAX_PLAYER_OBJECTS = 8;
std::size_t live_player_objects(CombatContext const& context);

// The parts of update_player_weapons. The star step leaves what the probes
// found (walls struck, water entered) for the caller to carry out after it.
void probe_star_terrain(assets::CollisionMap const& terrain, ThrownStar& star, std::vector<FallenStarRequest>& fallen,
                        std::vector<SplashRequest>& splashes);
void step_thrown_stars(CombatContext& context, std::int32_t camera_x, std::int32_t camera_y,
                       assets::CollisionMap const& terrain, CombatOutcome& outcome,
                       std::vector<FallenStarRequest>& fallen, std::vector<SplashRequest>& splashes);
void step_melee_swing(CombatContext& context, std::int32_t player_x, std::int32_t player_y, bool facing_left,
                      CombatOutcome& outcome);

} // namespace quillon::section_combat
