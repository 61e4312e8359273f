/*
 * Tests the grabber handler. It counts its mouth open to open_max at a resting point and hides,
 * then rises when the player comes within wake range. It peeks, sinks back and reopens. It can
 * also seize a player near its mouth, pull the player's position onto the mouth and hold them
 * until the player struggles free. Tests drive it with update, which runs only the handler, or
 * with Scene::run and until, and they read the pulled player position and box back through
 * ctx.view(). hidden() is the shared setup that brings the slot to Hidden.
 */
#include "scene.h"

#include <gtest/gtest.h>

namespace quillon::enemies::types::round3 {
namespace {

using fixture::default_fixture;
using game_types::GameSignal;
namespace signal = game_types::signal;
using test::loaded;
using test::edit_state;
using test::state;

// Button bits sit in the upper 16 bits of the input word; the struggle test alternates these two
// presses.
constexpr std::uint32_t PRESS_LEFT = 0x0001u << 16;
constexpr std::uint32_t PRESS_A = 0x0040u << 16;

// A grabber resting at (200, 200); its mouth rises to 24 above the resting point.
struct GrabberScene : test::Scene {
    EnemyCCParams p = loaded(load_enemy_cc_params(default_fixture()));
    std::shared_ptr<EnemyHandler const> h = make_grabber(p);
    EnemySlot slot = test::live_slot(200, 200);

