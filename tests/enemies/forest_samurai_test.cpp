// The samurai and the samurai leader over the real dispatch, with the
// default fixture's parameters and a scripted player.

#include "fixture/forest_data.h"
#include "forest_scene.h"

#include <gtest/gtest.h>

#include <vector>

namespace quillon::enemies::test {
namespace {

using combat::AmbientKind;
using types::forest::LEADER;
using types::forest::SAMURAI;
using types::forest::samurai::DefeatStep;
using types::forest::samurai::LeaderPhase;

// Reads the leader phase stored in the slot's type state.
LeaderPhase leader_phase(EnemySlot const& slot) { return types::phase_of<LeaderPhase>(slot); }
// The samurai's defeat progress lives in its type-specific State and is read back as that typed
// value.
DefeatStep defeat_step(EnemySlot const& slot)
{
    return slot.type_state.read<types::forest::samurai::State>().defeat_step;
}
using game_types::GameSignal;
using game_types::PaletteOp;
namespace palette = game_types::palette;
namespace signal = game_types::signal;

// The player effect these tests expect while the leader holds the camera; 0 means the camera is
// released.
constexpr std::uint8_t CAMERA_LOCK = 3;

struct SamuraiScene : ForestScene {
    // Giving each event sound the distinct value 100 + i lets tests find one event in the sound
    // queue; for example, event_sounds[21] becomes 121.
    SamuraiScene()
    {
        for (std::size_t i = 0; i < h.tables.event_sounds.size(); ++i)
            h.tables.event_sounds[i] = static_cast<std::uint8_t>(100 + i);
    }
    // Collects palette ops in the order their signals were raised, skipping every other kind of
    // signal.
    std::vector<PaletteOp> palettes() const
    {
        std::vector<PaletteOp> ops;
        for (auto const& signal : h.ctx.signals())
            if (std::holds_alternative<signal::Palette>(signal))
                ops.push_back(std::get<signal::Palette>(signal).op);
        return ops;
    }
    // index selects one of the samurai's health palettes; health 3 shows index 2 in these tests.
    PaletteOp health_palette(std::size_t index) const
    {
        return palette::SetEntries { h.tables.samurai_health_palettes[index], 1, 0 };
    }
    PaletteOp flash() const { return palette::FillFirst { h.tables.flash_colour, 1, 8 }; }
};

TEST(ForestSamurai, ActivationShowsTheSamuraiPaletteThenItsHealthAndPushesItsBody)
{
    SamuraiScene s;
    auto const n = s.add(SAMURAI, 200, FLOOR);
    s.player_at(300, FLOOR);
    // The first step both activates the samurai and runs its first update.
    s.step();
    EXPECT_EQ(s.slots[n].box_id, fixture::SAMURAI_STAND_POSE);
    auto const ops = s.palettes();
    ASSERT_EQ(ops.size(), 2u);
    // The samurai palette comes first, then the health palette.
    EXPECT_EQ(ops[0], (PaletteOp { palette::SetEntries { s.h.tables.samurai_palette, 1, 1 } }));
    EXPECT_EQ(ops[1], s.health_palette(2));               // health 3
    EXPECT_EQ(s.signals_of_kind<signal::ShoveBox>(), 2u); // activation and the first update
}

TEST(ForestSamurai, TheBodyBoxFollowsTheMappingFacingAndVerticalFlip)
{
    struct Case {
        char const* name;
        bool mapped;
        std::int32_t player_x;
        std::optional<std::uint16_t> attr;
        GameSignal expected;
    };
    // With mapping header {4, 0xF8, 10, 20} at x 200, the box x is 200 + 4 = 204 when facing left
    // and 200 - 4 = 196 when mirrored. 0xF8 is -8, giving FLOOR - 8, which the vertical flip turns
    // into FLOOR + 8. 10 and 20 pass through as the size, and without a mapping the box is all
    // zeros.
    std::vector<Case> const cases = {
        { "pose without a mapping", false, 100, std::nullopt, signal::ShoveBox { 0, 0, 0, 0 } },
        { "player to the left", true, 100, std::nullopt, signal::ShoveBox { 204, FLOOR - 8, 10, 20 } },
        { "player to the right: mirrored", true, 300, std::nullopt, signal::ShoveBox { 196, FLOOR - 8, 10, 20 } },
        { "flipped vertically", true, 100, 0x1000, signal::ShoveBox { 204, FLOOR + 8, 10, 20 } },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        SamuraiScene s;
        if (c.mapped)
            s.h.mappings[fixture::SAMURAI_STAND_POSE] = rom::SpriteMapping { .header = { 4, 0xF8, 10, 20 } };
        auto const n = s.add(SAMURAI, 200, FLOOR);
        s.player_at(c.player_x, FLOOR);
        // The activation step comes first, so the override and the cleared signals apply only to
        // the second update.
        s.step();
        s.slots[n].attr_override = c.attr;
        s.h.ctx.signals().clear();
        s.step();
        ASSERT_FALSE(s.h.ctx.signals().empty());
        // The shove box is the first signal raised by an update.
        EXPECT_EQ(s.h.ctx.signals().front(), c.expected);
    }
}

TEST(ForestSamurai, RaisesFireSwingsASwordWaveAndCanBeHurtOnlyAfterTheSwing)
{
    SamuraiScene s;
    auto const n = s.add(SAMURAI, 200, FLOOR);
    s.player_at(300, FLOOR);
    auto const& samurai = s.slots[n];
    // Sixty ticks pass, with the player 100 pixels to its right, before it enters the throwing
    // state.
    EXPECT_EQ(s.step_until([&] { return samurai.state == types::forest::STATE_THROWING; }), 60);
    EXPECT_EQ(s.ambient_of_kind(AmbientKind::Scatter), 19u); // while the idle timer is below 20
    EXPECT_EQ(s.registry.hit_class(SAMURAI, samurai, 1), 2);

    // The wave leaves at the last tick of attack step 1.
    EXPECT_EQ(s.step_until([&] { return !s.h.objects.empty(); }), 9);
    // One more Scatter is added for each of the nine attack ticks.
    EXPECT_EQ(s.ambient_of_kind(AmbientKind::Scatter), 19u + 9u);
    auto const& wave = s.h.objects[0];
    // The wave starts 24 pixels towards the player and moves by x_step. Its lifetime of 0xFFFF
    // contrasts with the leader wave's 90.
    EXPECT_EQ(wave.x, 200 + 24);
    EXPECT_EQ(wave.y, FLOOR - 1);
    EXPECT_EQ(wave.x_step, 4);
    EXPECT_EQ(wave.vx, 0);
    EXPECT_EQ(wave.mapping, fixture::SAMURAI_SWORD_MAPPING);
    EXPECT_EQ(wave.attr, 0x2300);
    EXPECT_EQ(wave.power, 4);
    EXPECT_EQ(wave.flip, 1);
    EXPECT_EQ(wave.lifetime, 0xFFFF);
    EXPECT_TRUE(s.queued(s.h.tables.event_sounds[21]));
    // Pose $57 is the strike frame of the fixture's attack frames.
    EXPECT_EQ(samurai.box_id, 0x57);
    // Once it has swung, the samurai turns to class 3.
    EXPECT_EQ(s.registry.hit_class(SAMURAI, samurai, 1), 3);

    // The rest of the swing, the rest after it, then it stands and parries again.
    EXPECT_EQ(s.step_until([&] { return samurai.state == types::forest::STATE_CROUCHING; }), 13);
    // Clearing the signals here limits the palette check to the rest and the return to standing.
    s.h.ctx.signals().clear();
    EXPECT_EQ(s.step_until([&] { return samurai.state == STATE_ACTIVE; }), 30);
    EXPECT_EQ(s.palettes(), std::vector<PaletteOp> { s.health_palette(2) });
    EXPECT_EQ(s.registry.hit_class(SAMURAI, samurai, 1), 2);
}

TEST(ForestSamurai, AHurtFlashesAndParriesUntilTheFlashEnds)
{
    SamuraiScene s;
    auto const n = s.add(SAMURAI, 200, FLOOR);
    s.player_at(300, FLOOR);
    auto& samurai = s.slots[n];
    // Waiting for the wave means the samurai has swung before the hurt.
    s.step_until([&] { return !s.h.objects.empty(); });
    s.h.ctx.signals().clear();
    // The hurt is handled on the next step.
    s.hurt(n);
    s.step();
    EXPECT_EQ(samurai.state, STATE_HURT);
    EXPECT_EQ(samurai.box_id, fixture::SAMURAI_HURT_POSE);
    EXPECT_EQ(samurai.timer, fixture::SAMURAI_FLASH_TIME);
    EXPECT_EQ(s.palettes(), std::vector<PaletteOp> { s.flash() });
    // It stays at class 2 while flashing, matching the registration test's flashing samurai.
    EXPECT_EQ(s.registry.hit_class(SAMURAI, samurai, 1), 2);
    // The dispatch counts the flash down; at 1 the health palette comes back.
    s.h.ctx.signals().clear();
    // Over these FLASH_TIME - 1 steps the timer runs from FLASH_TIME down to 1.
    s.steps(fixture::SAMURAI_FLASH_TIME - 1);
    EXPECT_EQ(samurai.timer, 1);
    EXPECT_EQ(s.palettes(), std::vector<PaletteOp> { s.health_palette(2) });
    // One more step ends the hurt.
    EXPECT_EQ(s.step_until([&] { return samurai.state == STATE_ACTIVE; }), 1);
    EXPECT_EQ(s.registry.hit_class(SAMURAI, samurai, 1), 2) << "it parries again until its next swing";
}

TEST(ForestSamurai, ADeflectionSparksAndSoundsAndTheStepGoesOn)
{
    SamuraiScene s;
    auto const n = s.add(SAMURAI, 200, FLOOR);
    s.player_at(300, FLOOR);
    s.step();
    auto const stun = s.slots[n].stun;
    // Marks a deflected hit for the next update to handle.
    s.slots[n].pending_hit = HIT_DEFLECTED;
    s.step();
    EXPECT_TRUE(s.queued(s.h.tables.deflect_sound));
    EXPECT_EQ(s.ambient_of_kind(AmbientKind::HurtSpark), 1u);
    // Stun still counts down by one, so the deflection's effects come on top of the normal update.
    EXPECT_EQ(s.slots[n].stun, stun - 1);
}

TEST(ForestSamurai, TheHealthPaletteClampsToTheSixPalettes)
{
    struct Case {
        std::uint16_t health;
        std::size_t palette;
    };
    // Health 0 and 1 both give palette 0, and 6 and above give 5. Together with health 3 giving
    // index 2, this is consistent with health - 1 clamped to 0..5.
    for (auto const& c : std::vector<Case> { { 0, 0 }, { 1, 0 }, { 6, 5 }, { 9, 5 } }) {
        SCOPED_TRACE(c.health);
        SamuraiScene s;
        auto const n = s.add(SAMURAI, 200, FLOOR);
        s.player_at(300, FLOOR);
        s.step();
        // Forcing a hurt with stun 1 makes this step draw the health palette for the chosen
        // health.
        s.slots[n].state = STATE_HURT;
        s.slots[n].stun = 1;
        s.slots[n].health = c.health;
        s.h.ctx.signals().clear();
        s.step();
        EXPECT_EQ(s.palettes(), std::vector<PaletteOp> { s.health_palette(c.palette) });
    }
}

TEST(ForestSamurai, ADefeatedSamuraiFallsBackExplodesAndEnds)
{
    SamuraiScene s;
    auto const n = s.add(SAMURAI, 200, FLOOR);
    s.player_at(300, FLOOR);
    s.step();
    s.h.ctx.signals().clear();
    // The defeat takes effect on the next step.
    s.defeat(n);
    s.step();
    auto const& samurai = s.slots[n];
    EXPECT_EQ(s.palettes(), std::vector<PaletteOp> { s.flash() });
    EXPECT_EQ(samurai.timer, fixture::SAMURAI_DEFEAT_FLASH_TIME);
    EXPECT_EQ(samurai.vx, -PX); // away from the player on the right
    ASSERT_EQ(s.ambient_of_kind(AmbientKind::DefeatSpark), 1u);
    // The spark appears at x 240, 40 pixels past the samurai's 200, and 8 above the floor.
    EXPECT_EQ(s.h.ambient.back().x, 240);
    EXPECT_EQ(s.h.ambient.back().y, FLOOR - 8);

    // Two defeat steps ending at ticks 10 and 20, then the explosion and a wait of 30.
    EXPECT_EQ(s.step_until([&] { return defeat_step(samurai) == DefeatStep::Waiting; }), 22);
    // It has slid 21 pixels to the left, and its box id is cleared to 0.
    EXPECT_EQ(samurai.x, 200 - 21);
    EXPECT_EQ(samurai.box_id, 0);
    // The plain samurai uses explosion A and never raises event sound 23, unlike the leader.
    EXPECT_TRUE(s.queued(s.h.tables.explosion_a.sound));
    EXPECT_FALSE(s.queued(s.h.tables.event_sounds[23]));
    EXPECT_EQ(s.step_until([&] { return samurai.defeat_running == 0; }), 30);
    // Its defeat ends without clearing the stage.
    EXPECT_EQ(s.signals_of_kind<signal::StageClear>(), 0u);
}

// --- The leader ---

TEST(ForestLeader, WaitsBesideTheScreenWithTheCameraLockedWhileThePlayerStandsBack)
{
    SamuraiScene s;
    // Although placed at 300, the leader stands at 336 after activation.
    auto const n = s.add(LEADER, 300, FLOOR);
    // The player stands at 136, one pixel short of the 137 that starts the entrance in the next
    // test.
    s.player_at(336 - 200, FLOOR);
    s.step();
    auto const& leader = s.slots[n];
    EXPECT_EQ(leader.x, 336);
    EXPECT_EQ(leader_phase(leader), LeaderPhase::Waiting);
    EXPECT_EQ(s.h.ctx.requests().player_effect(), CAMERA_LOCK);
    // The waiting leader has class 5.
    EXPECT_EQ(s.registry.hit_class(LEADER, leader, 1), 5);
    // Its decorations: a falling block per pair, a launcher per step, numbered.
    auto const& record = s.h.tables.leader_decorations;
    EXPECT_EQ(s.ambient_of_kind(AmbientKind::FallingBlock), record.block_spots.size());
    ASSERT_EQ(s.ambient_of_kind(AmbientKind::Launcher), record.launcher_spots.size());
    // The launchers are numbered from 0, so the last one carries count - 1, with the record's
    // launcher delay as its timer.
    EXPECT_EQ(s.h.ambient.back().phase_word, record.launcher_spots.size() - 1);
    EXPECT_EQ(s.h.ambient.back().timer, static_cast<std::int32_t>(record.launcher_delay));

    // Fifty more ticks change nothing while the player stays back.
    s.steps(50);
    EXPECT_EQ(leader_phase(leader), LeaderPhase::Waiting);
    EXPECT_EQ(leader.x, 336);
    EXPECT_EQ(s.h.ctx.requests().player_effect(), CAMERA_LOCK);
    EXPECT_FALSE(s.queued(s.h.tables.event_sounds[22]));
}

TEST(ForestLeader, EntersWhenThePlayerComesNearAndFightsOnceInsideTheFightLine)
{
    struct Case {
        char const* name;
        bool near_at_activation;
    };
    for (auto const& c : std::vector<Case> { { "player comes near later", false }, { "player near already", true } }) {
        SCOPED_TRACE(c.name);
        SamuraiScene s;
        auto const n = s.add(LEADER, 300, FLOOR);
        auto const& leader = s.slots[n];
        // At 137 the entrance starts, while 136 keeps the leader waiting, whether the player is
        // near at activation or arrives a tick later.
        s.player_at(c.near_at_activation ? 137 : 136, FLOOR);
        s.step();
        if (!c.near_at_activation) {
            s.player_at(137, FLOOR);
            s.step();
        }
        // Entering releases the camera.
        EXPECT_EQ(s.h.ctx.requests().player_effect(), 0);
        EXPECT_EQ(leader_phase(leader), LeaderPhase::Entering);
        EXPECT_TRUE(s.queued(s.h.tables.event_sounds[22]));
        EXPECT_EQ(s.registry.hit_class(LEADER, leader, 1), 5);
        // It walks in a pixel a tick until its screen position falls below the fight line.
        s.h.ctx.signals().clear();
        auto const x = leader.x;
        auto const ticks = s.step_until([&] { return leader_phase(leader) == LeaderPhase::Fighting; });
        // It walks one pixel a tick, so the distance walked equals the ticks taken.
        EXPECT_EQ(x - leader.x, ticks);
        // Its screen x + 128 ends at 398, so one pixel earlier it was at 399.
        EXPECT_EQ(leader.x + 1 - s.h.ctx.view().camera_x + 128, 399);
        // Entering the fight raises the health palette for health 3.
        EXPECT_EQ(s.palettes().back(), s.health_palette(2));
        // From then on it has class 2, like a standing samurai.
        EXPECT_EQ(s.registry.hit_class(LEADER, leader, 1), 2);
    }
}

TEST(ForestLeader, WalksToAndFroInsideItsScreenBounds)
{
    SamuraiScene s;
    auto const n = s.add(LEADER, 300, FLOOR);
    s.player_at(200, FLOOR);
    s.step();
    auto const& leader = s.slots[n];
    s.step_until([&] { return leader_phase(leader) == LeaderPhase::Fighting; });
    std::int32_t low = leader.x, high = leader.x;
    for (int i = 0; i < 1500; ++i) {
        s.step();
        if (leader.state != STATE_ACTIVE)
            continue; // it stands still while it swings
        low = std::min(low, leader.x);
        high = std::max(high, leader.x);
    }
    // Screen x + 128 below 160 or from 400 on turns it, after the step that found it there.
    EXPECT_EQ(low, 160 - 128 - 2);
    // 160 - 128 = 32 and 400 - 128 = 272, so it overshoots the low bound by two pixels and the
    // high bound by one.
    EXPECT_EQ(high, 400 - 128 + 1);
}

TEST(ForestLeader, ItsWaveStartsAheadAndSpeedsUpOverItsLifetime)
{
    SamuraiScene s;
    auto const n = s.add(LEADER, 300, FLOOR);
    s.player_at(200, FLOOR);
    // Allows up to 3000 ticks for the leader's first wave.
    s.step_until([&] { return !s.h.objects.empty(); }, 3000);
    ASSERT_EQ(s.h.objects.size(), 1u);
    auto const& wave = s.h.objects[0];
    // Unlike the samurai's wave, it starts 32 pixels ahead and moves by a velocity of -2 pixels
    // with acceleration 0x800 instead of by x_step. It lasts 90 ticks.
    EXPECT_EQ(wave.x, s.slots[n].x - 32);
    EXPECT_EQ(wave.x_step, 0);
    EXPECT_EQ(wave.vx, -2 * PX);
    EXPECT_EQ(wave.ax, 0x800);
    EXPECT_EQ(wave.lifetime, 90);
    EXPECT_EQ(wave.attr, 0x2300);
}

TEST(ForestLeader, AfterItsDefeatTheStageClearsOnlyOnceThePlayerPassesTheClearLine)
{
    struct Case {
        char const* name;
        std::vector<combat::LauncherSpot> steps;
        std::int32_t limit;
    };
    // With no launchers the clear line is the screen's right edge, 320. Otherwise it is the
    // rightmost launcher x plus launcher_dx, such as 200 + 16 = 216, capped at 352 when that lies
    // farther, as with the launcher at 500.
    std::vector<Case> const cases = {
        { "no launchers: the screen's right edge", {}, 320 },
        { "launchers far right: at most 352 past the camera", { { 100, 0, 0 }, { 500, 0, 0 } }, 352 },
        { "the rightmost launcher", { { 200, 0, 0 }, { 150, 0, 0 } }, 216 },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        SamuraiScene s;
        // Replaces the fixture's launchers for this case.
        s.h.tables.leader_decorations.launcher_spots = c.steps;
        s.h.tables.leader_decorations.launcher_dx = 16;
        auto const n = s.add(LEADER, 300, FLOOR);
        auto const& leader = s.slots[n];
        // With the player on the left, the defeat pushes the leader to the right.
        s.player_at(100, FLOOR);
        s.step();
        s.defeat(n);
        s.step();
        EXPECT_EQ(leader.vx, PX); // away from the player on the left
        EXPECT_EQ(s.step_until([&] { return defeat_step(leader) == DefeatStep::Waiting; }), 22);
        // The leader uses explosion B and raises event sound 23.
        EXPECT_TRUE(s.queued(s.h.tables.explosion_b.sound));
        EXPECT_TRUE(s.queued(s.h.tables.event_sounds[23]));
        // It takes 45 more ticks after the wait before the leader holds the camera.
        EXPECT_EQ(s.step_until([&] { return defeat_step(leader) == DefeatStep::HoldingCamera; }), 45);

        // One pixel short of the line, twenty ticks keep the camera locked and the leader alive.
        s.player_at(c.limit - 1, FLOOR);
        s.steps(20);
        EXPECT_EQ(s.h.ctx.requests().player_effect(), CAMERA_LOCK);
        EXPECT_TRUE(leader.live());
        EXPECT_EQ(s.signals_of_kind<signal::StageClear>(), 0u);
        // Reaching the line releases the camera, clears the stage once and ends the leader.
        s.player_at(c.limit, FLOOR);
        s.step();
        EXPECT_EQ(s.h.ctx.requests().player_effect(), 0);
        EXPECT_EQ(s.signals_of_kind<signal::StageClear>(), 1u);
        EXPECT_FALSE(leader.live());
    }
}

} // namespace
} // namespace quillon::enemies::test
