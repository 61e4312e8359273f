/*
 * Tests for the round-4 boss, whose fight moves through a hull, a wreck with guns and claws, and a
 * core until the stage is cleared. `Arena` drives the handler one tick at a time; `age_objects`
 * does the combat step's ageing and removal, and `hit` applies a weapon hit to the slot as the
 * combat code would. Tests also call `boss4::Fight` helpers directly, using a new Fight built over
 * the handler's parameters, context and slot. The fixture parameters and combat tables are loaded
 * once and shared by every test. Plane signals are drawn against the stage's background planes,
 * and a full fight runs until one stage clear.
 */
#include "../enemies/harness.h"
#include "bosses/round4/boss4.h"
#include "bosses/round4/boss4_fight.h"
#include "combat/rom_tables.h"
#include "fixture/boss4_data.h"
#include "fixture/default_fixture.h"
#include "stage/background.h"
#include "stage/boss_planes.h"
#include "stage/data.h"
#include "support/signals.h"

#include <algorithm>
#include <gtest/gtest.h>

namespace quillon::bosses::boss4_fight_cases {
namespace {

using combat::AmbientKind;
using enemies::EnemySlot;
using game_types::GameSignal;
using game_types::PaletteOp;
namespace palette = game_types::palette;
namespace signal = game_types::signal;
namespace data = fixture::boss4_data;
using Phase = Boss4Phase;
using Target = Boss4Target;

// The ambient objects the boss steps itself: its parts, their sparks and embers.
bool own_object(combat::AmbientObject const& o)
{
    // `age_objects` keeps only these three ambient kinds and drops all the others each tick.
    return o.kind == AmbientKind::OrbitingSpark || o.kind == AmbientKind::Ember || o.kind == AmbientKind::BossPart;
}

// Loaded once on first call and shared. A failed load records a test failure and leaves default
// parameters.
Boss4 const& fixture_boss4()
{
    static Boss4 const boss = [] {
        auto loaded = load_boss4(fixture::default_fixture());
        EXPECT_TRUE(loaded) << loaded.error();
        return loaded ? *loaded : Boss4 {};
    }();
    return boss;
}

// Loaded once on first use and shared by every `Arena`.
combat::CombatRomTables const& fixture_tables()
{
    static combat::CombatRomTables const tables = *combat::load_combat_rom_tables(fixture::default_fixture());
    return tables;
}

// The boss in its arena, stepped as the dispatch steps it; the combat step's
// part (ages, lifetimes, removal) is stood in for by `age_objects`.
struct Arena {
    enemies::test::Harness h;
    enemies::test::UniformMap terrain { 0 };
    Boss4Handler boss { fixture_boss4() };
    EnemySlot slot;
    combat::SpawnRecord record;
    // Counts StageClear signals over every tick, since each tick clears the context's signals.
    int stage_clears = 0;

    // Every mapping from $100 to $1FF gets the same 4 by 4 box header; any tile outside that range
    // has no box. The slot starts active at (496, 296) with 31 health and a palette override, the
    // player at (100, 300).
    Arena()
    {
        h.tables = fixture_tables();
        rom::SpriteMapping box;
        box.header = { 0xFC, 0xFC, 4, 4 };
        for (std::uint16_t id = 0x100; id < 0x200; ++id)
            h.mappings[id] = box;
        h.dispatching_on_layer(0);
        slot.state = enemies::STATE_ACTIVE;
        slot.x = 496;
        slot.y = 296;
        slot.health = 31;
        slot.attr_override = std::uint16_t { 0x2000 };
        h.view().player_x = 100;
        h.view().player_y = 300;
        h.view().view_right = 320;
    }

    // A new Fight each call, over the handler's parameters, the context and the slot.
    boss4::Fight fight() { return { boss.params(), h.ctx, slot }; }
    Boss4State state() const { return slot.type_state.read<Boss4State>(); }
    template <class Edit>
    void edit(Edit edit)
    {
        // Edits the stored state in place, unlike the copy-and-restart edit of the round-2 tests.
        edit(slot.type_state.as<Boss4State>());
    }
    Phase phase() const { return phase_of<Phase>(slot); }
    std::int32_t timer() const { return state().timer; }
    Target hit_target() const { return state().hit_target; }
    std::int32_t own_health() const { return state().own_health; }

