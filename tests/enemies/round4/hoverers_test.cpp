/*
 * Tests the round-4 flamer and circler handlers through HandlerScene. Each scene loads its
 * parameters from the default fixture and builds the handler in its constructor. Tests either run
 * whole phases with until_phase and step loops, or set a phase and run a single update. They then
 * check the slot's phase, box, velocity and state, the spawned objects and the sounds heard.
 */
#include "scene.h"

#include <gtest/gtest.h>

namespace quillon::enemies::types::round4 {
namespace {

struct FlamerScene : test::HandlerScene {
    FlamerParams p = test::loaded(load_flamer_params(fixture::default_fixture()));

    // The handler is built in the constructor body, after p has been loaded by its member
    // initialiser.
    FlamerScene() { handler = make_flamer(p); }
};

TEST(Round4Flamer, RestsAimsAndSweepsFlames)
{
    FlamerScene s;
    s.view().player_x = 100;
    auto slot = test::live_slot(160, 100);
    // until_phase returns how many ticks it took to reach the phase. Resting takes rest_ticks + 1
    // of them.
    EXPECT_EQ(s.until_phase(slot, flamer::Phase::Gather), static_cast<int>(s.p.rest_ticks) + 1);
    EXPECT_EQ(slot.facing_left, 0) << "the player is to its left";
    EXPECT_EQ(slot.box_id, s.p.aim_mapping);
    EXPECT_NE(slot.vx, 0) << "it bobs while it rests";
    // The aim lasts aim_ticks + 1 ticks, and the aim sound plays on the switch to Blow.
    EXPECT_EQ(s.until_phase(slot, flamer::Phase::Blow), static_cast<int>(s.p.aim_ticks) + 1);
    EXPECT_TRUE(s.heard(test::Scene::list_sound(s.p.aim_sound_index)));
    EXPECT_EQ(slot.box_id, s.p.fire_mapping);
    // A flame every 4th tick, fire_ticks + 1 of them; the test never retires any, so the limit of 8 holds.
    auto const firing = s.until_phase(slot, flamer::Phase::Hover);
    EXPECT_GT(firing, 4 * static_cast<int>(s.p.fire_ticks));
    EXPECT_LE(firing, 4 * static_cast<int>(s.p.fire_ticks + 1));
    // The flames fill the object list to its limit.
    EXPECT_EQ(s.objects.size(), OBJECT_LIMIT);
    auto const& flame = s.objects.front();
    EXPECT_EQ(flame.x, 160 + s.p.muzzles[0].dx);
    EXPECT_EQ(flame.vx, s.p.muzzles[0].vx);
    EXPECT_EQ(flame.mapping, s.p.frames[0]);
    // A flame's lifetime is one tick per animation frame.
    EXPECT_EQ(flame.lifetime, s.p.frames.size());
    EXPECT_EQ(flame.pose_override, (combat::ObjectPose { 0, 0, 0 }));
    EXPECT_EQ(flame.power, s.p.flame_power);
    // Successive flames get different vy, so the stream sweeps.
    EXPECT_NE(s.objects[0].vy, s.objects[1].vy) << "the stream sweeps";
}

TEST(Round4Flamer, FlamesShowTheFrameOfTheirAge)
{
    FlamerScene s;
    auto slot = test::live_slot(160, 100);
    set_phase(slot, flamer::Phase::Hurt); // hurt: nothing but the return
    slot.prev_phase = test::number(flamer::Phase::Hover);
    // Six flames aged 0..5, all tied to slot 0 and carrying a marker mapping of 0x999.
    for (std::uint16_t age = 0; age < 6; ++age) {
        auto flame = round4_object(0, 0, 0x999, 1);
        flame.parent = 0;
        flame.age = age;
        s.objects.push_back(flame);
    }
    s.update(slot);
    EXPECT_EQ(phase_of<flamer::Phase>(slot), flamer::Phase::Hover);
    for (std::size_t age = 0; age < 6; ++age)
        EXPECT_EQ(s.objects[age].mapping, age < s.p.frames.size() ? s.p.frames[age] : 0x999) << age;
}

TEST(Round4Flamer, AimSoundOnlyInsideTheCameraSquare)
{
    struct Case {
        std::int32_t x, y;
        bool heard;
    } const cases[] = { { 160, 100, true }, { -10, 100, false }, { 160, -5, false }, { 352, 100, false } };
    for (auto const& c : cases) {
        FlamerScene s;
        auto slot = test::live_slot(c.x, c.y);
        set_phase(slot, flamer::Phase::Gather);
        s.update(slot);
        // The phase moves on whether or not the sound plays.
        EXPECT_EQ(phase_of<flamer::Phase>(slot), flamer::Phase::Blow);
        EXPECT_EQ(s.heard(test::Scene::list_sound(s.p.aim_sound_index)), c.heard) << c.x << "," << c.y;
    }
}

TEST(Round4Flamer, DefeatExplodesAtOnce)
{
    FlamerScene s;
    auto slot = test::live_slot(160, 100);
    set_phase(slot, flamer::Phase::Hover);
    slot.defeat_phase = test::number(flamer::Phase::Defeat);
    slot.pending_hit = HIT_DEFEATED;
    slot.state = STATE_DEFEATED;
    slot.defeat_running = 1;
    s.update(slot);
    // The whole defeat runs in one update, which already clears defeat_running.
    EXPECT_EQ(slot.defeat_running, 0);
    EXPECT_TRUE(s.heard(s.tables.explosion_a.sound));
}

struct CirclerScene : test::HandlerScene {
    CirclerParams p = test::loaded(load_circler_params(fixture::default_fixture()));

