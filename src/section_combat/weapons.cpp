/*
 * Runs everything the player has put into the world for one tick, in a fixed order: fallen stars,
 * then player-side combat objects against the player's current box, then thrown stars, then the
 * melee swing. The splashes and fallen stars found during the star step are created only after
 * that step returns.
 */
#include "section_combat/weapons.h"

#include "section_combat/step.h"

namespace quillon::section_combat {

void update_player_weapons(CombatContext& context, std::int32_t player_x, std::int32_t player_y, bool facing_left,
                           std::int32_t camera_x, std::int32_t camera_y, assets::CollisionMap const& terrain,
                           CombatOutcome& outcome)
{
    update_fallen_stars(context);
    auto const player_box = player_hit_box(context, player_x, player_y, facing_left);
    update_combat_objects(context, SIDE_PLAYER, player_box, camera_x, camera_y, terrain, outcome);
    context.objects().retain_live_combat_objects(true);

    // What the probes found is carried out after the walk, so neither list changes under it.
    std::vector<FallenStarRequest> fallen;
    std::vector<SplashRequest> splashes;
    step_thrown_stars(context, camera_x, camera_y, terrain, outcome, fallen, splashes);
    for (auto const& splash : splashes)
        make_splash(context, splash, outcome);
    for (auto const& star : fallen)
        make_fallen_star(context, star, outcome);

    // The swing is stepped last, after the star step's requests have been carried out.
    step_melee_swing(context, player_x, player_y, facing_left, outcome);
}

} // namespace quillon::section_combat
