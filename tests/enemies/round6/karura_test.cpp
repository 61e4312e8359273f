/*
 * Runs the round-6 Karura handler with the default fixture's parameters and checks its whole
 * fight. That covers the opening formation inside a growing ring of particles, the swoops,
 * vanishing and side changes, the hover, swing and dive, hits that are dodged or taken, and the
 * defeat with its burst, fall and stage clear. KaruraScene keeps the loaded parameters, the
 * handler built from them and one live slot. until counts motion steps to a phase, count tallies
 * ambient objects of one kind, and hovering puts a started Karura into the hover on the right
 * side.
 */
#include "scene.h"

#include <gtest/gtest.h>

namespace quillon::enemies::types::round6 {
namespace karura {
namespace {

using combat::AmbientKind;
using fixture::default_fixture;
using test::loaded;
namespace signal = game_types::signal;

// Reads a copy of the type state, so the tests check values after each run without changing them.
karura::State state(EnemySlot const& slot) { return slot.type_state.read<karura::State>(); }
std::int32_t health_index(EnemySlot const& slot) { return state(slot).health_index; }

struct KaruraScene : test::Scene {
    KaruraParams p = loaded(load_karura_params(default_fixture()));
    std::shared_ptr<EnemyHandler const> h = make_karura(p);
    EnemySlot slot = test::live_slot(0, 0);

