/*
 * Drives the boss through its scripted sequences: the transformation into the second form, the
 * reappearance beside the player after a vanish, and the defeat through to the stage clear. The
 * helpers `into_transformation` and `last_hit_point` set a starting state. Each test then ticks
 * until a phase or sub-state is reached, bounding every wait by a tick count. `forget()` is called
 * before each stretch whose signal, sound, palette-operation or ambient counts are checked.
 */
#include "boss7_fight.h"

namespace quillon::bosses::boss7_sequences_cases {
namespace {

using namespace boss7_test;

// Knocked back with its first hit points spent, far from the player, who stands.
void into_transformation(Fight& f)
{
    // Walking toward a player who stands far to the left keeps the attack phase in a pose that
    // takes damage.
    f.into_attack(at::WALK_STRIKE, data::WALK * 4);
    f.raise(&Boss7Flags::variant);
    f.player(40);
    // One more than the first hit points. The EmptyFirstHitPointsTransformTheBoss case shows this
    // leaves `hit_points_left` at -1, so the knockback ends in the transformation.
    f.hit(data::HIT_POINTS + 1);
    // The knockback has 200 ticks to land and hand over to the transformation.
    ASSERT_TRUE(f.until([&] { return f.phase() == Phase::Transform; }, 200));
    f.forget();
}

// Counts the live BossOrb ambient objects, the orbs of the column.
std::size_t orbs(Fight const& f)
{
    return static_cast<std::size_t>(std::count_if(f.h.ambient.begin(), f.h.ambient.end(), [](auto const& a) {
        return a.kind == combat::AmbientKind::BossOrb && a.live != 0;
    }));
}

TEST(Boss7Sequences, TransformationIntoTheSecondForm)
{
    Fight f;
    into_transformation(f);
    // On the first transformation tick the sub-state is 4, the transformation pose is set, its
    // sound plays once and the pending flag is cleared.
    f.tick();
    EXPECT_EQ(f.sub_state(), 4);
    EXPECT_EQ(f.slot.box_id, data::box(data::F_TRANSFORM));
    EXPECT_EQ(f.count_sound(f.table_sound(data::TRANSFORM_SOUND)), 1u);
    EXPECT_FALSE(f.has(&Boss7Flags::transform_pending));
    EXPECT_EQ(orbs(f), 1u) << "the column's foot";
    ASSERT_TRUE(f.until([&] { return f.sub_state() == 12; }, 100));
    // Sixteen whitening steps of lines 1 to 3, then fifteen steps back with the second palette on line 1.
    EXPECT_EQ(f.count_ops<palette::Whiten>(), 15u * 3);
    // One FadeTo for each of the fifteen steps back.
    EXPECT_EQ(f.count_ops<palette::FadeTo>(), 15u);
    EXPECT_EQ(f.count_ops<palette::FadeToBase>(), 30u);
    EXPECT_EQ(f.slot.box_id, data::box(data::F_TRANSFORM_END));
    EXPECT_GT(orbs(f), 2u) << "the column has grown";
    EXPECT_EQ(f.effect_kind(), Boss7Effect::Release) << "the release sparkle";
    // Later counts cover only the sparkle, so the single LoadBossArt is the one pushed when it
    // ends.
    f.forget();
    int sparkle_ticks = 0;
    // The 50-tick bound keeps the loop finite if the phase never leaves Transform.
    while (f.phase() == Phase::Transform && sparkle_ticks < 50) {
        f.tick();
        ++sparkle_ticks;
    }
    EXPECT_EQ(f.phase(), Phase::Idle);
    EXPECT_TRUE(f.has(&Boss7Flags::second_form));
    EXPECT_EQ(f.count<signal::LoadBossArt>(), 1u);
    EXPECT_EQ(f.signals.back(), GameSignal { signal::LoadBossArt { 8 } }) << "pushed on the tick the sparkle ends";
    EXPECT_EQ(f.slot.health, data::SECOND_HIT_POINTS + 1) << "no longer refilled";
    // The released column rises away orb by orb.
    ASSERT_TRUE(f.until([&] { return orbs(f) == 0; }, 400));
}

TEST(Boss7Sequences, TransformationWaitsForTheGroundAndJumpsAClosePlayerOnce)
{
    Fight f;
    into_transformation(f);
    // While the player is airborne the transformation does not advance past sub-state 0.
    f.h.view().player_airborne = 1;
    f.ticks_for(5);
    EXPECT_EQ(f.sub_state(), 0) << "the player is in the air";
    f.h.view().player_airborne = 0;
    // Ten pixels to the boss's left counts as close, which turns the waiting transformation into a
    // jump attack.
    f.player(f.slot.x - 10);
    f.tick();
    EXPECT_EQ(f.phase(), Phase::Attack);
    EXPECT_EQ(f.sub_state(), at::JUMP);
    EXPECT_TRUE(f.has(&Boss7Flags::transform_jumped));
    ASSERT_TRUE(f.until([&] { return f.phase() == Phase::Transform; }, 300)) << "the landing goes back to it";
    // The player is close again after the landing, but `transform_jumped` stays set, so the
    // transformation proceeds to sub-state 4 instead of jumping again.
    f.player(f.slot.x - 10);
    f.tick();
    EXPECT_EQ(f.phase(), Phase::Transform) << "one jump only";
    EXPECT_EQ(f.sub_state(), 4);
}

TEST(Boss7Sequences, ReappearanceBesideThePlayer)
{
    struct Case {
        char const* name;
        std::int32_t player_x;
        std::uint8_t facing;
        std::int32_t x;
    };
    // The cases put the boss 40 pixels right of a player with facing 1 and 40 pixels left of one
    // with facing 0, clamped to 32..288. For example, 40 - 40 = 0 becomes 32, and 270 + 40 = 310
    // becomes 288.
    for (auto const& c :
         { Case { "in front of a player facing left", 100, 1, 140 },
           Case { "behind a player facing right", 100, 0, 60 }, Case { "clamped at the screen's left", 40, 0, 32 },
           Case { "and at its right", 270, 1, 288 } }) {
        Fight f;
        f.to_idle();
        // Animation 65 is the special attack that makes the boss vanish into Reappear.
        f.h.view().player_anim = 65;
        f.tick();
        ASSERT_EQ(f.phase(), Phase::Reappear);
        f.ticks_for(3);
        EXPECT_EQ(f.sub_state(), 0) << "waits while the special attack lasts";
        // Ending the special attack lets the next tick place the boss from the player's x, y and
        // facing.
        f.h.view().player_anim = 1;
        f.player(c.player_x);
        f.h.view().player_y = FLOOR - 16;
        f.h.view().player_facing = c.facing;
        f.tick();
        EXPECT_EQ(f.slot.x, c.x) << c.name;
        EXPECT_EQ(f.slot.y, FLOOR - 16);
        std::vector<std::uint16_t> boxes;
        // Records the box of every Reappear tick, with a bound of 100.
        while (f.phase() == Phase::Reappear && boxes.size() < 100) {
            f.tick();
            boxes.push_back(f.slot.box_id);
        }
        // The 30-tick frame blinks on its odd countdowns from 29 down to 21.
        ASSERT_GE(boxes.size(), 12u);
        // Indices 1, 3, 5, 7 and 9 expect box 0 (hidden); every other of the first twelve expects
        // the vanish frame.
        for (std::size_t i = 0; i < 12; ++i)
            EXPECT_EQ(boxes[i], i % 2 == 1 && i <= 9 ? 0 : data::box(data::F_VANISH)) << i;
        EXPECT_EQ(f.phase(), Phase::Attack);
        EXPECT_EQ(f.sub_state(), at::WALK_STRIKE);
    }
}

// The second form with one hit point left, walking toward a far player.
void last_hit_point(Fight& f)
{
    // Same walking setup as `into_transformation`, but already in the second form with one hit
    // point left and only 2 health.
    f.into_attack(at::WALK_STRIKE, data::WALK * 4);
    f.raise(&Boss7Flags::variant);
    f.second_form();
    f.slot.health = 2;
    f.edit([&](Boss7State& s) { s.hit_points_left = 1; });
    f.player(40);
}

TEST(Boss7Sequences, DefeatAndTheEndClearTheStageOnce)
{
    Fight f;
    last_hit_point(f);
    // A 2-point hit empties the 2 health, so the slot is defeated before any tick runs.
    f.hit(2);
    EXPECT_EQ(f.slot.state, enemies::STATE_DEFEATED);
    f.tick();
    EXPECT_EQ(f.phase(), Phase::Knockback);
    // The knockback of the last hit sets `final_fall` within 200 ticks, in the rising volley's
    // sub-state.
    ASSERT_TRUE(f.until([&] { return f.has(&Boss7Flags::final_fall); }, 200));
    EXPECT_EQ(f.sub_state(), at::RISE_VOLLEY);
    // During the final fall the boss cannot be hit at all.
    EXPECT_EQ(f.handler->hit_class(f.slot, 256, 2), 0);
    f.forget();
    ASSERT_TRUE(f.until([&] { return f.phase() == Phase::Defeat; }, 100));
    EXPECT_EQ(f.count_sound(f.row_sound(data::DEFEAT_ROW)), 1u);
    EXPECT_EQ(f.sounds.back(), 0xFF) << "the music stops";
    EXPECT_EQ(f.count_sound(f.table_sound(data::RISE_SOUND)), 0u) << "no rise sound in the final fall";
    f.forget();
    int defeat_ticks = 0;
    // Runs the whole defeat phase, with a bound of 500 ticks.
    while (f.phase() == Phase::Defeat && defeat_ticks < 500) {
        f.tick();
        ++defeat_ticks;
    }
    EXPECT_EQ(f.phase(), Phase::End);
    EXPECT_EQ(f.count_ops<palette::Whiten>(), 15u * 3);
    EXPECT_EQ(f.count_sound(f.table_sound(data::DEFEAT_END_SOUND)), 1u);
    // `defeat_ticks` includes the tick that turns the phase to End, hence the -1. With 81 ticks
    // that is 80 / 8 = 10 tick sounds.
    EXPECT_EQ(f.count_sound(f.table_sound(data::DEFEAT_TICK_SOUND)), static_cast<std::size_t>((defeat_ticks - 1) / 8));
    // Every explosion tick puts the two burst frames at one random point, the second waiting for the first.
    auto const particles = std::count_if(f.h.ambient.begin(), f.h.ambient.end(),
                                         [](auto const& a) { return a.kind == combat::AmbientKind::BouncingPiece; });
    // Two BouncingPiece objects per explosion tick, again excluding the final tick.
    EXPECT_EQ(particles, 2 * (defeat_ticks - 1));
    EXPECT_EQ(f.h.ambient.back().delay, 3);
    EXPECT_EQ(f.h.ambient.back().mapping, data::box(43));

    f.forget();
    int end_ticks = 0;
    // Counts the End ticks up to the first StageClear. Each of the 128 also pushes a GameFlags
    // signal.
    while (f.count<signal::StageClear>() == 0 && end_ticks < 500) {
        f.tick();
        ++end_ticks;
    }
    EXPECT_EQ(end_ticks, 128);
    EXPECT_EQ(f.count<signal::GameFlags>(), 128u);
    // 300 more ticks prove the stage clear is not repeated.
    f.ticks_for(300);
    EXPECT_EQ(f.count<signal::StageClear>(), 1u) << "once, not on every later tick";
    EXPECT_EQ(f.slot.state, enemies::STATE_DEFEATED);
    EXPECT_EQ(f.slot.defeat_running, 0);
}

// The special attack 67 takes 8 hit points in the open (see SpecialAttacks), which empties the one
// left without the combat code defeating the slot.
TEST(Boss7Sequences, AFinalFallTheCombatCodeDidNotDefeatStillEndsOnce)
{
    // A special attack empties the second hit points: the slot is never defeated by a hit.
    Fight f;
    last_hit_point(f);
    // With `ground_code` false, animation 67 counts as used in the open.
    f.terrain.ground_code = false;
    f.h.view().player_anim = 67;
    f.tick();
    // Ending the animation stops it from hitting again on later ticks.
    f.h.view().player_anim = 1;
    ASSERT_EQ(f.phase(), Phase::Knockback);
    EXPECT_EQ(f.slot.state, enemies::STATE_ACTIVE);
    // 1500 ticks cover the knockback, final fall, defeat and end together.
    ASSERT_TRUE(f.until([&] { return f.count<signal::StageClear>() != 0; }, 1500));
    f.ticks_for(400);
    EXPECT_EQ(f.count<signal::StageClear>(), 1u);
    // The boss marks its own slot defeated, even though no hit defeated it.
    EXPECT_EQ(f.slot.state, enemies::STATE_DEFEATED);
}

} // namespace
} // namespace quillon::bosses::boss7_sequences_cases
