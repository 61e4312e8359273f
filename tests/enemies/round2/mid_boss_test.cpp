/*
 * Tests the Enemy1C mid-boss in a World that updates every slot on each tick. The rider starts at
 * (160, 100); its first tick starts the fight with a FightStart signal, seven palette entries and
 * music, and the next tick spawns a kite, a second TYPE_1C slot whose state has is_kite set and
 * which carries the rider. Later the boss dismounts, waits off the screen, then runs and leaps
 * while dropping type 94 guards, jumps to strike with a thrown weapon, reacts to knocks and hurts,
 * and on defeat blasts, releases the kite and clears the stage. Tests usually force a phase with
 * set_phase and then watch ticks.
 */
#include "world.h"
#include "enemies/types/round2/states.h"

#include <gtest/gtest.h>

namespace quillon::enemies::types::round2 {
namespace mid_boss {
namespace {

using fixture::default_fixture;
using test::loaded;
using test::World;
namespace signal = game_types::signal;

// Reads the mid-boss state kept in a slot's type state; kite slots use the same state type.
mid_boss::State state(EnemySlot const& slot) { return slot.type_state.read<mid_boss::State>(); }

struct BossWorld : World {
    Enemy1CParams p = loaded(load_enemy1c_params(default_fixture()));
    std::size_t rider = add(TYPE_1C, test::live_slot(160, 100));

