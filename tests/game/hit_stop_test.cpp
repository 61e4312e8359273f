/*
 * Checks how a raised hit-stop flag becomes held ticks at the end of Game::tick, and how
 * Game::update holds back Start's pause while play is frozen. A helper places the final boss in a
 * chosen phase, some live hostile shots and one ended shot, so that only the stage, the phase and
 * the live count decide how long the freeze lasts.
 */
#include "game/game.h"

#include "input/input.h"
#include "modes/mode.h"
#include "support.h"

#include <gtest/gtest.h>

namespace quillon::game {
namespace {

using namespace test;

// The final boss's instance in the given phase, and `live` of its shots plus
// one that has ended.
void stage_burst(Game& game, std::uint16_t phase, int live)
{
    auto& combat = inside(game).combat();
    combat::SpawnRecord boss;
    boss.type = combat::BOSS_TYPE;
    combat.objects().spawn_records.push_back(boss);
    enemies::EnemySlot slot;
    // The slot points at the record that was just appended, so several calls keep their pairs
    // apart.
    slot.spawn_index = combat.objects().spawn_records.size() - 1;
    slot.state = enemies::STATE_ACTIVE;
    slot.phase = phase;
    combat.objects().slots.push_back(slot);
    combat::CombatObject shot;
    shot.hostile = 1;
    shot.active = 1;
    shot.holds_free_id = 1;
    for (int i = 0; i < live; ++i)
        combat.objects().combat_objects.push_back(shot);
    // The ended shot keeps every other field, so only its active flag keeps it out of the live
    // count.
    shot.active = 0;
    combat.objects().combat_objects.push_back(shot);
}

TEST(HitStop, FreezesPlayForTheNextTicks)
{
    struct Case {
        char const* name;
        StageId stage;
        bool hit_stop;
        std::uint16_t phase;
        int live;
        std::uint8_t hold_before;
        std::uint8_t hold_after;
    };
    // hold_before 1 keeps the tick out of play, so only the closing step decides.
    for (Case const& c : {
             Case { "not set", { 1, 1, 0 }, false, 0, 0, 1, 0 },
             Case { "set", { 1, 1, 0 }, true, 0, 0, 1, 1 },
             Case { "burst elsewhere", { 1, 1, 0 }, true, 0x300, 6, 1, 1 },
             Case { "final boss, five live shots", { 7, 3, 0 }, true, 0x300, 5, 1, 1 },
             Case { "final boss, six live shots", { 7, 3, 0 }, true, 0x300, 6, 1, 2 },
             Case { "final boss, another phase", { 7, 3, 0 }, true, 0x301, 6, 1, 1 },
             Case { "saturates", { 7, 3, 0 }, true, 0x300, 6, 255, 255 },
         }) {
        Game game = loaded(c.stage);
        stage_burst(game, c.phase, c.live);
        // hold_ticks starts at 1, so this tick is not played. Only the closing step then sets the
        // result. The cases give 1 for an ordinary hit stop, 2 for the final boss in phase 0x300
        // with six live shots, and keep 255 when it is already full.
        inside(game).hold_ticks() = c.hold_before;
        inside(game).combat().tick().hit_stop = c.hit_stop;
        game.tick(0, 0);
        EXPECT_EQ(inside(game).hold_ticks(), c.hold_after) << c.name;
        // Each tick clears the flag, whatever it added.
        EXPECT_FALSE(game.combat().tick().hit_stop) << c.name;
    }
}

TEST(HitStop, StartDoesNotPauseUntilTheFreezeIsOver)
{
    std::uint16_t const start = input::button_bit(input::Button::Start);
    int paused = 0;
    auto screens = std::make_shared<GameScreens>();
    // Counts the calls and hands the held mode back, so the test can see whether the pause ran.
    screens->pause = [&paused](modes::ModePtr held) {
        ++paused;
        return held;
    };
    Game game = loaded({ 1, 1, 0 });
    inside(game).screens() = screens;
    inside(game).combat().tick().hit_stop = true;
    // Start stays held throughout. The first two updates return no transition, and the third
    // brings the pause map. Calling its next runs the pause callback exactly once.
    EXPECT_FALSE(game.update(start, start)) << "the tick that raises the hit-stop";
    EXPECT_FALSE(game.update(start, start)) << "the frozen tick";
    auto transition = game.update(start, start);
    ASSERT_TRUE(transition);
    std::get<modes::transition::Map>(transition->kind).next(nullptr);
    EXPECT_EQ(paused, 1);
}

} // namespace
} // namespace quillon::game
