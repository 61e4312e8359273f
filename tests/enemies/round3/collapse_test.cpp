/*
 * Tests for the round 3 collapse director, a slot whose phase moves from StartWait through
 * Dropping, LastCritters, Quake and Sinking to FallingThrough, then Clearing or a stage clear.
 * CollapseScene fixes the camera at (1000, 312) and the player at (1100, 400). It also resets the
 * player effect before each update, so an effect read afterwards comes from that update alone. The
 * director reads the scene's shared budget and fc_count, and tests set these directly to push it
 * between phases. The World struct near the end steps the director together with its rocks and
 * critters, to check those counters against live critters.
 */
#include "../world.h"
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

struct CollapseScene : test::Scene {
    // p is a value member. Tests that need other parameters copy it, edit the copy and build the
    // handler from that.
    CollapseParams p = loaded(load_collapse_params(default_fixture()));
    EnemySlot slot = test::live_slot(0, 0);

    CollapseScene()
    {
        // Rocks drop relative to this camera, at x 1000 plus an offset and y 312 plus drop_y.
        view().camera_x = 1000;
        view().camera_y = 312;
        view().player_x = 1100;
        view().player_y = 400;
    }
    void update(EnemyHandler const& h)
    {
        // Clearing the request first means the Quake check, that every update asks for effect 6,
        // can't pass on a value left over from an earlier update.
        ctx.requests().set_player_effect(0);
        h.update(ctx, slot, record, land);
    }
};

TEST(Collapse, DropsRocksWhileTheBudgetLasts)
{
    CollapseScene s;
    auto const h = make_collapse(s.p);
    s.update(*h);
    EXPECT_EQ(s.budget, s.p.rock_budget);
    EXPECT_EQ(phase_of<collapse::Phase>(s.slot), collapse::Phase::StartWait);
    std::vector<int> drops;
    for (int n = 2; n <= 120; ++n) {
        // The word is read before the update because the drop takes its index from the word as it
        // stands when the update starts.
        auto const r = s.random.word();
        auto const before = s.ctx.instances().extra_spawns().size();
        s.update(*h);
        if (s.ctx.instances().extra_spawns().size() == before)
            continue;
        drops.push_back(n);
        auto const& rock = s.ctx.instances().extra_spawns().back();
        // The index is ((slow(r) & drop_mask) >> 1) % 16. For example, a masked and shifted value
        // of 20 wraps to table entry 4, as ARockIndexPast15WrapsToTheTable checks.
        auto const index = ((combat::Random::slow(r) & s.p.drop_mask) >> 1) % 16;
        EXPECT_EQ(rock.type, TYPE_A4);
        EXPECT_EQ(rock.slot.x, 1000 + s.p.rock_offsets[index]);
        EXPECT_EQ(rock.slot.y, 312 + s.p.drop_y);
        EXPECT_EQ(state<rock::State>(rock.slot).form, rock::Form::Falling);
        EXPECT_EQ(rock.slot.box_id, s.p.rock.rock_box);
        EXPECT_EQ(rock.slot.attr_override, std::optional<std::uint16_t> { s.p.rock.rock_attr });
        EXPECT_EQ(rock.slot.ay, static_cast<std::int32_t>(s.p.rock.rock_gravity));
        EXPECT_EQ(phase_of<rock::Phase>(rock.slot), rock::Phase::Falling);
        EXPECT_EQ(rock.slot.hurt_phase, std::to_underlying(rock::Phase::Falling)) << "a hurt leaves it falling";
        EXPECT_EQ(rock.slot.defeat_phase, std::to_underlying(rock::Phase::Broken));
        EXPECT_EQ(rock.slot.parent, std::optional<std::uint64_t> { 0 });
    }
    // start_delay 30: the start and 30 ticks of waiting, then drops drop_interval + 1 ticks apart.
    EXPECT_EQ(drops, (std::vector<int> { 32, 73, 114 }));

    s.budget = 0xFF; // the critters have spent it
    s.update(*h);
    EXPECT_EQ(phase_of<collapse::Phase>(s.slot), collapse::Phase::LastCritters);
}

