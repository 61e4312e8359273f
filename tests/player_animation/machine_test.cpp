/*
 * Tests the player animation state machine on synthetic tables. The tick function steps frames at
 * a given speed and swaps a finished crouching attack for the crouch. choose_next_animation,
 * optionally followed by apply_action_animation, picks the next animation and position from an
 * AnimInput. A soft landing settles to Stand.
 */
#include "player_animation/machine.h"

#include <gtest/gtest.h>

namespace quillon::player_animation {
namespace {

// Every animation three frames long unless a test says otherwise.
PlayerTables small_tables(std::uint8_t speed)
{
    // Animation a gets frames a, a + 1 and a + 2, so a returned frame shows the animation id plus
    // its index; CrouchAttack's frames 12, 13 and 14 mean its id is 12.
    PlayerTables t;
    for (std::uint64_t a = 0; a < ANIMATION_COUNT; ++a) {
        auto frames = std::make_shared<std::vector<std::uint8_t> const>(std::vector<std::uint8_t> {
            static_cast<std::uint8_t>(a), static_cast<std::uint8_t>(a + 1), static_cast<std::uint8_t>(a + 2) });
        t.animations.push_back({ frames, a, 0, 0, speed });
    }
    // Hang looks up its stop frame here by current frame index; index 5 holds 1.
    t.hang_stop_frames = { 0, 0, 2, 2, 4, 1, 6, 6 };
    return t;
}

TEST(PlayerAnimationMachine, FrameStepAtSpeed128)
{
    auto tables = small_tables(128);
    PlayerAnimation a;
    a.anim = Anim::CrouchAttack; // a crouching attack: only its end changes it
    a.anim_pos = 0;
    AnimInput in;
    in.on_ground = 1;
    std::vector<std::uint64_t> frames;
    std::vector<std::uint8_t> finished;
    for (int i = 0; i < 6; ++i) {
        frames.push_back(tick(tables, a, in));
        finished.push_back(a.finished);
    }
    // At speed 128 the position advances half a frame per tick, so each of the three frames shows
    // for two ticks. `finished` is set on the sixth tick.
    EXPECT_EQ(frames, (std::vector<std::uint64_t> { 12, 12, 13, 13, 14, 14 }));
    EXPECT_EQ(finished, (std::vector<std::uint8_t> { 0, 0, 0, 0, 0, 1 }));
    // Finished: the crouching attack gives way to the crouch.
    tick(tables, a, in);
    EXPECT_EQ(a.anim, Anim::Crouch);
    EXPECT_EQ(a.frame, 8u);
}

TEST(PlayerAnimationMachine, Transitions)
{
    auto tables = small_tables(64);
    struct Case {
        char const* name;
        PlayerAnimation start;
        AnimInput in;
        bool apply;
        Anim anim;
        std::uint16_t pos;
    };
    // Builds a default AnimInput and applies one edit, so each case states only the inputs it
    // needs.
    auto input = [](auto edit) {
        AnimInput in;
        edit(in);
        return in;
    };
    // Each start is an animation, an untouched field and an anim_pos in 1/256 frame. Airborne
    // picks its frame from the motion: 256 (frame 1) while rising, 768 (frame 3) while falling and
    // 1024 on the ground. The blocked hang at frame 5 takes hang_stop_frames[5], which is 1,
    // giving 256. Cases marked `apply` are the attack, squat, cast and guard choices that only
    // apply_action_animation makes. A cast picks its animation by offsetting Cast by cast_kind.
    Case const cases[] = {
        { "hit forces 44",
          { Anim::Walk, 0, 700 },
          input([](AnimInput& i) { i.new_hit = 1, i.hit_anim = Anim::KnockBack, i.on_ground = 1; }),
          false,
          Anim::KnockBack,
          0 },
        { "forced transition beats the hit",
          { Anim::Walk, 0, 700 },
          input([](AnimInput& i) { i.new_hit = 1, i.hit_anim = Anim::KnockBack, i.forced_transition = 1; }),
          false,
          Anim::WallKick,
          0 },
        { "uncontrollable stays",
          { Anim::Crushed, 0, 300 },
          input([](AnimInput& i) { i.new_hit = 1, i.hit_anim = Anim::KnockBack, i.forced_transition = 0; }),
          true,
          Anim::Crushed,
          300 },
        { "rising holds frame 1",
          { Anim::Airborne, 0, 700 },
          input([](AnimInput& i) { i.vy = -100; }),
          false,
          Anim::Airborne,
          256 },
        { "falling holds frame 3",
          { Anim::Airborne, 0, 700 },
          input([](AnimInput& i) { i.vy = 100; }),
          false,
          Anim::Airborne,
          768 },
        { "ground jumps to 1024",
          { Anim::Airborne, 0, 700 },
          input([](AnimInput& i) { i.vy = 100, i.on_ground = 1; }),
          false,
          Anim::Airborne,
          1024 },
        { "hang blocked at frame 5",
          { Anim::Hang, 0, 5 * 256 },
          input([](AnimInput& i) { i.ceiling_contact = 1, i.hang_blocked = 1; }),
          false,
          Anim::Hang,
          256 },
        { "crouching attack alt stance",
          { Anim::Crouch, 0, 0 },
          input([](AnimInput& i) { i.on_ground = 1, i.crouch_wanted = 1, i.attack_result = 0, i.alt_stance = 1; }),
          true,
          Anim::CrouchAttackAlt,
          0 },
        { "dive kick",
          { Anim::Airborne, 0, 768 },
          input([](AnimInput& i) { i.vy = 100, i.down_held = 1, i.attack_result = 1; }),
          true,
          Anim::DiveKick,
          0 },
        { "walk",
          { Anim::Stand, 0, 0 },
          input([](AnimInput& i) { i.on_ground = 1, i.dir = 1, i.dir_pressed = 1; }),
          false,
          Anim::Walk,
          0 },
        { "run",
          { Anim::Stand, 0, 0 },
          input([](AnimInput& i) { i.on_ground = 1, i.dir = 1, i.run_active = 1; }),
          false,
          Anim::Run,
          0 },
        { "walk off a ledge falls",
          { Anim::Walk, 0, 256 },
          input([](AnimInput& i) { i.dir = 1, i.vy = 0; }),
          false,
          Anim::Airborne,
          768 },
        { "squat shows frame 0 of 16",
          { Anim::Stand, 0, 0 },
          input([](AnimInput& i) { i.on_ground = 1, i.squat_started = 1; }),
          true,
          Anim::Airborne,
          0 },
        { "cast",
          { Anim::Stand, 0, 0 },
          input([](AnimInput& i) { i.on_ground = 1, i.cast = 1, i.cast_kind = 2; }),
          true,
          offset(Anim::Cast, 2),
          0 },
        { "guard",
          { Anim::Stand, 0, 0 },
          input([](AnimInput& i) { i.on_ground = 1, i.guard_held = 1; }),
          true,
          Anim::Guard,
          0 },
    };
    for (auto const& c : cases) {
        PlayerAnimation a = c.start;
        choose_next_animation(tables, a, c.in);
        if (c.apply)
            apply_action_animation(a, c.in);
        EXPECT_EQ(a.anim, c.anim) << c.name;
        EXPECT_EQ(a.anim_pos, c.pos) << c.name;
    }
}

TEST(PlayerAnimationMachine, SoftLandingSettles)
{
    auto tables = small_tables(64);
    // Landing softly from a fall goes straight to Stand and clears fall_mark, even with vy still
    // 300.
    PlayerAnimation a { Anim::Airborne, 0, 768 };
    AnimInput in;
    in.soft_landing = 1;
    in.vy = 300;
    tick(tables, a, in);
    EXPECT_EQ(a.anim, Anim::Stand);
    EXPECT_EQ(a.fall_mark, 0u);
}

} // namespace
} // namespace quillon::player_animation