    // Clears the per-tick signals, sounds, aux output and requests, then runs the normal or the
    // defeated update. Unlike the round-2 `Fight`, it moves neither the slot nor the objects.
    void tick()
    {
        h.ctx.signals().clear();
        h.sounds.clear();
        h.aux.clear();
        h.drive().requests() = {};
        if (slot.state == enemies::STATE_DEFEATED)
            boss.update_defeated(h.ctx, slot, record, terrain);
        else
            boss.update(h.ctx, slot, record, terrain);
        stage_clears += static_cast<int>(test::of_kind<signal::StageClear>(h.ctx.signals()).size());
    }
    void run(int ticks)
    {
        for (int i = 0; i < ticks; ++i)
            tick();
    }
    // What the combat step does to the boss's objects between ticks.
    void age_objects()
    {
        // Ages wrap at 16 bits and only `x_step` moves an object. Ended objects and every ambient
        // object the boss does not step itself are erased, which changes indices, so part indices
        // must be read again afterwards.
        for (auto& o : h.objects) {
            o.age = static_cast<std::uint16_t>(o.age + 1);
            o.x += o.x_step;
            if (o.lifetime != combat::UNLIMITED_LIFETIME && o.age >= o.lifetime)
                o.active = 0;
            if (o.age > 90)
                o.active = 0; // off the view
        }
        std::erase_if(h.objects, [](combat::CombatObject const& o) { return o.active == 0; });
        std::erase_if(h.ambient, [](combat::AmbientObject const& o) { return !own_object(o); });
    }
    // A weapon hit as the combat code applies it to the boss's slot.
    void hit(std::uint8_t power)
    {
        auto const before = slot.health;
        slot.health = static_cast<std::uint16_t>(before - std::min<std::uint16_t>(power, before));
        if (power < before) {
            slot.state = enemies::STATE_HURT;
            slot.pending_hit = enemies::HIT_HURT;
        } else {
            slot.state = enemies::STATE_DEFEATED;
            slot.defeat_running = 1;
            slot.pending_hit = enemies::HIT_DEFEATED;
        }
    }
    // The ambient indices of the live parts, as the Fight reports them.
    std::vector<std::size_t> parts() { return fight().live_part_indices(); }
    std::vector<std::size_t> kinds() const { return test::kinds<GameSignal>(h.ctx.signals()); }
    // The kinds of the palette ops within the current tick's signals.
    std::vector<std::size_t> palette_ops() const { return test::kinds<PaletteOp>(test::palette_ops(h.ctx.signals())); }
};

TEST(Boss4Handler, NameAndHitClasses)
{
    // A handler over the shared fixture parameters, without an arena.
    Boss4Handler const boss(fixture_boss4());
    EXPECT_EQ(boss.name(), "Boss4 $2D9E8");
    EXPECT_FALSE(boss.engine_motion());
    EXPECT_FALSE(boss.player_contact());
    struct Case {
        char const* what;
        Phase phase;
        Target target;
        std::int32_t box_is_part;
        std::int32_t flash;
        std::uint8_t expected;
    };
    // The flash, the part's open box and the phase each decide the class: 0 out of reach, 1 while
    // flashing, 2 deflects, 3 takes damage.
    for (auto const& c :
         { Case { "the start is out of reach", Phase::Start, Target::Hull, 0, 0, 0 },
           Case { "so is the burning hull", Phase::HullWreck, Target::Hull, 0, 0, 0 },
           Case { "and the sinking", Phase::Sinking, Target::Core, 0, 0, 0 },
           Case { "the hull takes damage", Phase::Advance, Target::Hull, 0, 0, 3 },
           Case { "not while it flashes", Phase::Advance, Target::Hull, 0, 2, 1 },
           Case { "the wreck deflects until its part is open", Phase::GunAim, Target::Gun, 0, 0, 2 },
           Case { "an open part takes damage", Phase::GunAim, Target::Gun, 1, 0, 3 },
           Case { "the core deflects while the wreck rises", Phase::WreckRise, Target::Core, 0, 0, 2 },
           Case { "an open gun takes damage as the wreck rises", Phase::WreckRise, Target::Gun, 1, 0, 3 } }) {
        // A fresh slot per case, whose state carries the target, the open-box flag and the flash
        // that `hit_class` reads.
        EnemySlot slot;
        set_phase(slot, c.phase);
        Boss4State state {};
        state.hit_target = c.target;
        state.box_is_part = c.box_is_part;
        state.flash = c.flash;
        slot.type_state.start(state);
        EXPECT_EQ(boss.hit_class(slot, 256, 1), c.expected) << c.what;
    }
}

TEST(Boss4Fight, FirstTickDrawsTheHullAndSpawnsItsParts)
{
    Arena a;
    a.tick();
    using test::KIND;
    // The first tick's signals in order: a palette, a plane fill, the hull's packed word map and a
    // column scroll.
    EXPECT_EQ(a.kinds(),
              (std::vector { KIND<signal::Palette>, KIND<signal::PlaneFill>, KIND<signal::PackedWordMap>,
                             KIND<signal::ColumnScroll> }));
    EXPECT_EQ(a.h.ctx.signals()[2], GameSignal { signal::PackedWordMap { HULL_PLANE_CODE } });
    EXPECT_EQ(a.palette_ops(), std::vector { KIND<palette::StartFlash> });
    EXPECT_EQ(a.phase(), Phase::Intro);
    // The slot's health is set to $4000, while the hull's own health is kept in the state.
    EXPECT_EQ(a.slot.health, 0x4000);
    EXPECT_EQ(a.own_health(), data::HULL_HEALTH);
    EXPECT_EQ(a.state().anchor_x, data::HULL_X);
    auto const parts = a.parts();
    // Six parts, each placed at the slot's position plus its own origin.
    ASSERT_EQ(parts.size(), 6u);
    // The deck cannon stays below deck until the charge; every part follows the boss.
    EXPECT_EQ(a.h.ambient[parts[1]].flags & boss4::FLAG_HIDDEN, boss4::FLAG_HIDDEN);
    for (std::size_t n = 0; n < parts.size(); ++n) {
        auto const& part = a.h.ambient[parts[n]];
        EXPECT_EQ(part.x, a.slot.x + part.origin_x) << n;
        EXPECT_EQ(part.y, a.slot.y + part.origin_y) << n;
    }
    ASSERT_EQ(a.h.sounds.size(), 1u);
    // The entrance sound is entry 4 of the combat tables' sound list.
    EXPECT_EQ(a.h.sounds[0], fixture_tables().sound_list[4]);
}

TEST(Boss4Fight, HullHitsFlashAndTheSensorHealthComesBack)
{
    Arena a;
    // Two ticks pass before the first hit, so the intro has begun.
    a.run(2);
    a.hit(1);
    a.tick();
    // The hit's 1 point comes off the hull's own health, and the slot returns to $4000 and active.
    EXPECT_EQ(a.own_health(), data::HULL_HEALTH - 1);
    EXPECT_EQ(a.slot.health, 0x4000);
    EXPECT_EQ(a.slot.state, enemies::STATE_ACTIVE); // never left hurt
    EXPECT_FALSE(test::ops_of_kind<palette::FillLine>(a.h.ctx.signals()).empty());
    // Class 1 while the hull flashes; three ticks later it takes damage again.
    EXPECT_EQ(a.boss.hit_class(a.slot, 256, 1), 1);
    a.run(3);
    EXPECT_EQ(a.boss.hit_class(a.slot, 256, 1), 3);
    // The flash ended in hull mode: twelve colours of line 0, then line 1 whole.
    EXPECT_EQ(test::ops_of_kind<palette::SetEntry>(a.h.ctx.signals()).size(), 12u);

    // Past zero the hull is destroyed: palettes back to base, then 512 ticks of burning, the first at once.
    a.hit(3);
    a.tick();
    EXPECT_EQ(a.phase(), Phase::HullWreck);
    auto const ops = a.palette_ops();
    ASSERT_GE(ops.size(), 2u);
    EXPECT_EQ(std::vector(ops.end() - 2, ops.end()), std::vector(2, test::KIND<palette::RestoreBase>));
    // 512 ticks of burning, the first spent in this tick, leave 511.
    EXPECT_EQ(a.timer(), 511);
}

TEST(Boss4Fight, WakeSignalEvery512TicksCyclesItsValues)
{
    Arena a;
    std::vector<std::int32_t> values;
    // Four periods of 512 ticks plus one, with objects aged after each tick.
    for (int t = 0; t < 4 * 512 + 1; ++t) {
        a.tick();
        a.age_objects();
        for (auto const& pickup : test::of_kind<signal::SpawnPickup>(a.h.ctx.signals()))
            values.push_back(pickup.y);
    }
    auto const& b = fixture_boss4().wake_pickup.ys;
    // The pickup heights cycle from entry 1 onward and wrap to entry 0.
    EXPECT_EQ(values, (std::vector<std::int32_t> { b[1], b[2], b[3], b[0] }));
}

TEST(Boss4Attacks, ShellsTurnAtMost32UnitsTowardThePlayer)
{
    Arena a;
    auto f = a.fight();
    struct Case {
        char const* what;
        std::int32_t player_x, player_y;
        std::uint16_t start;
        std::uint16_t expected;
    };
    // Angles run to $800 with $400 straight left, and values are masked to $7F0 to keep 16-unit
    // steps. From $600 the shell turns 32 toward $400, giving $5E0; a target below turns +32, one
    // above -32, which is $7E0.
    for (auto const& c :
         { Case { "straight left is where it starts", -100, 0, 0x600, 0x400 + 0x200 - 32 },
           Case { "already facing it", 100, 0, 0, 0 }, Case { "below, turning the short way", 0, 100, 0, 32 },
           Case { "above, the other way", 0, -100, 0, 0x7E0 } }) {
        combat::CombatObject shell;
        shell.kind_state.start(boss4::Shot { .aimed = true, .angle = c.start });
        a.h.view().player_x = c.player_x;
        a.h.view().player_y = c.player_y;
        f.aim_at_player(shell);
        auto const angle = shell.kind_state.read<boss4::Shot>().angle;
        EXPECT_EQ(angle, c.expected & 0x7F0) << c.what;
        // The mapping is one of 16, by angle / 64: $5E0 is 1504, / 64 is 23, and 23 & 15 gives
        // mapping 7.
        EXPECT_EQ(shell.mapping, fixture_boss4().shell_mappings[(angle >> 6) & 15]) << c.what;
    }
}

TEST(Boss4Attacks, PatternShellsRideTheirCurveThenLaunch)
{
    Arena a;
    a.run(1);
    // The fixture's shells drift down into the water before their launch; this pattern holds its shell level.
    auto params = fixture_boss4();
    // A copy of pattern 1 of gun 0, held for 4 ticks with no vertical drift.
    auto& r = params.gun_patterns[0][1];
    r.hold_ticks = 4;
    r.drift_y = 0;
    boss4::Fight f { params, a.h.ctx, a.slot };
    // The Fight over the edited copy spawns exactly one shell on pattern (0, 1).
    f.fire_gun(0, 1);
    ASSERT_EQ(a.h.objects.size(), 1u);
    EXPECT_EQ(a.h.objects[0].kind_state.read<boss4::Shot>().pattern, (boss4::GunPattern { 0, 1 }));
    std::vector<std::pair<std::int32_t, std::int32_t>> path;
    // Ages are raised here by hand, since `age_objects` is not run. The steps cover the curve, the
    // hold and one tick past it.
    for (int t = 0; t < r.curve_ticks + r.hold_ticks + 1; ++t) {
        a.h.objects[0].age = static_cast<std::uint16_t>(a.h.objects[0].age + 1);
        f.step_own_objects();
        path.emplace_back(a.h.objects[0].x, a.h.objects[0].y);
    }
    auto const& shell = a.h.objects[0];
    // Held, the shell drifts by (w16, w18) a tick; launched, it flies straight at 4 pixels a tick.
    EXPECT_EQ(path[r.curve_ticks].first - path[r.curve_ticks - 1].first, r.drift_x);
    // Once launched, the shell no longer follows any pattern.
    EXPECT_EQ(shell.kind_state.read<boss4::Shot>().pattern, std::nullopt);
    EXPECT_EQ(std::abs(shell.vx) + std::abs(shell.vy) > 0, true);
    // Its speed on either axis is at most 4 pixels a tick in 16.16.
    EXPECT_LE(std::max(std::abs(shell.vx), std::abs(shell.vy)), 4 * 0x10000);
}

TEST(Boss4Attacks, NoMoreThanEightEnemyObjects)
{
    Arena a;
    a.run(1);
    // Eight live hostile objects fill the enemy object limit.
    for (int i = 0; i < 8; ++i) {
        combat::CombatObject other;
        other.hostile = 1;
        other.active = 1;
        a.h.objects.push_back(other);
    }
    auto f = a.fight();
    auto const ambient_before = a.h.ambient.size();
    auto const recoil_from = a.h.ambient[a.parts()[0]].origin_x;
    a.h.sounds.clear();
    // At the limit the bow gun spawns no shell and no muzzle flash, but still recoils and plays
    // its sound.
    f.fire_bow_gun();
    EXPECT_EQ(a.h.objects.size(), 8u);
    EXPECT_EQ(a.h.ambient.size(), ambient_before); // no muzzle flash
    EXPECT_EQ(a.h.ambient[a.parts()[0]].origin_x, recoil_from + fixture_boss4().parts.bow_recoil);
    EXPECT_EQ(a.h.sounds.size(), 1u);
    // With one place freed, the gun fires: its shell fills the place again and a flash appears.
    a.h.objects.pop_back();
    f.fire_bow_gun();
    EXPECT_EQ(a.h.objects.size(), 8u);
    EXPECT_EQ(a.h.ambient.size(), ambient_before + 1);
}

TEST(Boss4Parts, ClawsReachOutOnTheirChainAndReelBackIn)
{
    Arena a;
    a.tick();
    auto f = a.fight();
    // The wreck's pieces are spawned over the first tick's parts.
    f.spawn_parts(fixture_boss4().parts.wreck_pieces);
    set_phase(a.slot, Phase::WreckRise);
    f.throw_claw(0);
    auto const claw_at = [&] { return a.h.ambient[a.parts()[0]]; };
    auto const start = claw_at();
    // The first step of the reach lays out the whole chain, opens the claw and moves it down.
    f.step_parts();
    auto links = std::count_if(a.h.ambient.begin(), a.h.ambient.end(), [](auto const& o) {
        return o.kind == AmbientKind::BossPart && boss4::part_of(o).size == boss4::size::LINK;
    });
    EXPECT_EQ(links, data::CHAIN_LINKS_LESS_ONE + 1);
    EXPECT_EQ(claw_at().mapping, fixture_boss4().parts.claw_open_tile);
    EXPECT_GT(claw_at().y, start.y); // toward the drop below the boss
    // The links lie evenly between the claw and the point it hangs from.
    std::vector<std::int32_t> ys;
    for (auto const& o : a.h.ambient)
        if (o.kind == AmbientKind::BossPart && boss4::part_of(o).size == boss4::size::LINK)
            ys.push_back(o.y);
    // Reading the links in ambient order, y never increases from one link to the next.
    EXPECT_TRUE(std::is_sorted(ys.rbegin(), ys.rend()));
    // Home again, the chain is taken in and the claw rides with the boss.
    auto const chain = [&] {
        return std::count_if(a.h.ambient.begin(), a.h.ambient.end(), [](auto const& o) {
            return o.kind == AmbientKind::BossPart && boss4::part_of(o).size == boss4::size::LINK;
        });
    };
    // Starts at 1 to count the first step above.
    int ticks = 1;
    while (chain() != 0 && ticks < 100) {
        f.step_parts();
        ++ticks;
    }
    EXPECT_EQ(ticks, 2 * data::CLAW_HOLD - 1); // the reel-in starts in the tick the reach ends
    EXPECT_EQ(claw_at().mapping, 0x120);       // the drop's tile
    // After the reel-in, moving the boss 8 pixels moves the claw with it.
    a.slot.x += 8;
    f.step_parts();
    EXPECT_EQ(claw_at().x, a.slot.x + claw_at().origin_x);
    EXPECT_EQ(chain(), 0);
}

// A thrown claw's box is its contact size around where its mapping box stands (the arena's boxes sit 4 pixels
// up and left of a part), and it hurts even below the player's feet.
TEST(Boss4Parts, ClawsTouchOverTheirContactSizeAroundTheirMappingBox)
{
    struct Case {
        char const* what;
        std::int32_t player_dx;
        std::uint16_t tile;
        bool hurt;
    };
    // The reach is the contact half width plus 8.
    auto const reach = fixture_boss4().parts.claw_contact_size.half_width + 8;
    // The player box is offset by -4 for the box's 4-pixel shift. A tile of $300 lies outside the
    // mapped $100 to $1FF range, so it has no box.
    for (auto const& c : { Case { "just inside on the left, measured from the box", -4 - reach + 1, 0x120, true },
                           Case { "just outside on the right", -4 + reach, 0x120, false },
                           Case { "a tile without a box never touches", 0, 0x300, false } }) {
        Arena a;
        a.tick();
        auto f = a.fight();
        f.spawn_parts(fixture_boss4().parts.wreck_pieces);
        auto& claw = a.h.ambient[a.parts()[0]];
        boss4::part_of(claw).size = boss4::size::CLAW;
        claw.mapping = c.tile;
        a.h.view().player_y = claw.y - 40; // the claw is below: a touch hurts all the same
        a.h.view().player_box = combat::HitBox { claw.x + c.player_dx, claw.y, 8, 16 };
        // Requests are cleared so the forced contact reflects only this step.
        a.h.drive().requests() = {};
        f.step_parts();
        EXPECT_EQ(a.h.ctx.requests().forced_contact(), c.hurt) << c.what;
        if (c.hurt) {
            EXPECT_EQ(a.h.ctx.requests().forced_contact_damage(), fixture_boss4().parts.contact_damage) << c.what;
        }
    }
}

TEST(Boss4Parts, DestroyedPartsFlyOffAndSinkWithTheirDebris)
{
    Arena a;
    a.tick();
    auto f = a.fight();
    f.spawn_parts(fixture_boss4().parts.wreck_pieces);
    set_phase(a.slot, Phase::GunAim);
    auto& gun = a.h.ambient[a.parts()[1]];
    boss4::part_of(gun).size = boss4::size::GUN;
    boss4::set_part_phase(gun, boss4::GunPhase::Armed);
    // An armed gun with health below zero is destroyed in the next step of the parts.
    boss4::part_of(gun).health = -1;
    auto const ambient_before = a.h.ambient.size();
    f.step_parts();
    auto const debris
        = std::count_if(a.h.ambient.begin() + static_cast<std::ptrdiff_t>(ambient_before), a.h.ambient.end(),
                        [](auto const& o) { return o.kind == AmbientKind::BouncingPiece; });
    // The wreck throws 8 bouncing debris pieces, and its last signal spawns a pickup.
    EXPECT_EQ(debris, 8);
    EXPECT_TRUE(std::holds_alternative<signal::SpawnPickup>(a.h.ctx.signals().back()));
    int ticks = 0;
    // Steps until the gun counts as destroyed, at most 200 times.
    while (!f.part_destroyed(1) && ticks < 200) {
        f.step_parts();
        ++ticks;
    }
    auto const& sunk = a.h.ambient[a.parts()[1]];
    // It sinks to or below the sink line and ends destroyed and hidden.
    EXPECT_GE(sunk.y, fixture_boss4().parts.sink_line);
    EXPECT_EQ(sunk.flags, boss4::FLAG_DESTROYED | boss4::FLAG_HIDDEN);
    // Sunk, it is gone for good: no second wreck of debris, and it stays hidden.
    auto const ambient_sunk = a.h.ambient.size();
    for (int t = 0; t < 20; ++t)
        f.step_parts();
    EXPECT_EQ(a.h.ambient.size(), ambient_sunk);
    EXPECT_EQ(a.h.ambient[a.parts()[1]].flags, boss4::FLAG_DESTROYED | boss4::FLAG_HIDDEN);
}

TEST(Boss4Fight, TheDischargeFlashesBandsAndSendsTheBowWave)
{
    Arena a;
    a.tick();
    set_phase(a.slot, Phase::Charge);
    // A timer of 1 makes the next tick the discharge.
    a.edit([](Boss4State& s) { s.timer = 1; });
    a.tick();
    using test::KIND;
    // The boss palette first, then the discharge's palette and the three bands of two fills each.
    EXPECT_EQ(a.palette_ops(),
              (std::vector { KIND<palette::StartFlash>, KIND<palette::FillFirst>, KIND<palette::FillLine>,
                             KIND<palette::FillLine>, KIND<palette::FillLine> }));
    // Three bands of two plane fills each.
    EXPECT_EQ(test::of_kind<signal::PlaneFill>(a.h.ctx.signals()).size(), 6u);
    EXPECT_EQ(test::ops_of_kind<palette::FillFirst>(a.h.ctx.signals()).at(0).count, 12);
    EXPECT_EQ(a.phase(), Phase::CoolDown);
    // The discharge drops 16 falling drops.
    EXPECT_EQ(std::count_if(a.h.ambient.begin(), a.h.ambient.end(),
                            [](auto const& o) { return o.kind == AmbientKind::FallingDrop; }),
              16);
    // The bow wave rides at the bow, wherever the boat goes.
    ASSERT_EQ(a.h.objects.size(), 1u);
    auto const carry = fixture_boss4().effects.surge_carry_x;
    EXPECT_EQ(a.h.objects[0].x, a.slot.x - carry);
    // Moving the anchor moves the boat, and the wave stays at the same offset from it.
    a.edit([](Boss4State& s) { s.anchor_x += 40; });
    a.tick();
    EXPECT_EQ(a.h.objects[0].x, a.slot.x - carry);
    EXPECT_EQ(a.h.objects[0].y, a.slot.y);
}

TEST(Boss4Fight, WreckPartsTakeTheHitsAndTheCoreBurnsItsParts)
{
    Arena a;
    a.tick();
    a.fight().spawn_parts(fixture_boss4().parts.wreck_pieces);
    auto const parts = a.parts();
    auto& gun = a.h.ambient[parts[1]];
    boss4::part_of(gun).size = boss4::size::GUN;
    boss4::set_part_phase(gun, boss4::GunPhase::Armed);
    // A gun armed with 5 health becomes the hit target.
    boss4::part_of(gun).health = 5;
    set_phase(a.slot, Phase::GunAim);
    a.edit([](Boss4State& s) { s.hit_target = Target::Gun; });
    // Two below the $4000 baseline: a 2-point hit on the gun, which leaves it 3.
    a.slot.health = 0x4000 - 2;
    a.slot.pending_hit = enemies::HIT_HURT;
    a.tick();
    auto const& hit = a.h.ambient[a.parts()[1]];
    EXPECT_EQ(boss4::part_of(hit).health, 3);
    EXPECT_EQ(hit.attr & boss4::PALETTE_BITS, 0x4000); // palette line 2 while it flashes
    auto const* flash = std::get_if<palette::FillLine>(&std::get<signal::Palette>(a.h.ctx.signals().at(1)).op);
    ASSERT_TRUE(flash);
    EXPECT_EQ(flash->line, 3);
    // The open gun lends the boss its box for the next hit.
    EXPECT_EQ(a.state().box_is_part, 1);

    // The core: a hurt below a threshold burns the flame it names, once.
    a.edit([](Boss4State& s) {
        s.hit_target = Target::Core;
        s.own_health = data::BURN_THRESHOLDS[0];
    });
    set_phase(a.slot, Phase::Sink);
    for (int round = 0; round < 2; ++round) {
        // One below the baseline of own health plus 1, so each round is a 1-point hit.
        a.slot.health = static_cast<std::uint16_t>(a.own_health()); // one below the baseline
        a.slot.pending_hit = enemies::HIT_HURT;
        a.tick();
        // Only the first hit below the threshold burns its flame; the second burns nothing more.
        EXPECT_EQ(test::of_kind<signal::ByteMap>(a.h.ctx.signals()).size(), round == 0 ? 1u : 0u) << round;
    }
    EXPECT_EQ(a.h.ambient[a.parts()[4]].mapping, fixture_boss4().parts.flame_tile) << "the burnt part flames";
    EXPECT_EQ(a.own_health(), data::BURN_THRESHOLDS[0] - 2);
    // After the hits the slot's health is back at own health plus 1.
    EXPECT_EQ(a.slot.health, a.own_health() + 1);
}

// Every plane the boss asks for can be drawn on its stage: the hull, the wreck,
// the charge's bands and the four burn steps, with the boat's own scroll.
TEST(Boss4Fight, ItsPlaneSignalsDrawOnItsStage)
{
    auto const rom = fixture::default_fixture();
    // Stage data and background planes for round {4, 3, 1}, the stage the boss plane signals are
    // drawn on.
    auto data = stage::StageData::load(rom, { 4, 3, 1 });
    ASSERT_TRUE(data) << data.error();
    auto planes = stage::build_background_planes(*data);
    ASSERT_TRUE(planes);
    Arena a;
    // The first tick adds its fill, hull and scroll signals; the pushes below add the wreck, the
    // bands and the four burns.
    a.tick();
    auto f = a.fight();
    auto const& b = fixture_boss4();
    f.push_wreck_planes();
    f.push_plane_bands(b.effects.band_address, b.effects.band_tiles);
    for (auto const& [threshold, address] : b.parts.burn_steps)
        f.signal(game_types::signal::ByteMap { static_cast<std::uint32_t>(address) });
    int drawn = 0;
    for (auto const& each : a.h.ctx.signals()) {
        // Only kinds that are boss plane signals are drawn, and each must draw without error.
        std::visit(
            [&]<class Kind>(Kind const& request) {
                if constexpr (game_types::BossPlaneKind<Kind>) {
                    auto const result = stage::draw_boss_planes(*planes, rom, request);
                    EXPECT_TRUE(result) << each.index() << ": " << result.error();
                    ++drawn;
                }
            },
            each);
    }
    EXPECT_EQ(drawn, 3 + 2 + 6 + 4); // the first tick's fill, hull and scroll; the wreck; the bands; the burns
}

// The whole fight, hit whenever the boss can be hurt: hull, wreck, gun, claw,
// core, sinking, and one stage clear with every piece gone.
TEST(Boss4Fight, FromTheHullToTheStageClear)
{
    Arena a;
    std::vector<Phase> phases;
    std::vector<Target> targets;
    int ticks = 0;
    // Runs while the boss is undefeated or its defeat is still running, for at most 20000 ticks.
    for (; ticks < 20000 && a.slot.defeat_running + (a.slot.state != enemies::STATE_DEFEATED) != 0; ++ticks) {
        // Hits for 1 only when the boss takes damage and no hit is pending, so each open tick gets
        // at most one hit.
        if (a.slot.state != enemies::STATE_DEFEATED && a.boss.hit_class(a.slot, 256, 1) == 3
            && a.slot.pending_hit == enemies::HIT_NONE)
            a.hit(1);
        a.tick();
        a.age_objects();
        // Records each change of phase and target, so repeats are left out.
        if (phases.empty() || phases.back() != a.phase())
            phases.push_back(a.phase());
        if (targets.empty() || targets.back() != a.hit_target())
            targets.push_back(a.hit_target());
    }
    ASSERT_LT(ticks, 20000);
    EXPECT_EQ(targets, (std::vector<Target> { Target::Hull, Target::Gun, Target::Claw, Target::Core }));
    for (auto p : { Phase::HullWreck, Phase::WreckRise, Phase::Sinking, Phase::End })
        EXPECT_NE(std::find(phases.begin(), phases.end(), p), phases.end()) << phase_number(p);
    EXPECT_EQ(a.stage_clears, 1);
    EXPECT_EQ(a.slot.state, enemies::STATE_DEFEATED);
    EXPECT_EQ(a.slot.defeat_running, 0);
    // Nothing the boss steps itself is left among the ambient objects.
    EXPECT_TRUE(std::none_of(a.h.ambient.begin(), a.h.ambient.end(), own_object));
    // A further call, as a stray dispatch would make, clears nothing again.
    a.tick();
    EXPECT_EQ(a.stage_clears, 1);
}

} // namespace
} // namespace quillon::bosses::boss4_fight_cases
