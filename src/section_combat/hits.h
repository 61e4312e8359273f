#pragma once

// What hurts the player, and what the player's attacks do to the boxes
// handlers register and to hostile objects.

#include "combat/hit_boxes.h"
#include "section_combat/context.h"
#include "section_combat/outcome.h"

#include <cstdint>
#include <optional>
#include <span>
#include <utility>
#include <vector>

namespace quillon::section_combat {

enum class AttackSource : std::uint64_t { Object = 0, Star = 1, Swing = 2 };

struct PlayerAttackBox {
    AttackSource kind = AttackSource::Object;
    std::uint64_t index = 0; // in combat_objects or thrown_stars; 0 for the swing
    combat::HitBox box;
    std::uint8_t layer = 0;

    bool operator==(PlayerAttackBox const&) const = default;
};

// An attack by the list that keeps it and its index there.
struct AttackRef {
    AttackSource kind = AttackSource::Object;
    std::uint64_t index = 0;

    bool operator==(AttackRef const&) const = default;
};

// forced_hit: tag 2 is absent.
CombatOutcome resolve_player_hits(CombatContext& context, std::int32_t player_x, std::int32_t player_y,
                                  bool facing_left, std::int32_t camera_x, std::int32_t camera_y,
                                  ContactHit const& forced_hit);
std::vector<PlayerAttackBox> player_attack_boxes(CombatContext const& context);
void strike_target_boxes(CombatContext& context, std::int32_t camera_x, std::int32_t camera_y, CombatOutcome& outcome);
void strike_hostile_objects(CombatContext& context, CombatOutcome& outcome);
void end_player_attack(CombatContext& context, AttackSource kind, std::uint64_t index, CombatOutcome& outcome);
// For the stage objects: kinds 0 and 1 only; the sound of the strike when the index was in its list.
std::pair<bool, std::optional<std::uint8_t>> deactivate_combat_target(CombatContext& context, AttackSource kind,
                                                                      std::uint64_t index);
// For the stage objects: the sound of a star or thrown object that strikes one of them.
std::uint8_t stage_strike_sound(CombatContext const& context);
// For the stage objects: ends the objects and stars that struck them (the swing and an index past its list do
// nothing), then drops every object and star that has ended.
void end_stage_strikes(CombatContext& context, std::span<AttackRef const> struck);
void spawn_player_hit_spark(CombatContext& context, std::int32_t x, std::int32_t y, bool strong, std::int32_t camera_x,
                            std::int32_t camera_y, CombatOutcome& outcome);
void spawn_ambient_puff(CombatContext& context, std::int32_t x, std::int32_t y);

} // namespace quillon::section_combat