TEST(Collapse, ABudgetOfMinusOneDropsNothing)
{
    CollapseScene s;
    auto p = s.p;
    // A budget of 0xFF counts as spent: the first wait that runs out, at tick 32, goes straight to
    // LastCritters without spawning anything.
    p.rock_budget = 0xFF;
    auto const h = make_collapse(p);
    auto const n = s.until(*h, s.slot, collapse::Phase::LastCritters);
    EXPECT_EQ(n, 32) << "the first expired wait sees the spent budget";
    EXPECT_TRUE(s.ctx.instances().extra_spawns().empty());
    EXPECT_EQ(s.random.word(), combat::Random::slow(0)) << "the random word still steps";
}

TEST(Collapse, ARockIndexPast15WrapsToTheTable)
{
    // Search for the first word whose value before the modulo is 20, so the drop must use offset
    // 4.
    std::uint16_t r = 0;
    while (((combat::Random::slow(r) & 0x3E) >> 1) != 20)
        ++r;
    CollapseScene s;
    auto const h = make_collapse(s.p);
    s.update(*h);
    // Jumping to Dropping with wait 0 makes the next update drop at once, using the planted word.
    set_phase(s.slot, collapse::Phase::Dropping);
    edit_state<collapse::State>(s.slot, [](auto& st) { st.wait = 0; });
    s.random.set_word(r);
    s.update(*h);
    ASSERT_EQ(s.ctx.instances().extra_spawns().size(), 1u);
    EXPECT_EQ(s.ctx.instances().extra_spawns()[0].slot.x, 1000 + s.p.rock_offsets[4]);
}

TEST(Collapse, WaitsForTheLastCritterThenQuakes)
{
    CollapseScene s;
    auto const h = make_collapse(s.p);
    s.update(*h);
    set_phase(s.slot, collapse::Phase::LastCritters);
    // Two critters still alive keep it in LastCritters, even though the budget is spent.
    s.fc_count = 2;
    s.budget = 0xFF;
    for (int n = 0; n < 5; ++n)
        s.update(*h);
    EXPECT_EQ(phase_of<collapse::Phase>(s.slot), collapse::Phase::LastCritters);
    EXPECT_EQ(s.ctx.requests().player_effect(), 0);
    EXPECT_EQ(state<collapse::State>(s.slot).budget_copy, -1) << "the budget, sign-extended";
    EXPECT_EQ(state<collapse::State>(s.slot).critters_copy, 2);

    // With no critters left, this update starts the quake and requests player effect 6, and so
    // does every quake update after it.
    s.fc_count = 0;
    s.update(*h);
    EXPECT_EQ(phase_of<collapse::Phase>(s.slot), collapse::Phase::Quake);
    EXPECT_EQ(s.ctx.requests().player_effect(), 6);
    int ticks = 0;
    while (phase_of<collapse::Phase>(s.slot) == collapse::Phase::Quake && ticks < 200) {
        s.update(*h);
        EXPECT_EQ(s.ctx.requests().player_effect(), 6);
        ++ticks;
    }
    EXPECT_EQ(ticks, static_cast<int>(s.p.quake_ticks));
    EXPECT_EQ(phase_of<collapse::Phase>(s.slot), collapse::Phase::Sinking);
    // When the quake ends, the slot moves to stage_x and stage_y, stun resets to 0, and it sends
    // one ColumnOverride with every column at 312 and plays quake_sound.
    EXPECT_EQ(s.slot.x, s.p.stage_x);
    EXPECT_EQ(s.slot.y, s.p.stage_y);
    EXPECT_EQ(s.slot.stun, 0);
    ASSERT_EQ(s.ctx.signals().size(), 1u);
    signal::ColumnOverride::Values all {};
    all.fill(312);
    EXPECT_EQ(s.ctx.signals()[0], game_types::GameSignal { signal::ColumnOverride { all } });
    EXPECT_EQ(s.sounds, (std::vector<std::uint8_t> { s.p.quake_sound }));
}

TEST(Collapse, NoQuakeTimeEndsTheQuakeAtOnce)
{
    CollapseScene s;
    auto p = s.p;
    // With quake_ticks 0, one update from LastCritters reaches Sinking without stopping in Quake.
    p.quake_ticks = 0;
    auto const h = make_collapse(p);
    s.update(*h);
    set_phase(s.slot, collapse::Phase::LastCritters);
    s.update(*h);
    EXPECT_EQ(phase_of<collapse::Phase>(s.slot), collapse::Phase::Sinking);
}

