/*
 * Tests the round-7 effect spawners and the turret, emitter and recoil gun handlers on the round-3
 * scene. It checks ambient objects, combat objects, sounds, the random word, and how many updates
 * each phase lasts. The effect tests call spawn_motion_frames and spawn_debris_pair directly.
 * TurretScene registers every round-7 handler from the default fixture and looks up type DC, while
 * the emitter and recoil gun are made from their loaded parameters. Slots come from placed_at;
 * set_phase and edit_state start a handler part way through its sequence. The counts that
 * Scene::until returns are compared with the fixture's times.
 */
#include "../round3/scene.h"
#include "enemies/types/round7/effects.h"
#include "enemies/types/round7/handlers.h"
#include "enemies/types/round7/states.h"
#include "enemies/types/round7/turret.h"

#include <gtest/gtest.h>

namespace quillon::enemies::types::round7 {
namespace {

using combat::AmbientKind;
using round3::test::loaded;
using round3::test::Scene;
using round3::test::edit_state;

// Only state, x and y are set; phase, timers and typed state stay default, so a first update
// starts from the default phase.
EnemySlot placed_at(std::int32_t x, std::int32_t y)
{
    EnemySlot slot;
    slot.state = STATE_ACTIVE;
    slot.x = x;
    slot.y = y;
    return slot;
}

TEST(Round7Effects, MotionFramesPlayAlongThePath)
{
    Scene s;
    Motion motion;
    // vx 0x10000 is 1 pixel per update, and ay 0x8000 adds half a pixel per update to vy.
    motion.vx = 0x10000;
    motion.ay = 0x8000;
    // Timeline pairs are a mapping and a duration. Delays add up, 4 and then 4 + 4 = 8, and the
    // pair of duration 0 adds no object.
    spawn_motion_frames(s.ctx, 0, 0, motion, 0x8000, 3, Timeline { { 0x10, 4 }, { 0x11, 0 }, { 0x12, 4 } }, 1);
    ASSERT_EQ(s.ctx.ambient().size(), 2u) << "a pair of duration 0 makes nothing";
    auto const& a = s.ctx.ambient()[0];
    auto const& b = s.ctx.ambient()[1];
    EXPECT_EQ(a.delay, 4);
    EXPECT_EQ(b.delay, 8);
    EXPECT_EQ(a.x, 3);
    EXPECT_EQ(b.x, 7) << "where the path is after 7 ticks";
    // y after n ticks: the sum of 0.5 * k for k = 1..n.
    EXPECT_EQ(a.y, 3);
    EXPECT_EQ(b.y, 14);
    EXPECT_EQ(b.vy, 7 * 0x8000);
    EXPECT_EQ(b.timer, 4);
    EXPECT_EQ(b.mapping, 0x12);
    EXPECT_EQ(b.kind, AmbientKind::BouncingPiece);
    EXPECT_EQ(b.flicker, 1);
    EXPECT_EQ(b.attr, 0x8000);
}

TEST(Round7Effects, DebrisPairStepsTheRandomWordFourTimes)
{
    Scene s;
    s.ctx.random().set_word(0x1234);
    auto const slot = placed_at(100, 50);
    // The -8 shifts the pieces' y range to 42 through 73, and each piece's x lies between 100 - 31
    // and 100 + 32.
    spawn_debris_pair(s.ctx, slot, 0, -8);
    using R = combat::Random;
    // Four steps are applied to the seed 0x1234, in the order debris, slow, debris, slow.
    EXPECT_EQ(s.ctx.random().word(), R::slow(R::debris(R::slow(R::debris(0x1234)))));
    ASSERT_EQ(s.ctx.ambient().size(), 2u);
    for (auto const& piece : s.ctx.ambient()) {
        EXPECT_EQ(piece.kind, AmbientKind::Debris);
        EXPECT_EQ(piece.layer, 1);
        EXPECT_EQ(piece.attr, 0x8000);
        EXPECT_GE(piece.x, 100 - 31);
        EXPECT_LE(piece.x, 100 + 32);
        EXPECT_GE(piece.y, 42);
        EXPECT_LE(piece.y, 42 + 31);
    }
    // The first piece's x offset is slow of the seed, masked to 0 through 63.
    EXPECT_EQ(s.ctx.ambient()[0].x, 100 - 31 + (R::slow(0x1234) & 63));
}

TEST(Round7Turret, AimAngles)
{
    Scene s;
    for (std::size_t k = 0; k < 64; ++k)
        s.tables.tangent_table[k] = static_cast<std::uint16_t>(64 * k);
    struct Case {
        std::int64_t tx, ty;
        int angle;
    } const cases[] = {
        { 5, 0, 0 },
        { -5, 0, 128 },
        { 0, 5, 64 },
        { 0, -5, 192 },
        { 10, 10, 4 },
        { -10, 10, 124 },
        { -10, -10, 132 },
        { 10, -10, 252 },
        // |ty| * 256 / |tx| does not fit 16 bits: the dividend's low word decides.
        { 1, 256, 0 },
        { 1, 300, 62 },
    };
    // Angles run 256 to a turn with y downward: right is 0, down 64, left 128, up 192. Worked:
    // (10, 10) gives 10 × 256 / 10 = 256 = 64 × 4, so angle 4, mirrored to 124, 132 and 252 in the
    // other quadrants. For (1, 256) the dividend 65536 has a low word of 0, which gives angle 0.
    for (auto const& c : cases)
        EXPECT_EQ(turret::aim_angle(s.tables, c.tx, c.ty), c.angle) << c.tx << "," << c.ty;
}

struct TurretScene : Scene {
    HandlerRegistry registry;
    // Registers every round-7 handler so that turret() can find type DC. The player at (100, 150)
    // is 50 pixels below a turret placed at (100, 100).
    TurretScene()
    {
        EXPECT_TRUE(register_round7_handlers(fixture::default_fixture(), {}, registry).has_value());
        view().player_x = 100;
        view().player_y = 150;
    }
    EnemyHandler const& turret() const { return *registry.find(TYPE_DC); }
    // The turret draws its barrel as an ambient object with timer 1, so counting those objects
    // counts the barrels drawn.
    std::size_t barrels() const
    {
        return static_cast<std::size_t>(std::count_if(ctx.ambient().begin(), ctx.ambient().end(),
                                                      [](combat::AmbientObject const& a) { return a.timer == 1; }));
    }
};

TEST(Round7Turret, AlertsFiresAndReloads)
{
    TurretScene s;
    auto slot = placed_at(100, 100);
    // The set-up already sees the player close and runs the idle step, so this first update ends
    // in Alert.
    s.turret().update(s.ctx, slot, s.record, s.terrain());
    EXPECT_EQ(phase_of<turret::Phase>(slot), turret::Phase::Alert)
        << "the set-up runs the idle step: the player is already close";
    EXPECT_EQ(slot.hurt_phase, std::to_underlying(turret::Phase::Hurt));
    EXPECT_EQ(slot.defeat_phase, std::to_underlying(turret::Phase::Destroyed));
    ASSERT_EQ(s.barrels(), 1u);
    // The barrel's mapping is 0x0740 plus the aim that turret::aim computes from the same
    // parameters and context.
    EXPECT_EQ(s.ctx.ambient().back().mapping,
              0x0740 + turret::aim(loaded(load_turret_params(fixture::default_fixture())), s.ctx, slot));
    // 31 updates for an alert time of 30, then 11 for a fire delay of 10, and then 20 for a reload
    // time of 20.
    int n = s.until(s.turret(), slot, turret::Phase::AboutToFire);
    EXPECT_EQ(n, 31) << "alert time 30";
    s.ctx.sounds().clear();
    n = s.until(s.turret(), slot, turret::Phase::Reloading);
    EXPECT_EQ(n, 11) << "fire delay 10";
    ASSERT_EQ(s.ctx.combat_objects().size(), 1u);
    EXPECT_EQ(s.ctx.combat_objects()[0].parent, s.ctx.instances().current_index());
    EXPECT_EQ(s.ctx.sounds().size(), 1u);
    // Ambient objects made before reloading are skipped, so only the casing puff is counted.
    auto const ambient_before = s.ctx.ambient().size();
    n = s.until(s.turret(), slot, turret::Phase::Idle);
    EXPECT_EQ(n, 20) << "reload time 20";
    auto const puffs
        = std::count_if(s.ctx.ambient().begin() + static_cast<std::ptrdiff_t>(ambient_before), s.ctx.ambient().end(),
                        [&](combat::AmbientObject const& a) { return a.mapping == s.tables.puff_a.mapping; });
    EXPECT_EQ(puffs, 1) << "the casing";
    // Both recoil offsets are back at 0 once the turret is idle.
    EXPECT_EQ(slot.type_state.read<turret::State>().recoil_dx, 0);
    EXPECT_EQ(slot.type_state.read<turret::State>().recoil_dy, 0);
}

TEST(Round7Turret, ARefusedShellMakesNoRecoilNorSound)
{
    TurretScene s;
    auto slot = placed_at(100, 100);
    set_phase(slot, turret::Phase::AboutToFire);
    // Eight hostile objects fill the list, so the shell is refused. The turret still moves on to
    // Reloading, with no new object and no sound.
    s.fill_hostile_objects(8);
    s.turret().update(s.ctx, slot, s.record, s.terrain());
    EXPECT_EQ(phase_of<turret::Phase>(slot), turret::Phase::Reloading);
    EXPECT_EQ(s.ctx.combat_objects().size(), 8u);
    EXPECT_TRUE(s.ctx.sounds().empty());
}

TEST(Round7Turret, BelowTheViewOnlyDrawsItsBarrel)
{
    TurretScene s;
    auto slot = placed_at(100, 300); // visible depth 240
    set_phase(slot, turret::Phase::Idle);
    // At y 300, below the visible depth of 240, the update only draws the barrel; the pending hurt
    // and the phase are left as they are.
    slot.pending_hit = HIT_HURT;
    s.view().player_y = 300;
    s.turret().update(s.ctx, slot, s.record, s.terrain());
    EXPECT_EQ(phase_of<turret::Phase>(slot), turret::Phase::Idle);
    EXPECT_EQ(slot.pending_hit, HIT_HURT) << "the hit waits";
    EXPECT_EQ(s.barrels(), 1u);
}

TEST(Round7Turret, DestroyedItFallsSpinningAndBurstsOnTheGround)
{
    TurretScene s;
    auto slot = placed_at(100, 150);
    set_phase(slot, turret::Phase::Destroyed);
    s.turret().update(s.ctx, slot, s.record, s.terrain());
    EXPECT_EQ(phase_of<turret::Phase>(slot), turret::Phase::Falling);
    EXPECT_EQ(slot.drawn_in_front, 1);
    // 0xFFFC0000 is -4.0 in 16.16: the destroyed turret is thrown upward.
    EXPECT_EQ(slot.vy, static_cast<std::int32_t>(0xFFFC0000u));
    EXPECT_EQ(s.barrels(), 0u) << "no barrel once destroyed";
    EXPECT_EQ(slot.box_id, 0x0740 + 7) << "the spin starts from spin_frames";
    // On the scene's floor at y 200, the next update ends the turret as defeated, with
    // defeat_running cleared.
    slot.y = 200; // the scene's floor
    s.turret().update(s.ctx, slot, s.record, s.terrain());
    EXPECT_EQ(slot.state, STATE_DEFEATED);
    EXPECT_EQ(slot.defeat_running, 0);
}

struct EmitterScene : Scene {
    // Loaded once per scene; tests change fields such as fire_time before making the handler.
    EmitterParams params = loaded(load_emitter_params(fixture::default_fixture()));
};

TEST(Round7Emitter, SetUpAndChargeFrames)
{
    EmitterScene s;
    auto const emitter = make_emitter(s.params);
    auto slot = placed_at(100, 50);
    // 0x0030 is 48, which the set-up adds to 60 to give a wait of 108.
    s.record.flags = 0x0030;
    emitter->update(s.ctx, slot, s.record, s.terrain());
    EXPECT_EQ(phase_of<emitter::Phase>(slot), emitter::Phase::Waiting);
    EXPECT_EQ(slot.type_state.read<emitter::State>().wait, 60 + 48);
    EXPECT_EQ(slot.attr_override, 0x2400);
    // Clearing the countdown makes the next update start charging.
    edit_state<emitter::State>(slot, [](auto& st) { st.countdown = 0; });
    emitter->update(s.ctx, slot, s.record, s.terrain());
    ASSERT_EQ(phase_of<emitter::Phase>(slot), emitter::Phase::Charging);
    slot.stun = 0;
    std::vector<std::uint16_t> boxes;
    for (int i = 0; i < 10; ++i) {
        emitter->update(s.ctx, slot, s.record, s.terrain());
        boxes.push_back(slot.box_id);
    }
    std::uint16_t const idle = 0x0760, c = 0x0761, full = 0x0765;
    // Charge frames alternate with the idle frame, showing c, c + 1, c + 2 and then the full frame
    // twice, one change every other update.
    EXPECT_EQ(boxes, (std::vector<std::uint16_t> { idle, c, idle, c + 1, idle, c + 2, idle, full, idle, full }));
    EXPECT_FALSE(s.ctx.ambient().empty()) << "a charge spark on the eighth tick";
}

TEST(Round7Emitter, TheBeamGrowsHoldsAndShrinksOneObjectATick)
{
    EmitterScene s;
    s.params.fire_time = 4;
    auto const emitter = make_emitter(s.params);
    auto slot = placed_at(100, 50);
    set_phase(slot, emitter::Phase::AboutToFire);
    edit_state<emitter::State>(slot, [](auto& st) { st.wait = 100; });
    // A long wait keeps the emitter from restarting during the run, and fire_length 4 sets the
    // beam's length in frames.
    edit_state<emitter::State>(slot, [](auto& st) { st.fire_length = 4; });
    std::vector<std::uint16_t> frames;
    for (int i = 0; i < 9; ++i) {
        emitter->update(s.ctx, slot, s.record, s.terrain());
        std::size_t beams = 0;
        for (auto const& o : s.ctx.combat_objects()) {
            // Beam objects are told apart from other combat objects by lifetime 2.
            if (o.lifetime != 2)
                continue;
            ++beams;
            frames.push_back(o.mapping);
            EXPECT_EQ(o.parent, s.ctx.instances().current_index());
            EXPECT_EQ(o.y, 50 + 16);
            EXPECT_EQ(o.box_mode, combat::BoxMode::Explicit);
        }
        EXPECT_LE(beams, 1u) << "the beam of the tick before is taken away";
    }
    // Nine updates give eight beam frames: growing from 0x750 to 0x754, then 0x752, 0x751 and
    // 0x750 on the way down, after which the phase returns to Waiting.
    EXPECT_EQ(frames, (std::vector<std::uint16_t> { 0x750, 0x751, 0x752, 0x753, 0x754, 0x752, 0x751, 0x750 }));
    EXPECT_EQ(phase_of<emitter::Phase>(slot), emitter::Phase::Waiting);
}

TEST(Round7Emitter, OffScreenOnlyTheBeamMoves)
{
    EmitterScene s;
    auto const emitter = make_emitter(s.params);
    auto slot = placed_at(100, 50);
    set_phase(slot, emitter::Phase::Firing);
    // Off screen, the firing emitter moves only its beam: stun stays 0, the pending hurt waits and
    // one beam object exists.
    slot.off_screen = 1;
    slot.pending_hit = HIT_HURT;
    edit_state<emitter::State>(slot, [](auto& st) { st.beam = emitter::Beam::Growing; });
    emitter->update(s.ctx, slot, s.record, s.terrain());
    EXPECT_EQ(slot.stun, 0);
    EXPECT_EQ(slot.pending_hit, HIT_HURT);
    EXPECT_EQ(s.ctx.combat_objects().size(), 1u);
}

TEST(Round7Emitter, HurtPausesAndDefeatFallsApart)
{
    EmitterScene s;
    auto const emitter = make_emitter(s.params);
    auto slot = placed_at(100, 50);
    set_phase(slot, emitter::Phase::Hurt);
    // prev_phase tells the hurt which phase to resume once it ends.
    slot.prev_phase = std::to_underlying(emitter::Phase::Charging);
    EXPECT_EQ(s.until(*emitter, slot, emitter::Phase::Charging), 15) << "a hurt lasts 15 ticks";
    EXPECT_EQ(slot.timer, 14);
    set_phase(slot, emitter::Phase::Defeated);
    slot.stun = 0;
    int n = 0;
    while (slot.state != STATE_DEFEATED && n < 500) {
        emitter->update(s.ctx, slot, s.record, s.terrain());
        ++n;
    }
    // Smoke 24 + 1 and hold 10 + 1 updates, then seven debris pairs on the stun counts 36, 40, .. 60.
    EXPECT_EQ(n, 60);
    // The smoke puffs fall on stun counts 2, 4, ..., 24, which makes 12 puffs beside the 14 debris
    // pieces.
    EXPECT_EQ(s.ambient_of_kind(AmbientKind::Debris), 7u * 2u + 12u)
        << "seven pairs, and a smoke puff on the even stun counts 2 to 24";
}

TEST(Round7RecoilGun, ActsOnlyInItsBandAndFiresVolleys)
{
    Scene s;
    auto const gun = make_recoil_gun(loaded(load_recoil_gun_params(fixture::default_fixture())));
    auto outside = placed_at(300, 100); // band: camera x < x <= camera x + 256
    gun->update(s.ctx, outside, s.record, s.terrain());
    // Outside the band nothing runs: stun stays 0 and the phase stays Setup.
    EXPECT_EQ(outside.stun, 0);
    EXPECT_EQ(phase_of<recoil_gun::Phase>(outside), recoil_gun::Phase::Setup);

    auto slot = placed_at(100, 100);
    // With flags 0 there is no wait, so the set-up goes straight to Charging and plays one sound.
    s.record.flags = 0;
    gun->update(s.ctx, slot, s.record, s.terrain());
    EXPECT_EQ(phase_of<recoil_gun::Phase>(slot), recoil_gun::Phase::Charging) << "no wait: charging from the set-up";
    EXPECT_EQ(s.ctx.sounds().size(), 1u);
    int shells = 0;
    // Capped at 200 updates and stopped at Waiting. Combat objects are cleared after each update,
    // so each count is that update's new shells.
    for (int n = 0; n < 200 && phase_of<recoil_gun::Phase>(slot) != recoil_gun::Phase::Waiting; ++n) {
        gun->update(s.ctx, slot, s.record, s.terrain());
        shells += static_cast<int>(s.ctx.combat_objects().size());
        if (!s.ctx.combat_objects().empty()) {
            auto const& shell = s.ctx.combat_objects()[0];
            EXPECT_EQ(shell.impact_kind, combat::ImpactKind::Explosion);
            EXPECT_EQ(shell.break_effect.effect_kind, combat::BreakKind::Explosion);
            // Each shell flies left at -3.0 in 16.16 and explodes both on impact and on breaking.
            EXPECT_EQ(shell.vx, -3 * 65536);
        }
        s.ctx.combat_objects().clear();
    }
    EXPECT_EQ(shells, 3) << "shots + 1";
    // After the volley the recoil has been undone and x is back at 100.
    EXPECT_EQ(slot.x, 100) << "slid back home";
}

TEST(Round7RecoilGun, ARefusedShellIsSilentButStillKicks)
{
    Scene s;
    auto const gun = make_recoil_gun(loaded(load_recoil_gun_params(fixture::default_fixture())));
    auto slot = placed_at(100, 100);
    set_phase(slot, recoil_gun::Phase::Firing);
    // A countdown of 0 makes this update fire. With the list full the shell is refused, yet the
    // kick still moves x from 100 to 106, with no sound.
    edit_state<recoil_gun::State>(slot, [](auto& st) { st.countdown = 0; });
    s.fill_hostile_objects(8);
    gun->update(s.ctx, slot, s.record, s.terrain());
    EXPECT_EQ(phase_of<recoil_gun::Phase>(slot), recoil_gun::Phase::Recoil);
    EXPECT_EQ(slot.x, 106);
    EXPECT_TRUE(s.ctx.sounds().empty());
}

TEST(Round7RecoilGun, DefeatedItIsThrownAndExplodesWhereItLands)
{
    Scene s;
    auto const gun = make_recoil_gun(loaded(load_recoil_gun_params(fixture::default_fixture())));
    auto slot = placed_at(100, 100);
    set_phase(slot, recoil_gun::Phase::Defeated);
    gun->update(s.ctx, slot, s.record, s.terrain());
    EXPECT_EQ(phase_of<recoil_gun::Phase>(slot), recoil_gun::Phase::Thrown);
    // Thrown upward: the integer part of vy is -4.
    EXPECT_EQ(slot.vy >> 16, -4);
    // Six updates to Falling, for a fall delay of 6.
    EXPECT_EQ(s.until(*gun, slot, recoil_gun::Phase::Falling), 6) << "fall delay 6";
    // Placed on the floor at y 200, the next update ends the gun as defeated.
    slot.y = 200;
    gun->update(s.ctx, slot, s.record, s.terrain());
    EXPECT_EQ(slot.state, STATE_DEFEATED);
}

} // namespace
} // namespace quillon::enemies::types::round7