    // When round6 is true, the record's entry address is added to round6_entries before the
    // handler is made, so that record takes the round-6 path in DefeatFallsAndExplodes.
    explicit CirclerScene(bool round6 = false)
    {
        record.type = TYPE_CIRCLER;
        record.entry_address = 0x4444;
        if (round6)
            p.round6_entries.insert(record.entry_address);
        handler = make_circler(p);
    }
    // Steps the handler through the round-2 scene helper rather than through HandlerScene::update.
    void step(EnemySlot& slot) { round2::test::Scene::step(*handler, slot); }
};

TEST(Round4Circler, PlainCirclerOrbitsBothWaysAroundItsHome)
{
    CirclerScene s;
    // The argument 0 gives the circler that never throws. ArmedCirclerWakesNearThePlayer uses 1.
    auto slot = s.activated(0);
    s.update(slot);
    EXPECT_EQ(phase_of<circler::Phase>(slot), circler::Phase::OrbitStart);
    EXPECT_EQ(s.handler->hit_class(slot, TYPE_CIRCLER, 1), CLASS_DAMAGE);
    s.step(slot);
    EXPECT_EQ(phase_of<circler::Phase>(slot), circler::Phase::Orbit);
    EXPECT_EQ(slot.box_id, s.p.frames[0]);
    // n starts at 1 because the step above already entered Orbit, so the loop counts orbit_ticks +
    // 1 steps in total.
    int n = 1;
    while (phase_of<circler::Phase>(slot) == circler::Phase::Orbit && n < 500) {
        s.step(slot);
        ++n;
    }
    EXPECT_EQ(n, static_cast<int>(s.p.orbit_ticks) + 1);
    EXPECT_EQ(phase_of<circler::Phase>(slot), circler::Phase::OrbitBack);
    EXPECT_EQ(slot.x, 160) << "each switch snaps back to the home point";
    EXPECT_EQ(slot.y, 100);
    EXPECT_TRUE(s.objects.empty()) << "the plain one never throws";
}

TEST(Round4Circler, HurtRestartsWithANewHome)
{
    CirclerScene s;
    auto slot = s.activated(0);
    s.update(slot);
    // Ten steps move the circler away from its start before the hurt arrives.
    for (int i = 0; i < 10; ++i)
        s.step(slot);
    slot.pending_hit = HIT_HURT;
    auto const x = slot.x;
    auto const y = slot.y;
    // The hurt takes the current position as the new orbit centre.
    s.update(slot);
    EXPECT_EQ(phase_of<circler::Phase>(slot), circler::Phase::OrbitStart);
    EXPECT_EQ(test::state<circler::State>(slot).centre_x, x);
    EXPECT_EQ(test::state<circler::State>(slot).centre_y, y);
}

TEST(Round4Circler, ArmedCirclerWakesNearThePlayer)
{
    CirclerScene s;
    s.view().player_x = 1000;
    // With the player at x 1000, the circler stays in Wait.
    auto slot = s.activated(1);
    s.update(slot);
    EXPECT_EQ(phase_of<circler::Phase>(slot), circler::Phase::Wait);
    EXPECT_EQ(slot.box_id, s.p.rest_mapping);
    s.view().player_x = 100;
    s.step(slot);
    EXPECT_EQ(phase_of<circler::Phase>(slot), circler::Phase::Rise);
    // Rising starts with ay 0x3000.
    EXPECT_EQ(slot.box_id, s.p.wake_mapping);
    EXPECT_EQ(slot.ay, 0x3000);
    int n = 0;
    while (phase_of<circler::Phase>(slot) == circler::Phase::Rise && n++ < 100)
        s.step(slot);
    EXPECT_EQ(phase_of<circler::Phase>(slot), circler::Phase::OrbitStart);
    // The orbit centres on wherever the rise ended.
    EXPECT_EQ(test::state<circler::State>(slot).centre_x, slot.x);
}

TEST(Round4Circler, ArmedCirclerThrowsOnTheSeventhTickWithBitNineClear)
{
    struct Case {
        std::int32_t angle;
        std::uint16_t stun;
        bool throws;
    } const cases[] = { { 0, 5, true }, { 0, 4, false }, { 0x200, 5, false }, { 0x100, 0x85, true } };
    for (auto const& c : cases) {
        CirclerScene s;
        // The star's power comes from the projectile damage, here 3.
        s.view().projectile_damage = 3;
        s.view().player_x = 210;
        // The player is 50 pixels right of and below the circler at (160,100), so the star gets
        // the same 3-pixel speed on both axes.
        s.view().player_y = 150; // exactly diagonal
        auto slot = s.activated(1);
        slot.state = STATE_ACTIVE;
        set_phase(slot, circler::Phase::Orbit);
        slot.stun = c.stun;
        test::with_state<circler::State>(slot, [&](circler::State& st) {
            st.angle = c.angle;
            // An orbit timer of 50 keeps the orbit from ending on this tick.
            st.orbit_timer = 50;
        });
        s.update(slot);
        EXPECT_EQ(s.objects.size(), c.throws ? 1u : 0u) << c.angle << " " << c.stun;
        if (!c.throws)
            continue;
        auto const& star = s.objects[0];
        EXPECT_EQ(star.mapping, 859);
        EXPECT_EQ(star.power, 3);
        EXPECT_EQ(star.vx, 3 * 65536);
        EXPECT_EQ(star.vy, 3 * 65536);
        EXPECT_EQ(star.x, 160 + s.p.shot_offsets.dx(false));
        EXPECT_EQ(star.y, 100 + s.p.shot_offsets.dy(false) + s.p.shot_offsets.b[0]);
        EXPECT_EQ(slot.box_id, s.p.aim_mapping);
        EXPECT_TRUE(s.heard(test::Scene::list_sound(s.p.shot_sound_index)));
    }
}

TEST(Round4Circler, DefeatFallsAndExplodes)
{
    for (bool round6 : { false, true }) {
        CirclerScene s(round6);
        // The player is to the right, so the fall must start leftward.
        s.view().player_x = 300;
        // The floor is at 150. It stops the plain fall; the round-6 fall goes past it.
        s.ground.floor_y = 150;
        auto slot = s.activated(0);
        slot.state = STATE_DEFEATED;
        slot.defeat_running = 1;
        set_phase(slot, circler::Phase::Orbit);
        slot.defeat_phase = test::number(circler::Phase::Knocked);
        slot.pending_hit = HIT_DEFEATED;
        s.update(slot);
        EXPECT_EQ(phase_of<circler::Phase>(slot), round6 ? circler::Phase::FallAway : circler::Phase::Fall);
        EXPECT_EQ(slot.box_id, s.p.fall_mapping);
        EXPECT_EQ(slot.vx, -static_cast<std::int32_t>(s.p.fall_vx)) << "away from the player";
        // A fixed fall instead of the fixture's knockback operands.
        slot.vx = 0;
        slot.vy = -0x20000;
        slot.ay = 0x4000;
        int n = 0;
        // The cap of 500 steps only bounds a failing run.
        while (slot.defeat_running != 0 && n++ < 500)
            s.step(slot);
        ASSERT_EQ(slot.defeat_running, 0);
        if (round6) {
            // The round-6 circler falls past the floor and uses its own explosion record.
            EXPECT_GT(slot.y, 160);
            EXPECT_TRUE(s.heard(s.p.explosion.sound));
        } else {
            // The plain circler comes to rest in the band from 150 to 159 and uses the shared
            // explosion.
            EXPECT_GE(slot.y, 150);
            EXPECT_LT(slot.y, 160);
            EXPECT_TRUE(s.heard(s.tables.explosion_a.sound));
        }
    }
}

} // namespace
} // namespace quillon::enemies::types::round4
