/*
 * Drives the boss through each attack sub-state in the Fight arena and checks what each attack
 * leaves behind: velocities, box ids, spawned objects, sounds, signals and the sub-state that
 * follows. Each test enters an attack with into_attack, places the player to the boss's left, then
 * ticks with until or a bounded loop, taking snapshots along the way. owned(true) gives the
 * one-update effect objects and owned(false) the longer-lived shots and guards. forget empties the
 * gathered sounds and signals, so later counts see only what came after it.
 */
#include "boss7_fight.h"

#include "fixture/variant.h"

namespace quillon::bosses::boss7_attacks_cases {
namespace {

using namespace boss7_test;

// Reduces a tick's objects to their mapping ids in list order, so one tick's effect objects
// compare as a single vector; no objects gives an empty vector.
std::vector<std::uint16_t> mappings(std::vector<combat::CombatObject> const& objects)
{
    std::vector<std::uint16_t> out;
    for (auto const& o : objects)
        out.push_back(o.mapping);
    return out;
}

// Counts the harness's ambient entries of one kind; the tests use it for afterimages and rebound
// trails.
std::size_t ambient_of_kind(Fight const& f, combat::AmbientKind kind)
{
    return static_cast<std::size_t>(
        std::count_if(f.h.ambient.begin(), f.h.ambient.end(), [&](auto const& a) { return a.kind == kind; }));
}

TEST(Boss7Attacks, WalkStrikeAndItsBlinkingStrikeEffect)
{
    Fight f;
    f.into_attack(at::WALK_STRIKE, data::WALK * 4);
    f.raise(&Boss7Flags::variant);
    // At 40 pixels the player is out of reach, so after five ticks the walk has not moved past its
    // pose.
    f.player(f.slot.x - 40);
    f.ticks_for(5);
    EXPECT_TRUE(f.has(&Boss7Flags::restart_animation)) << "the walk holds its pose until the player is within reach";
    // At 20 pixels the strike can start; the loop below ticks until an effect begins, capped at
    // 5000 ticks.
    f.player(f.slot.x - 20);
    std::vector<std::int32_t> lunge;
    while (f.effect_kind() == Boss7Effect::None && f.ticks < 5000) {
        f.tick();
        lunge.push_back(f.slot.vx);
    }
    EXPECT_EQ(f.slot.box_id, data::box(data::F_STRIKE));
    // The effect origin lies 20 pixels to the left, the side the player is on.
    EXPECT_EQ(f.state().effect_x, f.slot.x - 20) << "in front of a boss facing left";
    // The blade shows on even ticks, the tick after names what it showed; then the burst.
    // The effect's first tick ran in the tick that started it.
    std::vector<std::vector<std::uint16_t>> shown { mappings(f.owned(true)) };
    // Clears what the approach produced, so the burst sound is counted only from the strike
    // effect.
    f.forget();
    std::vector<std::int32_t> lunge_speeds;
    // shown already holds one snapshot, so 24 more ticks run before the kind leaves Strike, which
    // gives the 25 expected below; 100 caps a runaway effect.
    while (f.effect_kind() == Boss7Effect::Strike && shown.size() < 100) {
        f.tick();
        shown.push_back(mappings(f.owned(true)));
        // Speeds are kept only while the lunge box shows, so the lunge can be checked apart from
        // the walk.
        if (f.slot.box_id == data::box(data::F_LUNGE))
            lunge_speeds.push_back(f.slot.vx);
    }
    auto const b = [](std::uint8_t n) { return data::box(n); };
    ASSERT_GE(shown.size(), 6u);
    EXPECT_EQ(shown[0], std::vector<std::uint16_t> { b(40) });
    EXPECT_EQ(shown[1], std::vector<std::uint16_t> { 0 });
    EXPECT_EQ(shown[2], std::vector<std::uint16_t> { b(41) });
    EXPECT_EQ(shown[3], std::vector<std::uint16_t> { 0 });
    // From here the burst objects pile up one a tick alongside the origin.
    EXPECT_EQ(shown[4], (std::vector<std::uint16_t> { b(42), b(42) })) << "at the origin and the first burst point";
    EXPECT_EQ(shown[5], (std::vector<std::uint16_t> { b(42), b(42), b(42) }));
    EXPECT_EQ(shown.size(), 4u + 4 + 16 + 1) << "the burst runs once more past each of the 16 points";
    EXPECT_EQ(f.count_sound(f.table_sound(data::BURST_SOUND)), 1u);
    auto const objects = f.owned(true);
    EXPECT_TRUE(objects.empty()) << "each effect object lives one update";
    // The lunge: on at countdown 5 of its frame, off at 2, away from the side it faces.
    ASSERT_FALSE(lunge_speeds.empty());
    // The lunge reached its full speed on at least one tick and had stopped by the last.
    EXPECT_NE(std::find(lunge_speeds.begin(), lunge_speeds.end(), f.p.lunge_speed), lunge_speeds.end());
    EXPECT_EQ(lunge_speeds.back(), 0);
    // Within 100 more ticks the sub-state must become JUMP.
    ASSERT_TRUE(f.until([&] { return f.sub_state() == at::JUMP; }, 100)) << "the walk ends in a jump";
}

TEST(Boss7Attacks, LaunchThenJumpOrDashByTheRandomWord)
{
    // The random word picks the follow-up by its low bit: 2 is even and leads to JUMP, 3 is odd
    // and leads to the dash.
    for (std::uint16_t random : { 2, 3 }) {
        Fight f;
        f.into_attack(at::LAUNCH_OR_ANTI_AIR, data::LAUNCH * 4);
        f.player(f.slot.x - 100);
        f.h.random.set_word(random);
        // Ticks until the first long-lived boss object appears, at most 50 ticks.
        ASSERT_TRUE(f.until([&] { return !f.owned(false).empty(); }, 50));
        auto const shots = f.owned(false);
        // launch_count is 1 in the fixture, so one launch throws two shots.
        ASSERT_EQ(shots.size(), 2u) << "launch_count + 1";
        EXPECT_EQ(f.count_sound(f.table_sound(data::LAUNCH_SOUND)), 1u);
        // Rows 1 then 0, thrown toward the player on the left.
        auto const& row1 = f.p.launch_table[1];
        EXPECT_EQ(shots[0].x, f.slot.x + row1.x);
        EXPECT_EQ(shots[0].y, f.slot.y + row1.y);
        // Each table speed is negated because the throw goes toward the player on the left.
        EXPECT_EQ(shots[0].vx, -row1.speed_x);
        EXPECT_EQ(shots[0].vy, row1.speed_y);
        EXPECT_EQ(shots[0].mapping, f.p.launch_mappings[1][0]);
        EXPECT_EQ(shots[0].flip, 1);
        EXPECT_EQ(shots[1].vx, -f.p.launch_table[0].speed_x);
        EXPECT_EQ(shots[0].power, f.p.spread_object_param);
        // Waits for the launch sub-state to end before checking which follow-up the word chose.
        ASSERT_TRUE(f.until([&] { return f.sub_state() != at::LAUNCH_OR_ANTI_AIR; }, 50));
        if (random % 2 == 0) {
            EXPECT_EQ(f.sub_state(), at::JUMP);
            EXPECT_FALSE(f.has(&Boss7Flags::variant));
        } else {
            EXPECT_EQ(f.sub_state(), at::DASH_OR_COUNTER);
            EXPECT_TRUE(f.has(&Boss7Flags::variant)) << "the dash starts with its wind-up";
        }
    }
}

TEST(Boss7Attacks, DashBrakesNearThePlayerAndFlickers)
{
    Fight f;
    f.into_attack(at::DASH_OR_COUNTER, data::DASH_WINDUP * 4);
    // The variant flag set here is the wind-up; the dash proper begins when the boss clears it.
    f.raise(&Boss7Flags::variant);
    f.player(f.slot.x - 150);
    ASSERT_TRUE(f.until([&] { return !f.has(&Boss7Flags::variant); }, 50));
    EXPECT_EQ(f.count_sound(f.row_sound(data::DASH_WINDUP_ROW)), 1u);
    // The dash starts at full speed toward the player on the left.
    EXPECT_EQ(f.slot.vx, -f.p.dash_speed);
    std::vector<std::uint16_t> boxes;
    bool braked = false;
    // Records the box each tick until the boss leaves Attack, at most 400 ticks.
    while (f.phase() == Phase::Attack && boxes.size() < 400) {
        f.tick();
        boxes.push_back(f.slot.box_id);
        // Braking is seen as ax equal to dash_brake; the player must then be inside the brake
        // distance, with 8 pixels of slack for the tick the check falls on.
        if (f.slot.ax == f.p.dash_brake) {
            braked = true;
            EXPECT_LT(std::abs(f.h.ctx.view().player_x - f.slot.x), f.p.dash_brake_distance + 8);
        }
    }
    EXPECT_TRUE(braked);
    EXPECT_EQ(f.phase(), Phase::Idle);
    EXPECT_EQ(f.slot.vx, 0);
    // Slowed below a pixel a tick, the end pose shows as the dash box on odd fractions only.
    auto const flickers = std::count(boxes.begin(), boxes.end(), data::box(data::F_DASH));
    auto const blanks = std::count(boxes.begin(), boxes.end(), 0);
    EXPECT_GT(flickers, 0);
    EXPECT_GT(blanks, 0);
    EXPECT_EQ(std::count(boxes.begin(), boxes.end(), data::box(data::F_DASH_END)), 0);
}

TEST(Boss7Attacks, JumpHopAndSpread)
{
    Fight f;
    f.into_attack(at::JUMP, data::JUMP * 4);
    f.player(f.slot.x - 100);
    // Ticks until the boss is rising, at most 20 ticks.
    ASSERT_TRUE(f.until([&] { return f.slot.vy < 0; }, 20));
    EXPECT_EQ(f.slot.vx, -f.p.jump_speed_x) << "toward the player on the left";
    EXPECT_TRUE(f.sounds.empty()) << "the jump sound index lies outside the sound list";
    // The hop follows with its own horizontal speed, still toward the left.
    ASSERT_TRUE(f.until([&] { return f.slot.vx == -f.p.hop_speed_x; }, 20)) << "the hop";
    ASSERT_TRUE(f.until([&] { return !f.owned(false).empty(); }, 20));
    auto const shots = f.owned(false);
    // spread_count is 2, so three shots are thrown, the last from row 0.
    ASSERT_EQ(shots.size(), 3u) << "spread_count + 1, rows 2, 1, 0";
    EXPECT_EQ(f.count_sound(f.table_sound(data::SPREAD_SOUND)), 1u);
    auto const vector = [&](std::size_t i) { return f.p.direction_table[i]; };
    // Row 0: direction 0 as (u, -v); row 1: direction 8 with bit 6, mirrored (-u, v); both turned toward the left.
    EXPECT_EQ(shots[2].vx, -vector(0).x * 16);
    EXPECT_EQ(shots[2].vy, -vector(0).y * 16);
    EXPECT_EQ(shots[1].vx, vector(8).x * 16);
    EXPECT_EQ(shots[1].vy, vector(8).y * 16);
    EXPECT_EQ(shots[0].mapping, f.p.spread_mappings[2][0]);
    // The jump lands within 400 ticks, and the boss ends on the floor.
    ASSERT_TRUE(f.until([&] { return f.phase() == Phase::Idle; }, 400)) << "lands, then idles";
    EXPECT_EQ(f.slot.y, FLOOR);
}

TEST(Boss7Attacks, ROMShiftsAreMaskedAndNegativeCountsThrowNothing)
{
    // Row 0's shift byte of 33 shifts by 1; the launch count $FF launches nothing.
    auto const record = *load_boss7(fixture::Variant {}.byte(0x1EA7F, 33).byte(0x33425, 0xFF));
    // f and g share the patched record: f checks the shift, g the launch count.
    Fight f(record);
    f.into_attack(at::JUMP, data::JUMP * 4);
    f.player(f.slot.x - 100);
    ASSERT_TRUE(f.until([&] { return !f.owned(false).empty(); }, 40));
    auto const shots = f.owned(false);
    ASSERT_EQ(shots.size(), 3u);
    // With the shift of 1, row 0's speeds are double the unpatched 16-times scale.
    EXPECT_EQ(shots[2].vx, -f.p.direction_table[0].x * 16 * 2);
    EXPECT_EQ(shots[2].vy, -f.p.direction_table[0].y * 16 * 2);

    Fight g(record);
    g.into_attack(at::LAUNCH_OR_ANTI_AIR, data::LAUNCH * 4);
    g.player(g.slot.x - 100);
    ASSERT_TRUE(g.until([&] { return g.sub_state() != at::LAUNCH_OR_ANTI_AIR; }, 50));
    EXPECT_TRUE(g.owned(false).empty());
    // With nothing launched, the launch sound still plays once.
    EXPECT_EQ(g.count_sound(g.table_sound(data::LAUNCH_SOUND)), 1u);
}

TEST(Boss7Attacks, AntiAirDiveWithItsGuard)
{
    Fight f;
    // In the second form, with the player close and airborne, the idle boss picks the anti-air on
    // the very next tick.
    f.to_idle();
    f.second_form();
    f.player(f.slot.x - 40);
    f.h.view().player_airborne = 1;
    f.tick();
    EXPECT_EQ(f.sub_state(), at::LAUNCH_OR_ANTI_AIR);
    EXPECT_TRUE(f.has(&Boss7Flags::anti_air));
    // While the anti-air flag is up, a power-2 weapon hit against type 256 gets hit class 0.
    EXPECT_EQ(f.handler->hit_class(f.slot, 256, 2), 0);
    EXPECT_EQ(f.slot.vx, -f.p.anti_air_speed_x);
    // Once the player lands, the dive and its guard follow within 30 ticks.
    f.h.view().player_airborne = 0;
    ASSERT_TRUE(f.until([&] { return f.has(&Boss7Flags::dive_guard); }, 30));
    EXPECT_EQ(f.slot.vx, 0);
    // The rise is stopped, and the dive speed already has one tick of dive_gravity added.
    EXPECT_EQ(f.slot.vy, f.p.dive_speed_y + f.p.dive_gravity);
    std::vector<std::uint16_t> guard;
    // Over eight ticks exactly one guard object exists; its explicit box is 16 wider and 32 taller
    // than 12 by 16.
    for (int i = 0; i < 8; ++i) {
        f.tick();
        auto const objects = f.owned(false);
        ASSERT_EQ(objects.size(), 1u);
        guard.push_back(objects[0].mapping);
        EXPECT_EQ(objects[0].box_mode, combat::BoxMode::Explicit);
        EXPECT_EQ(objects[0].box_half_w, 12 + 16) << "the dive's guard reaches wider";
        EXPECT_EQ(objects[0].box_half_h, 16 + 32);
        EXPECT_EQ(objects[0].attr, 0x3000);
    }
    // Shown two ticks in four, by the boss's age.
    EXPECT_EQ(std::count(guard.begin(), guard.end(), 0), 4);
    ASSERT_TRUE(f.until([&] { return f.phase() == Phase::Idle; }, 200));
    EXPECT_FALSE(f.has(&Boss7Flags::anti_air));
    // Four ticks after returning to idle, no guard object is left.
    f.ticks_for(4);
    EXPECT_TRUE(f.owned(false).empty()) << "back at its start pose the guard goes";
}

TEST(Boss7Attacks, GuardCounterFiresAtTheEndOfItsEffectThenCombos)
{
    Fight f;
    f.into_attack(at::DASH_OR_COUNTER, data::DASH_WINDUP * 4);
    // The second form together with the variant flag turns DASH_OR_COUNTER into the guard counter
    // rather than a dash.
    f.second_form();
    f.raise(&Boss7Flags::variant);
    f.player(f.slot.x - 100);
    ASSERT_TRUE(f.until([&] { return f.effect_kind() == Boss7Effect::GuardCounter; }, 50));
    EXPECT_EQ(f.count_sound(f.row_sound(data::GUARD_COUNTER_ROW)), 1u);
    EXPECT_EQ(f.state().effect_x, f.slot.x + 24);
    EXPECT_EQ(f.state().effect_y, f.slot.y - 16);
    // The counter shot comes when the effect ends, within 100 ticks.
    ASSERT_TRUE(f.until([&] { return f.owned(false).size() == 1; }, 100)) << "the counter shot";
    auto const shot = f.owned(false)[0];
    EXPECT_EQ(f.count_sound(f.table_sound(data::COUNTER_SHOT_SOUND)), 1u);
    EXPECT_EQ(shot.mapping, f.p.volley_table[0].mapping) << "row 0 for a boss facing left";
    // The shot's second frame uses a mapping 5 past its first.
    EXPECT_EQ(shot.frame_cycle->at(1).mapping, shot.mapping + 5);
    EXPECT_EQ(shot.power, f.p.volley_object_param);
    ASSERT_TRUE(f.until([&] { return f.slot.box_id == data::box(data::F_GUARD_COUNTER); }, 50));
    // The combo count of 1 sends the boss into a pounce after the counter pose.
    ASSERT_TRUE(f.until([&] { return f.sub_state() == at::POUNCE; }, 20)) << "combo count 1: a pounce";
    EXPECT_EQ(f.state().combo_count, 1u);
}

TEST(Boss7Attacks, SummonedShotDragsThePlayer)
{
    Fight f;
    f.into_attack(at::SUMMON, data::SUMMON * 4);
    f.second_form();
    f.player(f.slot.x - 100);
    ASSERT_TRUE(f.until([&] { return f.effect_kind() == Boss7Effect::Summon; }, 50));
    EXPECT_EQ(f.count_sound(f.table_sound(data::SUMMON_SOUND)), 1u);
    ASSERT_TRUE(f.until([&] { return f.effect_kind() == Boss7Effect::Drag; }, 50)) << "the shot is out";
    auto shots = f.owned(false);
    ASSERT_EQ(shots.size(), 1u);
    // 0x3A0 is one of the mappings Fight registers for the boss's shots.
    EXPECT_EQ(shots[0].mapping, 0x3A0);
    EXPECT_EQ(shots[0].ax, -0x1000) << "thrown the way the boss faces";
    // Touching the player: the player is hauled to 32 pixels beside the shot.
    auto touching = [&] {
        for (auto& o : f.h.objects)
            if (o.mapping == 0x3A0)
                o.touching_player = 1;
    };
    touching();
    // Animation 3 is one the drag does not break.
    f.h.view().player_anim = 3;
    f.forget();
    f.tick();
    ASSERT_EQ(f.count<signal::PushPlayer>(), 1u);
    auto const shot_x = f.owned(false)[0].x;
    EXPECT_EQ(f.signals[0],
              GameSignal { signal::PushPlayer { std::clamp(shot_x - 32, 40, 280) - f.h.ctx.view().player_x } });
    // A flagged animation breaks free: the shot dies and the effect ends.
    f.h.view().player_anim = 5;
    touching();
    f.tick();
    EXPECT_EQ(f.effect_kind(), Boss7Effect::None);
    // The shot is either gone from the list or left inactive.
    EXPECT_TRUE(f.owned(false).empty() || f.owned(false)[0].active == 0);
    ASSERT_TRUE(f.until([&] { return f.sub_state() != at::SUMMON; }, 100));
    EXPECT_EQ(f.sub_state(), at::POUNCE);
}

TEST(Boss7Attacks, AKnockbackReleasesTheSummonedShotAtOnce)
{
    Fight f;
    f.into_attack(at::SUMMON, data::SUMMON * 4);
    f.second_form();
    f.player(f.slot.x - 100);
    ASSERT_TRUE(f.until([&] { return f.effect_kind() == Boss7Effect::Summon; }, 50));
    // The knockback box and phase are set by hand, as a hit would set them.
    f.slot.box_id = f.p.knockback_box;
    f.go(Phase::Knockback);
    f.tick();
    // A single knockback tick moves the effect from Summon to Drag and puts the shot out.
    EXPECT_EQ(f.effect_kind(), Boss7Effect::Drag);
    EXPECT_EQ(f.owned(false).size(), 1u);
}

TEST(Boss7Attacks, RiseAndVolley)
{
    Fight f;
    f.into_attack(at::RISE_VOLLEY, data::RISE * 4);
    f.second_form();
    f.player(f.slot.x - 100);
    // Step 8 is reached after the rise sound, with the rise speed set.
    ASSERT_TRUE(f.until([&] { return f.step() == 8; }, 50));
    EXPECT_EQ(f.count_sound(f.table_sound(data::RISE_SOUND)), 1u);
    EXPECT_EQ(f.slot.vy, f.p.volley_speed_y);
    ASSERT_TRUE(f.until([&] { return f.step() == 12; }, 50));
    auto const shots = f.owned(false);
    // One shot is thrown for each entry of the sequence list.
    ASSERT_EQ(shots.size(), data::SEQUENCE.size());
    EXPECT_EQ(f.count_sound(f.table_sound(data::VOLLEY_SOUND)), 1u) << "on the fourth shot";
    // The last row's direction byte $61 turns its frames over.
    EXPECT_EQ(shots.back().frame_cycle->at(0).flip, 1);
    // The frame flip from the row is turned over again for a shot moving left.
    EXPECT_EQ(shots.back().flip, 1 ^ (shots.back().vx < 0 ? 1 : 0));
    EXPECT_EQ(shots[0].vx, f.p.direction_table[0].x * 16 * 8);
    // By step 12 the boss is back at its start box.
    EXPECT_EQ(f.slot.box_id, f.p.start_box);
    ASSERT_TRUE(f.until([&] { return f.phase() == Phase::Idle; }, 300));
}

TEST(Boss7Attacks, PounceTiersByDistance)
{
    struct Case {
        std::int32_t distance;
        std::size_t tier;
    };
    // Distances 150, 60 and 20 each select a different jump tier, from far to near.
    for (auto const& c : { Case { 150, 0 }, Case { 60, 1 }, Case { 20, 2 } }) {
        Fight f;
        f.into_attack(at::POUNCE, data::POUNCE * 4);
        f.second_form();
        f.player(f.slot.x - c.distance);
        // At step 4 the pounce has picked its tier and set the timer and speed from it.
        ASSERT_TRUE(f.until([&] { return f.step() == 4; }, 20));
        auto const& tier = f.p.jump_tiers[c.tier];
        EXPECT_EQ(f.state().phase_timer, tier.ticks) << c.distance;
        EXPECT_EQ(f.slot.vx, -tier.speed_x) << c.distance;
    }
}

TEST(Boss7Attacks, AStruckPounceGuardTurnsThePounceIntoARebound)
{
    Fight f;
    f.into_attack(at::POUNCE, data::POUNCE * 4);
    f.second_form();
    f.player(f.slot.x - 60);
    // Waits, at most 100 ticks, until the guard flag is up and its object exists.
    ASSERT_TRUE(f.until([&] { return f.has(&Boss7Flags::pounce_guard) && !f.owned(false).empty(); }, 100));
    EXPECT_EQ(f.state().step, 8);
    // Marks the boss's objects as struck by the player, standing in for the combat code.
    for (auto& o : f.h.objects)
        if (o.parent == 0u)
            o.player_hit_note = 1;
    f.forget();
    // The struck guard moves the pounce to step 12 within 10 ticks.
    ASSERT_TRUE(f.until([&] { return f.state().step == 12; }, 10));
    EXPECT_EQ(f.count_sound(f.row_sound(data::POUNCE_GUARD_ROW)), 1u);
    EXPECT_TRUE(f.owned(false).empty());
    // Each circle row leaves one trail per circle frame.
    EXPECT_EQ(ambient_of_kind(f, combat::AmbientKind::BouncingPiece),
              f.p.circle_table.size() * f.p.circle_frames.size())
        << "one trail a row";
    // The rebound speed already carries one tick of jump_gravity.
    EXPECT_EQ(f.slot.vy, f.p.rebound_speed_y + f.p.jump_gravity);
    ASSERT_TRUE(f.until([&] { return f.phase() == Phase::Idle; }, 300));
}

TEST(Boss7Attacks, FastMovesLeaveAfterimages)
{
    Fight f;
    f.into_attack(at::WALK_STRIKE, data::WALK * 4);
    f.raise(&Boss7Flags::variant);
    f.player(f.slot.x - 200);
    // The speed is set directly so that afterimages depend on it alone; the first run uses a
    // magnitude of 0x80000.
    f.slot.vx = -0x80000;
    f.ticks_for(6);
    EXPECT_EQ(ambient_of_kind(f, combat::AmbientKind::Blinking), 2u);
    // The second run is one unit slower than the first.
    f.slot.vx = -0x7FFFF;
    f.ticks_for(6);
    EXPECT_EQ(ambient_of_kind(f, combat::AmbientKind::Blinking), 2u);
}

} // namespace
} // namespace quillon::bosses::boss7_attacks_cases
