// The arena lock the enemies see: set only once the camera pan has stopped on
// the part's arena, so that round 5's commando enters then and not before,
// and the bomb thrower beside it leaves as it enters.

#include "game/game.h"

#include "support.h"

#include <gtest/gtest.h>

namespace quillon::game {
namespace {

using namespace test;

constexpr std::uint16_t COMMANDO = 0x10, THROWER = 0x28;
constexpr std::uint16_t WAITING = 4, ENTERING = 8;
constexpr CameraPan SETTLED { 192, 288, PAN_ARRIVED }; // past 5-2's exit x 188, at its arena y

enemies::EnemySlot const& slot_of(Game const& game, std::uint16_t type)
{
    for (auto const& slot : game.combat().objects().slots)
        if (game.combat().objects().spawn_records.at(slot.spawn_index).type == type)
            return slot;
    ADD_FAILURE() << "no enemy of type " << type << " on 5-2";
    std::abort();
}

Game started_5_2()
{
    Game game = loaded({ 5, 2, 0 });
    game.start_run(game_types::GameOptions {});
    game.tick(0, 0);
    return game;
}

TEST(ArenaLock, TheEnemiesSeeItOnlyOnceThePanHasArrived)
{
    struct Case {
        char const* what;
        CameraPan pan;
        std::uint8_t lock;
        std::uint16_t phase;
    } const cases[] = {
        { "no pan", {}, 0, WAITING },
        { "the camera still moves", { 100, 288, PAN_MOVING }, 0, WAITING },
        { "settled on the arena", SETTLED, 1, ENTERING },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.what);
        Game game = started_5_2();
        ASSERT_EQ(slot_of(game, COMMANDO).phase, WAITING);
        inside(game).combat().tick().enemy_tick_word
            = 0x0101; // a stale lock; the high byte is not the game's to change here
        inside(game).camera().pan = c.pan;
        game.tick(0, 0);
        EXPECT_EQ(game.combat().tick().enemy_tick_word, 0x0100 | c.lock);
        EXPECT_EQ(slot_of(game, COMMANDO).phase, c.phase);
    }
}

TEST(ArenaLock, TheCommandosEntranceSendsTheThrowerAwayWithoutScore)
{
    Game game = started_5_2();
    inside(game).camera().pan = { 100, 288, PAN_MOVING };
    for (int tick = 0; tick < 10; ++tick)
        game.tick(0, 0);
    ASSERT_EQ(slot_of(game, THROWER).state, enemies::STATE_ACTIVE) << "in view of the moving camera";
    ASSERT_EQ(slot_of(game, COMMANDO).phase, WAITING);

    while (game.camera().pan.state != PAN_ARRIVED && game.camera().pan.x < 300)
        game.tick(0, 0);
    ASSERT_EQ(game.camera().pan, SETTLED);
    game.tick(0, 0);
    game.tick(0, 0);
    ASSERT_EQ(slot_of(game, COMMANDO).phase, ENTERING);
    auto const& thrower = slot_of(game, THROWER);
    EXPECT_EQ(thrower.state, enemies::STATE_DEFEATED);
    EXPECT_EQ(thrower.defeat_running, 0);
    EXPECT_EQ(game.combat().run().score, 0u);
    EXPECT_FALSE(game.requests() & REQUEST_STAGE_FINISHED) << "the commando holds the arena";
}

} // namespace
} // namespace quillon::game
