/*
 * Tests the round 1 boss: load_boss1 reading its parameters from the fixture and stopping at the
 * first read past a cut image, and the hit class for each phase and hit mode. Fight places a
 * Boss1Handler on flat ground in the enemy harness and ticks it by hand. After each tick the tests
 * inspect the slot's phase, position, frame and box, and the signals, sounds, requests and spawned
 * objects of that tick. A test either calls enter first or sets the phase directly, then changes
 * the player's view to steer the boss's choices.
 */
#include "bosses/round1/boss1.h"

#include "../enemies/harness.h"
#include "bosses/factory.h"
#include "fixture/boss1_data.h"
#include "fixture/default_fixture.h"
#include "fixture/variant.h"
#include "sound_ids/sound_ids.h"
#include "support/signals.h"

#include <gtest/gtest.h>

namespace quillon::bosses::boss1_cases {
namespace {

using enemies::EnemySlot;
namespace data = fixture::boss1_data;
namespace palette = game_types::palette;
namespace signal = game_types::signal;
using Phase = Boss1Phase;
using HitMode = Boss1HitMode;

// Every test relies on the fixture loading; a failed load is reported as a test failure.
Boss1 fixture_boss1()
{
    auto loaded = load_boss1(fixture::default_fixture());
    EXPECT_TRUE(loaded) << loaded.error();
    return *loaded;
}

// The sound byte in the given row of the fixture's Effect table, which the loaded sound ids are
// compared with.
std::uint8_t effect_row(std::uint8_t row)
{
    return *sound_ids::sound_row_byte(fixture::default_fixture(), sound_ids::SoundTable::Effect, row);
}

TEST(Boss1Loader, ReadsTheFixture)
{
    auto const b = fixture_boss1();
    EXPECT_EQ(b.frames[0], data::FIRST_FRAME);
    EXPECT_EQ(b.frames[9], data::FIRST_FRAME + 9);
    // A negative x operand counts by its size only; the others keep their sign.
    EXPECT_EQ(b.parts[0], (Boss1Part { 16, -24, 12, 10, data::FIRST_FRAME + 5, 3, true }));
    EXPECT_EQ(b.parts[1], (Boss1Part { 20, -8, 16, 12, data::FIRST_FRAME + 7, 3, false }));
    EXPECT_EQ(b.debris_offsets[0], std::make_pair(-128, 127));
    EXPECT_EQ(b.debris_y, -16);
    EXPECT_EQ(b.charge_speed, -0x20000);
    EXPECT_EQ(b.charge_accel, -0x2000);
    EXPECT_EQ(b.charge_max_speed, 0x60000);
    EXPECT_EQ(b.health_palette.palettes.size(), 16u);
    EXPECT_EQ(b.explode_mask, 128);
    EXPECT_EQ(b.attack_a_sound, effect_row(data::ATTACK_A_ROW));
    EXPECT_EQ(b.explosion_sound, effect_row(data::EXPLOSION_ROW));
    EXPECT_EQ(
        b.defeat_sound,
        *sound_ids::sound_row_byte(fixture::default_fixture(), sound_ids::SoundTable::Voice, data::DEFEAT_VOICE_ROW));
    EXPECT_EQ(b.fade_sound, data::FADE_SOUND);
    auto const again = fixture_boss1(); // the loader keeps nothing of its own
    EXPECT_EQ(again.parts, b.parts);
    EXPECT_EQ(again.health_palette.palettes, b.health_palette.palettes);
    EXPECT_EQ(again.reaction_table, b.reaction_table);
}

TEST(Boss1Loader, StopsAtTheFirstFailedRead)
{
    struct Case {
        std::size_t size;
        char const* message;
    };
    // Each size cuts the image so that one particular read fails. The error names the read's width
    // and its address in lower-case hex, and the round lookup passes the same message through.
    for (auto const& c :
         { Case { 0x2A504, "truncated ROM word at $02a504" }, Case { 0x2A897, "truncated ROM byte at $02a897" },
           Case { 0x344F0, "truncated ROM byte at $0344f0" }, Case { 0x362DB, "truncated ROM byte at $0362db" } }) {
        auto const loaded = load_boss1(fixture::Variant {}.cut(c.size));
        ASSERT_FALSE(loaded) << c.message;
        EXPECT_EQ(loaded.error(), c.message);
        EXPECT_EQ(boss_handler_for_round(fixture::Variant {}.cut(c.size), { 1, 3, 1 }, 0).error(), c.message);
    }
}

TEST(Boss1Handler, NameAndHitClasses)
{
    Boss1Handler const boss(fixture_boss1());
    // The address in the name is fixed by the loaded data.
    EXPECT_EQ(boss.name(), "Boss1 $2A518");
    EXPECT_EQ(boss.screen_attack_damage(256, 1), 8);
    struct Case {
        Phase phase;
        HitMode hit_mode;
        std::uint8_t pending;
        std::uint8_t power;
        std::uint8_t expected;
    };
    auto constexpr none = enemies::HIT_NONE;
    // A pending hit or the Recoil and Guard phases give 0 here. Walk with power 8 gives 3 even in
    // Immune mode, while with power 2 the class follows the hit mode.
    for (auto const& c :
         { Case { Phase::Walk, HitMode::Immune, none, 8, 3 }, Case { Phase::Recoil, HitMode::Immune, none, 8, 0 },
           Case { Phase::Charge, HitMode::Guarded, none, 8, 2 },
           Case { Phase::Walk, HitMode::Immune, enemies::HIT_HURT, 8, 0 },
           Case { Phase::Walk, HitMode::Guarded, none, 2, 2 }, Case { Phase::AttackA, HitMode::Open, none, 2, 3 },
           Case { Phase::AttackA, HitMode::Open, enemies::HIT_DEFEATED, 2, 0 },
           Case { Phase::Guard, HitMode::Immune, none, 2, 0 } }) {
        EnemySlot slot;
        set_phase(slot, c.phase);
        slot.pending_hit = c.pending;
        slot.type_state.start(Boss1State { .hit_mode = c.hit_mode });
        EXPECT_EQ(boss.hit_class(slot, 256, c.power), c.expected)
            << int(c.phase) << " " << int(c.hit_mode) << " " << int(c.power);
    }
}

// The boss on open ground with boxes for its frames and the player's body.
struct Fight {
    enemies::test::Harness h;
    // Terrain code 0 everywhere, so no part of the ground stops the boss.
    enemies::test::UniformMap terrain { 0 };
    Boss1Handler boss { fixture_boss1() };
    EnemySlot slot;
    combat::SpawnRecord record;

