#pragma once

// The combat's half of one game tick: waking and stepping the instances,
// adding what they spawn, applying the recorded attacks, running the
// projectiles and weapons, finding the player's contact and stepping the
// effects.

#include "assets/collision_map.h"
#include "enemies/ctx.h"
#include "section_combat/context.h"
#include "section_combat/outcome.h"

#include <cstdint>
#include <span>
#include <vector>

namespace quillon::section_combat {

CombatOutcome enemy_update_tick(CombatContext& context, std::int32_t player_x, std::int32_t player_y, bool facing_left,
                                std::int32_t camera_x, std::int32_t camera_y, assets::CollisionMap const& terrain,
                                bool defer_hits);

// The one place an attack changes an instance; the result is the attack's weapon.
std::uint32_t apply_hit_to_slot(enemies::HandlerRegistry const& registry, std::uint16_t type, std::uint16_t score_bcd,
                                enemies::EnemySlot& slot, enemies::Attack const& attack, CombatOutcome& outcome);

// Records the attack as the slot's pending attack under the next attack id, for the collision pass to settle; the id.
std::uint32_t defer_hit_to_slot(std::uint32_t& attack_id_counter, enemies::EnemySlot& slot, enemies::Attack attack);

// Turns queued extra instances into records and slots (reusing free ones); the new slot indices.
std::vector<std::size_t> add_spawned_enemies(combat::CombatRomTables const& tables,
                                             std::vector<enemies::EnemySlot>& slots,
                                             std::vector<combat::SpawnRecord>& records,
                                             std::vector<enemies::SpawnedEnemy> const& queued);

// The one construction of an EnemyCtx over the context: its lists and tables, the player and the camera; the
// caller supplies the tick's sound list and the target list.
enemies::EnemyCtx enemy_ctx_over(CombatContext& context, std::vector<std::uint8_t>& sounds,
                                 std::vector<enemies::TargetBox>& targets, std::int32_t player_x, std::int32_t player_y,
                                 bool facing_left, std::int32_t camera_x, std::int32_t camera_y);

// The EnemyCtx of a tick's dispatch: enemy_ctx_over with the tick's player state, attacks and snapshots.
enemies::EnemyCtx make_enemy_ctx(CombatContext& context, std::vector<std::uint8_t>& sounds, std::int32_t player_x,
                                 std::int32_t player_y, bool facing_left, std::int32_t camera_x, std::int32_t camera_y);

// The mapping player_frame selects; 0 past the list's end.
std::uint16_t player_mapping(CombatContext const& context);
// The player's box at a position: the box of his mapping.
combat::HitBox player_hit_box(CombatContext const& context, std::int32_t x, std::int32_t y, bool facing_left);

// An instance's hit box.
combat::HitBox slot_hit_box(combat::MappingTable const& mappings, enemies::EnemySlot const& slot);

// The BCD score word as a number: $1234 is 1,234.
std::uint32_t bcd_score(std::uint16_t score_bcd);

} // namespace quillon::section_combat
