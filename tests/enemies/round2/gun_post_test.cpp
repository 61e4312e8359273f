/*
 * Tests the gun post handler (type B0), which watches in poses[1], aims over aim_time updates
 * until it shows poses[3], and fires after fire_delay more, but only while the player's y lies
 * within band_dy of its own. Record flag bit 0 turns it towards +x, and bit 1 makes it a sliding
 * post that moves slide_dx out before aiming and slides back once the player leaves the band. Each
 * shot spawns one combat object, a muzzle flash, a bouncing casing and a sound. PostScene has two
 * wait helpers: its own until waits for a named phase, while Scene::until waits for any condition;
 * both count updates.
 */
#include "scene.h"
#include "enemies/types/round2/states.h"

#include <gtest/gtest.h>

namespace quillon::enemies::types::round2 {
namespace gun_post {
namespace {

using combat::AmbientKind;
using fixture::default_fixture;
using test::loaded;
using test::Scene;

// Bits of record.flags read by the gun post: bit 0 faces it towards +x, bit 1 makes it slide.
constexpr std::uint16_t TOWARDS_PLUS_X = 1;
constexpr std::uint16_t SLIDING = 2;

struct PostScene : Scene {
    EnemyB0Params p = loaded(load_enemyb0_params(default_fixture()));
    EnemySlot slot = test::live_slot(200, 180);

