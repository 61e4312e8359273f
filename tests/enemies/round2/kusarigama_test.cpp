/*
 * Tests the kusarigama fighter, which idles until the player comes near, winds up for wind_time
 * updates, and then plays one of its scripts step by step, changing pose at each step until the
 * throwing step spawns a sickle object. It waits while the sickle flies out and returns, catches
 * it once it comes within catch_range, plays the earlier script poses back in reverse, and winds
 * up again. Further tests cover parrying non-hostile objects in front of it, the 0x0100 flag
 * choosing the close script with its slash, the facing flags, defeat and being off the screen.
 * FighterScene reads phase and kusarigama state straight from the slot.
 */
#include "scene.h"
#include "enemies/types/round2/states.h"

#include <gtest/gtest.h>

namespace quillon::enemies::types::round2 {
namespace kusarigama {
namespace {

using fixture::default_fixture;
using test::loaded;
using test::Scene;

// Standing at (200, 200) on a floor from 201, the screen centred on it, the player near but not close.
struct FighterScene : Scene {
    // Parameters come from the default fixture; the slot starts live at x 200, y 200.
    KusarigamaParams p = loaded(load_kusarigama_params(default_fixture()));
    EnemySlot slot = test::live_slot(200, 200);

    explicit FighterScene(std::uint16_t flags = 0)
    {
        record.flags = flags;
        // Camera x 40 and player x 100 leave the player 100 pixels to its left, which counts as
        // near.
        view().camera_x = 40;
        view().player_x = 100;
        ground.floor_y = 201;
    }
    void update(EnemyHandler const& h) { h.update(ctx, slot, record, ground); }
    Phase phase() const { return phase_of<Phase>(slot); }
    kusarigama::State state() const { return slot.type_state.read<kusarigama::State>(); }
    int until(EnemyHandler const& h, Phase phase, int limit = 500)
    {
        return until_phase(h, slot, phase_number(phase), limit);
    }
};

TEST(Kusarigama, WaitsUntilNearThenPlaysItsScriptAndThrows)
{
    FighterScene s;
    // Player x -100 is 300 pixels away, far enough that it stays Idle in idle_pose.
    s.view().player_x = -100;
    auto const h = make_kusarigama(s.p);
    s.update(*h);
    for (int i = 0; i < 20; ++i)
        s.update(*h);
    EXPECT_EQ(s.phase(), Phase::Idle);
    EXPECT_EQ(s.slot.box_id, s.p.idle_pose);
    s.view().player_x = 100;
    s.update(*h);
    EXPECT_EQ(s.phase(), Phase::WindUp);
    // Going from WindUp to Script takes exactly wind_time updates, and the far-player case always
    // chooses script 0.
    EXPECT_EQ(s.until(*h, Phase::Script), static_cast<int>(s.p.wind_time));
    EXPECT_EQ(s.state().script, 0);

    auto const& script = s.p.scripts[0];
    std::vector<std::uint16_t> poses;
    // Pose changes are recorded until the throw spawns an object, capped at 100 poses so a broken
    // script cannot loop forever.
    while (s.objects.empty() && poses.size() < 100) {
        s.update(*h);
        if (poses.empty() || poses.back() != s.slot.box_id)
            poses.push_back(s.slot.box_id);
    }
    EXPECT_EQ(poses,
              (std::vector<std::uint16_t> {
                  static_cast<std::uint16_t>(script[0].pose), static_cast<std::uint16_t>(script[1].pose),
                  static_cast<std::uint16_t>(script[2].pose), static_cast<std::uint16_t>(script[3].pose) }))
        << "up to its action step";
    EXPECT_EQ(s.slot.box_id, static_cast<std::uint16_t>(script[3].pose));
    ASSERT_EQ(s.objects.size(), 1u);
    auto const& sickle = s.objects[0];
    // The sickle's parent is slot index 0, which ties it to this fighter.
    EXPECT_EQ(sickle.parent, std::optional<std::uint64_t> { 0 });
    // Facing -x, it spawns throw_dx in front, adds throw_dy[0] to y, moves at -throw_speed with ax
    // of -throw_decel, and keeps its spawn x as return_x.
    EXPECT_EQ(sickle.x, 200 - static_cast<std::int32_t>(s.p.throw_dx));
    EXPECT_EQ(sickle.y, 200 + s.p.throw_dy[0]);
    EXPECT_EQ(sickle.vx, -static_cast<std::int32_t>(s.p.throw_speed));
    EXPECT_EQ(sickle.ax, -s.p.throw_decel);
    EXPECT_EQ(sickle.return_x, std::optional<std::int32_t> { sickle.x });
    ASSERT_TRUE(sickle.frame_cycle);
    // The sickle animates from chain_frames[1]: its first mapping is entry 0, and its frame cycle
    // contains entry 1.
    EXPECT_EQ((*sickle.frame_cycle)[1].mapping, static_cast<std::uint16_t>(s.p.chain_frames[1][1].mapping));
    EXPECT_EQ(sickle.mapping, static_cast<std::uint16_t>(s.p.chain_frames[1][0].mapping));
    EXPECT_EQ(sickle.attr, 0x2300);
    EXPECT_EQ(sickle.power, s.p.sickle_power);
    EXPECT_EQ(s.sounds, (std::vector<std::uint8_t> { static_cast<std::uint8_t>(100 + s.p.throw_sound) }));

    // Flying out, then back but not yet in reach, then caught.
    auto const pose = s.slot.box_id;
    s.update(*h);
    EXPECT_EQ(s.slot.box_id, pose);
    // The sickle is made to head back and placed exactly catch_range away: it is not caught there,
    // but one pixel nearer it is.
    s.objects[0].vx = 0x10000;
    s.objects[0].x = 200 - static_cast<std::int32_t>(s.p.catch_range);
    s.update(*h);
    EXPECT_EQ(s.slot.box_id, pose) << "not yet in reach";
    s.objects[0].x += 1;
    s.update(*h);
    std::vector<std::uint16_t> back;
    // After the catch it replays script poses 2, 1 and 0 in that order and then re-enters WindUp;
    // 40 updates bound the loop.
    for (int i = 0; i < 40 && s.phase() != Phase::WindUp; ++i) {
        s.update(*h);
        if (back.empty() || back.back() != s.slot.box_id)
            back.push_back(s.slot.box_id);
    }
    EXPECT_EQ(s.phase(), Phase::WindUp) << "and winds up again";
    EXPECT_EQ(back,
              (std::vector<std::uint16_t> { static_cast<std::uint16_t>(script[2].pose),
                                            static_cast<std::uint16_t>(script[1].pose),
                                            static_cast<std::uint16_t>(script[0].pose) }));
}

TEST(Kusarigama, ASickleThatEndedLetsItPullBackAtOnce)
{
    FighterScene s;
    auto const h = make_kusarigama(s.p);
    // WaitForSickle with sickle_out set, but with no sickle object in the scene, sends it straight
    // to PullBack on the next update.
    set_phase(s.slot, Phase::WaitForSickle);
    s.slot.type_state.start(kusarigama::State { .resume_step = 3, .sickle_out = true });
    s.update(*h);
    EXPECT_EQ(s.phase(), Phase::PullBack);
}

TEST(Kusarigama, WithoutASickleItWaitsUntilFarFromTheCentre)
{
    FighterScene s;
    // With eight hostile objects already present, the throw adds none and the fighter stays in
    // WaitForSickle holding its pose.
    s.fill_hostile_objects(8);
    auto const h = make_kusarigama(s.p);
    ASSERT_GT(s.until(*h, Phase::WaitForSickle), 0);
    EXPECT_EQ(s.objects.size(), 8u) << "the throw was refused";
    auto const pose = s.slot.box_id;
    for (int i = 0; i < 50; ++i)
        s.update(*h);
    EXPECT_EQ(s.slot.box_id, pose) << "it waits";
    // Once the camera moves centre_range from its start, the fighter is that far from the screen
    // centre, and two updates later it is back in idle_pose.
    s.view().camera_x = 40 + static_cast<std::int32_t>(s.p.centre_range);
    s.update(*h);
    s.update(*h);
    EXPECT_EQ(s.slot.box_id, s.p.idle_pose);
}

// The table bounds the parry box: up to 18 pixels past the point and not 19, from 1 up to 56
// pixels above its y, never behind the point, and only for objects that are not hostile.
TEST(Kusarigama, ParriesThrownObjectsInFront)
{
    // Facing -x: the point in front is x 184; the player is on that side.
    struct Case {
        char const* name;
        std::int32_t x, y;
        std::uint8_t hostile;
        bool parried;
    } const cases[] = {
        { "18 pixels from the point", 166, 199, 0, true },
        { "19 pixels from the point", 165, 199, 0, false },
        { "at its own height", 180, 200, 0, false },
        { "56 pixels up", 180, 144, 0, true },
        { "57 pixels up", 180, 143, 0, false },
        { "behind the point", 190, 199, 0, false },
        { "an enemy's object", 180, 199, 1, false },
    };
    for (auto const& c : cases) {
        FighterScene s;
        auto const h = make_kusarigama(s.p);
        set_phase(s.slot, Phase::Idle);
        s.slot.box_id = s.p.idle_pose;
        s.view().player_x = -500; // far: it stays idle
        s.objects.push_back(combat::CombatObject { .x = c.x, .y = c.y, .hostile = c.hostile, .active = 1 });
        s.update(*h);
        // A parried object is made inactive, and the parry spawns one hurt spark and plays sound
        // 108.
        EXPECT_EQ(s.objects[0].active, c.parried ? 0 : 1) << c.name;
        EXPECT_EQ(s.ambient_of_kind(combat::AmbientKind::HurtSpark), c.parried ? 1u : 0u) << c.name;
        EXPECT_EQ(s.sounds.size(), c.parried ? 1u : 0u) << c.name;
        if (c.parried) {
            EXPECT_EQ(s.sounds[0], 108);
        }
    }
}

TEST(Kusarigama, TheCloseFlagChoosesTheCloseScriptAtAnyDistance)
{
    // Flag 0x0100 selects script 2 even though the player is only near, and that script ends in a
    // slash object instead of a sickle.
    FighterScene s(0x0100);
    auto const h = make_kusarigama(s.p);
    ASSERT_GT(s.until(*h, Phase::Close), 0);
    EXPECT_EQ(s.state().script, 2);
    ASSERT_GT(s.until(*h, Phase::WindUp, 100), 0);
    ASSERT_EQ(s.objects.size(), 1u) << "the slash";
    auto const& cut = s.objects[0];
    // The slash starts at its x, 32 pixels above its y, steps -8 pixels per update towards its
    // facing and lasts 11 updates.
    EXPECT_EQ(cut.x, 200);
    EXPECT_EQ(cut.y, 168);
    EXPECT_EQ(cut.x_step, -8);
    EXPECT_EQ(cut.lifetime, 11);
    EXPECT_EQ(cut.mapping, s.p.slash_mapping);
    EXPECT_EQ(cut.power, s.p.slash_power);
}

TEST(Kusarigama, FacesThePlayerWhenBothFacingBitsAreSet)
{
    struct Case {
        std::uint16_t flags;
        std::int32_t player_x;
        std::uint8_t facing_left;
    } const cases[] = { { 0x10, 100, 1 }, { 0x00, 300, 0 }, { 0x30, 300, 1 }, { 0x30, 100, 0 } };
    for (auto const& c : cases) {
        FighterScene s(c.flags);
        s.view().player_x = c.player_x;
        auto const h = make_kusarigama(s.p);
        s.update(*h);
        EXPECT_EQ(s.slot.facing_left, c.facing_left) << c.flags << " " << c.player_x;
    }
}

TEST(Kusarigama, DefeatDropsItsWeaponBlowsUpItsSickleAndEndsOnLanding)
{
    FighterScene s;
    // explosion_count of 0 keeps the sickle's blast to a single sound in the scene.
    s.tables.explosion_count = 0;
    auto const h = make_kusarigama(s.p);
    ASSERT_GT(s.until(*h, Phase::WaitForSickle), 0);
    // A defeat while the sickle is out takes two updates: the sickle becomes inactive with sound
    // 0x51, and the fighter takes defeat_pose and moves at defeat_vx away from the player.
    s.slot.pending_hit = HIT_DEFEATED;
    s.update(*h);
    s.update(*h);
    EXPECT_EQ(s.objects[0].active, 0) << "the sickle is gone";
    EXPECT_EQ(s.sounds.back(), 0x51) << "its explosion";
    EXPECT_EQ(s.slot.box_id, s.p.defeat_pose);
    EXPECT_EQ(s.slot.vx, static_cast<std::int32_t>(s.p.defeat_vx)) << "away from the player on its left";
    auto const& weapon = s.ambient.back();
    EXPECT_EQ(weapon.kind, combat::AmbientKind::BouncingPiece);
    EXPECT_EQ(weapon.mapping, s.p.drop_mapping);
    EXPECT_EQ(weapon.x, 200 + s.p.drop_offset[0]);
    // The dropped weapon moves at half the fighter's vx, starts drop_offset from it, rises at
    // drop_vy and lasts 600 updates.
    EXPECT_EQ(weapon.vx, s.slot.vx >> 1);
    EXPECT_EQ(weapon.vy, s.p.drop_vy);
    EXPECT_EQ(weapon.timer, 600);
    s.update(*h);
    EXPECT_TRUE(s.slot.live()) << "in the air";
    // y 205 is below the floor at 201, so this update lands it and frees the slot.
    s.slot.y = 205;
    s.update(*h);
    EXPECT_FALSE(s.slot.live());
}

TEST(Kusarigama, OffTheScreenNothingHappens)
{
    FighterScene s;
    auto const h = make_kusarigama(s.p);
    // Off the screen the update does nothing: the hurt stays pending, stun stays 0 and no pose is
    // set.
    s.slot.off_screen = 1;
    s.slot.pending_hit = HIT_HURT;
    s.update(*h);
    EXPECT_EQ(s.slot.stun, 0);
    EXPECT_EQ(s.slot.pending_hit, HIT_HURT);
    EXPECT_EQ(s.slot.box_id, 0);
}

} // namespace
} // namespace kusarigama
} // namespace quillon::enemies::types::round2
