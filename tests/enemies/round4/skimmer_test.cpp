/*
 * Tests the round-4 skimmer handler in its two variants: a nonzero variant builds a dropper and
 * zero builds a shooter, from fixture parameters unless a test passes an edited copy. Each test
 * takes a live slot, often puts it straight into one phase, seeds the per-instance State through
 * with_state where needed, and runs one or more updates. It then checks the slot, the combat
 * objects spawned, the ambient pieces and the sounds heard. The scene's lists carry over from one
 * update to the next, so tests count by mapping or clear the ambient list to single out what one
 * tick added.
 */
#include "scene.h"

#include <gtest/gtest.h>

namespace quillon::enemies::types::round4 {
namespace skimmer {
namespace {

// Loads the skimmer parameters of one variant from the default fixture. The fixture's landing
// parameters go in with them, and shooter shots are found by their landing.projectile_mapping.
SkimmerParams fixture_skimmer(std::uint8_t variant)
{
    return test::loaded(load_skimmer_params(fixture::default_fixture(), variant, test::fixture_landing()));
}

struct SkimmerScene : test::HandlerScene {
    SkimmerParams p;

    // A params value whose surface_y is zero counts as not given, and the fixture's parameters for
    // the variant are loaded instead. Tests that change parameters therefore start from
    // fixture_skimmer and pass in the edited copy.
    explicit SkimmerScene(std::uint8_t variant, SkimmerParams params = {})
        : p(params.surface_y != 0 ? params : fixture_skimmer(variant))
    {
        handler = make_skimmer(p);
        // Any nonzero variant gives a dropper record and zero gives a shooter, so the variant
        // passed here and the one the parameters were loaded with must agree.
        record.type = variant != 0 ? TYPE_DROPPER : TYPE_SHOOTER;
    }
    // Counts the bouncing pieces with one mapping. The tests use this to tell shadows, puffs,
    // husks and debris apart in the shared ambient list.
    std::size_t pieces_with_mapping(std::uint16_t mapping) const
    {
        return static_cast<std::size_t>(
            std::count_if(ambient.begin(), ambient.end(), [&](combat::AmbientObject const& a) {
                return a.kind == combat::AmbientKind::BouncingPiece && a.mapping == mapping;
            }));
    }
};

TEST(Round4Skimmer, DropperEntersWithShadowTrailAndSound)
{
    SkimmerScene s(1);
    auto slot = test::live_slot(300, 120);
    // A fresh live slot is set up on its first update: it enters, records its Hurt and Defeat
    // phase numbers in the slot, takes the entry acceleration and speed, starts its trail, plays
    // the appear sound and drops one shadow piece.
    s.update(slot);
    EXPECT_EQ(phase_of<DropperPhase>(slot), DropperPhase::Enter);
    EXPECT_EQ(slot.hurt_phase, test::number(DropperPhase::Hurt));
    EXPECT_EQ(slot.defeat_phase, test::number(DropperPhase::Defeat));
    EXPECT_EQ(slot.ax, s.p.enter_ax);
    EXPECT_EQ(slot.vx, static_cast<std::int32_t>(s.p.enter_vx));
    EXPECT_EQ(test::state<State>(slot).trail, s.p.trail_mapping);
    EXPECT_TRUE(s.heard(test::Scene::list_sound(s.p.appear_sound_index)));
    ASSERT_EQ(s.pieces_with_mapping(s.p.shadow_mapping), 1u);
    auto const shadow = s.ambient[0];
    EXPECT_EQ(shadow.y, 136);
    EXPECT_EQ(shadow.counted, 1);
    EXPECT_EQ(shadow.timer, 1);
    EXPECT_EQ(shadow.attr, object_art_base(s.ctx, TYPE_DROPPER));

    // It brakes until its speed turns, then cruises without a trail.
    slot.vx = -1;
    // With vx already turned negative, this one update is enough to see the turn. It switches to
    // Cruise at cruise_vx and clears the trail mapping to 0.
    s.update(slot);
    EXPECT_EQ(phase_of<DropperPhase>(slot), DropperPhase::Cruise);
    EXPECT_EQ(test::state<State>(slot).trail, 0);
    EXPECT_EQ(slot.vx, static_cast<std::int32_t>(s.p.cruise_vx));
}

TEST(Round4Skimmer, DropperDropsOnlyWithThePlayerAhead)
{
    for (bool player_ahead : { false, true }) {
        SkimmerScene s(1);
        // The slot sits at x 100, so player_x 200 puts the player ahead and 50 puts it behind.
        s.view().player_x = player_ahead ? 200 : 50;
        auto slot = test::live_slot(100, 100);
        set_phase(slot, DropperPhase::Hover);
        // Two shots are pending. Over 16 updates both drops are made, and the counter ends at 0,
        // but only when the player is ahead.
        test::with_state<State>(slot, [&](State& st) { st.shots = 2; });
        for (int i = 0; i < 16; ++i)
            s.update(slot);
        auto const drops = s.objects_with_mapping(s.p.drop_mapping);
        EXPECT_EQ(drops.size(), player_ahead ? 2u : 0u);
        if (!player_ahead)
            continue;
        auto const& drop = drops[0];
        EXPECT_EQ(drop.x_step, s.p.drop_step);
        // drop_speed is given per pixel; the drop's vy is the same speed scaled by 65536.
        EXPECT_EQ(drop.vy, s.p.drop_speed * 65536);
        EXPECT_EQ(drop.deflected, 1);
        EXPECT_EQ(drop.parent, std::nullopt);
        EXPECT_EQ(s.pieces_with_mapping(s.p.puff_mapping), 1u) << "a puff with the even counts only";
        EXPECT_EQ(test::state<State>(slot).shots, 0);
    }
}

TEST(Round4Skimmer, DropLifetimeReachesTheSurface)
{
    struct Case {
        std::int32_t speed;
        std::int32_t y;
        std::uint16_t lifetime;
    } const cases[] = {
        { 4, 100, 23 }, // (200 - 108 + 3) / 4
        { 0, 100, 91 }, // 92 - 1
        { 4, 300, 1 },  // below the surface: at least one step
    };
    for (auto const& c : cases) {
        auto params = fixture_skimmer(1);
        params.drop_speed = c.speed;
        SkimmerScene s(1, params);
        // player_x 1000 is far ahead of the slot at x 100, so the single update below always
        // drops.
        s.view().player_x = 1000;
        auto slot = test::live_slot(100, c.y);
        set_phase(slot, DropperPhase::Hover);
        slot.stun = 7;
        test::with_state<State>(slot, [&](State& st) { st.shots = 2; });
        s.update(slot);
        auto const drops = s.objects_with_mapping(s.p.drop_mapping);
        ASSERT_EQ(drops.size(), 1u);
        EXPECT_EQ(drops[0].lifetime, c.lifetime) << c.speed << " " << c.y;
    }
}

// With start_ticks 0 there is no wait before entering. The first update already sets the pass
// acceleration, starts the trail and plays the appear sound.
TEST(Round4Skimmer, ShooterWithoutStartTicksSetsOffAtOnce)
{
    auto params = fixture_skimmer(0);
    params.start_ticks = 0;
    SkimmerScene s(0, params);
    auto slot = test::live_slot(100, 100);
    s.update(slot);
    EXPECT_EQ(phase_of<ShooterPhase>(slot), ShooterPhase::Enter);
    EXPECT_EQ(slot.ax, static_cast<std::int32_t>(s.p.pass_ax));
    EXPECT_EQ(test::state<State>(slot).trail, s.p.trail_mapping);
    EXPECT_TRUE(s.heard(test::Scene::list_sound(s.p.appear_sound_index)));
}

TEST(Round4Skimmer, ShooterFiresLandingShots)
{
    SkimmerScene s(0);
    auto slot = test::live_slot(200, 100);
    set_phase(slot, ShooterPhase::Pass);
    // The player at x 50 is left of the shooter at x 200, which fires on this update because its
    // shot counter is 0.
    s.view().player_x = 50;
    test::with_state<State>(slot, [&](State& st) { st.shots = 0; });
    s.update(slot);
    auto const shots = s.objects_with_mapping(s.p.landing.projectile_mapping);
    ASSERT_EQ(shots.size(), 1u);
    EXPECT_EQ(shots[0].x, 200 + s.p.shot_dx);
    EXPECT_EQ(shots[0].vx, s.p.shot_velocity[0]);
    EXPECT_EQ(shots[0].ay, static_cast<std::int32_t>(s.p.shot_ay));
    EXPECT_EQ(shots[0].keep_offscreen, 1);
    EXPECT_EQ(shots[0].parent, std::optional<std::uint64_t> { 0 });
    // Each shot reloads the counter with shot_period and plays the shot sound from the scene's
    // sound list.
    EXPECT_EQ(test::state<State>(slot).shots, static_cast<std::int32_t>(s.p.shot_period));
    EXPECT_TRUE(s.heard(test::Scene::list_sound(s.p.shot_sound_index)));

    // Past the player it turns (passes left) or, on its last pass, leaves once off screen.
    slot.x = 0;
    // At x 0 the shooter has passed the player at 50, and since passes remain it turns.
    s.update(slot);
    EXPECT_EQ(phase_of<ShooterPhase>(slot), ShooterPhase::Turn);
    set_phase(slot, ShooterPhase::Pass);
    // passes -1 marks the last pass. Once off_screen is set, the shooter goes to Leave instead of
    // Turn.
    test::with_state<State>(slot, [&](State& st) { st.passes = -1; });
    slot.off_screen = 1;
    s.update(slot);
    EXPECT_EQ(phase_of<ShooterPhase>(slot), ShooterPhase::Leave);
}

TEST(Round4Skimmer, UnlistedPhasesBurstAtOnce)
{
    SkimmerScene s(1);
    auto slot = test::live_slot(100, 100);
    // The phase is the dropper's Hurt number plus the Burst step. The slot jumps straight to the
    // burst without going through the earlier hit steps.
    slot.phase = static_cast<std::uint16_t>(test::number(DropperPhase::Hurt) + test::number(HitStep::Burst));
    slot.facing_left = 1;
    // One update defeats the slot, ends the running defeat and throws four debris pieces,
    // debris_mapping up to debris_mapping + 3. The first piece's flip follows facing_left.
    s.update(slot);
    EXPECT_EQ(slot.state, STATE_DEFEATED);
    EXPECT_EQ(slot.defeat_running, 0);
    for (std::uint16_t i = 0; i < 4; ++i)
        EXPECT_EQ(s.pieces_with_mapping(static_cast<std::uint16_t>(s.p.debris_mapping + i)), 1u) << i;
    auto const& first = s.ambient[0];
    EXPECT_EQ(first.attr, 0x2300);
    EXPECT_EQ(first.flicker, 1);
    EXPECT_EQ(first.flip, 1);
    EXPECT_EQ(first.timer, 120);
    EXPECT_TRUE(s.heard(s.tables.explosion_b.sound));
}

TEST(Round4Skimmer, DefeatLeavesAHuskFallsAndBursts)
{
    SkimmerScene s(0);
    // Turns a hit step into its phase number, counted from the shooter's Hurt phase.
    auto const after_hurt = [](HitStep step) {
        return static_cast<std::uint16_t>(test::number(ShooterPhase::Hurt) + test::number(step));
    };
    auto slot = test::live_slot(100, 150);
    set_phase(slot, ShooterPhase::Pass);
    slot.state = STATE_DEFEATED;
    slot.defeat_running = 1;
    slot.hurt_phase = test::number(ShooterPhase::Hurt);
    slot.defeat_phase = test::number(ShooterPhase::Defeat);
    // The slot is defeated, with a defeat hit still pending, a custom attr and a shadow. This
    // drives it through the whole fall-and-burst sequence.
    slot.pending_hit = HIT_DEFEATED;
    slot.attr_override = 0xA345;
    test::with_state<State>(slot, [&](State& st) { st.shadow = true; });
    s.update(slot);
    EXPECT_EQ(phase_of<ShooterPhase>(slot), ShooterPhase::Defeat) << "the defeat waits a tick in its phase";
    s.update(slot);
    EXPECT_EQ(slot.phase, after_hurt(HitStep::Fall));
    ASSERT_EQ(s.pieces_with_mapping(s.p.husk_mapping), 1u);
    auto const husk = *std::find_if(s.ambient.begin(), s.ambient.end(),
                                    [&](combat::AmbientObject const& a) { return a.mapping == s.p.husk_mapping; });
    // The husk keeps the low 11 bits of the override and adds 0x2000: 0xA345 & 0x7FF = 0x345,
    // giving 0x2345.
    EXPECT_EQ(husk.attr, (0xA345 & 0x7FF) | 0x2000);
    EXPECT_EQ(husk.timer, 240);
    EXPECT_EQ(slot.attr_override, std::optional<std::uint16_t> { 0xA345 }) << "only the dropper changes its art";
    EXPECT_EQ(slot.vy, s.p.fall_velocity[1]);
    EXPECT_EQ(slot.box_id, s.p.fall_mapping);

    auto const smoke_before = s.count_ambient(combat::AmbientKind::Debris);
    slot.stun = 1; // the next tick is even
    s.update(slot);
    // While falling, an even tick adds one debris smoke and the phase stays in Fall.
    EXPECT_EQ(s.count_ambient(combat::AmbientKind::Debris), smoke_before + 1);
    EXPECT_EQ(slot.phase, after_hurt(HitStep::Fall));
    slot.y = 200;
    // At y 200 the fall ends: this update moves to Burst and clears the shadow flag. The next
    // update ends the defeat and throws debris.
    s.update(slot);
    EXPECT_EQ(slot.phase, after_hurt(HitStep::Burst));
    EXPECT_FALSE(test::state<State>(slot).shadow);
    s.update(slot);
    EXPECT_EQ(slot.defeat_running, 0);
    EXPECT_EQ(s.pieces_with_mapping(s.p.debris_mapping), 1u);
}

TEST(Round4Skimmer, HusksFloatOnTheSurface)
{
    // Two husks sit at y 200 and y 199, both falling. After one update only the husk at 200 stops
    // accelerating and drifts at float_vx, so 200 counts as on the surface and 199 does not. The
    // husk pass also runs for a slot in Gone.
    SkimmerScene s(1);
    combat::AmbientObject husk;
    husk.kind = combat::AmbientKind::BouncingPiece;
    husk.mapping = s.p.husk_mapping;
    husk.y = 200;
    husk.vy = 0x30000;
    husk.ay = 0x3000;
    s.ambient.push_back(husk);
    husk.y = 199;
    s.ambient.push_back(husk);
    auto slot = test::live_slot(100, 100);
    set_phase(slot, DropperPhase::Gone);
    s.update(slot);
    EXPECT_EQ(s.ambient[0].vx, s.p.float_vx);
    EXPECT_EQ(s.ambient[0].ay, 0);
    EXPECT_EQ(s.ambient[1].ay, 0x3000) << "still above the line";
}

TEST(Round4Skimmer, SplashesWhereTheTrailBegan)
{
    auto params = fixture_skimmer(0);
    params.splash_mask = 0; // a splash every tick
    // The splash trail mapping becomes the trail the shooter starts when it leaves Delay with its
    // timer at 0.
    params.trail_mapping = params.splash_trail_mapping;
    SkimmerScene s(0, params);
    auto slot = test::live_slot(100, 100);
    set_phase(slot, ShooterPhase::Delay);
    test::with_state<State>(slot, [&](State& st) { st.timer = 0; });
    s.update(slot); // the trail begins here
    EXPECT_EQ(test::state<State>(slot).trail, s.p.splash_trail_mapping);
    EXPECT_EQ(test::state<State>(slot).trail_counter, 0);
    // The shooter moves to x 140, and the ambient list is cleared so only this update's pieces
    // remain. The splash still falls at x 100, where the trail began.
    slot.x = 140;
    s.ambient.clear();
    s.update(slot);
    auto const splash = std::find_if(s.ambient.begin(), s.ambient.end(), [](combat::AmbientObject const& a) {
        return a.kind == combat::AmbientKind::FallingDrop;
    });
    ASSERT_NE(splash, s.ambient.end());
    EXPECT_EQ(splash->x, 100) << "where the trail was last drawn";
    EXPECT_EQ(splash->y, 100 + s.p.splash_dy);
    // -0x8000 - 0x40000 = -0x48000, built from the scene's drip drift speed of 0x8000.
    EXPECT_EQ(splash->vx, -0x8000 - 0x40000);
}

} // namespace
} // namespace skimmer
} // namespace quillon::enemies::types::round4