    // Gives all ten boss frames the same 16-wide, 16-high box header, and mapping 1 a narrower
    // one. Debris uses mapping 77, which the defeat test looks for. The boss and player start at
    // the same y, with the player at x 20.
    Fight()
    {
        rom::SpriteMapping box;
        box.header = { 0, 0xF0, 16, 16 };
        for (std::uint16_t i = 0; i < 10; ++i)
            h.mappings[static_cast<std::uint16_t>(data::FIRST_FRAME + i)] = box;
        box.header = { 0, 0xF0, 8, 16 };
        h.mappings[1] = box;
        h.tables.debris_frames = { 77 };
        h.dispatching_on_layer(0);
        slot.state = enemies::STATE_ACTIVE;
        slot.y = 200;
        h.view().player_y = 200;
        h.view().player_x = 20;
    }
    // Signals and sounds are cleared first, so that each test sees only this tick's output. age is
    // bumped after the handler runs, so it counts the ticks done.
    void tick()
    {
        h.ctx.signals().clear();
        h.sounds.clear();
        // Once the slot is defeated, only update_defeated runs.
        if (slot.state == enemies::STATE_DEFEATED)
            boss.update_defeated(h.ctx, slot, record, terrain);
        else
            boss.update(h.ctx, slot, record, terrain);
        ++slot.age;
    }
    // Through the entrance into the walk, the boss at camera x + 240.
    void enter()
    {
        // The age limit stops a boss that never reaches Walk from looping forever.
        while (phase() != Phase::Walk && slot.age < 100)
            tick();
    }
    Phase phase() const { return phase_of<Phase>(slot); }
    // Type state is read, changed and restarted as a whole. Tests set 100 to keep the guard's
    // patience from running out during the checks.
    void set_counter(std::int32_t counter)
    {
        auto state = slot.type_state.read<Boss1State>();
        state.counter = counter;
        slot.type_state.start(state);
    }
    // What an attack other than the screen attack would do to it now.
    std::uint8_t hit_class() const { return Boss1Handler::hit_class_from_mode(slot); }
    // How many signals of Kind the last tick emitted.
    template <class Kind>
    std::size_t count() const
    {
        return test::of_kind<Kind>(h.ctx.signals()).size();
    }
};

TEST(Boss1Fight, EntranceThenWalkSteps)
{
    Fight f;
    // The first tick sets up the entrance: health 8, x 240, the first frame, and one request to
    // keep the player in view.
    f.tick();
    EXPECT_EQ(f.phase(), Phase::Enter);
    EXPECT_EQ(f.slot.health, 8);
    EXPECT_EQ(f.slot.x, 240);
    EXPECT_EQ(f.slot.box_id, data::FIRST_FRAME);
    EXPECT_EQ(f.count<signal::KeepPlayerInView>(), 1u);
    // Ten ticks of the first countdown, then three more counted on every fourth age.
    while (f.slot.age < 12)
        f.tick();
    EXPECT_EQ(f.phase(), Phase::EnterCount);
    EXPECT_EQ(f.h.ctx.requests().player_effect(), 6);
    // Age 24 is still counting; the tick after it enters the walk.
    while (f.slot.age < 24)
        f.tick();
    EXPECT_EQ(f.phase(), Phase::EnterCount);
    f.tick();
    EXPECT_EQ(f.phase(), Phase::Walk);
    // A step of 4 pixels toward the player every 8 ticks, through frames 1, 2 ...
    for (int i = 0; i < 7; ++i)
        f.tick();
    EXPECT_EQ(f.slot.x, 240);
    f.tick();
    EXPECT_EQ(f.slot.x, 236);
    EXPECT_EQ(f.slot.box_id, data::FIRST_FRAME + 1);
    EXPECT_EQ(f.hit_class(), 2); // guarded
    ASSERT_TRUE(f.slot.explicit_box);
    EXPECT_EQ(f.slot.explicit_box->half_w, 20) << "grown by the box growth";
}

TEST(Boss1Fight, ReactionsChooseAttacksOrGuard)
{
    struct Case {
        std::uint64_t anim;
        Phase phase;
    };
    for (auto const& c : { Case { data::ANIM_ATTACK_A, Phase::AttackA }, Case { data::ANIM_ATTACK_B, Phase::AttackB },
                           Case { 3, Phase::Guard }, Case { 56, Phase::Guard } }) {
        // The player is 20 pixels to the boss's left. The first tick notices that the player is
        // near, and the second picks a reaction by the player's animation id.
        Fight f;
        f.enter();
        f.h.view().player_x = f.slot.x - 20;
        f.h.view().player_anim = c.anim;
        f.tick(); // near
        f.tick();
        EXPECT_EQ(f.phase(), c.phase) << c.anim;
    }
    // Attack A: its sound on leaving sub-step 0, its frames, then back to the guard when near.
    Fight f;
    f.enter();
    f.h.view().player_x = f.slot.x - 20;
    f.h.view().player_anim = data::ANIM_ATTACK_A;
    f.tick();
    f.tick();
    ASSERT_EQ(f.phase(), Phase::AttackA);
    std::vector<std::uint16_t> boxes;
    std::vector<std::uint8_t> sounds;
    // Collects the frame and sounds of every tick until the boss is back in Guard; age 200 bounds
    // the loop.
    while (f.phase() != Phase::Guard && f.slot.age < 200) {
        f.tick();
        boxes.push_back(f.slot.box_id);
        sounds.insert(sounds.end(), f.h.sounds.begin(), f.h.sounds.end());
    }
    EXPECT_EQ(sounds, std::vector<std::uint8_t> { effect_row(data::ATTACK_A_ROW) });
    EXPECT_EQ(boxes.front(), data::FIRST_FRAME + 4);
    EXPECT_EQ(boxes.back(), data::FIRST_FRAME);
    // 6 ticks of wait, then 4, 4 + 2 and 4 ticks of the sub-steps.
    EXPECT_EQ(boxes.size(), 6u + 4 + 6 + 4);
    EXPECT_EQ(boxes[6], data::FIRST_FRAME + 5);
}

TEST(Boss1Fight, GuardBoxesAndPatience)
{
    // The guard's hit mode by the player's animation and facing; ids past the attack table count as no opening.
    struct Case {
        std::uint64_t anim;
        std::uint8_t player_facing;
        std::uint64_t limit;
        std::uint8_t hit_class; // 2 guarded, 3 open, 0 nothing lands
    };
    // Animation 45 is past a limit of 40 and gives no opening. Raising the limit to 100 makes 80 a
    // guarded hit, and animation 3 is open only when the player faces 1.
    for (auto const& c : { Case { 3, 0, 40, 2 }, Case { 29, 0, 40, 3 }, Case { 3, 1, 40, 3 }, Case { 45, 0, 40, 0 },
                           Case { 80, 0, 100, 2 } }) {
        Fight f;
        // A separate handler is built with the changed limit, and update is called on it directly;
        // f.tick would use the unchanged one.
        auto params = f.boss.params();
        params.guard_animation_limit = c.limit;
        Boss1Handler const boss(params);
        f.enter();
        set_phase(f.slot, Phase::Guard);
        f.slot.facing_left = 0;
        f.set_counter(100);
        f.h.view().player_anim = c.anim;
        f.h.view().player_facing = c.player_facing;
        boss.update(f.h.ctx, f.slot, f.record, f.terrain);
        EXPECT_EQ(f.phase(), Phase::Guard);
        EXPECT_EQ(f.hit_class(), c.hit_class) << c.anim;
        EXPECT_EQ(f.slot.explicit_box.has_value(), c.hit_class != 0) << c.anim;
    }
    // Entered from the near phase with nothing to answer, the boss strikes after its patience runs out.
    Fight f;
    f.enter();
    f.h.view().player_x = f.slot.x - 20;
    f.h.view().player_anim = 3;
    f.tick();
    f.tick();
    ASSERT_EQ(f.phase(), Phase::Guard);
    // 19 ticks in Guard after the entry, then the 20th tick strikes.
    for (int i = 1; i < 20; ++i)
        f.tick();
    EXPECT_EQ(f.phase(), Phase::Guard);
    f.tick();
    EXPECT_EQ(f.phase(), Phase::AttackA);
}

TEST(Boss1Fight, WithoutAnAnimationTheBossReadsThePlayer)
{
    struct Case {
        std::int32_t player_y;
        std::optional<enemies::AttackPoint> attack;
        Phase phase;
    };
    // 16 (above the boss) answers with attack B, 5 (an attack point near the player) with attack A, 1 with nothing.
    for (auto const& c : { Case { 150, std::nullopt, Phase::AttackB }, Case { 200, std::nullopt, Phase::Guard },
                           Case { 200, enemies::AttackPoint { 30, 150, 0 }, Phase::AttackA },
                           Case { 200, enemies::AttackPoint { 30, 150, 1 }, Phase::Guard },
                           Case { 200, enemies::AttackPoint { 71, 150, 0 }, Phase::Guard } }) {
        Fight f;
        f.enter();
        f.h.view().player_x = f.slot.x - 20;
        f.h.view().player_y = c.player_y;
        if (c.attack) {
            auto point = *c.attack;
            // The attack point is moved by the player's offset from the listed position. The first
            // point then sits on the player and the last sits 41 pixels to the right.
            point.x += f.h.ctx.view().player_x - 30;
            point.y += c.player_y - 200;
            f.h.view().player_attacks = { point };
        }
        f.tick();
        f.tick();
        EXPECT_EQ(f.phase(), c.phase) << c.player_y;
    }
}

TEST(Boss1Fight, TouchingTheBodyHurtsOnce)
{
    Fight f;
    f.enter();
    f.h.view().player_x = f.slot.x;
    // An 8-wide box centred on the boss, reaching 16 above its y.
    f.h.view().player_box = combat::HitBox { f.slot.x, f.slot.y - 16, 8, 16 };
    f.tick();
    EXPECT_EQ(f.h.ctx.requests().forced_contact(), (1) != 0);
    EXPECT_EQ(f.h.ctx.requests().forced_contact_damage(), f.boss.params().body_contact_damage);
    // The requests are cleared by hand, since tick resets only signals and sounds.
    f.h.drive().requests() = {};
    f.h.view().player_box->x += 32; // edges that only meet do not touch
    f.tick();
    EXPECT_EQ(f.h.ctx.requests().forced_contact(), (0) != 0);
}

TEST(Boss1Fight, HurtRecoilStepsAndCharges)
{
    Fight f;
    f.enter();
    f.h.view().player_x = 100;
    f.slot.pending_hit = enemies::HIT_HURT;
    // A pending hurt turns the next tick into Recoil.
    f.tick();
    EXPECT_EQ(f.phase(), Phase::Recoil);
    f.tick(); // the hold ends: the recoil frame and the flash start
    EXPECT_EQ(f.slot.box_id, data::FIRST_FRAME + 8);
    EXPECT_EQ(f.slot.facing_left, 0);
    f.tick();
    ASSERT_GE(f.h.ctx.signals().size(), 2u);
    // The flash is taken to be the tick's second signal; std::get throws if that signal is not a
    // palette one.
    auto const* flash = std::get_if<palette::SetLine>(&std::get<signal::Palette>(f.h.ctx.signals()[1]).op);
    ASSERT_TRUE(flash);
    EXPECT_EQ(flash->colours, f.boss.params().flash_palette);
    // Recoil frames, then the steps 0..3 away from nothing but its facing, then the charge.
    std::vector<std::int32_t> xs;
    while (f.phase() == Phase::Recoil && f.slot.age < 200) {
        f.tick();
        xs.push_back(f.slot.x);
    }
    ASSERT_EQ(f.phase(), Phase::Charge);
    EXPECT_EQ(f.h.sounds, std::vector<std::uint8_t> { effect_row(data::CHARGE_ROW) });
    EXPECT_EQ(xs.back(), 240 + 3 * 8); // backing away from the player
    // The charge starts at the loaded charge speed and acceleration.
    EXPECT_EQ(f.slot.vx, -0x20000);    // toward the player on the left
    EXPECT_EQ(f.slot.ax, -0x2000);
    EXPECT_EQ(f.slot.box_id, data::FIRST_FRAME + 9);
    // Too fast: capped, the acceleration dropped.
    f.slot.vx = 0x70000;
    f.tick();
    EXPECT_EQ(f.slot.vx, 0x60000);
    EXPECT_EQ(f.slot.ax, 0);
    // Facing right it stops 16 pixels left of the camera.
    f.slot.x = -15;
    f.tick();
    EXPECT_EQ(f.phase(), Phase::Charge);
    // At x -16 the charge ends, the boss walks again and its speed drops to 0.
    f.slot.x = -16;
    f.tick();
    EXPECT_EQ(f.phase(), Phase::Walk);
    EXPECT_EQ(f.slot.vx, 0);
}

TEST(Boss1Fight, RecoilPushesASwingingPlayerUnlessAWallIsBehind)
{
    // Terrain code 0 and code 1 are both tried; whether each blocks the push is looked up in
    // LAYER0_SOLID_CODES.
    for (std::uint8_t code : { std::uint8_t { 0 }, std::uint8_t { 1 } }) {
        Fight f;
        f.terrain = enemies::test::UniformMap { code };
        f.enter();
        f.h.view().player_x = 100;
        f.slot.pending_hit = enemies::HIT_HURT;
        f.tick();
        f.tick();
        f.h.view().player_anim = data::ANIM_ATTACK_A;
        // On the third tick of recoil the player swings attack A; unless the ground is solid, one
        // push of -2 follows.
        f.tick();
        bool const solid = assets::LAYER0_SOLID_CODES.contains(code);
        EXPECT_EQ(f.count<signal::PushPlayer>(), solid ? 0u : 1u) << int(code);
        if (!solid) {
            EXPECT_EQ(f.h.ctx.signals().back(), game_types::GameSignal { signal::PushPlayer { -2 } });
        }
    }
}

TEST(Boss1Fight, DefeatExplodesWhitensFadesAndClearsOnce)
{
    Fight f;
    f.enter();
    f.h.view().player_x = 100;
    f.slot.pending_hit = enemies::HIT_DEFEATED;
    // The defeat goes through the earlier phases first, so the loop waits for Explode with age 300
    // as a bound.
    while (f.phase() != Phase::Explode && f.slot.age < 300)
        f.tick();
    ASSERT_EQ(f.phase(), Phase::Explode);
    auto const explode_start = f.slot.age;
    auto const ambient_before = f.h.ambient.size();
    while (f.phase() == Phase::Explode)
        f.tick();
    // The explosion lasts exactly 128 ticks.
    EXPECT_EQ(f.slot.age - explode_start, 128u);
    // Debris every 4 ticks (two puffs) and a blast every 30 (two more).
    EXPECT_EQ(f.h.ambient.size() - ambient_before, 2u * 32 + 2 * 4);
    EXPECT_EQ(f.h.ambient.back().mapping, 77);
    std::size_t whitening = 0, fades = 0, clears = 0, ticks = 0;
    // After the explosion, the loop counts whitening steps, fades and stage clears until the slot
    // is no longer live, with 1000 ticks as a bound.
    while (f.slot.live() && ticks++ < 1000) {
        f.tick();
        clears += test::of_kind<signal::StageClear>(f.h.ctx.signals()).size();
        whitening += test::ops_of_kind<palette::Whiten>(f.h.ctx.signals()).size();
        for (auto const& fade : test::ops_of_kind<palette::FadeTo>(f.h.ctx.signals())) {
            ++fades;
            EXPECT_EQ(fade.line, 2);
        }
    }
    EXPECT_EQ(whitening, 2u * 16); // lines 1 and 2, sixteen steps
    EXPECT_EQ(fades, 16u);
    EXPECT_EQ(clears, 1u);
    EXPECT_EQ(f.slot.state, enemies::STATE_DEFEATED);
    EXPECT_EQ(f.slot.box_id, 0);
}

TEST(Boss1Fight, BothStrikePartsCanHitInOneTick)
{
    Fight f;
    auto params = f.boss.params();
    // Both strike parts share one frame, so one frame can start both strikes.
    params.parts[1].box_id = params.parts[0].box_id;
    Boss1Handler const boss(params);
    f.enter();
    // A counter of 100 keeps the guard from striking on its own during the two updates.
    set_phase(f.slot, Phase::Guard); // no phase step moves the boss or changes its frame
    f.set_counter(100);
    f.slot.box_id = params.parts[0].box_id;
    f.slot.facing_left = 1;
    f.h.view().player_x = f.slot.x + 18;
    f.h.view().player_y = f.slot.y;
    boss.update(f.h.ctx, f.slot, f.record, f.terrain);
    // Each strike that reaches the player adds one object, with power 3.
    ASSERT_EQ(f.h.objects.size(), 2u);
    EXPECT_EQ(f.h.objects[0].power, 3);
    // Facing the other way, the strikes reach the other side.
    f.h.objects.clear();
    f.slot.facing_left = 0;
    boss.update(f.h.ctx, f.slot, f.record, f.terrain);
    EXPECT_TRUE(f.h.objects.empty());
}

} // namespace
} // namespace quillon::bosses::boss1_cases
