/*
 * Drives the riding tick over an empty combat context, on a horse stage and a board stage of the
 * fixture ROM. The Rider helper loads the mode and remembers last tick's buttons to derive
 * presses. It offers normal and dying ticks. The tests cover the auto-run camera, the forward
 * dash, jumps, cue sounds, hits and death, attacks and casts, the gallop and spray, and a state
 * with no mode.
 */
#include "riding/state.h"

#include "fixture/default_fixture.h"
#include "fixture/player_data.h"
#include "input/input.h"
#include "section_combat/context.h"
#include "section_combat/player_link.h"

#include <set>

#include <gtest/gtest.h>

namespace quillon::riding {
namespace {

using fixture::default_fixture;
using input::Button;
using input::button_bit;
using player::Player;
using section_combat::CombatContext;

// Button masks; tests or them together to build what is held.
constexpr std::uint16_t LEFT = button_bit(Button::Left), RIGHT = button_bit(Button::Right),
                        DOWN = button_bit(Button::Down), UP = button_bit(Button::Up), A = button_bit(Button::A),
                        B = button_bit(Button::B), C = button_bit(Button::C);

// A rider on 2-1 (horse) or 4-1 (board) with the auto-run of an autoscroll word, over an empty combat.
struct Rider {
    Player player = Player::make(200, 300);
    SpecialState state;
    CombatContext combat;
    section_combat::ContextCombatLink link { combat };
    // The buttons of the previous tick, so tick() can tell presses from holds.
    std::uint16_t last_held = 0;
    // The last outcome. tick() returns a reference to it, which the next tick overwrites.
    RideOutcome last;

    explicit Rider(std::uint8_t kind, std::uint16_t autoscroll = 0x0305)
    {
        // 2-1 for the horse, 4-1 for the board. The autoscroll word replaces word 13 of the part
        // before loading; the default 0x0305 gives an auto-run of 48 a tick.
        stage::StageId id = kind == KIND_HORSE ? stage::StageId { 2, 1, 0 } : stage::StageId { 4, 1, 0 };
        auto part = stage::read_stage_parts(default_fixture(), id.round_index(), id.substage_index()).value().at(0);
        part.words[13] = autoscroll;
        state = load_special_mode(default_fixture(), id, part, player::Rider(player)).value();
        // With 4 health one hit does not kill, and a stock of 2 gives casts something to spend.
        combat.run().health = combat.run().max_health = 4;
        combat.weapons().ninjutsu_stock = 2;
        combat.weapons().ninjutsu_byte = 1; // the selected kind
    }

