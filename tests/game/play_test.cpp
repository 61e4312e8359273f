// The play step over the fixture's real loaders: the ninja walks, jumps and
// fights on 1-1, and the same input always gives the same game.

#include "game/builders.h"
#include "support.h"

#include "input/input.h"
#include "render/frame.h"

#include <gtest/gtest.h>

#include <functional>
#include <initializer_list>

namespace quillon::game {
namespace {

using input::Button;
using input::button_bit;

constexpr std::uint16_t RIGHT = button_bit(Button::Right), B = button_bit(Button::B), C = button_bit(Button::C);

Game new_1_1()
{
    Game game = test::loaded({ 1, 1, 0 });
    game.start_run(game_types::GameOptions {});
    return game;
}

// Walks right, jumping every 90 ticks and attacking every 45.
std::pair<std::uint16_t, std::uint16_t> walk_jump_attack(int t)
{
    std::uint16_t held = RIGHT, pressed = 0;
    if (t % 90 < 10)
        held |= C;
    if (t % 90 == 0)
        pressed |= C;
    if (t % 45 == 30) {
        held |= B;
        pressed |= B;
    }
    return { held, pressed };
}

std::uint64_t play_picture(Game const& game)
{
    render::Frame frame(render::WIDTH);
    game.draw(frame);
    return frame.checksum();
}

TEST(GamePlay, WalkingRightMovesTheNinjaAndTheCamera)
{
    Game game = new_1_1();
    std::int32_t const start_x = game.player().x;
    for (int t = 0; t < 150; ++t)
        game.tick(RIGHT, 0);
    EXPECT_GT(game.player().x, start_x + 80 * 256);
    EXPECT_GT(game.player().camera_x, 0);
    EXPECT_FALSE(inside(game).death().active);
}

TEST(GamePlay, AJumpLeavesTheGroundAndLandsAgain)
{
    Game game = new_1_1();
    for (int t = 0; t < 30; ++t)
        game.tick(0, 0);
    ASSERT_TRUE(game.player().on_ground);
    std::int32_t const floor = game.player().y;
    game.tick(C, C);
    bool rose = false;
    for (int t = 0; t < 8; ++t) {
        game.tick(C, 0);
        rose = rose || game.player().y < floor - 16 * 256;
    }
    EXPECT_TRUE(rose);
    for (int t = 0; t < 90; ++t)
        game.tick(0, 0);
    EXPECT_TRUE(game.player().on_ground);
    EXPECT_EQ(game.player().y, floor);
}

// The attack goes through the player's link into the combat: with no enemy near the ninja throws, and
// the star flies with the weapon step.
TEST(GamePlay, AnAttackFarFromEnemiesThrowsAStar)
{
    Game game = new_1_1();
    for (int t = 0; t < 30; ++t)
        game.tick(0, 0);
    std::uint16_t const stock = game.combat().run().shurikens;
    std::size_t const objects = game.combat().objects().combat_objects.size();
    game.tick(B, B);
    for (int t = 0; t < 12 && game.combat().objects().combat_objects.size() == objects; ++t)
        game.tick(B, 0);
    ASSERT_EQ(game.combat().objects().combat_objects.size(), objects + 1);
    EXPECT_EQ(game.combat().run().shurikens, stock - 1);
    EXPECT_TRUE(game.session().round.threw);
    std::int32_t const x = game.combat().objects().combat_objects.back().x;
    game.tick(0, 0);
    EXPECT_GT(game.combat().objects().combat_objects.back().x, x);
}

// The enemies step with the game: the first one of 1-1 wakes while the ninja walks to it, and whatever
// hits the ninja costs health through the combat's hit resolution.
TEST(GamePlay, TheEnemiesWakeAndTheirHitsCostHealth)
{
    Game game = new_1_1();
    std::uint8_t const health = game.combat().run().health;
    bool woke = false;
    for (int t = 0; t < 400; ++t) {
        game.tick(RIGHT, t % 20 == 0 ? B : 0);
        for (auto const& slot : game.combat().objects().slots)
            woke = woke || slot.state != enemies::STATE_DORMANT;
    }
    EXPECT_TRUE(woke);
    EXPECT_LT(game.combat().run().health, health);
    EXPECT_TRUE(game.session().round.damaged);
}

// Round 1's enemies stand on their feet as tall as the ninja: the standing and the low swing and a star thrown
// from afar all reach the first one.
TEST(GamePlay, TheSwordAndAStarReachTheFirstEnemy)
{
    struct Case {
        char const* name;
        std::int32_t distance;
        std::uint16_t held;
    };
    using namespace quillon::input::mask;
    for (Case const& c :
         { Case { "standing swing", 28, 0 }, Case { "low swing", 28, DOWN }, Case { "star", 120, 0 } }) {
        SCOPED_TRACE(c.name);
        Game game = new_1_1();
        auto const& ninja = game.combat().objects().slots[0];
        ASSERT_EQ(game.combat().objects().spawn_records[ninja.spawn_index].type, 0x14);
        // Walk up until it wakes and stands on the floor, then face it from the case's distance.
        for (int t = 0; t < 300 && !(ninja.fighting() && ninja.y == 384); ++t)
            game.tick(t < 120 ? RIGHT : 0, 0);
        ASSERT_TRUE(ninja.fighting());
        std::uint16_t const health = ninja.health;
        inside(game).player().x = (ninja.x - c.distance) * 256;
        inside(game).player().facing_left = 0;
        bool hit = false;
        for (int t = 0; t < 40 && !hit; ++t) {
            game.tick(c.held | (t < 2 ? B : 0), t == 1 ? B : 0);
            hit = game.combat().objects().slots[0].health < health;
        }
        EXPECT_TRUE(hit);
    }
}

// A hurt protects the ninja while his knock-back throws him and for the ticks it asks after that.
TEST(GamePlay, AHurtProtectsTheNinjaForAWhile)
{
    Game game = new_1_1();
    game.tick(0, 0);
    std::uint8_t const health = game.combat().run().health;
    inside(game).combat().tick().hazard_damage = 2;
    game.tick(0, 0);
    ASSERT_EQ(game.combat().run().health, health - 2);
    EXPECT_GE(game.combat().run().invulnerable_timer, 60);
    for (int t = 0; t < 30; ++t) {
        inside(game).combat().tick().hazard_damage = 2;
        game.tick(0, 0);
    }
    EXPECT_EQ(game.combat().run().health, health - 2);
}

TEST(GamePlay, FallingOutOfViewKillsTheNinja)
{
    Game game = new_1_1();
    game.tick(0, 0);
    inside(game).player().y = (inside(game).player().camera_y + 400) * 256;
    game.tick(0, 0);
    EXPECT_TRUE(inside(game).death().active);
    EXPECT_EQ(inside(game).death().kind, 43);
    EXPECT_EQ(game.combat().run().health, 0);
    EXPECT_EQ(game.session().run.stats.deaths, 1u);
}

TEST(GamePlay, TheSameInputGivesTheSameGame)
{
    Game first = new_1_1(), second = new_1_1();
    for (int t = 0; t < 600; ++t) {
        auto const [held, pressed] = walk_jump_attack(t);
        first.tick(held, pressed);
        second.tick(held, pressed);
        if (t % 100 == 99) {
            ASSERT_EQ(first.player().x, second.player().x) << t;
            ASSERT_EQ(first.combat(), second.combat()) << t;
            ASSERT_EQ(play_picture(first), play_picture(second)) << t;
        }
    }
}

// Plays the walk from tick `from` to `to` on every game given, by ticks or by updates.
void walk(std::initializer_list<Game*> games, int from, int to, bool updates)
{
    for (int t = from; t < to; ++t) {
        auto const [held, pressed] = walk_jump_attack(t);
        for (Game* game : games) {
            if (updates)
                game->update(held, pressed);
            else
                game->tick(held, pressed);
        }
    }
}

void expect_same_game(Game const& copy, Game const& game)
{
    EXPECT_EQ(copy.player().x, game.player().x);
    EXPECT_EQ(copy.player().y, game.player().y);
    EXPECT_EQ(copy.combat(), game.combat());
    EXPECT_EQ(copy.objects(), game.objects());
    EXPECT_EQ(copy.session().run.stats, game.session().run.stats);
    EXPECT_EQ(play_picture(copy), play_picture(game));
}

// A copy shares nothing that changes: the original and a copy taken mid-run go on identically.
TEST(GamePlay, ACopyRunsOnLikeTheOriginal)
{
    Game game = new_1_1();
    walk({ &game }, 0, 300, false);
    Game copy = game;
    walk({ &game, &copy }, 300, 600, false);
    expect_same_game(copy, game);
}

// Taken at tick 500, a copy lives through the death and the respawn that follow like the original: the
// respawn rebuilds the part's combat in each of them.
TEST(GamePlay, ACopyRunsOnThroughARespawnLikeTheOriginal)
{
    Game game = new_1_1();
    walk({ &game }, 0, 500, true);
    Game copy = game;
    std::uint32_t const deaths = game.session().run.stats.deaths;
    walk({ &game, &copy }, 500, 1400, true);
    ASSERT_GT(game.session().run.stats.deaths, deaths);
    expect_same_game(copy, game);
}

TEST(GamePlay, TheFactoryStartsANewRunAtTheFirstStage)
{
    auto context = modes::SceneContext::create(fixture::default_fixture()).value();
    context.top_score = 23456;
    context.demo_counter = 3;
    context.options.level = 2;
    auto mode = new_game(context);
    ASSERT_TRUE(mode) << mode.error();
    ASSERT_TRUE(*mode);
    EXPECT_EQ((*mode)->name(), "Game");
    auto const* game = (*mode)->game();
    ASSERT_TRUE(game);
    EXPECT_EQ(game->stage(), (StageId { 1, 1, 0 }));
    EXPECT_EQ(game->top_score(), 23456u);
    EXPECT_EQ(game->demo_counter(), 3);
    EXPECT_EQ(game->options().level, 2);
}

} // namespace
} // namespace quillon::game
