/*
 * Checks how a riding stage's special mode handles effects: it moves trail effects with the
 * player, drops trails outside the pinned animation, and turns a marked obstacle into a board hop.
 * Each test loads a stage with loaded() and sets the riding state and the combat's ambient list
 * through inside(). It then runs one step (follow_player_effects, apply_stage_outcome or a whole
 * tick) and checks the ambient list or the special-mode flags.
 */
#include "game/game.h"

#include "support.h"

#include <gtest/gtest.h>

namespace quillon::game {
namespace {

using namespace test;

constexpr auto TRAIL = combat::AmbientKind::RidingTrail;
constexpr auto SPLASH = combat::AmbientKind::SidedParticle;

// Only kind and mapping are set and every other field keeps its default, so a splash that nothing
// moved still reads x 0.
combat::AmbientObject ambient(combat::AmbientKind kind, std::uint16_t mapping)
{
    combat::AmbientObject object;
    object.kind = kind;
    object.mapping = mapping;
    return object;
}

TEST(RidingEffects, TheTrailFollowsThePlayerOnlyInItsAnimation)
{
    struct Case {
        char const* name;
        StageId stage;
        bool in_animation;
        std::vector<combat::AmbientKind> kinds_after;
        bool follows;
    };
    // Only the board in its pinned animation keeps and moves its trails. The board in another
    // animation loses both trails and keeps the splash. The horse keeps its trails but leaves them
    // where they are.
    for (Case const& c : {
             Case { "board, in the animation", { 4, 1, 0 }, true, { TRAIL, SPLASH, TRAIL }, true },
             Case { "board, another animation", { 4, 1, 0 }, false, { SPLASH }, false },
             Case { "horse", { 2, 1, 0 }, false, { TRAIL, SPLASH, TRAIL }, false },
         }) {
        Game game = loaded(c.stage);
        ASSERT_NE(game.special().kind, riding::KIND_NONE) << c.name;
        // Positions are 8.8 fixed point: 300 pixels plus fraction 0x40. A followed trail gets x
        // 300 and x_frac 0x4000, the fraction byte moved into the high byte.
        inside(game).player().x = (300 << 8) | 0x40;
        inside(game).player().y = (120 << 8) | 0x80;
        inside(game).special().board_pin_value = 182;
        std::uint64_t const anim = player_animation::id(game.player().animation.anim);
        // Adding 1 to the player's own animation id gives an id that cannot match, which is the
        // "another animation" case.
        inside(game).special().board_pin_anim = c.in_animation ? anim : anim + 1;
        inside(game).combat().objects().ambient_objects = { ambient(TRAIL, 5), ambient(SPLASH, 7), ambient(TRAIL, 6) };

        inside(game).follow_player_effects();

        std::vector<combat::AmbientKind> kinds;
        for (combat::AmbientObject const& object : game.combat().objects().ambient_objects)
            kinds.push_back(object.kind);
        EXPECT_EQ(kinds, c.kinds_after) << c.name;
        for (combat::AmbientObject const& object : game.combat().objects().ambient_objects) {
            if (object.kind == SPLASH) {
                EXPECT_EQ(object.mapping, 7) << c.name;
                EXPECT_EQ(object.x, 0) << c.name;
            } else if (c.follows) {
                EXPECT_EQ(std::tuple(object.x, object.y, object.x_frac, object.y_frac, object.mapping),
                          std::tuple(300, 120, 0x4000, 0x8000, 182))
                    << c.name;
            } else {
                EXPECT_EQ(object.x, 0) << c.name;
            }
        }
    }
}

TEST(RidingEffects, TheRidingTickDropsATrailOutOfItsAnimation)
{
    Game game = loaded({ 4, 1, 0 });
    // The test relies on 0xFFFF not matching the player's animation at the start of the stage, so
    // the tick's own follow step removes the trail.
    inside(game).special().board_pin_anim = 0xFFFF;
    inside(game).combat().objects().ambient_objects = { ambient(TRAIL, 5) };
    game.tick(0, 0);
    EXPECT_TRUE(std::ranges::none_of(game.combat().objects().ambient_objects,
                                     [](combat::AmbientObject const& object) { return object.kind == TRAIL; }));
}

TEST(RidingEffects, AnObstacleOnTheWaterMakesTheBoardHop)
{
    struct Case {
        char const* name;
        StageId stage;
        bool marked;
        bool airborne;
        bool hop;
    };
    // A hop is requested only when all three hold: a board, on the water, with a rider mark from
    // the stage objects.
    for (Case const& c : {
             Case { "board on the water", { 4, 1, 0 }, true, false, true },
             Case { "board in the air", { 4, 1, 0 }, true, true, false },
             Case { "horse", { 2, 1, 0 }, true, false, false },
             Case { "no mark", { 4, 1, 0 }, false, false, false },
         }) {
        Game game = loaded(c.stage);
        inside(game).special().airborne = c.airborne;
        stage_objects::TickOutcome outcome;
        outcome.rider_hit = c.marked;
        inside(game).apply_stage_outcome(outcome, {});
        EXPECT_EQ(game.special().hop_request, c.hop) << c.name;
    }

    // The next riding tick takes the request as a hop.
    Game game = loaded({ 4, 1, 0 });
    stage_objects::TickOutcome outcome;
    outcome.rider_hit = 1;
    inside(game).apply_stage_outcome(outcome, {});
    // The riding tick consumes hop_request: it sets airborne to 1 and clears the request.
    game.tick(0, 0);
    EXPECT_EQ(game.special().airborne, 1);
    EXPECT_EQ(game.special().hop_request, 0);
}

} // namespace
} // namespace quillon::game
