// A running ninjutsu takes the tick over: its commands fire on the frames of
// the casting animation, a hold pauses them, Mijin costs a life, and play comes
// back once the animation has finished.

#include "game/game.h"

#include "rom/reader.h"
#include "sound_ids/sound_ids.h"
#include "support.h"

#include <gtest/gtest.h>

namespace quillon::game {
namespace {

using player_animation::Anim;

using test::event_command;

Game casting(std::uint8_t kind, std::uint16_t position)
{
    Game game = test::loaded({ 1, 1, 0 });
    game.start_run(game_types::GameOptions {});
    test::take_sounds(game);
    inside(game).start_ninjutsu(kind);
    inside(game).player().animation.anim = Anim { static_cast<std::uint8_t>(64 + kind) };
    inside(game).player().animation.anim_pos = position;
    return game;
}

TEST(GameSpecialStep, CommandsFireOnTheirFrames)
{
    struct Case {
        std::uint8_t kind;
        std::uint16_t position;
        std::vector<std::uint8_t> events;
        std::uint8_t shield;
        std::uint8_t hold_ticks; // the freeze
        std::uint16_t wait;
    };
    std::vector<Case> const cases {
        { 0, 0x500, { 29 }, 0, 0, 0 }, { 2, 0x900, { 30 }, 0, 0, 0 },
        { 0, 0xD00, { 8 }, 4, 1, 0 },  { 1, 0xD00, { 10, 9 }, 0, 1, 304 },
        { 2, 0xD00, { 12 }, 0, 0, 0 }, { 3, 0x500, { 29 }, 0, 1, 0 },
        { 3, 0xA00, { 30 }, 0, 0, 0 }, { 3, 0x1C00, { 14, 15 }, 0, 0, 0 },
        { 3, 0xD00, {}, 0, 0, 0 },  // kind 3 has nothing on frame 13
        { 0, 0x580, {}, 0, 0, 0 },  // between frames nothing fires
        { 1, 0x1400, {}, 0, 0, 0 }, // kind 3's frame, not kind 1's
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(::testing::Message() << "kind " << int(c.kind) << " position " << std::hex << c.position);
        Game game = casting(c.kind, c.position);
        EXPECT_FALSE(inside(game).special_step());
        std::vector<std::uint8_t> expected;
        for (std::uint8_t event : c.events)
            expected.push_back(event_command(event));
        EXPECT_EQ(test::take_sounds(game), expected);
        EXPECT_EQ(game.combat().weapons().shield_hits, c.shield);
        EXPECT_EQ(inside(game).hold_ticks(), c.hold_ticks);
        ASSERT_TRUE(game.ninjutsu_fx());
        EXPECT_EQ(game.ninjutsu_fx()->wait, c.wait);
    }
}

TEST(GameSpecialStep, TheScreenAttackHitsWhatIsOnScreen)
{
    Game game = casting(1, 0xD00);
    for (auto& slot : inside(game).combat().objects().slots) {
        slot.state = enemies::STATE_ACTIVE;
        slot.x = inside(game).player().camera_x + 160;
        slot.y = inside(game).player().camera_y + 100;
    }
    std::uint16_t const before = game.combat().objects().slots[0].health;
    inside(game).special_step();
    EXPECT_LT(game.combat().objects().slots[0].health, before);
}

// A held tick shows the effect but fires nothing; the hold's end has a sound of its own.
TEST(GameSpecialStep, AHoldPausesTheAnimationAndTheCommands)
{
    Game game = casting(1, 0xD00);
    inside(game).ninjutsu_fx()->wait = 2;
    inside(game).special_step();
    EXPECT_TRUE(test::take_sounds(game).empty());
    EXPECT_EQ(game.player().animation.anim_pos, 0xD00);
    EXPECT_EQ(game.combat().weapons().shield_hits, 0);
    inside(game).special_step();
    EXPECT_EQ(test::take_sounds(game),
              std::vector<std::uint8_t> { *rom::read_byte(fixture::default_fixture(), 0x5F56) });
    EXPECT_EQ(game.player().animation.anim_pos, 0xD00);
}

TEST(GameSpecialStep, MijinCostsALifeOrThePlayer)
{
    Game paid = casting(3, 0x1500);
    inside(paid).combat().run().health = 2;
    std::uint8_t const lives = paid.combat().run().lives;
    EXPECT_FALSE(inside(paid).special_step());
    EXPECT_EQ(paid.combat().run().lives, lives - 1);
    EXPECT_EQ(paid.combat().run().health, paid.combat().run().max_health);
    EXPECT_TRUE(paid.ninjutsu_fx());
    EXPECT_FALSE(inside(paid).death().active);

    Game dead = casting(3, 0x1500);
    inside(dead).combat().run().lives = 0;
    EXPECT_FALSE(inside(dead).special_step());
    EXPECT_FALSE(dead.ninjutsu_fx());
    EXPECT_EQ(dead.combat().run().health, 0);
    EXPECT_EQ(dead.player().animation.anim, Anim { 42 });
    EXPECT_EQ(inside(dead).death(), (DeathState { true, 42, 32 }));
    EXPECT_EQ(dead.session().run.stats.deaths, 1u);
}

// On foot the tick that ends the effect plays; the kind-2 jump follows it.
TEST(GameSpecialStep, AFinishedEffectHandsThePlayBack)
{
    Game game = casting(2, 0x300);
    inside(game).ninjutsu_fx()->finished = true;
    EXPECT_TRUE(inside(game).special_step());
    EXPECT_FALSE(game.ninjutsu_fx());
    EXPECT_EQ(game.player().high_jump, 1);
    EXPECT_EQ(inside(game).hold_ticks(), 1);
}

// While the effect runs the tick steps nothing else: the enemies wait and the player cannot pause.
TEST(GameSpecialStep, TheEffectTakesTheTickOver)
{
    Game game = casting(0, 0x100);
    auto const enemies = game.combat().objects().slots;
    std::int32_t const x = game.player().x;
    for (int t = 0; t < 3; ++t)
        game.tick(input::button_bit(input::Button::Right), 0);
    EXPECT_EQ(game.combat().objects().slots, enemies);
    EXPECT_EQ(game.player().x, x);
    EXPECT_GT(game.player().animation.anim_pos, 0x100);
    EXPECT_FALSE(game.update(0, input::button_bit(input::Button::Start)).has_value());
}

} // namespace
} // namespace quillon::game
