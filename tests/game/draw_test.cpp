#include "game/game.h"

#include "render/frame.h"
#include "support.h"

#include <gtest/gtest.h>

namespace quillon::game {
namespace {

using namespace test;

std::uint64_t picture(Game const& game, std::uint32_t width = 320)
{
    render::Frame frame(width);
    game.draw(frame);
    return frame.checksum();
}

TEST(GameDraw, APictureDependsOnlyOnTheGame)
{
    Game const game = loaded({ 1, 1, 0 });
    EXPECT_EQ(picture(game), picture(game));
    EXPECT_EQ(picture(game, 398), picture(game, 398));
    render::Frame frame(398);
    game.draw(frame);
    EXPECT_EQ(frame.origin_x(), 39); // the HUD's console view is centred again
}

TEST(GameDraw, MarkersBlinkTwelveTicksInSixteen)
{
    Game game = loaded({ 1, 1, 0 });
    ASSERT_EQ(game.markers.size(), 1u);
    // Bring the marker into view.
    game.markers[0] = { static_cast<std::uint32_t>(game.player.camera_x + 100),
                        static_cast<std::uint32_t>(game.player.camera_y + 100), 932 };
    std::vector<std::uint64_t> sums;
    for (std::uint64_t tick : { 0, 3, 4, 8, 12, 16 }) {
        game.combat.tick_count = tick;
        sums.push_back(picture(game));
    }
    game.markers.clear();
    std::uint64_t const without = picture(game);
    EXPECT_EQ(sums[0], without);
    EXPECT_EQ(sums[1], without);
    EXPECT_NE(sums[2], without);
    EXPECT_EQ(sums[2], sums[3]);
    EXPECT_EQ(sums[3], sums[4]);
    EXPECT_EQ(sums[5], without);
}

TEST(GameDraw, ADeathFadeHidesADoorFade)
{
    Game game = loaded({ 1, 1, 0 });
    std::uint64_t const plain = picture(game);
    game.door_fade = { Fade::OUT, 7 };
    std::uint64_t const door = picture(game);
    EXPECT_NE(door, plain);
    game.death_fade = { Fade::OUT, 3 };
    std::uint64_t const both = picture(game);
    game.door_fade = {};
    EXPECT_EQ(both, picture(game));
    EXPECT_NE(both, door);
}

TEST(GameDraw, AProtectedPlayerBlinks)
{
    Game game = loaded({ 1, 1, 0 });
    game.combat.invulnerable_timer = 40;
    game.player.tick_count = 2;
    std::uint64_t const hidden = picture(game);
    game.player.tick_count = 3;
    std::uint64_t const shown = picture(game);
    EXPECT_NE(hidden, shown);
    game.combat.invulnerable_timer = 4;
    game.player.tick_count = 2;
    EXPECT_EQ(picture(game), shown);
}

TEST(GameDraw, WhichPlayerStatesAreDrawn)
{
    struct Case {
        std::uint64_t state;
        bool protected_player;
        bool drawn;
    };
    for (Case const& c : {
             Case { 30, true, true }, Case { 41, true, true }, Case { 62, true, true }, // always
             Case { 42, false, false }, Case { 54, false, false },                     // never here
             Case { 1, false, true }, Case { 1, true, false },                         // blinking while protected
             Case { 29, true, true }, Case { 50, true, true }, Case { 44, true, true }, Case { 64, true, true },
         }) {
        Game game = loaded({ 1, 1, 0 });
        game.player.animation.anim = static_cast<player_animation::Anim>(c.state);
        game.player.animation.frame = 1;
        game.player.tick_count = 2;
        game.combat.invulnerable_timer = c.protected_player ? 40 : 0;
        std::uint64_t const with_player = picture(game);
        // More than 255 pixels from the screen's middle nothing of the player is drawn.
        game.player.x += 2000 * 256;
        EXPECT_EQ(with_player != picture(game), c.drawn) << "state " << c.state;
    }
}

} // namespace
} // namespace quillon::game
