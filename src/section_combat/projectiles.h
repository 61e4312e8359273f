#pragma once

// The combat objects' per-tick step (the hostile pass against the player and
// the terrain, the player pass against the instances) and the fallen stars.

#include "assets/collision_map.h"
#include "combat/hit_boxes.h"
#include "section_combat/context.h"
#include "section_combat/outcome.h"

#include <cstdint>
#include <optional>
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

// The x range the view shows: left edge and right edge.
struct ViewWindow {
    std::int32_t left = 0;
    std::int32_t right = 0;

    bool operator==(ViewWindow const&) const = default;
};
ViewWindow view_window(TickState const& context, std::int32_t camera_x);

// The box of a mapping placed at (x, y), turned over by the two flips; none
// when the mapping is missing, so that such an object touches nothing.
std::optional<combat::HitBox> placed_mapping_box(combat::MappingTable const& mappings, std::uint16_t mapping,
                                                 std::int32_t x, std::int32_t y, bool mirrored, bool vflip);

// Steps the objects whose `hostile` equals the side; only marks ended ones.
void update_combat_objects(CombatContext& context, std::uint8_t side, combat::HitBox const& player_box,
                           std::int32_t camera_x, std::int32_t camera_y, assets::CollisionMap const& terrain,
                           CombatOutcome& outcome);
// The terrain under one of the player's objects: a wall ends it with a fallen-star request, water entered asks
// for a splash.
void probe_object_terrain(assets::CollisionMap const& terrain, combat::CombatObject& object,
                          std::vector<FallenStarRequest>& fallen_stars, std::vector<SplashRequest>& splashes);
void make_fallen_star(CombatContext& context, FallenStarRequest const& request, CombatOutcome& outcome);
void make_splash(CombatContext& context, SplashRequest const& request, CombatOutcome& outcome);
void update_fallen_stars(CombatContext& context);

} // namespace quillon::section_combat
