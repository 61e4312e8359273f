#pragma once

// The combat objects' per-tick step (the hostile pass against the player and
// the terrain, the player pass against the instances) and the fallen stars.

#include "assets/collision_map.h"
#include "combat/hit_boxes.h"
#include "section_combat/context.h"
#include "section_combat/outcome.h"

#include <cstdint>
#include <vector>

namespace quillon::section_combat {

inline constexpr std::uint8_t SIDE_PLAYER = 0;
inline constexpr std::uint8_t SIDE_HOSTILE = 1;

// A star that struck a wall, to become a FallenStar.
struct FallenStarRequest {
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::int32_t vx = 0;
    std::int32_t vy = 0;
    std::int64_t serial = 0;
    std::uint16_t mapping = 0;
    std::uint8_t layer = 0;

    bool operator==(FallenStarRequest const&) const = default;
};

// Something of the player's entering water.
struct SplashRequest {
    std::int32_t x = 0;
    std::int32_t y = 0;
    bool moving_left = false;

    bool operator==(SplashRequest const&) const = default;
};

void update_combat_objects(CombatContext& context, std::uint8_t side, combat::HitBox const& player_box,
                           std::int32_t camera_x, std::int32_t camera_y, assets::CollisionMap const& terrain,
                           CombatOutcome& outcome);
void make_fallen_star(CombatContext& context, FallenStarRequest const& request, CombatOutcome& outcome);
void make_splash(CombatContext& context, SplashRequest const& request, CombatOutcome& outcome);
void update_fallen_stars(CombatContext& context);

} // namespace quillon::section_combat