    // One tick holding `held`; pressed are the buttons held now and not the tick before.
    RideOutcome& tick(std::uint16_t held = 0)
    {
        // For example, holding RIGHT | C after RIGHT alone gives pressed C only.
        std::uint16_t pressed = held & ~last_held;
        last_held = held;
        last = state.tick(held, pressed, player::Rider(player), link);
        return last;
    }
    // The dying tick is given no presses at all.
    RideOutcome dying_tick(std::uint16_t held = 0) { return state.tick_dying(held, 0, player::Rider(player), link); }
    void ticks(int n, std::uint16_t held = 0)
    {
        for (int i = 0; i < n; ++i)
            tick(held);
    }
    // The 8.8 x shifted down to whole pixels, less the camera.
    std::int32_t screen_x() const { return (player.x >> 8) - player.camera_x; }
    std::uint64_t anim() const { return player_animation::id(player.animation.anim); }
};

TEST(RidingTick, AutoRunCameraMovesThreePixelsEverySixteenTicks)
{
    Rider rider(KIND_HORSE);
    // 48 in 8.8 is 3/16 of a pixel a tick.
    ASSERT_EQ(rider.state.scroll_speed, 48);
    std::int32_t const camera0 = rider.player.camera_x;
    rider.tick();
    EXPECT_EQ(rider.player.camera_x, camera0) << "no step on the first tick";
    std::int32_t const screen = rider.screen_x();
    struct Row {
        int ticks;
        std::int32_t camera;
    };
    // 48 a tick in 8.8: three pixels every 16 ticks.
    for (auto [ticks, camera] : { Row { 15, 2 }, Row { 1, 3 }, Row { 16, 6 }, Row { 16, 9 }, Row { 32, 15 } }) {
        // The rows are cumulative. After the first tick, 15 steps of 48 make 720, which is 2 px.
        // One more makes 768, 3 px. Then each 16 ticks add 768, giving 6 and then 9, and 32 ticks
        // add 6 px, giving 15.
        rider.ticks(ticks);
        EXPECT_EQ(rider.player.camera_x - camera0, camera);
        // Within a pixel, since the rider's 8.8 x and the camera's whole pixels need not round
        // together.
        EXPECT_NEAR(rider.screen_x(), screen, 1) << "moving with the camera";
        EXPECT_EQ(rider.state.vx, 48);
    }
    // Combat's run speed is the same 48 shifted up by 8 bits.
    EXPECT_EQ(rider.combat.weapons().player_block.run_speed, 48 * 256);
    EXPECT_EQ(rider.combat.tick().riding, section_combat::RIDING_HORSE);

    // Holding Left he drifts back until the view's left edge holds him at 32 before every move.
    for (int i = 0; i < 200; ++i)
        rider.tick(LEFT);
    // Left's back speed of 448 against the auto-run: 48 - 448 = -400.
    EXPECT_EQ(rider.state.vx, 48 - 448);
    for (int i = 0; i < 16; ++i) {
        rider.tick(LEFT);
        // Put at 32, then 400/256 px back and the camera's step on.
        EXPECT_GE(rider.screen_x(), 29);
        EXPECT_LE(rider.screen_x(), 31);
    }

    // 0x0304 gives no auto-run: after 20 ticks the camera still shows scroll_x in whole pixels,
    // and he does not move.
    Rider still(KIND_SURF, 0x0304);
    still.ticks(20);
    EXPECT_EQ(still.state.auto_run, 0);
    EXPECT_EQ(still.player.camera_x, still.state.scroll_x >> 8);
    EXPECT_EQ(still.state.vx, 0);
}

TEST(RidingTick, DoubleTapForwardDashes)
{
    struct Case {
        char const* name;
        std::uint8_t kind;
        int first_hold, gap;
        std::uint16_t extra;
        std::int32_t vx;
    };
    // Tap Right for first_hold ticks, release for gap ticks, then hold. Up to 7 ticks for each
    // still dashes at 768, plus the auto-run's 48; 8 for either gives the plain 448. Crouching on
    // the board keeps the plain speed.
    Case const cases[] = {
        { "horse double tap", KIND_HORSE, 3, 3, 0, 768 + 48 },
        { "horse taps at the limits", KIND_HORSE, 7, 7, 0, 768 + 48 },
        { "first press held too long", KIND_HORSE, 8, 3, 0, 448 + 48 },
        { "released too long", KIND_HORSE, 3, 8, 0, 448 + 48 },
        { "board double tap", KIND_SURF, 3, 3, 0, 768 + 48 },
        { "board crouched keeps its speed", KIND_SURF, 3, 3, DOWN, 448 + 48 },
    };
    for (auto const& c : cases) {
        Rider rider(c.kind);
        // Ten ticks first, so no earlier press counts as the first tap.
        rider.ticks(10);
        rider.ticks(c.first_hold, RIGHT);
        rider.ticks(c.gap);
        for (int i = 0; i < 5; ++i) {
            rider.tick(RIGHT | c.extra);
            EXPECT_EQ(rider.state.vx, c.vx) << c.name << " tick " << i;
        }
    }
}

TEST(RidingTick, BoardJumpWaitsFourTicksHorseJumpsAtOnce)
{
    Rider board(KIND_SURF);
    board.ticks(5);
    // The press plays the jump sound at once, but the board only sets a wait of 4.
    auto& out = board.tick(C);
    EXPECT_EQ(out.sounds, std::vector<std::uint8_t> { board.state.jump_sound });
    EXPECT_EQ(board.state.jump_delay, 4);
    EXPECT_EQ(board.anim(), 59u);
    std::vector<std::uint8_t> airborne;
    for (int i = 0; i < 5; ++i) {
        board.tick(C);
        airborne.push_back(board.state.airborne);
    }
    EXPECT_EQ(airborne, (std::vector<std::uint8_t> { 0, 0, 0, 1, 1 })) << "launched on the fourth tick after the press";
    EXPECT_LT(board.state.vy, 0);
    EXPECT_EQ(board.player.on_ground, 0);

    Rider horse(KIND_HORSE);
    horse.ticks(5);
    auto& jumped = horse.tick(C);
    EXPECT_EQ(jumped.sounds, std::vector<std::uint8_t> { horse.state.jump_sound });
    EXPECT_EQ(horse.state.airborne, 1);
    EXPECT_EQ(horse.state.vy, -1200 + 52) << "gravity from the first tick, held from the second";
    EXPECT_EQ(horse.anim(), 51u);
    EXPECT_EQ(horse.player.squat_started, 1);
    // Held for the window, then the fall brings him back to his ground line.
    int ticks = 0;
    // Bounded at 200 ticks, so a rider that never lands fails the expectations rather than hanging
    // the test.
    while (horse.state.airborne && ticks < 200) {
        horse.tick(C);
        ++ticks;
    }
    // He must land exactly on his ground line, at rest.
    EXPECT_EQ(horse.player.y, horse.state.ground_y);
    EXPECT_EQ(horse.state.vy, 0);
    EXPECT_GT(ticks, 30);
}

TEST(RidingCues, ACueSoundsFourOfEverySixteenTicksFor161)
{
    RideCues cues;
    cues.positions = { 500 };
    // A single cue at 500: at position 83 it is not yet due, and at 84 it starts.
    EXPECT_FALSE(cues.tick(83));
    EXPECT_TRUE(cues.active.empty());
    int due = 0, ticks = 0;
    std::vector<int> first_due;
    // Stops once the active list empties; the first tick is exempt because the list starts empty.
    for (; ticks < 400 && (ticks == 0 || !cues.active.empty()); ++ticks) {
        if (cues.tick(84)) {
            ++due;
            if (first_due.size() < 5)
                first_due.push_back(ticks);
        }
    }
    // 161 ticks hold ten 16-tick cycles and one tick more, four due ticks a cycle: 40. The first
    // are ticks 11 to 14, then again 16 later from 27.
    EXPECT_EQ(ticks, 161);
    EXPECT_EQ(due, 40);
    EXPECT_EQ(first_due, (std::vector<int> { 11, 12, 13, 14, 27 }));
    // The cue is spent, so the list's index has moved on.
    EXPECT_EQ(cues.next, 1u);

    // Through the riding tick: 2-1 reads the first list, whose first cue is at 256.
    Rider rider(KIND_HORSE, 0x0304);
    // The list and scroll are replaced so the same 500 and 84 setup plays through the tick. With
    // 0x0304 no auto-run moves the scroll.
    rider.state.cues.positions = { 500 };
    rider.state.scroll_x = 84 * 256;
    int sounded = 0;
    for (int i = 0; i < 170; ++i) {
        auto const& sounds = rider.tick().sounds;
        // Counts only the cue sound among whatever each tick plays.
        sounded += std::count(sounds.begin(), sounds.end(), rider.state.cue_sound);
    }
    EXPECT_EQ(sounded, 40);
}

TEST(RidingTick, AHitHurtsFor17TicksAndFreezesSteering)
{
    Rider rider(KIND_HORSE);
    rider.ticks(5);
    // A contact hit handed over by combat: damage 1 out of 4 health.
    rider.combat.hand_overs().contact_hit.tag = 0;
    rider.combat.hand_overs().contact_hit.damage = 1;
    auto& out = rider.tick(RIGHT);
    EXPECT_EQ(out.hit, 1);
    EXPECT_EQ(out.died, 0);
    // 16 ticks left after the hit tick, 17 counting it.
    EXPECT_EQ(rider.state.hurt_ticks, 16);
    EXPECT_EQ(rider.anim(), 50u);
    EXPECT_EQ(rider.player.animation.frame, 156u);
    // 32 ticks of invulnerability are set in combat.
    EXPECT_EQ(rider.combat.run().invulnerable_timer, 32);
    EXPECT_EQ(rider.state.vx, 0);
    for (int i = 0; i < 15; ++i) {
        rider.tick(RIGHT);
        EXPECT_EQ(rider.state.vx, 0) << i;
    }
    // The sixteenth tick after the hit ends the hurt and sets a pause in movement for the next
    // tick.
    rider.tick(RIGHT);
    EXPECT_EQ(rider.state.hurt_ticks, 0);
    EXPECT_EQ(rider.state.pause_move, 1);
    rider.tick(RIGHT);
    EXPECT_EQ(rider.state.vx, 0) << "the pause after the hurt";
    rider.tick(RIGHT);
    EXPECT_EQ(rider.state.vx, 448 + 48);
    // Past the hurt animation he blinks every other tick while combat's hurt timer is above 4.
    std::vector<int> blinks;
    for (int i = 0; i < 4; ++i)
        blinks.push_back(rider.tick().hit + rider.state.blink);
    // Either alternation is accepted; the test does not fix the phase.
    EXPECT_TRUE(blinks == (std::vector<int> { 1, 0, 1, 0 }) || blinks == (std::vector<int> { 0, 1, 0, 1 }));
    // A blocked cast, and then a timer at 4, each stop the blinking.
    rider.link.set_cast_blocked(true);
    rider.ticks(2);
    EXPECT_EQ(rider.state.blink, 0);
    rider.link.set_cast_blocked(false);
    rider.combat.run().invulnerable_timer = 4;
    rider.ticks(2);
    EXPECT_EQ(rider.state.blink, 0);

    Rider dying(KIND_SURF);
    // With 1 health the same hit kills, and the tick ends at the death before counting itself.
    dying.combat.run().health = 1;
    dying.combat.hand_overs().contact_hit.tag = 0;
    dying.combat.hand_overs().contact_hit.damage = 1;
    std::uint64_t const ticks_before = dying.player.tick_count;
    auto& died = dying.tick(RIGHT);
    EXPECT_EQ(died.died, 1);
    EXPECT_EQ(died.hit, 1);
    EXPECT_EQ(dying.player.tick_count, ticks_before) << "the tick ends at the death";
}

TEST(RidingTick, StrikesThrowsKicksAndCasts)
{
    auto const& tables = fixture::fixture_player_animations();
    // The number of ticks an animation lasts: frames times 256 over speed, rounded up. For
    // example, 3 frames at speed 100 give (768 + 99) / 100 = 8.
    auto ticks_of = [&](std::size_t anim) {
        auto const& a = tables.at(anim);
        return static_cast<int>((a.frames.size() * 256 + a.speed - 1) / a.speed);
    };

    Rider horse(KIND_HORSE);
    horse.ticks(3);
    horse.tick(B);
    EXPECT_EQ(horse.state.ride_anim, 52u);
    EXPECT_EQ(horse.anim(), 52u);
    // One less, because the striking tick has spent one.
    EXPECT_EQ(horse.state.attack_ticks, ticks_of(52) - 1);
    EXPECT_EQ(horse.combat.weapons().swing.kind, section_combat::SwingKind::RideSlash);

    Rider alt(KIND_HORSE);
    alt.player.alt_stance = 1;
    alt.tick(B);
    EXPECT_EQ(alt.state.ride_anim, 55u);

    Rider thrower(KIND_SURF);
    // With shurikens in stock, the board's B throws one instead of striking.
    thrower.combat.run().shurikens = 5;
    thrower.tick(B);
    EXPECT_EQ(thrower.state.ride_anim, 57u);
    EXPECT_EQ(thrower.combat.run().shurikens, 4);
    // The sound the throw queued in weapon_sounds is taken into the outcome, which leaves the
    // queue empty.
    EXPECT_FALSE(thrower.last.sounds.empty()) << "the throw's sound moved into the outcome";
    EXPECT_TRUE(thrower.combat.weapons().weapon_sounds.empty());

    Rider slash(KIND_SURF);
    slash.player.alt_stance = 1;
    slash.tick(B);
    EXPECT_EQ(slash.state.ride_anim, 63u);
    // The alternate board strike leaves a riding trail among the ambient objects.
    ASSERT_EQ(slash.combat.objects().ambient_objects.size() >= 1, true);
    EXPECT_EQ(slash.combat.objects().ambient_objects.front().kind, combat::AmbientKind::RidingTrail);

    // The dive kick: airborne, Down and B.
    Rider kicker(KIND_HORSE);
    // Jump, hold C three ticks to stay airborne, then Down with B kicks.
    kicker.tick(C);
    kicker.ticks(3, C);
    kicker.tick(DOWN | B);
    EXPECT_EQ(kicker.state.kicking, 1);
    EXPECT_EQ(kicker.anim(), 53u);
    EXPECT_EQ(kicker.player.animation.frame, 165u);
    // The kick drives him down at 512 or faster.
    EXPECT_GE(kicker.state.vy, 512);
    Rider up_down(KIND_HORSE);
    up_down.tick(C);
    up_down.ticks(3, C);
    up_down.tick(DOWN | UP | B);
    EXPECT_EQ(up_down.state.kicking, 0) << "Up with Down strikes";

    Rider caster(KIND_SURF);
    auto& cast = caster.tick(A);
    // Cast 1 is the kind selected through ninjutsu_byte in the constructor.
    EXPECT_EQ(cast.cast, 1);
    EXPECT_EQ(caster.combat.weapons().ninjutsu_bytes[0], 1) << "one cast counted";
    EXPECT_EQ(caster.combat.weapons().ninjutsu_stock, 1);
    EXPECT_EQ(caster.anim(), 72u + 1);
    EXPECT_EQ(caster.player.vy, 0);
    Rider high(KIND_SURF);
    high.player.high_jump = 1;
    // No cast during a high jump, with an empty stock, or while the link blocks casting.
    EXPECT_EQ(high.tick(A).cast, NO_CAST);
    Rider empty(KIND_SURF);
    empty.combat.weapons().ninjutsu_stock = 0;
    EXPECT_EQ(empty.tick(A).cast, NO_CAST);
    Rider blocked(KIND_SURF);
    blocked.link.set_cast_blocked(true);
    EXPECT_EQ(blocked.tick(A).cast, NO_CAST);
}

TEST(RidingTick, HorseGallopsAndBoardSprays)
{
    Rider horse(KIND_HORSE);
    std::vector<std::uint64_t> mount;
    for (int i = 0; i < 26; ++i) {
        horse.tick();
        mount.push_back(horse.state.mount_frame);
    }
    // mount_frame steps once every 4 ticks from 144 to 149 and wraps at tick 24; for example, tick
    // 4 gives 145 and tick 23 gives 149.
    EXPECT_EQ(mount[0], 144u);
    EXPECT_EQ(mount[4], 145u);
    EXPECT_EQ(mount[23], 149u);
    EXPECT_EQ(mount[24], 144u) << "the counter runs 0..23";
    EXPECT_GE(horse.player.animation.frame, 150u) << "galloping with nothing held";
    EXPECT_LE(horse.player.animation.frame, 155u);
    // Holding Right switches the rider to the forward gallop frames, 172 to 177.
    horse.tick(RIGHT);
    EXPECT_GE(horse.player.animation.frame, 172u) << "galloping forward";
    EXPECT_LE(horse.player.animation.frame, 177u);

    Rider board(KIND_SURF);
    board.ticks(16);
    auto drops
        = std::count_if(board.combat.objects().ambient_objects.begin(), board.combat.objects().ambient_objects.end(),
                        [](auto const& o) { return o.kind == combat::AmbientKind::FallingDrop; });
    EXPECT_EQ(drops, 2) << "every eighth tick on the water";
    // The board follows the bob of the water.
    std::set<std::int32_t> ys;
    // 64 ticks cover a whole bob cycle, so the board's y takes only two values: ground_y plus 3 px
    // or plus 4 px, the bob values checked in the state test.
    for (int i = 0; i < 64; ++i) {
        board.tick();
        ys.insert(board.player.y);
    }
    EXPECT_EQ(ys, (std::set<std::int32_t> { board.state.ground_y + 3 * 256, board.state.ground_y + 4 * 256 }));
}

TEST(RidingTick, DyingRiderFallsToHisLineWhileTheStageScrolls)
{
    Rider rider(KIND_HORSE);
    rider.ticks(3);
    // Jump, and hold C two more ticks, so he is airborne when dying starts.
    rider.tick(C);
    rider.ticks(2, C);
    ASSERT_EQ(rider.state.airborne, 1);
    // An attack under way, so the test can check that dying clears it.
    rider.state.attack_ticks = 9;
    std::int32_t const camera = rider.player.camera_x;
    int ticks = 0;
    while (rider.state.airborne && ticks < 200) {
        // Right is held, yet the dying rider neither moves nor casts.
        auto out = rider.dying_tick(RIGHT);
        EXPECT_EQ(out.cast, NO_CAST);
        EXPECT_EQ(rider.player.moved, 0);
        ++ticks;
    }
    EXPECT_EQ(rider.player.y, rider.state.ground_y);
    EXPECT_EQ(rider.state.attack_ticks, 0);
    EXPECT_EQ(rider.player.vx, 0);
    EXPECT_GT(rider.player.camera_x, camera) << "the auto-run goes on";
    // Left behind by the camera, the rider is pushed along at the view's left edge.
    for (int i = 0; i < 2000; ++i)
        rider.dying_tick();
    EXPECT_GE(rider.screen_x(), 31);
}

TEST(RidingTick, NoRidingModeDoesNothing)
{
    // A default state has no riding mode: the tick must change neither the player nor the outcome,
    // even with B pressed.
    SpecialState none;
    Player player = Player::make(100, 100);
    Player const before = player;
    CombatContext combat;
    section_combat::ContextCombatLink link { combat };
    auto out = none.tick(RIGHT | B, B, player::Rider(player), link);
    EXPECT_TRUE(out.sounds.empty());
    EXPECT_EQ(out.cast, NO_CAST);
    EXPECT_EQ(player.x, before.x);
    EXPECT_EQ(player.tick_count, before.tick_count);
}

} // namespace
} // namespace quillon::riding