TEST(Collapse, TheFloorSinksWithDustAndBreaksAway)
{
    CollapseScene s;
    auto const h = make_collapse(s.p);
    s.update(*h);
    set_phase(s.slot, collapse::Phase::Quake);
    // wait 0 makes the next update end the quake.
    edit_state<collapse::State>(s.slot, [](auto& st) { st.wait = 0; });
    s.update(*h);
    ASSERT_EQ(phase_of<collapse::Phase>(s.slot), collapse::Phase::Sinking);
    // The quake's signal and sound are cleared so the checks below see only what sinking adds.
    s.ctx.signals().clear();
    s.sounds.clear();

    // The first sinking tick: stun 0 (even) leaves no dust.
    s.update(*h);
    EXPECT_TRUE(s.ambient.empty());
    ASSERT_EQ(s.ctx.signals().size(), 1u);
    auto values = std::get<signal::ColumnOverride>(s.ctx.signals()[0]).values;
    for (std::size_t i = 0; i < values.size(); ++i) {
        // Only columns 13 to 16 move. Every other column stays at 312.
        if (i < 13 || i > 16) {
            EXPECT_EQ(values[i], 312) << i;
        }
    }
    std::int32_t const c = s.tables.sine_table[272];
    // Column 13 is 312 plus ((c & ~3) + c * 16) >> 16. For example, c = 0x1000 gives (0x1000 +
    // 0x10000) >> 16 = 1, so 313.
    EXPECT_EQ(values[13], 312 + (((c & ~3) + c * 16) >> 16));
    EXPECT_EQ(values[14], 312) << "the older levels trail";

    // The second: stun 1 (odd) raises dust with the third random step.
    s.random.set_word(100);
    s.update(*h);
    ASSERT_EQ(s.ambient.size(), 1u);
    auto const& dust = s.ambient[0];
    EXPECT_EQ(s.random.word(), combat::Random::dust(100));
    // The dust lands at stage_x, plus the masked random, minus 64.
    EXPECT_EQ(dust.x, s.p.stage_x + (s.p.dust.x_mask & combat::Random::slow(100)) - 64);
    EXPECT_EQ(dust.y, s.p.stage_y);
    EXPECT_EQ(dust.vx, 0);
    EXPECT_EQ(dust.vy, s.p.dust.speed_y);
    EXPECT_EQ(dust.ay, (s.p.dust.gravity_mask & combat::Random::dust(100)) + 0x800);
    EXPECT_EQ(dust.timer, 2);
    EXPECT_EQ(dust.mapping, 4);
    EXPECT_EQ(dust.attr, s.p.dust.attr);
    EXPECT_EQ(dust.kind, combat::AmbientKind::BouncingPiece);

    // The floor sinks 3 lines every 8 ticks; below 300 it breaks.
    std::vector<std::int32_t> levels;
    int ticks = 0;
    // The level is read before each update, and a change is recorded after it. The 200 tick cap
    // ends a sink that never breaks.
    while (phase_of<collapse::Phase>(s.slot) == collapse::Phase::Sinking && ticks++ < 200) {
        auto const level = state<collapse::State>(s.slot).floor_level;
        s.update(*h);
        if (state<collapse::State>(s.slot).floor_level != level)
            levels.push_back(state<collapse::State>(s.slot).floor_level);
    }
    // From 312 the level drops 3 at a time. 297 is the first value below 300, and the floor breaks
    // there.
    EXPECT_EQ(levels, (std::vector<std::int32_t> { 309, 306, 303, 300, 297 }));
    EXPECT_EQ(phase_of<collapse::Phase>(s.slot), collapse::Phase::FallingThrough);
    EXPECT_EQ(s.sounds.back(), s.p.collapse_sound);
    // The last nine signals are eight BlockEdits, a 4 by 2 grid of 16 pixel cells starting at
    // (3072, 448), followed by one PartMarker.
    std::vector<GameSignal> tail(s.ctx.signals().end() - 9, s.ctx.signals().end());
    std::vector<GameSignal> expected;
    for (std::int32_t i = 0; i < 4; ++i)
        for (std::int32_t j = 0; j < 2; ++j)
            expected.push_back(signal::BlockEdit { 3072 + 16 * i, 448 + 16 * j, 0 });
    expected.push_back(signal::PartMarker::from_command(0x01501234));
    EXPECT_EQ(tail, expected);
}

