/*
 * Tests the round-4 guard handler, one behaviour per test, through a GuardScene. Each test seeds
 * an EnemySlot's phase and typed State, then runs one or more ticks through the handler. It then
 * checks the slot, the signals recorded on the context, the spawned objects, the ambient escorts
 * and the sounds heard. The escort parameters are loaded on their own and attached to the guard
 * parameters before the handler is made. A few tests call bomb_direction, launch_escorts,
 * update_escorts or hit_class directly to isolate one step.
 */
#include "enemies/types/round4/escort.h"
#include "scene.h"
#include "support/signals.h"

#include <gtest/gtest.h>

namespace quillon::enemies::types::round4 {
namespace guard {
namespace {

using combat::AmbientKind;
namespace palette = game_types::palette;
namespace signal = game_types::signal;

// Loads the guard parameters with the fixture's landing record. It then overwrites the escort
// member with the separately loaded escort parameters, so one GuardParams carries both.
GuardParams fixture_guard()
{
    auto guard = test::loaded(load_guard_params(fixture::default_fixture(), test::fixture_landing()));
    guard.escort = test::loaded(load_escort_params(fixture::default_fixture()));
    return guard;
}

// p is declared before guard, and members initialise in declaration order, so make_guard always
// receives the loaded parameters.
struct GuardScene : test::Scene {
    GuardParams p = fixture_guard();
    std::shared_ptr<EnemyHandler const> guard = make_guard(p);

