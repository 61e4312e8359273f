/*
 * Drives the round 7 cannon, crawler and swooper handlers through a test scene one update at a
 * time, and checks their phases, positions, spawned shells and removal against the default
 * fixture's values. Each test gets a handler from the Handlers registry, or builds one with
 * make_cannon or make_crawler from edited parameters, places a slot with live_at, then calls
 * update with the scene's context, record and terrain in sequence. set_phase jumps a slot straight
 * into a hurt or defeat branch instead of playing up to it. Shells a step spawns are read from the
 * context's combat objects and cleared between steps.
 */
#include "../round3/scene.h"
#include "enemies/types/round7/handlers.h"
#include "enemies/types/round7/states.h"

#include <gtest/gtest.h>

namespace quillon::enemies::types::round7 {
namespace {

using round3::test::Scene;
using round3::test::loaded;

// Registers the round 7 handlers on the default fixture, once per test; of dereferences the lookup
// without a check, so it may only be asked for a type the registration added.
struct Handlers {
    HandlerRegistry registry;
    Handlers() { EXPECT_TRUE(register_round7_handlers(fixture::default_fixture(), {}, registry).has_value()); }
    EnemyHandler const& of(std::uint16_t type) const { return *registry.find(type); }
};

// Only state and position are set; every other field keeps its EnemySlot default, so the first
// update of a fresh slot runs the handler's set-up.
EnemySlot live_at(std::int32_t x, std::int32_t y)
{
    EnemySlot slot;
    slot.state = STATE_ACTIVE;
    slot.x = x;
    slot.y = y;
    return slot;
}

// The fixture's cannon: shot gap 3, muzzles at dy -8, 0, 8, 16.
TEST(Round7Cannon, FlagsSetBurstsPauseAndRest)
{
    Handlers h;
    Scene s;
    // The set-up reads the record's flags; with this value it stores a burst pause of 96 and a
    // rest of 128, both checked below.
    s.record.flags = 0x0123;
    auto const& cannon = h.of(TYPE_F0);
    auto slot = live_at(100, 100);
    // The first update is the set-up: it enters Volley and records Hurt and Defeated as the phases
    // a hurt or a defeat jumps to.
    cannon.update(s.ctx, slot, s.record, s.terrain());
    EXPECT_EQ(phase_of<cannon::Phase>(slot), cannon::Phase::Volley);
    EXPECT_EQ(slot.hurt_phase, std::to_underlying(cannon::Phase::Hurt));
    EXPECT_EQ(slot.defeat_phase, std::to_underlying(cannon::Phase::Defeated));
    EXPECT_EQ(slot.type_state.read<cannon::State>().burst_pause, 96) << "burst pause";
    EXPECT_EQ(slot.type_state.read<cannon::State>().rest, 128) << "rest";
    // A volley: 4 bursts of 4 shells, muzzles 3..0, then the rest and a new volley.
    std::vector<std::int32_t> shot_dy;
    int updates = 1;
    // The phase is already Volley after the set-up, so updates == 1 lets the loop start; it then
    // runs until the cycle comes back to Volley.
    while (phase_of<cannon::Phase>(slot) != cannon::Phase::Volley || updates == 1) {
        auto const before = s.ctx.combat_objects().size();
        cannon.update(s.ctx, slot, s.record, s.terrain());
        ++updates;
        for (auto i = before; i < s.ctx.combat_objects().size(); ++i)
            shot_dy.push_back(s.ctx.combat_objects()[i].y - 100);
        s.ctx.combat_objects().clear(); // the object pass would let them fly; keep below the limit
        // Stops a handler that never returns to Volley from looping forever.
        ASSERT_LT(updates, 2000);
    }
    ASSERT_EQ(shot_dy.size(), 16u);
    // k % 4 picks the shot in its burst: 0 gives dy 16, 1 gives 8, 2 gives 0, 3 gives -8, so each
    // burst fires from the lowest muzzle upward.
    for (std::size_t k = 0; k < 16; ++k)
        EXPECT_EQ(shot_dy[k], 16 - 8 * static_cast<std::int32_t>(k % 4)) << k;
    // The set-up, then per burst four shots 3 updates apart and a pause of 96 + 1, then a rest of 128 + 1.
    EXPECT_EQ(updates, 1 + 4 * (4 * 3 + 97) + 128 + 1) << "updates of one volley";
}

TEST(Round7Cannon, ShellCarriesTheTrailAndAGapOfZeroFiresABurstAtOnce)
{
    Handlers h;
    Scene s;
    auto params = loaded(load_cannon_params(fixture::default_fixture()));
    // With no gap, the set-up update and one volley update are enough to fire all four shells of a
    // burst.
    params.shot_gap = 0;
    auto const cannon = make_cannon(params);
    auto slot = live_at(100, 100);
    // The dispatched index becomes the shell's parent, checked as 5 below.
    s.drive().set_current_index(5);
    cannon->update(s.ctx, slot, s.record, s.terrain());
    cannon->update(s.ctx, slot, s.record, s.terrain());
    ASSERT_EQ(s.ctx.combat_objects().size(), 4u);
    auto const& shell = s.ctx.combat_objects().front();
    EXPECT_EQ(shell.parent, 5u);
    EXPECT_EQ(shell.trail, params.shot_trail);
    // The velocity is in 16.16 units, so this is a speed of -2 per update.
    EXPECT_EQ(shell.vx, -2 * 65536);
    EXPECT_EQ(shell.flip, 1);
    EXPECT_EQ(shell.lifetime, 0xFFFF);
    // Once the burst is out, the cannon waits in BetweenBursts.
    EXPECT_EQ(phase_of<cannon::Phase>(slot), cannon::Phase::BetweenBursts);
}

TEST(Round7Cannon, HurtWaitsAndDefeatExplodes)
{
    Handlers h;
    Scene s;
    auto const& cannon = h.of(TYPE_F0);
    auto slot = live_at(100, 100);
    // Entering Hurt directly, with Rest recorded as the phase the hurt returns to; the loop counts
    // updates until Rest comes back, capped at 50.
    set_phase(slot, cannon::Phase::Hurt);
    slot.prev_phase = std::to_underlying(cannon::Phase::Rest);
    int n = 0;
    do {
        cannon.update(s.ctx, slot, s.record, s.terrain());
        ++n;
    } while (phase_of<cannon::Phase>(slot) != cannon::Phase::Rest && n < 50);
    EXPECT_EQ(n, 6) << "hurt time 5 costs 6 updates";
    // One update in Defeated marks the slot defeated, stops defeat_running and clears its box.
    set_phase(slot, cannon::Phase::Defeated);
    cannon.update(s.ctx, slot, s.record, s.terrain());
    EXPECT_EQ(slot.state, STATE_DEFEATED);
    EXPECT_EQ(slot.defeat_running, 0);
    EXPECT_EQ(slot.box_id, 0);
}

TEST(Round7Crawler, TurnsBackWhereTheWallEndsAndBlinksOut)
{
    Handlers h;
    Scene s;
    // A wall right of x 108 between y 50 and 150.
    s.land.solid = [](std::int32_t x, std::int32_t y) { return x >= 108 && y >= 50 && y < 150; };
    auto const& crawler = h.of(TYPE_C4);
    // The start is inside the wall's y span and 8 left of its edge.
    auto slot = live_at(100, 60);
    crawler.update(s.ctx, slot, s.record, s.terrain());
    EXPECT_EQ(phase_of<crawler::Phase>(slot), crawler::Phase::Crawling);
    EXPECT_EQ(slot.facing_left, 1) << "the wall is on the +x side";
    EXPECT_EQ(slot.x, 96) << "shifted away from the wall";
    // x 96 + 8 = 104 is not solid: the wall beside is missing, the crawl speed turns with its fraction kept.
    slot.vy = 0x00018000;
    crawler.update(s.ctx, slot, s.record, s.terrain());
    EXPECT_EQ(slot.vy, static_cast<std::int32_t>(0xFFFF8000u));

    struct Case {
        std::uint32_t defeat_time;
        int updates; // until removed
    } const cases[] = { { 1, 1 }, { 4, 4 } };
    for (auto const& c : cases) {
        auto params = loaded(load_crawler_params(fixture::default_fixture()));
        params.defeat_time = c.defeat_time;
        auto const handler = make_crawler(params);
        auto dying = live_at(100, 60);
        set_phase(dying, crawler::Phase::Defeat);
        // A nonzero box makes the blinking visible in the recorded box ids.
        dying.box_id = 0x0721;
        int n = 0;
        std::vector<std::uint16_t> boxes;
        do {
            handler->update(s.ctx, dying, s.record, s.terrain());
            boxes.push_back(dying.box_id);
            ++n;
        } while (dying.state != STATE_DEFEATED && n < 50);
        EXPECT_EQ(n, c.updates) << c.defeat_time;
        if (c.defeat_time == 4) {
            // The box is cleared and restored on alternate updates, and is 0 on the update that
            // removes the slot.
            EXPECT_EQ(boxes, (std::vector<std::uint16_t> { 0, 0x0721, 0, 0 }));
        }
    }
}

TEST(Round7Swooper, WaitsDropsAndStrafesWithOneShot)
{
    Handlers h;
    Scene s;
    s.view().camera_y = 0;
    s.view().player_x = 300;
    s.view().player_y = 180;
    auto const& swooper = h.of(TYPE_50);
    auto slot = live_at(100, 0);
    swooper.update(s.ctx, slot, s.record, s.terrain());
    EXPECT_EQ(phase_of<swooper::Phase>(slot), swooper::Phase::Waiting);
    // With camera_y 0, y -32 puts the swooper 32 above the top of the view.
    EXPECT_EQ(slot.y, -32) << "hovers above the screen";
    // The player is 50 across from the slot's x of 100.
    s.view().player_x = 150; // within the trigger range of 64
    swooper.update(s.ctx, slot, s.record, s.terrain());
    EXPECT_EQ(phase_of<swooper::Phase>(slot), swooper::Phase::Dropping);
    // Shifting by 16 keeps the whole part of the 16.16 speed.
    EXPECT_EQ(slot.vy >> 16, 3);
    slot.y = 101; // below player y - stop height
    swooper.update(s.ctx, slot, s.record, s.terrain());
    EXPECT_EQ(phase_of<swooper::Phase>(slot), swooper::Phase::Braking);
    slot.vy = -5;
    swooper.update(s.ctx, slot, s.record, s.terrain());
    EXPECT_EQ(phase_of<swooper::Phase>(slot), swooper::Phase::Settling);
    slot.y = 100;
    // The player is 100 across and 80 below the slot at (100, 100); 100 > 80 chooses the level
    // swoop.
    s.view().player_x = 200;
    swooper.update(s.ctx, slot, s.record, s.terrain());
    EXPECT_EQ(phase_of<swooper::Phase>(slot), swooper::Phase::Swoop);
    EXPECT_EQ(slot.type_state.read<swooper::State>().mode, swooper::Mode::Level)
        << "the player is farther across than below: a level swoop";
    s.view().player_x = 110; // d 10 <= v 64: the swoop ends in strafe
    swooper.update(s.ctx, slot, s.record, s.terrain());
    EXPECT_EQ(phase_of<swooper::Phase>(slot), swooper::Phase::Strafe);
    // Cleared so the count below holds only the strafe's shot sound.
    s.ctx.sounds().clear();
    swooper.update(s.ctx, slot, s.record, s.terrain());
    swooper.update(s.ctx, slot, s.record, s.terrain());
    ASSERT_EQ(s.ctx.combat_objects().size(), 1u) << "one shot a pass";
    EXPECT_EQ(s.ctx.combat_objects()[0].vx, 2 * 65536);
    EXPECT_EQ(s.ctx.sounds().size(), 1u);
}

TEST(Round7Swooper, ShotDownOffScreenBurstsAtOnce)
{
    Handlers h;
    Scene s;
    auto const& swooper = h.of(TYPE_50);
    auto slot = live_at(100, 100);
    set_phase(slot, swooper::Phase::Defeat);
    swooper.update(s.ctx, slot, s.record, s.terrain());
    EXPECT_EQ(phase_of<swooper::Phase>(slot), swooper::Phase::Falling);
    EXPECT_EQ(slot.box_id, 0x0712);
    slot.off_screen = 1;
    swooper.update(s.ctx, slot, s.record, s.terrain());
    EXPECT_EQ(slot.state, STATE_DEFEATED);
    EXPECT_EQ(slot.defeat_running, 0);
}

} // namespace
} // namespace quillon::enemies::types::round7