TEST(Collapse, ClearsTheStageOnceThePlayerHasFallenThrough)
{
    struct Case {
        std::int32_t player_y;
        collapse::Phase phase;
        bool cleared;
    } const cases[] = { { 599, collapse::Phase::FallingThrough, false },
                        { 600, collapse::Phase::Clearing, false },
                        { 699, collapse::Phase::Clearing, false },
                        { 700, collapse::Phase::Start, true } };
    for (auto const& c : cases) {
        CollapseScene s;
        auto const h = make_collapse(s.p);
        s.update(*h);
        set_phase(s.slot, collapse::Phase::FallingThrough);
        s.view().player_y = c.player_y;
        s.update(*h);
        EXPECT_EQ(s.ctx.requests().player_effect(), 6);
        EXPECT_EQ(s.signals_of<signal::StageClear>(), c.cleared ? 1u : 0u) << c.player_y;
        EXPECT_EQ(s.slot.live(), !c.cleared) << c.player_y;
        if (!c.cleared) {
            EXPECT_EQ(phase_of<collapse::Phase>(s.slot), c.phase) << c.player_y;
        }
    }
}

// The director, its rocks and their critters stepped together as the combat step does.
struct World : enemies::test::World<test::Scene, register_round3_handlers> {
    World()
    {
        view().player_x = 20; // far left: the critters hop toward it and stay in view
        view().player_y = 100;
    }
    // The player's attacks defeat every critter on the ground.
    void defeat_critters()
    {
        // Only active FC slots in the Landed phase are defeated, by setting the same three fields
        // the single-slot defeat tests set.
        for (std::size_t i = 0; i < slots.size(); ++i) {
            auto& slot = slots[i];
            if (types[i] != TYPE_FC || slot.state != STATE_ACTIVE
                || phase_of<critter::Phase>(slot) != critter::Phase::Landed)
                continue;
            slot.state = STATE_DEFEATED;
            slot.defeat_running = 1;
            slot.pending_hit = HIT_DEFEATED;
        }
    }
};

TEST(Collapse, CountsItsCrittersThroughTheSharedCounters)
{
    World w;
    // The director is added first, so it is slots[0] and steps before the rocks and critters each
    // tick.
    w.add(TYPE_C0, test::live_slot(0, 0));
    int ticks = 0;
    std::size_t most_critters = 0;
    // Until the budget is spent the critters hatch; then they are defeated one by one.
    auto const quaking = [&] { return phase_of<collapse::Phase>(w.slots[0]) >= collapse::Phase::Quake; };
    while (!quaking() && ticks++ < 3000) {
        // The count is read before the tick because the director, stepping first, copies it before
        // any critter changes it in the same tick.
        auto const counted = static_cast<std::int8_t>(w.fc_count);
        w.tick();
        most_critters = std::max(most_critters, w.count_live(TYPE_FC));
        EXPECT_EQ(static_cast<std::int8_t>(w.fc_count), static_cast<std::int32_t>(w.count_live(TYPE_FC)))
            << "tick " << ticks << ": the count follows the critters";
        EXPECT_EQ(state<collapse::State>(w.slots[0]).critters_copy, counted)
            << "the director steps first and copies the count";
        // Landed critters are defeated every 50 ticks. Once the budget is spent and the last
        // critters are gone, the quake can start.
        if (ticks % 50 == 0)
            w.defeat_critters();
    }
    EXPECT_EQ(phase_of<collapse::Phase>(w.slots[0]), collapse::Phase::Quake)
        << "the quake began once the last critter was gone";
    EXPECT_GT(most_critters, 0u);
    EXPECT_LE(most_critters, 3u) << "max_critters";
    EXPECT_EQ(static_cast<std::int8_t>(w.budget), -1);
    EXPECT_EQ(w.fc_count, 0);
}

} // namespace
} // namespace quillon::enemies::types::round3
