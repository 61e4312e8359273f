/*
 * Checks the game's camera rules on stages loaded from the fixture: autoscroll stepping, following
 * within part bounds and fixed positions, and camera limits. It also covers the accumulated
 * vertical scroll, keeping the player in view, exit radii and outcomes, the pan to the exit, the
 * camera lock and walking into the next part. Most tests load a stage, set state through
 * inside(game), call one camera method directly and read the result back through the public
 * accessors. game_with_bounds clears part 0's fixed camera positions and autoscroll, so only the
 * given bounds act.
 */
#include "game/game.h"

#include "fixture/default_fixture.h"
#include "support.h"

#include <gtest/gtest.h>

namespace quillon::game {
namespace {

using namespace test;

// Bounds are least x, greatest x, least y, greatest y, as the follow cases show: x 900 becomes 704
// and y -5 becomes 16.
Game game_with_bounds(PartBounds bounds)
{
    Game game = loaded({ 1, 1, 0 });
    inside(game).loaded().part_bounds[0] = bounds;
    inside(game).loaded().scroll_rules[0].fixed_camera_x.reset();
    inside(game).loaded().scroll_rules[0].fixed_camera_y.reset();
    inside(game).camera().autoscroll = {};
    return game;
}

TEST(GameCamera, AutoscrollSteps)
{
    struct Case {
        char const* name;
        Autoscroll before;
        Autoscroll after;
    };
    for (Case const& c : {
             // Without running set, a step moves nothing, even with a speed and a y of 5.
             Case { "off", { .speed_y = 0x10000, .y = 5 }, { .speed_y = 0x10000, .y = 5 } },
             Case { "skip once",
                    { .speed_y = 0x10000, .vertical = true, .running = true, .skip_once = true },
                    { .speed_y = 0x10000, .vertical = true, .running = true } },
             Case { "stopped", { .speed_y = 0x10000, .vertical = true }, { .speed_y = 0x10000, .vertical = true } },
             Case { "a pixel and a half down",
                    { .speed_y = 0x18000, .y = 10, .frac_y = 0x8000, .vertical = true, .running = true },
                    { .speed_y = 0x18000, .y = 12, .step_y = 0x18000, .vertical = true, .running = true } },
             Case { "half a pixel left",
                    { .speed_x = -0x8000, .x = 10, .horizontal = true, .running = true },
                    { .speed_x = -0x8000, .x = 9, .frac_x = 0x8000, .horizontal = true, .running = true } },
         }) {
        Autoscroll scroll = c.before;
        // The step adds speed to the 16.16 position. For 1.5 px down, 10 + 0x8000 + 0x18000 gives
        // exactly 12 with no fraction, and step_y keeps the 0x18000 added. Going half a pixel left
        // from 10.0 gives 9 with frac 0x8000. skip_once takes the place of one step, then clears.
        scroll.step();
        EXPECT_EQ(scroll, c.after) << c.name;
    }
}

TEST(GameCamera, FollowKeepsTheCameraInsideThePartsBounds)
{
    struct Case {
        char const* name;
        PartBounds bounds;
        std::optional<std::uint64_t> event_ticks;
        std::int32_t x, y;
        std::int32_t out_x, out_y;
    };
    for (Case const& c : {
             Case { "inside", { 0, 704, 0, 288 }, std::nullopt, 300, 100, 300, 100 },
             Case { "beyond both ends", { 0, 704, 16, 288 }, std::nullopt, 900, -5, 704, 16 },
             Case { "a greatest x below the least keeps the least", { 100, 50, 0, 0 }, std::nullopt, 10, 0, 100, 0 },
             Case { "the event raises the least x to 256", { 100, 704, 0, 0 }, 2, 10, 0, 256, 0 },
             Case { "not before its second tick", { 100, 704, 0, 0 }, 1, 10, 0, 100, 0 },
         }) {
        Game game = game_with_bounds(c.bounds);
        // event_ticks of 2 lifts the least x to 256, so camera x 10 becomes 256; 1 keeps the
        // part's own least of 100, and nullopt means no event.
        inside(game).scene().scroll.event_ticks = c.event_ticks;
        inside(game).player().camera_x = c.x;
        inside(game).player().camera_y = c.y;
        // Clamping keeps the least bound when the greatest is below it: with bounds 100 and 50, x
        // 10 becomes 100.
        inside(game).camera_follow();
        EXPECT_EQ(game.player().camera_x, c.out_x) << c.name;
        EXPECT_EQ(game.player().camera_y, c.out_y) << c.name;
    }
}

TEST(GameCamera, FollowWithLocksAndAutoscroll)
{
    Game game = game_with_bounds({ 0, 704, 0, 288 });
    inside(game).loaded().scroll_rules[0].fixed_camera_x = 40;
    inside(game).loaded().scroll_rules[0].fixed_camera_y = 64;
    inside(game).player().camera_x = 300;
    // The fixed positions replace the followed camera: x 300 becomes 40, and y becomes 64.
    inside(game).camera_follow();
    EXPECT_EQ(game.player().camera_x, 40);
    EXPECT_EQ(game.player().camera_y, 64);

    // Running horizontal autoscroll wins over the lock; a stopped one takes the camera.
    inside(game).camera().autoscroll
        = { .y = 500, .x = 800, .frac_y = 9, .vertical = true, .horizontal = true, .running = true };
    // A running autoscroll at 800, 500 drives the camera, clamped to 704 and 288, while the
    // autoscroll itself keeps x 800.
    inside(game).camera_follow();
    EXPECT_EQ(game.player().camera_x, 704);
    EXPECT_EQ(game.player().camera_y, 288);
    EXPECT_EQ(game.camera().autoscroll.x, 800);
    inside(game).camera().autoscroll.running = false;
    // A stopped autoscroll is reset from the locked camera to 40, 64, and its fraction is cleared.
    inside(game).camera_follow();
    EXPECT_EQ(game.camera().autoscroll.x, 40);
    EXPECT_EQ(game.camera().autoscroll.y, 64);
    EXPECT_EQ(game.camera().autoscroll.frac_y, 0);
}

TEST(GameCamera, LimitsAndTheVerticalScroll)
{
    Game game = game_with_bounds({ 0, 704, 0, 288 });
    inside(game).player().camera_x = 120;
    EXPECT_EQ(inside(game).camera_limits(), (std::pair { 0, 704 }));
    inside(game).loaded().parts[0].mode_flags |= MODE_BOSS_PART;
    // The boss flag alone leaves the limits at the part's x range.
    EXPECT_EQ(inside(game).camera_limits(), (std::pair { 0, 704 }));
    inside(game).camera().view_locked = true;
    EXPECT_EQ(inside(game).camera_limits(), (std::pair { 120, 120 }));
    inside(game).camera().pan = { 300, 0, PAN_MOVING };
    // A moving pan pins both limits to the pan's x, 300, even with the view locked at 120.
    EXPECT_EQ(inside(game).camera_limits(), (std::pair { 300, 300 }));

    // The accumulated scroll follows the camera's vertical moves, or twice the
    // autoscroll step while the camera rides it.
    Game moving = game_with_bounds({ 0, 704, 0, 288 });
    inside(moving).camera().last_y = 100;
    inside(moving).camera().scroll_y = 0;
    inside(moving).player().camera_y = 103;
    // The change since last_y, 103 - 100 = 3 px, is added in 16.16 as 3 * 65536, and plane B's y
    // takes the same value.
    inside(moving).publish_camera();
    EXPECT_EQ(moving.camera().scroll_y, 3 * 65536);
    EXPECT_EQ(moving.scene().scroll.plane_b_y, 3 * 65536);
    inside(moving).camera().autoscroll = { .y = 103, .step_y = 0x8000, .vertical = true, .running = true };
    // Riding a running vertical autoscroll adds twice step_y, 2 * 0x8000 = 0x10000.
    inside(moving).publish_camera();
    EXPECT_EQ(moving.camera().scroll_y, 3 * 65536 + 0x10000);
    inside(moving).player().camera_y = 110;
    inside(moving).publish_camera();
    // Neither the 7 px camera move nor another doubled step is added here.
    EXPECT_EQ(moving.camera().scroll_y, 3 * 65536 + 0x10000);
    // publish_camera also copies camera_limits into the scene.
    EXPECT_EQ(moving.scene().camera_limits, (std::pair { 0, 704 }));
}

TEST(GameCamera, KeepPlayerInView)
{
    struct Case {
        std::int32_t x, y; // 8.8
        std::int32_t out_x, out_y;
    };
    std::int32_t const cx = 100, cy = 50;
    for (Case const& c : {
             Case { (cx + 32) * 256 + 7, 200 * 256, (cx + 32) * 256 + 7, 200 * 256 },
             Case { (cx + 10) * 256 + 7, 200 * 256, (cx + 32) * 256 + 7, 200 * 256 },
             Case { (cx + 289) * 256 + 9, 200 * 256, (cx + 288) * 256 + 9, 200 * 256 },
             Case { (cx + 100) * 256, (cy + 16) * 256 + 3, (cx + 100) * 256, (cy + 16) * 256 + 3 },
             Case { (cx + 100) * 256, (cy + 2) * 256 + 3, (cx + 100) * 256, (cy + 16) * 256 + 3 },
         }) {
        Game game = loaded({ 1, 1, 0 });
        inside(game).player().camera_x = cx;
        inside(game).player().camera_y = cy;
        inside(game).player().x = c.x;
        inside(game).player().y = c.y;
        // Player x, in 8.8, is kept between camera x + 32 and + 288 px with its fraction: 110
        // becomes 132 and 389 becomes 388. Y below camera y + 16 is raised to it, so 52 becomes
        // 66.
        inside(game).keep_player_in_view();
        EXPECT_EQ(game.player().x, c.out_x);
        EXPECT_EQ(game.player().y, c.out_y);
    }
}

TEST(GameCamera, ExitRadii)
{
    stage::PartRecord part;
    part.exit = { 1000, 300 };
    struct Case {
        char const* name;
        std::uint16_t view_flags, mode_flags;
        std::int32_t x, y;
        bool reached;
    };
    for (Case const& c : {
             Case { "plain: 23 px at any height", 0, 0, 977, -900, true },
             Case { "plain: 24 px is not", 0, 0, 1024, 300, false },
             Case { "square: 47 px both ways", 0, MODE_SQUARE_EXIT, 1047, 253, true },
             Case { "square: 48 px is not", 0, MODE_SQUARE_EXIT, 1000, 348, false },
             Case { "wide: 255 across, 23 down", VIEW_WIDE_EXIT, 0, 745, 323, true },
             Case { "wide: 24 down is not", VIEW_WIDE_EXIT, 0, 1000, 324, false },
             Case { "square wins over wide", VIEW_WIDE_EXIT, MODE_SQUARE_EXIT, 1100, 300, false },
         }) {
        // View flags live on the part, while mode flags are passed to exit_reached directly.
        part.view_flags = c.view_flags;
        // The exit is at 1000, 300. A plain exit needs x within 23 px at any height; the square
        // exit takes 47 px both ways; the wide exit takes 255 px across and 23 below. The square
        // flag decides when both are set.
        EXPECT_EQ(exit_reached(part, c.x, c.y, c.mode_flags), c.reached) << c.name;
    }
}

TEST(GameCamera, ThePanScrollsToTheExitAndFinishesTheStageOnceEnemiesAreGone)
{
    Game game = loaded({ 1, 1, 0 });
    stage::PartRecord& part = inside(game).loaded().parts[0];
    part.exit = { 108, 0 };
    part.arena_y = 2;
    inside(game).camera().pan = { 100, 0, PAN_MOVING };
    inside(game).player().x = 90 * 256 + 5;
    // Every slot is dormant except slot 0, which is already defeated but still running its defeat,
    // far ahead at x 10000.
    for (auto& slot : inside(game).combat().objects().slots)
        slot.state = enemies::STATE_DORMANT;
    inside(game).combat().objects().slots[0].state = enemies::STATE_DEFEATED;
    inside(game).combat().objects().slots[0].defeat_running = 1;
    inside(game).combat().objects().slots[0].x = 10000;

    std::vector<std::pair<std::int32_t, std::int32_t>> pan;
    for (int tick = 0; tick < 3; ++tick) {
        inside(game).camera_clamp(0);
        pan.emplace_back(game.camera().pan.x, game.camera().pan.y);
    }
    // Each clamp moves the pan 4 px right and 1 px down until y reaches arena_y 2. It arrives on
    // the step to 112, one step past the exit x of 108.
    EXPECT_EQ(pan, (std::vector<std::pair<std::int32_t, std::int32_t>> { { 104, 1 }, { 108, 2 }, { 112, 2 } }));
    EXPECT_EQ(game.camera().pan.state, PAN_ARRIVED);
    EXPECT_EQ(game.player().camera_x, 112);
    // The player, at 90 px, is put at camera x + 32 = 144 px, and his fraction of 5 is dropped.
    EXPECT_EQ(game.player().x, (112 + 32) * 256);
    // An enemy still being defeated holds the finish back.
    EXPECT_FALSE(game.requests() & REQUEST_STAGE_FINISHED);
    inside(game).combat().objects().slots[0].defeat_running = 0;
    // Once no defeat is running, the next clamp raises the stage finish.
    inside(game).camera_clamp(3);
    EXPECT_TRUE(game.requests() & REQUEST_STAGE_FINISHED);
}

TEST(GameCamera, ThePanDefeatsEnemiesLeftBehind)
{
    Game game = loaded({ 1, 1, 0 });
    ASSERT_GE(game.combat().objects().slots.size(), 2u);
    inside(game).loaded().parts[0].exit = { 5000, 0 };
    inside(game).camera().pan = { 200, 0, PAN_MOVING };
    // This clamp moves the pan to 204. A slot at 171 lies more than 32 px behind and is defeated;
    // the slot at 172 is not. The exit at 5000 keeps the pan from arriving.
    inside(game).combat().objects().slots[0].x = 171; // 204 - 32 - 1
    inside(game).combat().objects().slots[0].state = enemies::STATE_ACTIVE;
    inside(game).combat().objects().slots[1].x = 172;
    inside(game).combat().objects().slots[1].state = enemies::STATE_ACTIVE;
    inside(game).camera_clamp(0);
    EXPECT_EQ(game.combat().objects().slots[0].state, enemies::STATE_DEFEATED);
    EXPECT_EQ(game.combat().objects().slots[1].state, enemies::STATE_ACTIVE);
    EXPECT_FALSE(game.requests() & REQUEST_STAGE_FINISHED);
}

TEST(GameCamera, CameraLock)
{
    Game game = loaded({ 1, 1, 0 });
    inside(game).loaded().parts[0].exit = { 500, 0 };
    // A nonzero first argument wins, then the second. With both at zero, a moving pan at x 500, no
    // further than the exit's 500, gives 3 with the player on the ground; at 501 the result is 0.
    EXPECT_EQ(inside(game).camera_lock(6, 3), 6);
    EXPECT_EQ(inside(game).camera_lock(0, 3), 3);
    EXPECT_EQ(inside(game).camera_lock(0, 0), 0);
    inside(game).camera().pan = { 500, 0, PAN_MOVING };
    inside(game).player().on_ground = 1;
    EXPECT_EQ(inside(game).camera_lock(0, 0), 3);
    inside(game).camera().pan.x = 501;
    EXPECT_EQ(inside(game).camera_lock(0, 0), 0);
}

// The tick hands the lock to the player whether or not anything hits him: an idle player walks right under
// lock 3 (a handler's request, or a camera pan short of the exit) and stands without one.
TEST(GameCamera, TheLockWalksAnIdlePlayerWithoutAHit)
{
    struct Case {
        char const* name;
        std::uint8_t lock_request;
        bool pan;
        bool walks;
    } const cases[] = {
        { "no lock", 0, false, false },
        { "a handler's lock request", 3, false, true },
        { "a camera pan short of the exit", 0, true, true },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        Game game = loaded({ 1, 1, 0 });
        game.start_run(game_types::GameOptions {});
        // Twenty idle ticks let the player land, which the next line requires.
        for (int tick = 0; tick < 20; ++tick)
            game.tick(0, 0);
        ASSERT_TRUE(game.player().on_ground);
        std::int32_t const start_x = game.player().x;
        if (c.pan)
            inside(game).camera().pan = { inside(game).player().camera_x, inside(game).player().camera_y, PAN_MOVING };
        for (int tick = 0; tick < 10; ++tick) {
            // The contact hit's hurt_kind carries the handler's lock request before every tick; 0
            // leaves any lock to the pan.
            inside(game).combat().hand_overs().contact_hit.hurt_kind = c.lock_request;
            game.tick(0, 0);
        }
        // Animation 2 and a growing x must appear exactly in the cases that walk.
        EXPECT_EQ(game.player().animation.anim == player_animation::Anim { 2 }, c.walks);
        EXPECT_EQ(game.player().x > start_x, c.walks);
    }
}

TEST(GameCamera, ExitOutcomes)
{
    struct Case {
        char const* name;
        StageId stage;
        std::uint16_t view_flags, mode_flags;
        std::uint8_t requests;
        std::optional<std::size_t> door;
        std::uint8_t part_after;
    };
    for (Case const& c : {
             Case { "walk on into the next part", { 1, 1, 0 }, 0, 0, 0, std::nullopt, 1 },
             Case { "a door into the next part", { 1, 1, 0 }, 0, MODE_DOOR_TO_NEXT, REQUEST_DOOR, 1, 0 },
             Case { "the last part finishes the stage", { 1, 1, 2 }, 0, 0, REQUEST_STAGE_FINISHED, std::nullopt, 2 },
             Case { "the last part's door bit finishes it too",
                    { 1, 1, 2 },
                    0,
                    MODE_DOOR_TO_NEXT,
                    REQUEST_STAGE_FINISHED,
                    std::nullopt,
                    2 },
             Case { "a boss part has no exit", { 1, 1, 0 }, 0, MODE_BOSS_PART, 0, std::nullopt, 0 },
         }) {
        SCOPED_TRACE(c.name);
        Game game = loaded(c.stage);
        inside(game).loaded().parts[c.stage.part].view_flags = c.view_flags;
        inside(game).loaded().parts[c.stage.part].mode_flags = c.mode_flags;
        inside(game).loaded().parts[c.stage.part].exit = { 400, 300 };
        inside(game).player().x = 400 * 256;
        // The player stands on the exit at x 400 px. A plain exit moves on to part 1 with no
        // request. The door flag raises REQUEST_DOOR, keeps part 0 and queues door 1. On the last
        // part, 2, either flag finishes the stage. A boss part does nothing.
        inside(game).check_exit();
        EXPECT_EQ(game.requests(), c.requests);
        EXPECT_EQ(inside(game).pending_door(), c.door);
        EXPECT_EQ(game.stage().part, c.part_after);
    }
}

TEST(GameCamera, ExitStartsThePanOrTheExitDoor)
{
    Game game = loaded({ 1, 1, 0 });
    // Drains the sounds queued while loading, so only the exit's sound is compared.
    take_sounds(game);
    inside(game).loaded().parts[0].view_flags = VIEW_CAMERA_PAN;
    inside(game).loaded().parts[0].words[12] = 1;
    inside(game).loaded().parts[0].exit = { 400, 300 };
    inside(game).player().x = 400 * 256;
    inside(game).player().camera_x = 250;
    inside(game).check_exit();
    // The pan starts from the current camera, 250 and its y, and plays the stage's trigger music.
    EXPECT_EQ(game.camera().pan, (CameraPan { 250, game.player().camera_y, PAN_MOVING }));
    std::uint8_t const trigger = stage::trigger_music(fixture::default_fixture()).value();
    EXPECT_EQ(take_sounds(game), std::vector<std::uint8_t> { trigger });
    // Once a pan runs, the exit does nothing more.
    inside(game).check_exit();
    EXPECT_TRUE(take_sounds(game).empty());

    Game door = loaded({ 1, 1, 0 });
    inside(door).loaded().parts[0].mode_flags = MODE_EXIT_DOOR;
    inside(door).loaded().parts[0].exit = { 400, 300 };
    inside(door).player().x = 400 * 256;
    inside(door).check_exit();
    // The exit door starts a door sequence at step 1 and queues door 1, but raises no request yet.
    EXPECT_EQ(inside(door).door_sequence().variant, DOOR_EXIT);
    EXPECT_EQ(inside(door).door_sequence().action, REQUEST_DOOR);
    EXPECT_EQ(inside(door).door_sequence().step, 1);
    EXPECT_EQ(inside(door).pending_door(), 1u);
    EXPECT_EQ(door.requests(), 0);
}

TEST(GameCamera, WalkingOnIntoTheNextPart)
{
    Game game = loaded({ 1, 1, 0 });
    inside(game).loaded().parts[1].entry_base = { 0, 16 };
    inside(game).loaded().parts[1].words[13] = 0x0003 | 0x0004; // horizontal, running, skipping its first step
    inside(game).player().camera_x = 600;
    inside(game).player().camera_y = 300;
    inside(game).player().x = 700 * 256 + 0x42;
    inside(game).player().y = 520 * 256 + 0x11;
    inside(game).camera().last_y = 300;
    inside(game).combat().run().score = 4321;
    inside(game).combat().run().invulnerable_timer = 9;
    std::int32_t const offset = game.scene().scroll.scroll_x_offset;
    inside(game).publish_camera();
    std::int64_t const scroll = game.camera().scroll_y;

    inside(game).walk_to_next_part();
    EXPECT_EQ(game.stage().part, 1);
    // Positions are taken mod 512, then the part's entry base is added: camera x 600 becomes 88,
    // camera y 300 becomes 316, player x 700 px becomes 188 with fraction 0x42, and player y 520
    // becomes 24.
    EXPECT_EQ(game.player().camera_x, 88);
    EXPECT_EQ(game.player().camera_y, 300 % 512 + 16);
    EXPECT_EQ(game.player().x, (700 % 512) * 256 + 0x42);
    EXPECT_EQ(game.player().y, (520 % 512 + 16) * 256 + 0x11);
    // The horizontal offset grows by the 512 px removed from x.
    EXPECT_EQ(game.scene().scroll.scroll_x_offset, offset + 512);
    EXPECT_TRUE(game.camera().autoscroll.horizontal && game.camera().autoscroll.running
                && game.camera().autoscroll.skip_once);
    EXPECT_EQ(game.camera().autoscroll.x, 88);
    // scroll_y grows by the 16 px entry shift and last_y moves to 316, so the next publish sees no
    // jump.
    EXPECT_EQ(game.camera().scroll_y, scroll + std::int64_t { 16 } * 65536);
    EXPECT_EQ(game.camera().last_y, 316);
    // Score and invulnerability carry over into the next part.
    EXPECT_EQ(game.combat().run().score, 4321u);
    EXPECT_EQ(game.combat().run().invulnerable_timer, 9);
    EXPECT_EQ(game.scene().assets.data.stage, (StageId { 1, 1, 1 }));
    // The scene's assets name part 1, section 1's assets are not loaded, and two markers are kept.
    EXPECT_FALSE(game.loaded().section_assets[1]);
    EXPECT_EQ(game.loaded().markers.size(), 2u);
}

TEST(GameCamera, WalkOnAutoscrollSwitches)
{
    struct Case {
        std::uint16_t flags;
        bool running, skip_once;
    };
    for (Case const& c : { Case { 0x0003, true, true }, Case { 0x0001, false, false }, Case { 0x0000, true, false },
                           Case { 0x0002, true, false } }) {
        Game game = loaded({ 1, 1, 0 });
        inside(game).loaded().parts[1].words[13] = c.flags;
        inside(game).walk_to_next_part();
        // 0x0003 runs with skip_once, 0x0001 leaves the autoscroll stopped, and 0x0000 and 0x0002
        // run without skipping.
        EXPECT_EQ(game.camera().autoscroll.running, c.running) << c.flags;
        EXPECT_EQ(game.camera().autoscroll.skip_once, c.skip_once) << c.flags;
    }
}

TEST(GameCamera, PlanePositions)
{
    stage::PartRecord part;
    part.entry_base = { 0x7FF0, -20 };
    // x: (600 mod 512) + $7FF0 wraps to a negative 16-bit value; y: a negative pixel takes its floor modulo.
    auto const [x, y] = plane_position(part, 600 * 256 + 0x80, -1 * 256 + 0x10);
    EXPECT_EQ(x, static_cast<std::int16_t>(88 + 0x7FF0) * 256 + 0x80);
    // -1 px mod 512 is 511, and the entry y of -20 then gives 491, with the fraction 0x10 kept.
    EXPECT_EQ(y, (511 - 20) * 256 + 0x10);
}

} // namespace
} // namespace quillon::game
