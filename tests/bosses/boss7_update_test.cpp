/*
 * Checks single behaviours of the boss's per-tick update: its first tick, the fall-in and intro,
 * the hit class it reports, the arena bounds, body contact, deflects and the counter, hit streaks
 * and knockback, the start of the transformation, the special attacks picked by the player's
 * animation, pushing the player, idle's choice of attack, and freezing. Each test builds a Fight
 * and sets the player view or the boss state through `edit`, `go` or `player`. It then ticks and
 * compares the phase, sub-state, slot fields, emitted signals and sounds, and the requests left in
 * the context.
 */
#include "boss7_fight.h"

namespace quillon::bosses::boss7_update_cases {
namespace {

using namespace boss7_test;

TEST(Boss7Update, TheFirstTickOnlyStartsTheBoss)
{
    Fight f;
    // Distinct camera values show which start fields come from the camera. The slot's y becomes
    // camera_y, and `roam_left` 48 is 16 past camera_x 32.
    f.h.view().camera_x = 32;
    f.h.view().camera_y = 40;
    f.tick();
    EXPECT_EQ(f.phase(), Phase::FallIn);
    EXPECT_EQ(f.state().roam_left, 48);
    EXPECT_EQ(f.slot.x, 160) << "x stays the boss record's";
    EXPECT_EQ(f.slot.y, 40);
    // The fall-in starts with a downward acceleration of 0x4000 and health 0x4000.
    EXPECT_EQ(f.slot.ay, 0x4000);
    EXPECT_EQ(f.slot.box_id, data::box(data::F_IDLE));
    EXPECT_EQ(f.slot.health, 0x4000);
    EXPECT_EQ(f.state().hit_points_left, data::HIT_POINTS);
    ASSERT_EQ(f.signals.size(), 1u);
    EXPECT_EQ(f.signals[0], (GameSignal { signal::Palette { palette::SetLine { f.p.start_palette, 1 } } }));
    EXPECT_EQ(f.h.ctx.requests().player_effect(), 5);
}

TEST(Boss7Update, FallsInThenTheIntroRevealsTheArena)
{
    Fight f;
    // Runs the fall-in with the default tick bound of `until`.
    ASSERT_TRUE(f.until([&] { return f.phase() == Phase::Intro; }));
    EXPECT_EQ(f.slot.y, FLOOR) << "snapped to the floor's 8-pixel row";
    EXPECT_EQ(f.count_sound(f.table_sound(data::INTRO_END_SOUND)), 1u);
    f.forget();
    f.tick();
    // The first intro tick pushes exactly one ScrollOverride.
    ASSERT_EQ(f.count<signal::ScrollOverride>(), 1u);
    // Kind 3 at width 0 and height 0.
    EXPECT_EQ(test::of_kind<signal::ScrollOverride>(f.signals).front(), (signal::ScrollOverride { 3, 0, 0 }));

    // Starts at 1 to count the tick already run above.
    int intro_ticks = 1;
    while (f.phase() == Phase::Intro && intro_ticks < 1000) {
        // The signal count before the tick marks where this tick's signals begin.
        auto const before = f.signals.size();
        f.tick();
        ++intro_ticks;
        // The tick of the art load: the backdrop value, the plane request, then the art.
        if (f.count<signal::LoadBossArt>() == 1 && std::holds_alternative<signal::LoadBossArt>(f.signals.back())
            && f.signals.size() - before == 3) {
            EXPECT_EQ(f.signals[before], GameSignal { signal::Palette { palette::Backdrop { 0x2A } } });
            EXPECT_EQ(std::get<signal::ScrollOverride>(f.signals[before + 1]).kind, 7);
            EXPECT_EQ(f.signals.back(), GameSignal { signal::LoadBossArt { 7 } });
        }
    }
    // 127 ticks of widening, 16 steps of 8 ticks darkening, the art, 16 steps of 8 ticks back.
    EXPECT_EQ(intro_ticks, 127 + 128 + 1 + 128);
    EXPECT_EQ(f.phase(), Phase::Idle);
    EXPECT_EQ(f.count_ops<palette::Backdrop>(), 1u);
    EXPECT_EQ(f.count<signal::LoadBossArt>(), 1u);
    EXPECT_EQ(f.count_ops<palette::FadeTo>(), 30u);
    EXPECT_EQ(f.count_ops<palette::FadeToBase>(), 30u);
    // One ScrollOverride on every intro tick.
    EXPECT_EQ(f.count<signal::ScrollOverride>(), static_cast<std::size_t>(intro_ticks));
}

TEST(Boss7Update, HitClasses)
{
    Fight f;
    struct Case {
        char const* name;
        Phase phase;
        Boss7Flags flags;
        std::uint16_t box;
        std::uint8_t expected;
    };
    auto const guard = data::box(data::F_GUARD), guard_2 = data::box(data::F_GUARD_2);
    // Going by the case names, 0 means no contact, 1 a touch only, 2 a deflect and 3 damage.
    // `final_fall` overrides Idle's deflect, and `anti_air` overrides Attack's damage.
    for (auto const& c : { Case { "idle deflects", Phase::Idle, {}, 0, 2 }, Case { "deflect deflects", Phase::Deflect, {}, 0, 2 },
                           Case { "attacks take damage", Phase::Attack, {}, 0, 3 },
                           Case { "the guard pose deflects", Phase::Attack, {}, guard, 2 },
                           Case { "so does the second guard pose", Phase::Attack, {}, guard_2, 2 },
                           Case { "a pending transformation only touches", Phase::Attack, { .transform_pending = true }, 0, 1 },
                           Case { "the final fall is untouchable", Phase::Idle, { .final_fall = true }, 0, 0 },
                           Case { "so is the anti-air", Phase::Attack, { .anti_air = true }, 0, 0 },
                           Case { "scripted phases", Phase::Transform, {}, 0, 0 }, Case { "falling in", Phase::FallIn, {}, 0, 0 } }) {
        // A single Fight is reused, so each case sets the phase, the box and the whole flag set
        // fresh.
        f.go(c.phase);
        f.slot.box_id = c.box;
        f.edit([&](Boss7State& s) { s.flags = c.flags; });
        EXPECT_EQ(f.handler->hit_class(f.slot, 256, 2), c.expected) << c.name;
    }
}

TEST(Boss7Update, StaysInsideTheArena)
{
    Fight f;
    f.to_idle();
    // Both starts carry rightward speed and acceleration. The clamp to the edge still zeroes both.
    for (auto const& [start, edge] : { std::pair { 10, 16 }, std::pair { 320, 16 + data::ROAM_WIDTH } }) {
        f.slot.x = start;
        f.slot.vx = 0x30000;
        f.slot.ax = 0x1000;
        f.tick();
        EXPECT_EQ(f.slot.x, edge);
        EXPECT_EQ(f.slot.vx, 0);
        EXPECT_EQ(f.slot.ax, 0);
    }
}

TEST(Boss7Update, BodyContact)
{
    struct Case {
        char const* name;
        std::uint16_t box;
        Phase phase;
        std::uint8_t expected; // 0: no contact
        bool second_form = false;
        std::int32_t sub_state = 0;
    };
    auto const end = data::box(data::F_DASH_END);
    auto const leap = data::box(data::F_WINDUP_LAST);
    // The unnamed case shows the second pose after the dash end also deals 2.
    for (auto const& c : { Case { "a plain pose touches for 1", data::box(0), Phase::Idle, 1 },
                           Case { "the pose after the dash hits harder", static_cast<std::uint16_t>(end + 1), Phase::Idle, 2 },
                           Case { "", static_cast<std::uint16_t>(end + 2), Phase::Idle, 2 },
                           Case { "not while transforming", data::box(0), Phase::Transform, 0 },
                           Case { "not in the pounce's leap", leap, Phase::Attack, 0, true, at::POUNCE },
                           Case { "nor the frame before it", static_cast<std::uint16_t>(leap - 1), Phase::Attack, 0, true, at::POUNCE },
                           Case { "nor in the second form's anti-air", data::box(0), Phase::Attack, 0, true, at::LAUNCH_OR_ANTI_AIR },
                           Case { "the first form's launch does touch", data::box(0), Phase::Attack, 1, false, at::LAUNCH_OR_ANTI_AIR } }) {
        Fight f;
        f.to_idle();
        if (c.second_form) f.second_form();
        f.go(c.phase);
        f.edit([&](Boss7State& s) { s.sub_state = c.sub_state; });
        f.edit([&](Boss7State& s) { s.step = 99; }); // a step that only plays the animation out
        f.slot.box_id = c.box;
        // The player's 8 by 16 box covers the boss's position, so contact depends only on pose,
        // phase and sub-state.
        f.h.view().player_box = combat::HitBox { f.slot.x - 4, f.slot.y - 4, 8, 16 };
        f.tick();
        // Contact must be forced exactly when the case expects nonzero damage.
        EXPECT_EQ(f.h.ctx.requests().forced_contact(), (c.expected != 0 ? 1 : 0) != 0) << c.name;
        if (c.expected != 0) {
            EXPECT_EQ(f.h.ctx.requests().forced_contact_damage(), c.expected) << c.name;
        }
    }
}

TEST(Boss7Update, DeflectsWhileIdleAndCountersAStreak)
{
    Fight f;
    f.to_idle();
    // Animation 3 is no special attack, so the hit on the idle boss is deflected.
    f.h.view().player_anim = 3;
    f.hit(2);
    f.tick();
    EXPECT_EQ(f.phase(), Phase::Deflect);
    EXPECT_EQ(f.count_sound(f.table_sound(data::DEFLECT_SOUND)), 1u);
    // One ambient object, the spark, is added by the deflect.
    EXPECT_EQ(f.h.ambient.size(), 1u) << "the spark";
    // No attack point: the blow is taken 27 pixels above the player's feet, high on the boss.
    EXPECT_EQ(f.slot.box_id, data::box(data::F_GUARD_2));
    // A second hit within the deflect's cooldown neither sparks nor sounds.
    f.hit(2);
    f.tick();
    EXPECT_EQ(f.count_sound(f.table_sound(data::DEFLECT_SOUND)), 1u) << "no spark or sound within the cooldown";
    EXPECT_EQ(f.h.ambient.size(), 1u);
    // The deflect returns to Idle within 20 ticks, then 10 more let the cooldown run out.
    ASSERT_TRUE(f.until([&] { return f.phase() == Phase::Idle; }, 20));
    f.ticks_for(10);
    // The third point lies at the boss's own x but has 1 in its last field. The second point, 8
    // pixels away and 5 above the floor, is the one that sets the low guard.
    f.h.view().player_attacks = { { f.slot.x - 30, FLOOR - 40, 0 }, { f.slot.x - 8, FLOOR - 5, 0 }, { f.slot.x, FLOOR, 1 } };
    f.hit(2);
    f.tick();
    EXPECT_EQ(f.count_sound(f.table_sound(data::DEFLECT_SOUND)), 2u) << "the cooldown has run out";
    EXPECT_EQ(f.slot.box_id, data::box(data::F_GUARD)) << "the nearest attack on the boss's layer is low";

    // Swings of animation 20 build a streak; the second deflect in it is answered with the counter.
    Fight g;
    g.to_idle();
    // Animation 20 makes consecutive deflects build a streak.
    g.h.view().player_anim = 20;
    g.hit(2);
    g.tick();
    EXPECT_FALSE(g.has(&Boss7Flags::counter_pose));
    g.hit(2);
    g.tick();
    EXPECT_TRUE(g.has(&Boss7Flags::counter_pose));
    EXPECT_EQ(g.count_sound(g.row_sound(data::COUNTER_ROW)), 1u);
    std::vector<std::uint8_t> contacts;
    g.forget();
    // Records the damage of each forced contact until the counter's deflect ends, with a bound of
    // 200 ticks.
    for (int n = 0; g.phase() == Phase::Deflect && n < 200; ++n) {
        g.tick();
        if (g.h.ctx.requests().forced_contact()) contacts.push_back(g.h.ctx.requests().forced_contact_damage());
    }
    EXPECT_EQ(contacts, std::vector<std::uint8_t> { 0 }) << "one shove of no damage, on countdown 10 of the swing";
    EXPECT_EQ(g.count_sound(g.row_sound(data::DEFLECT_ROW)), 1u);
    EXPECT_EQ(g.phase(), Phase::Idle);
    EXPECT_FALSE(g.has(&Boss7Flags::counter_pose));
}

TEST(Boss7Update, AStreakOfHitsKnocksTheBossBack)
{
    // Walking toward a far player: the attack phase holds its pose and takes damage.
    auto walking = [](Fight& f) {
        f.into_attack(at::WALK_STRIKE, data::WALK * 4);
        f.raise(&Boss7Flags::variant);
        f.player(40);
        // Three hit points keep the streak's knockback from emptying them into a transformation.
        f.edit([&](Boss7State& s) { s.hit_points_left = 3; });
    };
    Fight f;
    walking(f);
    // Each damaging hit takes one hit point, starts the hurt timer and refills health to 0x4000.
    f.hit(1);
    f.tick();
    EXPECT_EQ(f.state().hit_points_left, 2);
    EXPECT_EQ(f.slot.timer, f.p.hurt_ticks);
    EXPECT_EQ(f.slot.health, 0x4000) << "refilled";
    f.hit(1);
    f.tick();
    EXPECT_EQ(f.phase(), Phase::Attack);
    f.hit(0); // a blow that does no damage still counts in the streak
    f.tick();
    // The third hit within the streak's window knocks the boss back instead of letting it keep
    // attacking.
    EXPECT_EQ(f.phase(), Phase::Knockback) << "three hits within the streak's ticks, hit points left";
    // The player stands at x 40, left of the boss, so the boss is thrown right.
    EXPECT_GT(f.slot.vx, 0) << "away from the player on the left";
    EXPECT_EQ(f.slot.ay, f.p.jump_gravity);
    ASSERT_TRUE(f.until([&] { return f.phase() == Phase::Idle; }, 200));

    Fight g;
    walking(g);
    g.hit(0);
    g.tick();
    g.hit(0);
    g.tick();
    // Two hits, then 31 ticks without one: the third hit is counted as the first of a new streak.
    g.ticks_for(31);
    g.hit(0);
    g.tick();
    EXPECT_EQ(g.phase(), Phase::Attack) << "the streak restarted at 1 after its ticks ran out";
    EXPECT_EQ(g.state().hit_streak, 1u);
}

TEST(Boss7Update, EmptyFirstHitPointsTransformTheBoss)
{
    Fight f;
    f.into_attack(at::WALK_STRIKE, data::WALK * 4);
    f.raise(&Boss7Flags::variant);
    f.player(40);
    // One past the first hit points drives `hit_points_left` to -1.
    f.hit(data::HIT_POINTS + 1);
    f.tick();
    EXPECT_EQ(f.phase(), Phase::Knockback);
    EXPECT_EQ(f.state().hit_points_left, -1);
    ASSERT_TRUE(f.until([&] { return f.phase() == Phase::Transform; }, 200));
    EXPECT_TRUE(f.has(&Boss7Flags::transform_pending));
    // The second life refills the hit points to SECOND_HIT_POINTS and health to one more than
    // that.
    EXPECT_TRUE(f.has(&Boss7Flags::second_life));
    EXPECT_EQ(f.state().hit_points_left, data::SECOND_HIT_POINTS);
    EXPECT_EQ(f.slot.health, data::SECOND_HIT_POINTS + 1);
    EXPECT_EQ(f.slot.box_id, data::BOX_BASE);
    EXPECT_EQ(f.handler->hit_class(f.slot, 256, 2), 0) << "no damage while it transforms";
}

TEST(Boss7Update, SpecialAttacks)
{
    struct Case {
        char const* name;
        std::uint64_t anim;
        bool ground_code;
        Phase phase;
    };
    for (auto const& c : { Case { "65 on hidden ground: vanishes", 65, true, Phase::Reappear },
                           Case { "67 in the open: 8 hit points and a knockback", 67, false, Phase::Knockback },
                           Case { "66 is no special attack", 66, false, Phase::Idle } }) {
        Fight f;
        f.to_idle();
        f.terrain.ground_code = c.ground_code;
        // Twenty hit points let the 8-point special attack leave 12 without emptying them.
        f.edit([&](Boss7State& s) { s.hit_points_left = 20; });
        f.h.view().player_anim = c.anim;
        f.tick();
        EXPECT_EQ(f.phase(), c.phase) << c.name;
        if (c.phase == Phase::Knockback) { EXPECT_EQ(f.state().hit_points_left, 12); }
        // The vanished boss shows no box.
        if (c.phase == Phase::Reappear) { EXPECT_EQ(f.slot.box_id, 0); }
    }
}

TEST(Boss7Update, PushesThePlayerBack)
{
    struct Case {
        char const* name;
        std::uint64_t anim;
        std::int32_t distance;
        std::int32_t push_ticks;
        std::uint8_t facing;
        std::int32_t wall_from;
        std::vector<std::int32_t> pushes;
    };
    // A wall position of INT32_MAX leaves the ground open on that side.
    constexpr auto open = std::numeric_limits<std::int32_t>::max();
    for (auto const& c : {
             // Animation 29 pushes 2 pixels opposite the player's facing within 111 pixels, and
             // pushes nothing at 130. A flagged animation with no push ticks pushes at 100 but not
             // at 112. Another animation or a wall at the player's x gives no push.
             Case { "animation 29 within 111 pixels", 29, 100, 5, 1, open, { 2 } },
             Case { "facing right pushes left", 29, 100, 5, 0, open, { -2 } },
             Case { "animation 29 beyond 128 ends the push ticks", 29, 130, 5, 1, open, {} },
             Case { "a flagged animation within 111 pixels", 5, 100, 0, 1, open, { 2 } },
             Case { "a flagged animation beyond 111", 5, 112, 0, 1, open, {} },
             Case { "another animation only counts down", 3, 100, 5, 1, open, {} },
             Case { "a wall behind the player stops the push", 29, 100, 5, 1, 0, {} },
         }) {
        Fight f;
        f.to_idle();
        // The player stands `distance` pixels left of the boss.
        f.player(f.slot.x - c.distance);
        f.h.view().player_anim = c.anim;
        f.h.view().player_facing = c.facing;
        f.edit([&](Boss7State& s) { s.push_ticks = c.push_ticks; });
        // Only a `wall_from` of 0 places a wall, at the player's x; any other value leaves the
        // terrain open.
        f.terrain.wall_from = c.wall_from == 0 ? f.h.ctx.view().player_x : open;
        f.tick();
        std::vector<std::int32_t> pushes;
        // Collects the dx of every PushPlayer signal of the tick.
        for (auto const& s : f.signals)
            if (auto const* push = std::get_if<signal::PushPlayer>(&s)) pushes.push_back(push->dx);
        EXPECT_EQ(pushes, c.pushes) << c.name;
    }
}

TEST(Boss7Update, IdleChoosesTheNextAttack)
{
    struct Case {
        char const* name;
        bool second_form;
        std::int32_t distance;
        std::uint16_t random;
        std::int32_t sub_state;
        std::int32_t animation;
        int ticks;
    };
    // A near first-form player (30 pixels) gets the walking strike and a far one (100) the launch,
    // each after 21 idle ticks. In the second form the random word's parity picks summon (even) or
    // the guard counter (odd) after 7 ticks.
    for (auto const& c : { Case { "a near player: walk and strike", false, 30, 0, at::WALK_STRIKE, data::WALK, 21 },
                           Case { "a far player: launch", false, 100, 0, at::LAUNCH_OR_ANTI_AIR, data::LAUNCH, 21 },
                           Case { "second form, even: summon", true, 100, 2, at::SUMMON, data::SUMMON, 7 },
                           Case { "second form, odd: guard counter", true, 100, 3, at::DASH_OR_COUNTER, data::DASH_WINDUP, 7 } }) {
        Fight f;
        f.to_idle();
        if (c.second_form) f.second_form();
        f.player(f.slot.x - c.distance);
        // Fixes the random word so the second form's choice is reproducible.
        f.h.random.set_word(c.random);
        int n = 0;
        // `n` counts the idle ticks, including the one that leaves Idle, with a bound of 100.
        while (f.phase() == Phase::Idle && n < 100) {
            f.tick();
            ++n;
        }
        EXPECT_EQ(n, c.ticks) << c.name;
        EXPECT_EQ(f.sub_state(), c.sub_state) << c.name;
        // The stored animation code is four times the data's animation index.
        EXPECT_EQ(f.state().animation.code, c.animation * 4) << c.name;
    }
    // Walking toward a player beyond the stop distance: the walking pose and its sound.
    Fight f;
    f.to_idle();
    f.player(f.slot.x - 40);
    ASSERT_TRUE(f.until([&] { return f.phase() == Phase::Attack; }, 100));
    EXPECT_EQ(f.slot.box_id, data::box(data::F_WALK));
    EXPECT_TRUE(f.has(&Boss7Flags::variant));
    EXPECT_EQ(f.count_sound(f.row_sound(data::WALK_ROW)), 1u);
}

TEST(Boss7Update, ACastFreezesTheBossForGood)
{
    Fight f;
    f.to_idle();
    // Animation 42 is the cast that freezes the boss.
    f.h.view().player_anim = 42;
    f.tick();
    EXPECT_EQ(f.phase(), Phase::Frozen);
    EXPECT_EQ(f.slot.box_id, 0x2F8);
    // Ending the cast does not release the boss. For 50 ticks it stays frozen, pushing one
    // GameFlags signal per tick.
    f.h.view().player_anim = 1;
    f.forget();
    f.ticks_for(50);
    EXPECT_EQ(f.phase(), Phase::Frozen);
    EXPECT_EQ(f.count<signal::GameFlags>(), 50u);
    EXPECT_EQ(f.signals.back(), GameSignal { signal::GameFlags { 0x1000 } });
    EXPECT_EQ(f.h.ctx.requests().player_effect(), 6);
}

} // namespace
} // namespace quillon::bosses::boss7_update_cases