    EnemySlot& boss() { return slots[rider]; }
    // Finds the first TYPE_1C slot whose state marks it as a kite; nullopt while none exists.
    std::optional<std::size_t> kite() const
    {
        for (std::size_t i = 0; i < slots.size(); ++i) {
            if (types[i] == TYPE_1C && state(slots[i]).is_kite == 1)
                return i;
        }
        return std::nullopt;
    }
    // Ticks the whole world until done holds and returns how many ticks that took (1 if after the
    // first), or -1 if limit ticks pass without it.
    int until(auto done, int limit = 3000)
    {
        for (int n = 1; n <= limit; ++n) {
            tick();
            if (done())
                return n;
        }
        return -1;
    }
};

TEST(MidBoss, EntranceStartsTheFight)
{
    BossWorld w;
    w.art_bases[TYPE_08] = 0x2600;
    w.tick();
    ASSERT_EQ(w.ctx.signals().size(), 8u);
    EXPECT_TRUE(std::holds_alternative<signal::FightStart>(w.ctx.signals()[0]));
    for (std::uint8_t i = 0; i < 7; ++i) {
        // Entry i is built from palette[i], the value 1 and index 9 + i, so the seven entries
        // cover indices 9 to 15 in order.
        game_types::palette::SetEntry const entry { w.p.palette[i], 1, static_cast<std::uint8_t>(9 + i) };
        EXPECT_EQ(w.ctx.signals()[1 + i], game_types::GameSignal { signal::Palette { entry } }) << int(i);
    }
    EXPECT_EQ(w.sounds, (std::vector<std::uint8_t> { w.p.music }));
    // The rider takes its attr_override from the art base set for TYPE_08.
    EXPECT_EQ(w.boss().attr_override, std::optional<std::uint16_t> { 0x2600 });
    EXPECT_FALSE(w.kite()) << "the kite comes the next tick";
}

TEST(MidBoss, RidesTheKiteInJumpsOffAndRunsOff)
{
    BossWorld w;
    w.view().camera_y = 10;
    w.tick();
    w.tick();
    ASSERT_TRUE(w.kite());
    auto const k = *w.kite();
    EXPECT_EQ(state(w.boss()).kite_attached, 1);
    EXPECT_EQ(w.slots[k].parent, std::optional<std::uint64_t> { w.rider });
    EXPECT_EQ(state(w.slots[k]).rider, w.rider);
    EXPECT_EQ(w.slots[k].drawn_in_front, 1);
    EXPECT_EQ(w.slots[k].attr_override, std::optional<std::uint16_t> { 0 });
    EXPECT_EQ(w.registry.hit_class(TYPE_1C, w.slots[k], 0), 0) << "the kite cannot be hit";

    // Waits for dismount_pose, which cannot come before the rider's kite_circle_time plus the
    // kite's own circle_time have both run.
    auto const jumped = w.until([&] { return w.boss().box_id == w.p.dismount_pose; });
    ASSERT_GT(jumped, 0);
    EXPECT_GE(jumped, static_cast<int>(w.p.kite_circle_time + w.p.kite.circle_time));
    EXPECT_EQ(w.boss().facing_left, 1);
    EXPECT_EQ(state(w.slots[k]).carrier.phase, CarrierPhase::Circling) << "held while its rider keeps it";

    // Once off the screen it waits there, open to hurts and defeats.
    ASSERT_GT(w.until([&] { return w.boss().hurt_phase != 0; }), 0);
    EXPECT_EQ(w.boss().hurt_phase, phase_number(Phase::Hurt));
    EXPECT_EQ(w.boss().defeat_phase, phase_number(Phase::Defeat));
    EXPECT_EQ(w.boss().facing_left, 0);
    EXPECT_NE(state(w.boss()).trail, 0) << "afterimages on";
    EXPECT_EQ(state(w.slots[k]).carrier.phase, CarrierPhase::Circling);
}

TEST(MidBoss, AKiteRefusedByTheLimitIsAskedForAgain)
{
    BossWorld w;
    // With live instances one short of the limit, the kite spawn is refused on every tick; once
    // room is freed, the next tick spawns it and no second kite follows.
    w.others_live = MAX_LIVE_INSTANCES - 1;
    for (int i = 0; i < 20; ++i)
        w.tick();
    EXPECT_FALSE(w.kite());
    EXPECT_EQ(state(w.boss()).kite_attached, 0);
    w.others_live = 0;
    w.tick();
    ASSERT_TRUE(w.kite());
    EXPECT_EQ(state(w.boss()).kite_attached, 1);
    w.tick();
    EXPECT_EQ(w.slots.size(), 2u) << "one kite";
    EXPECT_GT(w.until([&] { return w.boss().box_id == w.p.dismount_pose; }), 0) << "the ride goes on";
}

TEST(MidBoss, VulnerableOnlyInItsFightAndOnTheScreen)
{
    struct Case {
        Phase phase;
        std::int32_t x;
        std::uint8_t expected;
    } const cases[] = {
        { Phase::Wait, 100, 0 }, { Phase::Run, 100, 4 }, { Phase::Return, 100, 4 },
        { Phase::Rest, 100, 4 }, { Phase::Run, 400, 0 },
    };
    // Hit class is 4 in Run, Return and Rest at x 100 on the screen, and 0 in Wait or at x 400 off
    // the screen.
    for (auto const& c : cases) {
        // Phases that hold while their countdown runs.
        BossWorld w;
        set_phase(w.boss(), c.phase);
        w.boss().x = c.x;
        // frame and countdown of 100 keep each phase from moving on during the single update.
        w.boss().type_state.start(mid_boss::State { .frame = 100, .countdown = 100 });
        // Taking snapshots and dispatching only the rider updates that one slot without ticking
        // the world.
        w.snapshots();
        w.dispatch(w.rider);
        ASSERT_EQ(phase_of<Phase>(w.boss()), c.phase);
        EXPECT_EQ(w.registry.hit_class(TYPE_1C, w.boss(), 0), c.expected)
            << "phase " << phase_number(c.phase) << " x " << c.x;
    }
}

TEST(MidBoss, LeapsAndDropsGuardsEverySixteenTicks)
{
    BossWorld w;
    set_phase(w.boss(), Phase::Run);
    // In Run on its ground line, the next tick leaps: leap_pose, with vy's whole-pixel part equal
    // to leap_v[1].
    w.boss().y = static_cast<std::int32_t>(w.p.ground_y);
    w.tick();
    EXPECT_EQ(w.boss().box_id, w.p.leap_pose);
    EXPECT_EQ(w.boss().vy >> 16, w.p.leap_v[1]);
    std::vector<std::uint16_t> drop_stuns;
    // For each tick that adds a slot, this records the stun value the tick will produce; the
    // 20-slot cap stops a runaway loop.
    while (phase_of<Phase>(w.boss()) == Phase::Leap && w.slots.size() < 20) {
        auto const before = w.slots.size();
        auto const stun = static_cast<std::uint16_t>(w.boss().stun + 1);
        w.tick();
        if (w.slots.size() > before)
            drop_stuns.push_back(stun);
    }
    EXPECT_EQ(w.boss().y, static_cast<std::int32_t>(w.p.ground_y)) << "landed on its ground line";
    ASSERT_FALSE(drop_stuns.empty());
    EXPECT_LE(drop_stuns.size(), w.p.guard_count + 1);
    // Every guard drop happens on a stun count that is a multiple of 16.
    for (auto stun : drop_stuns)
        EXPECT_EQ(stun % 16, 0);
    // No kite was spawned because the fight began in Run, so slot 1 holds the first guard.
    auto const& guard = w.slots[1];
    EXPECT_EQ(w.types[1], TYPE_94);
    EXPECT_EQ(guard.attr_override, std::optional<std::uint16_t> { w.p.guard_attr });
    EXPECT_EQ(guard.box_id, w.p.guard_pose);
    EXPECT_EQ(w.registry.hit_class(TYPE_94, guard, 0), 6) << "falling or walking";
    EXPECT_NE(std::find(w.sounds.begin(), w.sounds.end(), 100 + w.p.guard_sound), w.sounds.end());
}

TEST(MidBoss, AttackJumpStrikesWithItsWeapon)
{
    BossWorld w;
    set_phase(w.boss(), Phase::Approach);
    // With the player 20 pixels to its left in Approach, the first tick starts the attack jump
    // with attack_pose and its sound.
    w.boss().x = 120;
    w.boss().y = static_cast<std::int32_t>(w.p.ground_y);
    w.view().player_x = 100;
    w.tick();
    EXPECT_EQ(w.boss().box_id, w.p.attack_pose);
    EXPECT_EQ(w.sounds, (std::vector<std::uint8_t> { w.p.attack_sound }));
    ASSERT_GT(w.until([&] { return w.boss().box_id == w.p.strike_pose; }, 200), 0);
    ASSERT_EQ(w.objects.size(), 1u);
    auto const& weapon = w.objects[0];
    EXPECT_EQ(weapon.parent, std::optional<std::uint64_t> { w.rider });
    EXPECT_EQ(weapon.mapping, w.p.weapon_mapping);
    EXPECT_EQ(weapon.power, w.p.weapon_power);
    // The weapon's vx whole-pixel part is strike_v[0], and its ay is strike_a[1] as loaded.
    EXPECT_EQ(weapon.vx >> 16, w.p.strike_v[0]);
    EXPECT_EQ(weapon.ay, w.p.strike_a[1]);
    EXPECT_EQ(weapon.deflected, 1);
    EXPECT_EQ(w.sounds.back(), 100 + w.p.strike_sound);

    // One pixel below weapon_floor, the weapon is made inactive on the next tick.
    w.objects[0].y = static_cast<std::int32_t>(w.p.weapon_floor) + 1;
    w.tick();
    EXPECT_EQ(w.objects[0].active, 0) << "below its floor";
}

TEST(MidBoss, KnockedByItsOwnHitOnThePlayer)
{
    BossWorld w;
    set_phase(w.boss(), Phase::Run);
    w.boss().type_state.start(mid_boss::State { .countdown = 100 });
    // Handing the tick to the rider's index makes it react as having hit the player: knock_pose
    // and knock_sound; the handoff is cleared again so it can land.
    w.view().tick_handoff = w.rider;
    w.tick();
    EXPECT_EQ(w.boss().box_id, w.p.knock_pose);
    EXPECT_EQ(w.sounds.front(), w.p.knock_sound);
    w.view().tick_handoff.reset();
    auto const on_ground = [&] { return w.boss().vy == 0 && w.boss().y == static_cast<std::int32_t>(w.p.ground_y); };
    ASSERT_GT(w.until(on_ground, 300), 0) << "lands";
}

TEST(MidBoss, HurtFlashesAndGoesBack)
{
    BossWorld w;
    set_phase(w.boss(), Phase::Run);
    // With hurt_phase set, a hurt during Run adds one blinking effect and leaves the phase at Run
    // by the end of the tick.
    w.boss().hurt_phase = phase_number(Phase::Hurt);
    w.boss().type_state.start(mid_boss::State { .countdown = 100 });
    w.boss().pending_hit = HIT_HURT;
    w.tick();
    EXPECT_EQ(phase_of<Phase>(w.boss()), Phase::Run);
    EXPECT_EQ(w.ambient_of_kind(combat::AmbientKind::Blinking), 1u);
}

TEST(MidBoss, DefeatBlastsReleasesTheKiteAndClearsTheStage)
{
    BossWorld w;
    // Three ticks cover the entrance and the kite spawn, so the kite exists before the defeat.
    for (int i = 0; i < 3; ++i)
        w.tick();
    auto const k = *w.kite();
    set_phase(w.boss(), Phase::Run);
    w.boss().defeat_phase = phase_number(Phase::Defeat);
    w.boss().pending_hit = HIT_DEFEATED;
    // Sets the defeat by hand: pending hit, defeat phase, defeated state and a running defeat.
    w.boss().state = STATE_DEFEATED;
    w.boss().defeat_running = 1;
    int blasts = 0;
    int ticks = 0;
    while (w.boss().live() && ticks < 2000) {
        auto const sounds = w.sounds.size();
        w.tick();
        ++ticks;
        // Every tick of the defeat requests player effect 6.
        EXPECT_EQ(w.ctx.requests().player_effect(), 6);
        for (auto i = sounds; i < w.sounds.size(); ++i)
            blasts += w.sounds[i] == 100 + w.p.blast_sound ? 1 : 0;
        // During Pause the boss is hidden with y 0 and no pose.
        if (phase_of<Phase>(w.boss()) == Phase::Pause) {
            EXPECT_EQ(w.boss().y, 0);
            EXPECT_EQ(w.boss().box_id, 0);
        }
    }
    // There are defeat_time + 1 blasts, and the sequence lasts 8 × defeat_time + defeat_pause +
    // clear_time + 3 ticks; for example 10, 60 and 120 give 263 ticks.
    EXPECT_EQ(blasts, static_cast<int>(w.p.defeat_time) + 1);
    EXPECT_EQ(ticks, static_cast<int>(8 * w.p.defeat_time + w.p.defeat_pause + w.p.clear_time + 3));
    ASSERT_FALSE(w.ctx.signals().empty());
    EXPECT_TRUE(std::holds_alternative<signal::StageClear>(w.ctx.signals().back()));
    EXPECT_EQ(std::count(w.sounds.begin(), w.sounds.end(), w.p.clear_sound), 1);
    // The defeated flag is the one the guard's test copies into a rider snapshot to break its
    // guards.
    EXPECT_EQ(state(w.boss()).defeated, 1) << "its guards see the defeat";
    EXPECT_NE(state(w.slots[k]).carrier.phase, CarrierPhase::Circling) << "the kite was let go";
}

TEST(MidBoss, AfterimagesFollowIt)
{
    BossWorld w;
    set_phase(w.boss(), Phase::Wait);
    // With trail on, moving 10 pixels each tick for 9 ticks leaves afterimage pieces using its
    // pose 0x198, attr 0x6000 and a one-tick timer, placed at an earlier x.
    w.boss().type_state.start(mid_boss::State { .frame = 100, .trail = 1 });
    w.boss().box_id = 0x198;
    for (int i = 0; i < 9; ++i) {
        w.boss().x = 100 + 10 * i;
        w.tick();
    }
    auto const trail = w.ambient_of_kind(combat::AmbientKind::BouncingPiece);
    EXPECT_GT(trail, 0u);
    auto const& last = w.ambient.back();
    EXPECT_EQ(last.mapping, 0x198);
    EXPECT_EQ(last.attr, 0x6000);
    EXPECT_EQ(last.timer, 1);
    EXPECT_LT(last.x, w.boss().x) << "an earlier position";
}

} // namespace
} // namespace mid_boss
} // namespace quillon::enemies::types::round2