    GrabberScene()
    {
        // The player starts far from the grabber, so hidden() can finish without waking it.
        view().player_x = 400;
        view().player_y = 100;
    }
    void update() { h->update(ctx, slot, record, land); }
    // Opened and hidden, waiting for the player.
    void hidden()
    {
        // open_max ticks from spawn take it through Opening into Hidden.
        for (std::uint32_t n = 0; n < p.open_max; ++n)
            update();
        ASSERT_EQ(phase_of<grabber::Phase>(slot), grabber::Phase::Hidden);
    }
};

TEST(Grabber, OpensHidesRisesPeeksAndSinks)
{
    GrabberScene s;
    s.update();
    EXPECT_EQ(phase_of<grabber::Phase>(s.slot), grabber::Phase::Opening);
    EXPECT_EQ(state<grabber::State>(s.slot).rest_y, 200);
    EXPECT_EQ(state<grabber::State>(s.slot).open, 1);
    EXPECT_EQ(s.slot.hurt_phase, s.p.hurt_phase);
    EXPECT_EQ(s.slot.defeat_phase, s.p.defeat_phase);
    s.hidden();
    // After hidden() the open counter is 6.
    EXPECT_EQ(state<grabber::State>(s.slot).open, 6);
    EXPECT_EQ(s.slot.box_id, s.p.frame_base + 6) << "the box shows the counter before the tick's step";

    s.view().player_x = 250; // within wake_x, out of reach
    s.update();
    EXPECT_EQ(phase_of<grabber::Phase>(s.slot), grabber::Phase::Rising);
    EXPECT_EQ(s.slot.vy, s.p.lunge_vy);
    EXPECT_EQ(s.sounds, (std::vector<std::uint8_t> { static_cast<std::uint8_t>(100 + s.p.alert_sound) }));
    int ticks = 0;
    // Bounded at 100 ticks; ticks counts the rise.
    while (phase_of<grabber::Phase>(s.slot) == grabber::Phase::Rising && ticks++ < 100)
        s.run(*s.h, s.slot);
    EXPECT_EQ(phase_of<grabber::Phase>(s.slot), grabber::Phase::Peeking);
    EXPECT_EQ(s.slot.y, 200 - 24);
    EXPECT_EQ(s.slot.vy, 0);
    // The counter drops every second rising tick, so open is 6 - (ticks + 1) / 2; for example 4
    // rise ticks give 6 - 2 = 4.
    EXPECT_EQ(state<grabber::State>(s.slot).open, 6 - (ticks + 1) / 2)
        << "the mouth closes on even ticks while it rises";

    // It peeks for peek_ticks + 1 ticks (the first is the tick it arrived) while the player stays near, then
    // sinks back and opens again.
    EXPECT_EQ(s.until(*s.h, s.slot, grabber::Phase::Sinking), static_cast<int>(s.p.peek_ticks));
    EXPECT_EQ(s.slot.vy, s.p.sink_vy);
    ticks = 0;
    while (phase_of<grabber::Phase>(s.slot) == grabber::Phase::Sinking && ticks++ < 100)
        s.run(*s.h, s.slot);
    EXPECT_EQ(phase_of<grabber::Phase>(s.slot), grabber::Phase::Reopening);
    EXPECT_EQ(s.slot.y, 200);
    // With a limit of 10 ticks, until must not return -1, the value that marks a phase not
    // reached.
    EXPECT_NE(s.until(*s.h, s.slot, grabber::Phase::Hidden, 10), -1);
}

TEST(Grabber, PeekingEndsAtOnceWhenThePlayerGoesAway)
{
    GrabberScene s;
    s.hidden();
    set_phase(s.slot, grabber::Phase::Peeking);
    // A long wait would keep it peeking, but the player at x 400 is out of range, so it sinks on
    // the next tick.
    edit_state<grabber::State>(s.slot, [](auto& st) { st.wait = 30; });
    s.update();
    EXPECT_EQ(phase_of<grabber::Phase>(s.slot), grabber::Phase::Sinking);
}

TEST(Grabber, SeizesPullsAndHolds)
{
    GrabberScene s;
    s.hidden();
    set_phase(s.slot, grabber::Phase::Peeking);
    // At y 176 the mouth is 24 higher, at 152.
    s.slot.y = 176;
    edit_state<grabber::State>(s.slot, [](auto& st) { st.wait = 30; });
    // The mouth at (200, 152); the player 5 left of it and 3 above.
    s.view().player_x = 195;
    s.view().player_y = 149;
    s.view().player_box = combat::HitBox { .x = 195, .y = 130, .half_w = 8, .half_h = 16 };
    s.update();
    EXPECT_EQ(phase_of<grabber::Phase>(s.slot), grabber::Phase::Seized);
    // The offsets are the mouth minus the player: 200 - 195 = 5 and 152 - 149 = 3.
    EXPECT_EQ(state<grabber::State>(s.slot).pull_dx, 5);
    EXPECT_EQ(state<grabber::State>(s.slot).pull_dy, 3);

    std::vector<std::pair<std::int32_t, std::int32_t>> positions;
    // Each tick moves the player one pixel toward the mouth on each axis that still has offset
    // left, so y stops after three ticks and x after five.
    for (int n = 0; n < 6; ++n) {
        s.update();
        positions.emplace_back(s.ctx.view().player_x, s.ctx.view().player_y);
    }
    EXPECT_EQ(positions,
              (std::vector<std::pair<std::int32_t, std::int32_t>> {
                  { 196, 150 }, { 197, 151 }, { 198, 152 }, { 199, 152 }, { 200, 152 }, { 200, 152 } }));
    EXPECT_EQ(phase_of<grabber::Phase>(s.slot), grabber::Phase::Holding) << "held once both offsets are used up";
    EXPECT_EQ(s.slot.vy, s.p.hold_vy);
    EXPECT_EQ(state<grabber::State>(s.slot).grace, 3);
    EXPECT_EQ(s.view().player_x, 200);
    EXPECT_EQ(s.ctx.view().player_box->x, 200);
    // The player box moves with the player: 130 + 3 = 133.
    EXPECT_EQ(s.ctx.view().player_box->y, 133);
    // Seven placements: six pulling ticks and the first Holding tick.
    EXPECT_EQ(s.signals_of<signal::PlacePlayer>(), 7u) << "the first hold tick pulls too";
    EXPECT_EQ(s.ctx.signals().back(), (game_types::GameSignal { signal::PlacePlayer { 200, 152 } }));
}

TEST(Grabber, TheStruggleFreesThePlayer)
{
    GrabberScene s;
    s.hidden();
    set_phase(s.slot, grabber::Phase::Holding);
    edit_state<grabber::State>(s.slot, [](auto& st) { st.open = 0; });
    edit_state<grabber::State>(s.slot, [](auto& st) { st.grace = 3; });
    s.slot.stun = 0; // stun 1, 2, 3, 4, ...: the mouth closes on multiples of 4
    s.view().player_x = 200;
    s.view().player_y = 176;
    std::vector<std::int32_t> open;
    int squeezes = 0;
    for (int n = 1; n <= 30 && phase_of<grabber::Phase>(s.slot) == grabber::Phase::Holding; ++n) {
        s.view().player_input = n % 2 == 0 ? PRESS_A : PRESS_LEFT; // A does not count
        // The effect is cleared before each update, so a squeeze reading 10 counts only that tick.
        s.ctx.requests().set_player_effect(0);
        s.update();
        open.push_back(state<grabber::State>(s.slot).open);
        squeezes += s.ctx.requests().player_effect() == 10 ? 1 : 0;
    }
    // Presses on odd ticks: the first three use up grace, then the counter climbs to 6 against its closing.
    EXPECT_EQ(open, (std::vector<std::int32_t> { 0, 0, 0, 0, 0, 0, 1, 0, 1, 1, 2, 1, 2, 2,
                                                 3, 2, 3, 3, 4, 3, 4, 4, 5, 4, 5, 5, 6 }));
    EXPECT_EQ(phase_of<grabber::Phase>(s.slot), grabber::Phase::LetGo);
    EXPECT_EQ(squeezes, 1) << "at stun 16";
    // until counts the LetGo ticks until Hidden.
    EXPECT_EQ(s.until(*s.h, s.slot, grabber::Phase::Hidden), static_cast<int>(s.p.release_ticks))
        << "release_ticks - 1 + 1";
}

TEST(Grabber, SomeAnimationsSlipAway)
{
    struct Case {
        grabber::Phase phase;
        std::uint64_t anim;
        bool seized;
    } const cases[] = {
        { grabber::Phase::Rising, 41, false }, { grabber::Phase::Peeking, 41, false },
        { grabber::Phase::Sinking, 41, true }, { grabber::Phase::Sinking, 46, false },
        { grabber::Phase::Peeking, 40, true }, { grabber::Phase::Rising, 62, false },
    };
    for (auto const& c : cases) {
        GrabberScene s;
        s.hidden();
        set_phase(s.slot, c.phase);
        edit_state<grabber::State>(s.slot, [](auto& st) { st.wait = 30; });
        // At y 190 the mouth is at (200, 166), exactly where the player is placed.
        s.slot.y = 190;
        s.view().player_x = 200;
        s.view().player_y = 166;
        s.view().player_anim = c.anim;
        s.update();
        EXPECT_EQ(phase_of<grabber::Phase>(s.slot) == grabber::Phase::Seized, c.seized)
            << std::to_underlying(c.phase) << " " << c.anim;
    }
    GrabberScene s;
    s.hidden();
    set_phase(s.slot, grabber::Phase::Holding);
    // Animation 43 while held makes it let go.
    s.view().player_anim = 43;
    s.update();
    EXPECT_EQ(phase_of<grabber::Phase>(s.slot), grabber::Phase::LetGo) << "a held player in one of them is let go";
}

TEST(Grabber, OffScreenItWaits)
{
    GrabberScene s;
    s.hidden();
    // Off screen it stays Hidden with the player in reach and leaves pending_hit unconsumed.
    s.slot.off_screen = 1;
    s.view().player_x = 200;
    s.slot.pending_hit = HIT_HURT;
    s.update();
    EXPECT_EQ(phase_of<grabber::Phase>(s.slot), grabber::Phase::Hidden);
    EXPECT_EQ(s.slot.pending_hit, HIT_HURT) << "no hit taken";
}

TEST(Grabber, AHurtCostsATickAndADefeatShatters)
{
    GrabberScene s;
    // Four shard angles for the defeat shards.
    s.tables.shard_angles = { 0, 256, 512, 768 };
    s.hidden();
    set_phase(s.slot, grabber::Phase::Peeking);
    edit_state<grabber::State>(s.slot, [](auto& st) { st.wait = 30; });
    s.view().player_x = 250;
    s.slot.pending_hit = HIT_HURT;
    s.update();
    // The hurt moves it to hurt_phase; the next tick returns it to Peeking with the wait
    // unchanged.
    EXPECT_EQ(s.slot.phase, s.p.hurt_phase);
    s.update();
    EXPECT_EQ(phase_of<grabber::Phase>(s.slot), grabber::Phase::Peeking);
    EXPECT_EQ(state<grabber::State>(s.slot).wait, 30) << "the hurt tick did nothing else";

    s.slot.state = STATE_DEFEATED;
    s.slot.defeat_running = 1;
    s.slot.pending_hit = HIT_DEFEATED;
    auto const before = s.ambient.size();
    s.update();
    EXPECT_FALSE(s.slot.live());
    // More than one new ambient effect, and the last sound is the shatter sound.
    EXPECT_GT(s.ambient.size(), before + 1) << "the shards";
    EXPECT_EQ(s.sounds.back(), s.tables.shatter_sound);
}

} // namespace
} // namespace quillon::enemies::types::round3