    GuardScene()
    {
        // A tangent table: entry i is 16 i.
        for (std::size_t i = 0; i < tables.tangent_table.size(); ++i)
            tables.tangent_table[i] = static_cast<std::uint16_t>(16 * i);
        // The record passed to every update carries the guard's type.
        record.type = TYPE_GUARD;
    }
    // One call is one game tick. The context, record and ground are shared across calls, so
    // signals and objects accumulate over a test.
    void update(EnemySlot& slot) { guard->update(ctx, slot, record, ground); }
    std::vector<game_types::PaletteOp> palette_ops() const { return quillon::test::palette_ops(ctx.signals()); }
    // The palette operations when all are single colours.
    std::vector<palette::SetEntry> entries() const
    {
        // EXPECT_EQ fails the test when any palette op is not a single SetEntry, but it still
        // returns the entries so the caller's own checks run.
        auto const entries = quillon::test::ops_of_kind<palette::SetEntry>(ctx.signals());
        EXPECT_EQ(entries.size(), palette_ops().size());
        return entries;
    }
    // Counts only ambient objects of the GuardEscort kind; other ambient kinds are ignored.
    std::size_t escorts() const { return count_ambient(AmbientKind::GuardEscort); }
};

TEST(Round4Guard, EntersWithItsSignalsPaletteEscortsAndSound)
{
    GuardScene s;
    // The appear position is relative to the camera, so with camera_x 1000 the guard should land
    // at 1000 + appear_dx.
    s.view().camera_x = 1000;
    s.drive().set_live_count(MAX_LIVE_INSTANCES); // the escorts are effects: no instance limit holds them back
    // With the object list also full, any escort that still appears cannot be using an object
    // slot.
    s.fill_hostile_objects(8);
    auto slot = test::live_slot(0, 0);
    s.update(slot);
    EXPECT_EQ(phase_of<Phase>(slot), Phase::Appear);
    EXPECT_EQ(slot.x, 1000 + s.p.appear_dx);
    EXPECT_EQ(slot.box_id, s.p.appear_mapping);
    EXPECT_EQ(slot.attr_override, std::optional<std::uint16_t> { 0 });
    // The flash of the all-zero state shows the health colours first, then the fight starts.
    ASSERT_EQ(s.ctx.signals().size(), 6u + 2u);
    // Six palette signals come first, so the fight start is the seventh signal (index 6) and the
    // palette line is the last.
    EXPECT_TRUE(std::holds_alternative<signal::FightStart>(s.ctx.signals()[6]));
    EXPECT_EQ(s.ctx.signals()[7], (game_types::GameSignal { signal::Palette { palette::SetLine { s.p.palette, 1 } } }));
    EXPECT_EQ(s.escorts(), 2u);
    EXPECT_EQ(s.ambient[0].timer, static_cast<std::int32_t>(s.p.escort.legs[0].wait) - 1) << "stepped in the same tick";
    EXPECT_EQ(s.ambient[1].kind_state.read<EscortState>().ticks, 0) << "the second one's counter starts at $FFFF";
    EXPECT_TRUE(s.heard(s.p.appear_sound));
    // A flash count of -1 means no flash is running; HitClasses shows that 0 still counts as
    // flashing.
    EXPECT_EQ(test::state<State>(slot).flash_ticks, -1);
    // While it appears, the guard cannot be hit.
    EXPECT_EQ(s.guard->hit_class(slot, TYPE_GUARD, 1), CLASS_IMMUNE);
}

TEST(Round4Guard, HitClasses)
{
    GuardScene s;
    // Builds a fresh slot for each probe, so the cases do not share state; only the phase, flash
    // count, box and guard_hit vary.
    auto at = [&](Phase phase, std::int32_t flash, std::uint16_t box, bool guard_hit) {
        auto slot = test::live_slot(0, 0);
        set_phase(slot, phase);
        slot.box_id = box;
        slot.type_state.start(State { .flash_ticks = flash, .guard_hit = guard_hit });
        return s.guard->hit_class(slot, TYPE_GUARD, 1);
    };
    // The cases are checked in priority order. Flap gives 0, any flash count of 0 or more gives 0,
    // the guard box gives 7, guard_hit gives 1, and the plain cruising guard gives 3.
    EXPECT_EQ(at(Phase::Flap, -1, 0, false), 0) << "before it enters for the fight";
    EXPECT_EQ(at(Phase::Cruise, 0, 0, false), 0) << "while flashing";
    EXPECT_EQ(at(Phase::Cruise, -1, s.p.guard_mapping, false), 7);
    EXPECT_EQ(at(Phase::Cruise, -1, 0, true), 1);
    EXPECT_EQ(at(Phase::Cruise, -1, 0, false), 3);
}

TEST(Round4Guard, FlashAndHealthColours)
{
    // flash is the flash count before the tick, colours is how many entries are written, and first
    // is the expected colour of the first entry.
    struct Case {
        std::int32_t flash;
        std::uint16_t health;
        std::size_t colours;
        std::uint16_t first;
    };
    auto const p = fixture_guard();
    // The health cases pick palette_by_health[health - 1], kept within 0..31. Health 7 reads index
    // 6, health 0 reads index 0, and health 40 is clamped to 31.
    Case const cases[] = {
        { 3, 10, 7, p.flash_colour },
        { 0, 40, 6, p.health_palettes[p.palette_by_health[31]][0] }, // full health reads the last byte
        { 0, 0, 6, p.health_palettes[p.palette_by_health[0]][0] },
        { 0, 7, 6, p.health_palettes[p.palette_by_health[6]][0] },
    };
    // A new scene for each case keeps the signal list down to that one tick's ops.
    for (auto const& c : cases) {
        GuardScene s;
        auto slot = test::live_slot(0, 0);
        set_phase(slot, Phase::Landed);
        slot.health = c.health;
        test::with_state<State>(slot, [&](State& st) { st.flash_ticks = c.flash; });
        s.update(slot);
        auto const ops = s.entries();
        ASSERT_EQ(ops.size(), c.colours) << c.flash << " " << c.health;
        EXPECT_EQ(ops[0].colour, c.first);
        // The entries run from 2 upward. Seven colours fill entries 2..8 and six fill 2..7, so the
        // last entry is 1 + colours.
        EXPECT_EQ(ops[0].entry, 2);
        EXPECT_EQ(ops.back().entry, 1 + c.colours);
        // Each update counts the flash down by one, so a count of 0 ends at -1.
        EXPECT_EQ(test::state<State>(slot).flash_ticks, c.flash - 1);
    }
}

// The result is a byte angle where 256 steps make a full turn. Positive dx gives 0, positive dy
// gives 64, negative dx gives 128 and negative dy gives 192. With this scene's tangent table,
// (10,10) gives 16 and (1,1000) stops just short of 64 at 62.
TEST(Round4Guard, BombDirections)
{
    GuardScene s;
    struct Case {
        std::int32_t dx, dy;
        std::uint8_t t;
    } const cases[] = {
        { 0, -50, 192 },  { 0, 50, 64 },    { 50, 0, 0 },      { -50, 0, 128 }, { 10, 10, 16 },
        { 10, -10, 240 }, { -10, 10, 112 }, { -10, -10, 144 }, { 1, 1000, 62 },
    };
    for (auto const& c : cases)
        EXPECT_EQ(bomb_direction(s.tables, c.dx, c.dy), c.t) << c.dx << "," << c.dy;
}

TEST(Round4Guard, StoppedBombBurstsTowardTheCapturedPoint)
{
    GuardScene s;
    auto slot = test::live_slot(100, 150);
    set_phase(slot, Phase::Landed);
    // The player was straight above the bomb.
    slot.type_state.start(State { .hold_ticks = 0, .target_x = 100, .target_y = 10, .bomb = Bomb::Holding });
    auto bomb = round4_object(100, 60, s.p.throw_mapping, s.p.throw_power);
    bomb.parent = 0;
    // The bomb is tied to slot 0 through its parent field, and that is how the update finds it.
    s.objects.push_back(bomb);
    s.update(slot);
    EXPECT_EQ(test::state<State>(slot).bomb, Bomb::None);
    // The bomb object is switched off and replaced by three fragments.
    EXPECT_EQ(s.objects[0].active, 0);
    auto const fragments = s.objects_with_mapping(s.p.burst_mapping);
    ASSERT_EQ(fragments.size(), 3u);
    // 4 x 192 - 56, 768 and 824 of a 1024-step turn.
    auto const expected_vy = [&](std::uint32_t a) { return 16 * types::sine_at(s.tables, a); };
    EXPECT_EQ(fragments[0].vy, expected_vy(712));
    // The middle fragment points straight up, so its speed sits entirely in vy and its vx is 0.
    EXPECT_EQ(fragments[1].vy, -16 * 256);
    EXPECT_EQ(fragments[1].vx, 0);
    EXPECT_EQ(fragments[2].vy, expected_vy(824));
    // The fragments keep the bomb's parent.
    EXPECT_EQ(fragments[1].parent, std::optional<std::uint64_t> { 0 });
    EXPECT_TRUE(s.heard(s.tables.explosion_a.sound));
}

TEST(Round4Guard, BombFlightStopsHoldsAndVanishes)
{
    GuardScene s;
    s.view().camera_y = 0;
    s.view().player_x = 40;
    s.view().player_y = 190;
    auto slot = test::live_slot(100, 150);
    set_phase(slot, Phase::Landed);
    // A Flying bomb, with a hover height of 40.
    slot.type_state.start(State { .hover_height = 40, .bomb = Bomb::Flying });
    auto bomb = round4_object(100, 35, s.p.throw_mapping, 1);
    bomb.parent = 0;
    // Moving up at one pixel per tick in 16.16 fixed point, the bomb is already above the hover
    // height.
    bomb.vy = -65536;
    s.objects.push_back(bomb);
    s.update(slot);
    auto const held = test::state<State>(slot);
    EXPECT_EQ(held.bomb, Bomb::Holding);
    // It is pinned at y 40 (hover_height with camera_y 0) and stopped.
    EXPECT_EQ(s.objects[0].y, 40);
    EXPECT_EQ(s.objects[0].vy, 0);
    EXPECT_EQ(held.target_x, 40) << "where the player stands";
    EXPECT_EQ(held.target_y, 190);
    // Stopping starts a 30-tick hold before the burst.
    EXPECT_EQ(held.hold_ticks, 30);

    s.objects.clear(); // the bomb was destroyed before it burst
    s.update(slot);
    // When the held bomb is gone, the state drops back to None without spawning any fragments.
    EXPECT_EQ(test::state<State>(slot).bomb, Bomb::None);
    EXPECT_TRUE(s.objects_with_mapping(s.p.burst_mapping).empty());
}

TEST(Round4Guard, ShotsLandAndStopAtTheLimit)
{
    // The same tick is run with and without the hostile object list filled to its limit of 8.
    for (bool full : { false, true }) {
        GuardScene s;
        if (full)
            s.fill_hostile_objects(8);
        auto slot = test::live_slot(100, 150);
        set_phase(slot, Phase::Cruise);
        // Two shots left, the shot's wait runs out now, no trail effect this tick.
        slot.type_state.start(State { .waves = 2, .shot_wait = 0, .spray_wait = 99 });
        s.update(slot);
        auto const shots = s.objects_with_mapping(s.p.landing.projectile_mapping);
        EXPECT_EQ(shots.size(), full ? 0u : 1u);
        EXPECT_EQ(s.heard(test::Scene::list_sound(s.p.shot_sound_index)), !full);
        // The wave count drops even when no shot could be spawned.
        EXPECT_EQ(test::state<State>(slot).waves, 1);
        if (full)
            continue;
        auto const& shot = shots[0];
        EXPECT_EQ(shot.y, 150 + s.p.shot_dy);
        EXPECT_EQ(shot.deflected, 1);
        EXPECT_EQ(shot.keep_offscreen, 1);
        EXPECT_EQ(shot.impact_kind, combat::ImpactKind::Explosion);
        EXPECT_EQ(shot.impact_explosion, s.tables.explosion_c);
        // The high half of vx comes from shot_velocity. The low halves of vx and vy match each
        // other.
        EXPECT_EQ(shot.vx & 0xFFFF0000, s.p.shot_velocity[0] & 0xFFFF0000);
        EXPECT_EQ(shot.vx & 0xFFFF, shot.vy & 0xFFFF) << "one random value for both";
    }
}

// The attribute's priority bit is the instance's layer: the mid-boss art
// comes back without it, or the ninja's weapons could never reach the guard.
TEST(Round4Guard, ReentersWithTheMidBossArtOnItsLayerAndEntryColours)
{
    // The two art values differ only in the top bit, and both must come out as 0x2440.
    for (std::uint16_t art : { 0x2440, 0xA440 }) {
        SCOPED_TRACE(art);
        GuardScene s;
        s.art_bases[0x10] = art;
        s.view().camera_x = 500;
        s.view().camera_y = 20;
        auto slot = test::live_slot(900, 50);
        set_phase(slot, Phase::Flap);
        test::with_state<State>(slot, [&](State& st) { st.flash_ticks = -1; });
        s.update(slot);
        EXPECT_EQ(phase_of<Phase>(slot), Phase::Flap) << "it flaps until it is off screen";
        // Setting off_screen is what ends Flap; the next update enters.
        slot.off_screen = 1;
        s.update(slot);
        EXPECT_EQ(phase_of<Phase>(slot), Phase::Enter);
        EXPECT_EQ(slot.attr_override, std::optional<std::uint16_t> { 0x2440 });
        // Entry places the guard relative to the camera: x is camera_x + enter_dx and y is
        // camera_y.
        EXPECT_EQ(slot.x, 500 + s.p.enter_dx);
        EXPECT_EQ(slot.y, 20);
        EXPECT_EQ(slot.vy, s.p.enter_velocity[1]);
        EXPECT_EQ(slot.box_id, s.p.enter_box);
        auto const ops = s.entries();
        // Six entry colours written to entries 2..7, so the sixth lands on entry 7.
        ASSERT_EQ(ops.size(), 6u);
        EXPECT_EQ(ops[5].colour, s.p.entry_palette[5]);
        EXPECT_EQ(ops[5].entry, 7);
    }
}

TEST(Round4Guard, ThrowsTheBombAtTheEndOfTheWave)
{
    for (bool full : { false, true }) {
        GuardScene s;
        if (full)
            s.fill_hostile_objects(8);
        auto slot = test::live_slot(200, 100);
        set_phase(slot, Phase::Wave);
        // A timer of 0 ends the wave on this tick; spray_wait 99 keeps the trail effect from
        // firing.
        slot.type_state.start(State { .timer = 0, .flash_ticks = -1, .spray_wait = 99 });
        s.update(slot);
        EXPECT_EQ(phase_of<Phase>(slot), Phase::Throw);
        EXPECT_EQ(test::state<State>(slot).timer, 31) << "32, counted once in the next phase of the same tick";
        auto const bombs = s.objects_with_mapping(s.p.throw_mapping);
        EXPECT_EQ(bombs.size(), full ? 0u : 1u);
        // With the object list full, no bomb is thrown, the bomb state stays None and no throw
        // sound plays.
        EXPECT_EQ(test::state<State>(slot).bomb, full ? Bomb::None : Bomb::Flying);
        EXPECT_EQ(s.heard(test::Scene::list_sound(s.p.throw_sound_index)), !full);
        if (full)
            continue;
        EXPECT_EQ(bombs[0].x, 200 + s.p.throw_dx);
        // The bomb leaves with the same speed on both axes, from throw_dx to the side of the
        // guard.
        EXPECT_EQ(bombs[0].vx, s.p.throw_speed);
        EXPECT_EQ(bombs[0].vy, s.p.throw_speed);
        EXPECT_EQ(bombs[0].deflected, 1);
        EXPECT_EQ(bombs[0].power, s.p.throw_power);
        // The hover height is chosen in the range 32..95.
        EXPECT_GE(test::state<State>(slot).hover_height, 32);
        EXPECT_LE(test::state<State>(slot).hover_height, 95);
    }
}

TEST(Round4Guard, HoverEscortLeavesWhenTheDropEnds)
{
    GuardScene s;
    // Starting one pixel past drop_y ends Enter on the first update.
    auto slot = test::live_slot(100, s.p.drop_y + 1);
    set_phase(slot, Phase::Enter);
    test::with_state<State>(slot, [&](State& st) { st.flash_ticks = -1; });
    s.update(slot);
    EXPECT_EQ(phase_of<Phase>(slot), Phase::Descend);
    EXPECT_EQ(s.escorts(), 1u);
    EXPECT_EQ(escort_step(s.ambient.back()), EscortStep::Hovering);
    EXPECT_TRUE(s.heard(test::Scene::list_sound(s.p.escort.sound_index)));
    int ticks = 0;
    // Counts updates until Descend ends. The cap of 100 only stops a failing test from looping
    // forever.
    while (phase_of<Phase>(slot) == Phase::Descend && ticks < 100) {
        s.update(slot);
        ++ticks;
        if (phase_of<Phase>(slot) == Phase::Descend) {
            EXPECT_EQ(s.escorts(), 1u);
        }
    }
    // Descend therefore lasts exactly drop_ticks further updates.
    EXPECT_EQ(ticks, static_cast<int>(s.p.drop_ticks)) << "the first count was taken on entry";
    EXPECT_EQ(s.escorts(), 0u) << "removed by the escort update of the same tick";
}

TEST(Round4Guard, EscortsWaitClimbGlideAndLeave)
{
    GuardScene s;
    auto const& e = s.p.escort;
    EnemySlot guard = test::live_slot(160, 100);
    // Two escorts are launched for the guard at (160,100).
    launch_escorts(s.ctx, guard, e);
    combat::AmbientObject other;
    other.kind = AmbientKind::BouncingPiece;
    // The foreign piece checks that update_escorts neither removes nor changes ambient objects of
    // other kinds.
    other.live = 0; // other kinds stay whatever their flag
    s.ambient.push_back(other);
    // wait + 1 updates take the first escort through its whole wait and one climbing step.
    for (std::uint32_t t = 0; t <= e.legs[0].wait; ++t)
        update_escorts(s.ctx, guard, e);
    EXPECT_EQ(escort_step(s.ambient[0]), EscortStep::Climbing);
    // One climbing step has already added launch_ax once to launch_vx.
    EXPECT_EQ(s.ambient[0].vx, static_cast<std::int32_t>(e.launch_vx) + static_cast<std::int32_t>(e.launch_ax));
    EXPECT_EQ(escort_step(s.ambient[1]), EscortStep::Waiting);
    EXPECT_TRUE(s.heard(test::Scene::list_sound(e.sound_index)));
    EXPECT_EQ(s.count_ambient(AmbientKind::BouncingPiece), 1u);
    // The second flyer has no glide: it goes straight from climbing to leaving.
    int ticks = 0;
    // The cap of 2000 updates only bounds a failing run.
    while (s.escorts() > 0 && ticks++ < 2000)
        update_escorts(s.ctx, guard, e);
    EXPECT_EQ(s.escorts(), 0u) << "both left the view";
    // Leaving escorts leave FallingDrop objects behind.
    EXPECT_GT(s.count_ambient(AmbientKind::FallingDrop), 0u);
    EXPECT_EQ(s.count_ambient(AmbientKind::BouncingPiece), 1u);
}

TEST(Round4Guard, DefeatClearsTheStage)
{
    GuardScene s;
    auto slot = test::live_slot(100, 150);
    set_phase(slot, Phase::Cruise);
    slot.health = 1;
    slot.state = STATE_DEFEATED;
    // The slot arrives already defeated, with the defeat hit pending, as the combat step would
    // leave it.
    slot.defeat_running = 1;
    slot.pending_hit = HIT_DEFEATED;
    slot.hurt_phase = test::number(Phase::Hurt);
    slot.defeat_phase = test::number(Phase::Defeat);
    test::with_state<State>(slot, [&](State& st) { st.flash_ticks = -1; });
    auto bomb = round4_object(50, 60, s.p.throw_mapping, 1);
    bomb.parent = 0;
    // A bomb and a shot, both tied to slot 0, must be cleared by the defeat.
    s.objects.push_back(bomb);
    auto shot = round4_object(70, 60, s.p.landing.projectile_mapping, 1);
    shot.parent = 0;
    s.objects.push_back(shot);
    s.update(slot);
    EXPECT_EQ(phase_of<Phase>(slot), Phase::Exploding);
    // The defeat requests player effect 6 on its first tick.
    EXPECT_EQ(s.ctx.requests().player_effect(), 6);
    EXPECT_EQ(s.objects[0].active, 0);
    EXPECT_EQ(s.objects[1].active, 0);
    EXPECT_EQ(slot.vx, static_cast<std::int32_t>(s.p.defeat_vx));
    // ticks starts at 1 to count the update already made above.
    int ticks = 1;
    while (slot.defeat_running != 0 && ticks < 2000) {
        s.update(slot);
        ++ticks;
    }
    ASSERT_EQ(slot.defeat_running, 0);
    // The stage-clear signal is the last one sent.
    EXPECT_TRUE(std::holds_alternative<signal::StageClear>(s.ctx.signals().back()));
    EXPECT_EQ(phase_of<Phase>(slot), Phase::Clearing);
    EXPECT_TRUE(s.heard(s.p.clear_sound));
    EXPECT_TRUE(s.heard(test::Scene::list_sound(s.p.defeat_sound_index)));
    EXPECT_TRUE(s.heard(test::Scene::list_sound(1))) << "the blasts' own sound";
    // Blasts every 8th tick for defeat_ticks + 1 blasts, then the two waits.
    EXPECT_EQ(ticks, static_cast<int>(8 * s.p.defeat_ticks + 8 + s.p.explode_ticks + 1 + s.p.clear_ticks + 1));
}

TEST(Round4Guard, HurtFlashesAndResumes)
{
    GuardScene s;
    auto slot = test::live_slot(100, 150);
    set_phase(slot, Phase::Cruise);
    slot.hurt_phase = test::number(Phase::Hurt);
    // A pending hurt in Cruise is handled and returned from within the same tick.
    slot.pending_hit = HIT_HURT;
    test::with_state<State>(slot, [&](State& st) { st.flash_ticks = -1; });
    s.update(slot);
    EXPECT_EQ(phase_of<Phase>(slot), Phase::Cruise);
    // The hurt starts a flash of p.flash_ticks, and the guard is immune while it runs.
    EXPECT_EQ(test::state<State>(slot).flash_ticks, static_cast<std::int32_t>(s.p.flash_ticks));
    EXPECT_EQ(s.guard->hit_class(slot, TYPE_GUARD, 1), CLASS_IMMUNE);
}

} // namespace
} // namespace guard
} // namespace quillon::enemies::types::round4