    explicit PostScene(std::uint16_t flags)
    {
        record.flags = flags;
        // Player y equals the post's y of 180, so the player starts inside the firing band.
        view().player_y = 180; // inside the band
    }
    void update(EnemyHandler const& h) { h.update(ctx, slot, record, ground); }
    // Counts updates until the slot reaches the given phase; the tests treat a non-positive result
    // as the phase never arriving within the limit.
    int until(EnemyHandler const& h, Phase phase, int limit = 500)
    {
        return until_phase(h, slot, phase_number(phase), limit);
    }
    // The slide's progress, counted in updates, is kept in the gun post's type state.
    std::int32_t slide_steps() const { return slot.type_state.read<gun_post::State>().slide_steps; }
};

TEST(GunPost, FixedPostAimsAndFiresWhileThePlayerIsInItsBand)
{
    for (std::uint16_t flags : { std::uint16_t { 0 }, TOWARDS_PLUS_X }) {
        PostScene s(flags);
        auto const h = make_gun_post(s.p);
        s.update(*h);
        // Without the +x flag the post faces left; with it, facing_left is 0.
        EXPECT_EQ(s.slot.facing_left, flags != 0 ? 0 : 1);
        EXPECT_EQ(s.slot.box_id, s.p.poses[1]);
        auto const aimed = s.Scene::until(*h, s.slot, [&] { return s.slot.box_id == s.p.poses[3]; });
        EXPECT_EQ(aimed, static_cast<int>(s.p.aim_time));
        EXPECT_EQ(s.Scene::until(*h, s.slot, [&] { return !s.objects.empty(); }), static_cast<int>(s.p.fire_delay));
        ASSERT_EQ(s.objects.size(), 1u);
        auto const& shot = s.objects[0];
        bool const plus_x = flags != 0;
        // The expected shot x takes shot_dx with a minus sign when the post faces +x and with a
        // plus sign otherwise; y always adds shot_dy.
        EXPECT_EQ(shot.x, 200 + (plus_x ? -s.p.shot_dx : s.p.shot_dx));
        EXPECT_EQ(shot.y, 180 + s.p.shot_dy);
        // The test's sine table: 256 at a quarter turn; the fixture aims left at 512.
        EXPECT_EQ(shot.vx, (plus_x ? 1 : -1) * (4 * 256 + 64) * 4);
        EXPECT_EQ(shot.vy, 0);
        EXPECT_EQ(shot.mapping, s.p.shot_mapping);
        EXPECT_EQ(shot.power, s.p.shot_power);
        EXPECT_EQ(shot.deflected, 1);
        EXPECT_EQ(s.ambient_of_kind(AmbientKind::MuzzleFlash), 1u);
        EXPECT_EQ(s.ambient[0].mapping, 0x2C0);
        ASSERT_EQ(s.ambient_of_kind(AmbientKind::BouncingPiece), 1u);
        // The casing is placed by muzzle_offsets.dx for the opposite facing flag and moves half a
        // pixel per update (0x8000 in 16.16) away from the shot's direction.
        EXPECT_EQ(s.ambient[1].x, 200 + s.p.muzzle_offsets.dx(!plus_x));
        EXPECT_EQ(s.ambient[1].vx, plus_x ? -0x8000 : 0x8000);
        // Sound ids sent by this handler are the loaded sound number plus 100.
        EXPECT_EQ(s.sounds, (std::vector<std::uint8_t> { static_cast<std::uint8_t>(100 + s.p.fire_sound) }));
        EXPECT_GT(s.Scene::until(*h, s.slot, [&] { return s.objects.size() == 2; }), 0)
            << "the firing pose ends and it fires again";
    }
}

TEST(GunPost, OutOfTheBandItOnlyWatches)
{
    PostScene s(0);
    // One pixel beyond band_dy below the post is outside the band, so it keeps watching for 300
    // updates.
    s.view().player_y = 180 + static_cast<std::int32_t>(s.p.band_dy) + 1;
    auto const h = make_gun_post(s.p);
    for (int i = 0; i < 300; ++i) {
        s.update(*h);
        EXPECT_EQ(s.slot.box_id, s.p.poses[1]);
    }
    EXPECT_TRUE(s.objects.empty());
}

TEST(GunPost, OffTheScreenItGoesThroughTheMotionsWithoutFiring)
{
    PostScene s(0);
    // Camera x 1000 puts the post off the screen; it still reaches its Fire phase but spawns no
    // shot and plays no sound.
    s.view().camera_x = 1000;
    auto const h = make_gun_post(s.p);
    ASSERT_GT(s.until(*h, Phase::Fire), 0);
    EXPECT_TRUE(s.objects.empty());
    EXPECT_TRUE(s.sounds.empty());
}

TEST(GunPost, ZeroCountdownsCountAsOne)
{
    PostScene s(0);
    // Zeroed countdowns still take one update each, so the first shot comes on update 3 (set up,
    // aim, fire) instead of update 1.
    s.p.aim_time = 0;
    s.p.fire_delay = 0;
    auto const h = make_gun_post(s.p);
    EXPECT_EQ(s.Scene::until(
                  *h, s.slot, [&] { return !s.objects.empty(); }, 10),
              3);
    EXPECT_EQ(s.objects.size(), 1u);
}

TEST(GunPost, SlidingPostSlidesOutFiresAndSlidesBack)
{
    PostScene s(SLIDING | TOWARDS_PLUS_X);
    auto const h = make_gun_post(s.p);
    s.update(*h);
    // A sliding post first moves slide_dx back from its spawn x, towards -x when facing +x, and
    // slides out from there.
    EXPECT_EQ(s.slot.x, 200 - static_cast<std::int32_t>(s.p.slide_dx));
    ASSERT_GT(s.until(*h, Phase::SlideOut), 0);
    auto const slides = s.until(*h, Phase::Aim);
    // The slide out takes slide_ticks + 1 updates from entering SlideOut to reaching Aim.
    EXPECT_EQ(slides, static_cast<int>(s.p.slide_ticks) + 1);
    // slide_speed is 16.16 per update, so the distance is speed × ticks shifted right by 16; for
    // example 0x18000 (1.5 pixels) over 8 ticks is 12 pixels out.
    auto const out = 200 - static_cast<std::int32_t>(s.p.slide_dx)
        + static_cast<std::int32_t>((std::uint64_t { s.p.slide_speed } * s.p.slide_ticks) >> 16);
    EXPECT_EQ(s.slot.x, out);
    EXPECT_EQ(s.slide_steps(), static_cast<std::int32_t>(s.p.slide_ticks));
    ASSERT_GT(s.until(*h, Phase::Fire), 0);
    EXPECT_EQ(s.objects.size(), 1u);
    ASSERT_GT(s.until(*h, Phase::Watch), 0);
    // Moving the player far above leaves the band, which sends a sliding post back through
    // SlideBack to Watch.
    s.view().player_y = -1000;
    ASSERT_GT(s.until(*h, Phase::SlideBack), 0);
    ASSERT_GT(s.until(*h, Phase::Watch), 0);
    EXPECT_EQ(s.slot.x, 200 - static_cast<std::int32_t>(s.p.slide_dx)) << "back where it started";
    EXPECT_EQ(s.slide_steps(), 0);

    // Unlike a fixed post, a sliding post frees its slot when it is off the screen.
    s.slot.off_screen = 1;
    s.update(*h);
    EXPECT_FALSE(s.slot.live()) << "a sliding post leaves when off the screen";
}

TEST(GunPost, HurtHoldsItsPlaceForThirtyTicks)
{
    PostScene s(SLIDING);
    auto const h = make_gun_post(s.p);
    ASSERT_GT(s.until(*h, Phase::SlideOut), 0);
    s.update(*h);
    auto const x = s.slot.x;
    auto const steps = s.slide_steps();
    // A hurt spawns one spark and freezes the slide: x stays put for 30 updates, and the 31st adds
    // one more slide step from where it stopped.
    s.slot.pending_hit = HIT_HURT;
    s.update(*h);
    EXPECT_EQ(s.ambient_of_kind(AmbientKind::HurtSpark), 1u);
    for (int i = 0; i < 30; ++i) {
        s.update(*h);
        EXPECT_EQ(s.slot.x, x) << i;
    }
    s.update(*h);
    EXPECT_EQ(s.slide_steps(), steps + 1) << "the slide resumes after thirty updates, where it stopped";
}

TEST(GunPost, DefeatShattersIt)
{
    PostScene s(0);
    auto const h = make_gun_post(s.p);
    s.update(*h);
    // Defeat takes two updates: the first marks it, and the second frees the slot and spawns seven
    // shards.
    s.slot.pending_hit = HIT_DEFEATED;
    s.update(*h);
    EXPECT_TRUE(s.slot.live());
    auto const before = s.ambient.size();
    s.update(*h);
    EXPECT_FALSE(s.slot.live());
    EXPECT_EQ(s.ambient.size(), before + 7) << "seven shards";
}

} // namespace
} // namespace gun_post
} // namespace quillon::enemies::types::round2
