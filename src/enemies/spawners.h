#pragma once

// The effect patterns of explosions, debris, shards and scatter particles:
// ambient objects made from the combat tables and the combat random word.
// The forms that take the lists themselves serve callers without an enemy
// context (the combat objects, the player's hits, the stage's hazards).

#include "combat/objects.h"
#include "combat/random.h"
#include "combat/rom_tables.h"

#include <cstdint>
#include <vector>

namespace quillon::enemies {

class EnemyCtx;

// Pieces start one tick apart; the sound is queued even for no pieces.
void spawn_explosion(combat::CombatRomTables const& tables, combat::Random& random,
                     std::vector<combat::AmbientObject>& ambient, std::vector<std::uint8_t>& sounds, std::int32_t x,
                     std::int32_t y, combat::ExplosionParams const& params, std::uint8_t layer);
// On the layer of the instance being dispatched.
void spawn_explosion_at(EnemyCtx& ctx, std::int32_t x, std::int32_t y, combat::ExplosionParams const& params);

// Heard only near the camera; the pieces are made wherever it is.
void spawn_debris_burst(combat::CombatRomTables const& tables, combat::Random& random,
                        std::vector<combat::AmbientObject>& ambient, std::vector<std::uint8_t>& sounds,
                        std::int32_t camera_x, std::int32_t camera_y, std::int32_t x, std::int32_t y);
void spawn_debris_spray(EnemyCtx& ctx, std::int32_t x, std::int32_t y);
// Seven shards at fixed angles; no random step.
void spawn_shatter(EnemyCtx& ctx, std::int32_t x, std::int32_t y);

inline constexpr std::uint16_t SCATTER_PATTERNS = 5;
// One particle that flies in toward (x, y) from 16 ticks out; patterns 5 and up make nothing.
void spawn_scatter_particle(EnemyCtx& ctx, std::int32_t x, std::int32_t y, std::uint16_t pattern);

} // namespace quillon::enemies