    // Updates with motion (Karura's throw moves it) until the phase is reached: how many, or -1.
    int until(Phase phase, int limit = 3000)
    {
        for (int n = 1; n <= limit; ++n) {
            // run moves the slot as well, which the throw needs to reach its end.
            run(*h, slot);
            if (phase_of<Phase>(slot) == phase)
                return n;
        }
        return -1;
    }
    std::size_t count(combat::AmbientKind kind) const
    {
        return static_cast<std::size_t>(std::count_if(ambient.begin(), ambient.end(),
                                                      [&](combat::AmbientObject const& o) { return o.kind == kind; }));
    }
    // Started, and set into the hover.
    void hovering()
    {
        // The first run sets up the type state; the phase and state written next replace what it
        // chose.
        run(*h, slot);
        set_phase(slot, Phase::Hover);
        auto st = state(slot);
        st.ticks = 0;
        // After the first side change: on the right, into the hover.
        st.to_swoops = st.first_forming = false;
        st.right_side = true;
        // start replaces the whole stored state with the edited copy.
        slot.type_state.start(st);
        // Cleared so that later counts include only what the hover produces.
        ambient.clear();
        sounds.clear();
    }
};

TEST(Karura, StartsInTheMiddleAndFormsInsideAGrowingRing)
{
    KaruraScene s;
    s.view().camera_x = 1000;
    s.view().camera_y = 40;
    s.run(*s.h, s.slot);
    EXPECT_EQ(phase_of<Phase>(s.slot), Phase::Forming);
    // The start is taken from the camera: 1000 + 160 = 1160 and 40 + 112 = 152.
    EXPECT_EQ(s.slot.x, 1160);
    EXPECT_EQ(s.slot.y, 152);
    EXPECT_EQ(s.slot.health, 24) << "four segments of 6";
    // Index 3 is the top of the four health segments, for health 24.
    EXPECT_EQ(health_index(s.slot), 3);
    EXPECT_TRUE(state(s.slot).to_swoops);
    EXPECT_TRUE(state(s.slot).first_forming);
    EXPECT_FALSE(state(s.slot).right_side);
    EXPECT_EQ(s.slot.hurt_phase, 128) << "the numbers the engine moves it to on a hit";
    EXPECT_EQ(s.slot.defeat_phase, 132);
    EXPECT_EQ(s.slot.attr_override, s.p.sprite_attr);
    EXPECT_EQ(s.sounds, std::vector<std::uint8_t> { s.p.sound_appear });
    EXPECT_EQ(s.slot.explicit_box, (combat::BoxOffset { 0, -40, 8, 8 })) << "the box on the ring's centre";

    // The ring has v / 7 particles, at most 16, each ending at its second ambient update.
    std::vector<std::size_t> counts;
    for (int v = 0; v < 120; ++v) {
        // Clearing each update leaves only the particles that update made: v = 7 gives 7 / 7 = 1,
        // 111 gives 15, 112 gives 16, and 119 would give 17 but stays at 16.
        s.ambient.clear();
        s.run(*s.h, s.slot);
        if (v == 6 || v == 7 || v == 111 || v == 112 || v == 119)
            counts.push_back(s.ambient.size());
    }
    EXPECT_EQ(counts, (std::vector<std::size_t> { 0, 1, 15, 16, 16 }));
    auto const& piece = s.ambient.front();
    EXPECT_EQ(piece.kind, AmbientKind::BouncingPiece);
    EXPECT_EQ(piece.timer, 1);
    // Ring particles use mappings from 631 + 12 up and last only until their second ambient
    // update, hence the timer of 1.
    EXPECT_GE(piece.mapping, 631 + 12);
}

TEST(Karura, LifeCycleFromFormingThroughSwoopsHoverSwingAndDive)
{
    KaruraScene s;
    s.run(*s.h, s.slot);
    EXPECT_EQ(s.until(Phase::Swoop), 176) << "the first forming";
    EXPECT_EQ(s.until(Phase::Vanishing), 18 * 66) << "eighteen swoops of 66 updates";
    EXPECT_EQ(s.until(Phase::Forming), 104) << "vanishing";
    EXPECT_FALSE(state(s.slot).to_swoops) << "side change: into the hover next";
    EXPECT_TRUE(state(s.slot).right_side);
    EXPECT_FALSE(state(s.slot).first_forming);
    EXPECT_EQ(s.slot.facing_left, 1);
    EXPECT_EQ(state(s.slot).rel_x, 160);
    s.ambient.clear();
    // A later forming takes 128 updates against 176 for the first.
    EXPECT_EQ(s.until(Phase::Appearing), 128) << "forming again";
    EXPECT_EQ(s.until(Phase::Hover), 94) << "appearing";
    EXPECT_EQ(s.count(AmbientKind::KaruraFlutter), 4u) << "the flutter burst";
    // The swing starts on the bob step 22, so the box shows hover_frames[22].
    EXPECT_EQ(s.until(Phase::Swing), 61) << "drifts right to 215, then swings at the next bob step 22";
    EXPECT_EQ(s.slot.box_id, 631 + s.p.hover_frames[22]);
    s.sounds.clear();
    EXPECT_EQ(s.until(Phase::Dive), 32) << "the swing";
    EXPECT_EQ(s.until(Phase::Hover), 110) << "109 dive steps and the return";
    EXPECT_EQ(std::count(s.sounds.begin(), s.sounds.end(), s.p.sound_dive), 1);
}

TEST(Karura, AHurtDuringASwoopIsDodged)
{
    KaruraScene s;
    s.run(*s.h, s.slot);
    ASSERT_EQ(s.until(Phase::Swoop), 176);
    // Five more updates leave it well inside its first swoop when the hit arrives.
    s.run(*s.h, s.slot, 5);
    s.sounds.clear();
    s.ambient.clear();
    s.slot.health = 20;
    s.slot.pending_hit = HIT_HURT;
    s.run(*s.h, s.slot);
    // The 4 damage is undone and it vanishes instead, with guard 20 and a full ring of 16
    // particles.
    EXPECT_EQ(s.slot.health, 24) << "the damage is taken back";
    EXPECT_EQ(phase_of<Phase>(s.slot), Phase::Vanishing);
    EXPECT_EQ(state(s.slot).ticks, 1);
    EXPECT_EQ(state(s.slot).guard, 20);
    EXPECT_EQ(state(s.slot).flash, 0u);
    EXPECT_EQ(s.sounds, std::vector<std::uint8_t> { s.p.sound_appear });
    EXPECT_EQ(s.count(AmbientKind::BouncingPiece), 16u) << "the full ring";
    // While it vanishes after a dodge, hits get class 0.
    EXPECT_EQ(s.h->hit_class(s.slot, TYPE_F8, 1), 0);
    EXPECT_EQ(s.until(Phase::Forming), 103) << "vanishing after a dodge is one shorter";
}

TEST(Karura, SmallHitsFlashAndSixDamageThrowsItBack)
{
    KaruraScene s;
    s.hovering();
    // 24 - 21 = 3 damage does not leave segment 3, so only a flash starts.
    s.slot.health = 21;
    s.slot.pending_hit = HIT_HURT;
    s.run(*s.h, s.slot);
    EXPECT_EQ(phase_of<Phase>(s.slot), Phase::Hover) << "3 damage: the hover goes on";
    EXPECT_EQ(health_index(s.slot), 3);
    EXPECT_EQ(s.signals_of<signal::Palette>(), 1u) << "the flash starts";
    EXPECT_EQ(s.slot.prev_phase, static_cast<std::uint16_t>(Phase::Hover));

    // At 18 = 3 × 6 it falls into segment 2, and that throws it back.
    s.slot.health = 18;
    s.slot.pending_hit = HIT_HURT;
    s.run(*s.h, s.slot);
    EXPECT_EQ(phase_of<Phase>(s.slot), Phase::Thrown);
    EXPECT_EQ(health_index(s.slot), 2) << "the next lower palette";
    EXPECT_EQ(state(s.slot).last_health, 18);
    // It is thrown 2.0 pixels per tick away from the player, who is on its left.
    EXPECT_EQ(s.slot.vx, 2 * 0x10000) << "away from the player on its left";
    EXPECT_EQ(s.count(AmbientKind::BouncingPiece), 2u) << "two hurt particles";
    auto const hurt = std::find_if(s.ambient.begin(), s.ambient.end(),
                                   [](auto const& o) { return o.kind == AmbientKind::BouncingPiece; });
    ASSERT_NE(hurt, s.ambient.end());
    EXPECT_EQ(hurt->mapping, 631 + 19);
    EXPECT_EQ(hurt->vy, 4 * 0x10000);
    // The hurt particle's vx sign depends on the random word, which is 0 and even before the first
    // step.
    EXPECT_EQ(hurt->vx, 0x10000) << "the random word 0 before the first step is even";
    EXPECT_EQ(s.until(Phase::Forming), 148) << "thrown back and gliding to the middle";
    // Being thrown back ends in a side change, which turns the swoops back on.
    EXPECT_TRUE(state(s.slot).to_swoops) << "the side change turns the swoops on again";
}

TEST(Karura, DefeatBurstsFallsWithSparksAndClearsTheStage)
{
    KaruraScene s;
    // With no solid land the fall only ends when the slot stops being live.
    s.land.solid = [](std::int32_t, std::int32_t) { return false; };
    s.hovering();
    s.slot.health = 0;
    s.slot.state = STATE_DEFEATED;
    s.slot.defeat_running = 1;
    s.slot.pending_hit = HIT_DEFEATED;
    s.run(*s.h, s.slot);
    EXPECT_EQ(phase_of<Phase>(s.slot), Phase::Thrown);
    EXPECT_TRUE(state(s.slot).defeated);
    EXPECT_EQ(s.h->hit_class(s.slot, TYPE_F8, 1), 0);
    // The defeat glide takes 262 updates to reach the burst.
    EXPECT_EQ(s.until(Phase::Burst), 262) << "the defeat glide is twice as long";
    s.sounds.clear();
    s.ambient.clear();
    s.run(*s.h, s.slot);
    EXPECT_EQ(phase_of<Phase>(s.slot), Phase::Falling);
    EXPECT_EQ(s.count(AmbientKind::KaruraBurst), 7u) << "seven burst particles";
    // The burst sounds sound_burst and then 252.
    EXPECT_EQ(s.sounds, (std::vector<std::uint8_t> { s.p.sound_burst, 252 }));
    int updates = 0;
    while (s.slot.live() && updates < 400) {
        s.run(*s.h, s.slot);
        ++updates;
        // The stage clear is signalled only on the update that ends the fall, the 266th.
        EXPECT_EQ(s.signals_of<signal::StageClear>(), updates < 266 ? 0u : 1u) << updates;
    }
    EXPECT_EQ(updates, 266);
    EXPECT_EQ(s.count(AmbientKind::KaruraFlutter), 16u) << "the big flutter burst";
    // Sparks come on updates 10 through 265 of the fall, and 265 - 10 + 1 = 256.
    EXPECT_EQ(s.count(AmbientKind::KaruraSpark), 256u) << "a spark every update of the fall from v = 10 on";
    EXPECT_EQ(std::count(s.sounds.begin(), s.sounds.end(), s.p.sound_fall), 1);
}

TEST(Karura, FallSparksFollowIt)
{
    KaruraScene s;
    // A step-1 spark is placed at the slot's position plus its origin offset on each update.
    s.ambient.push_back({ .origin_x = 5, .origin_y = -7, .step = 1, .kind = AmbientKind::KaruraSpark });
    s.ambient.push_back({ .origin_x = 5, .origin_y = -7, .x = 1, .y = 2, .step = 0, .kind = AmbientKind::KaruraSpark });
    s.run(*s.h, s.slot);
    EXPECT_EQ(s.ambient[0].x, s.slot.x + 5);
    EXPECT_EQ(s.ambient[0].y, s.slot.y - 7);
    // Step 0 sparks keep their own x and y whatever the slot does.
    EXPECT_EQ(s.ambient[1].x, 1) << "a step-0 spark stays where it is";
}

} // namespace
} // namespace karura
} // namespace quillon::enemies::types::round6
