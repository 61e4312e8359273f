/*
 * Tests the round-4 vent handler, built from the fixture's vent fields and lists. VentScene gives
 * the record a fixed entry address and can add it to round4_entries. That makes the handler take
 * its poses and debris lists from the a-side tables instead of the b-side ones. Tests wake a slot
 * with given spawn flags and update it. They check the pose and the blow/pause timing, which puffs
 * are harmful and which are only ambient, puff animation by age, how it idles off screen, and the
 * block edits and shards of its destruction.
 */
#include "scene.h"

#include <gtest/gtest.h>

namespace quillon::enemies::types::round4 {
namespace vent {
namespace {

namespace signal = game_types::signal;

// Loads the scalar fields first and then the lists into the same VentParams. A failed list load is
// reported as a test failure, but the params are still returned.
VentParams fixture_vent()
{
    auto vent = test::loaded(load_vent_fields(fixture::default_fixture()));
    EXPECT_TRUE(load_vent_lists(fixture::default_fixture(), vent).has_value());
    return vent;
}

struct VentScene : test::HandlerScene {
    VentParams p;

    explicit VentScene(bool round4_placement = false)
        : p(fixture_vent())
    {
        record.type = TYPE_VENT;
        record.entry_address = 0x1234;
        if (round4_placement)
            p.round4_entries.insert(record.entry_address);
        handler = make_vent(p);
        // The camera starts at the origin; OffScreenItDoesNothing moves it to take the slot out of
        // view.
        view().camera_x = 0;
        view().camera_y = 0;
    }
    // Puffs that go to the ambient list are bouncing pieces that carry Puff state; harmful puffs
    // become combat objects instead.
    std::size_t ambient_puffs() const
    {
        return static_cast<std::size_t>(
            std::count_if(ambient.begin(), ambient.end(), [](combat::AmbientObject const& a) {
                return a.kind == combat::AmbientKind::BouncingPiece && a.kind_state.holds<Puff>();
            }));
    }
};

TEST(Round4Vent, PosesAndTimesComeFromTheFlags)
{
    struct Case {
        bool round4;
        std::uint16_t flags;
        Pose pose;
    };
    auto const p = fixture_vent();
    // The low bits of the flags pick the pose index, 1 or 3 here. Bit 0x4000 sets bit 0x8000 of
    // attr_override, and round4 decides between poses_a and poses_b.
    Case const cases[] = {
        { true, 0x0001, p.poses_a[1] },
        { false, 0x0001, p.poses_b[1] },
        { true, 0x4003, p.poses_a[3] },
    };
    for (auto const& c : cases) {
        VentScene s(c.round4);
        auto slot = s.activated(c.flags);
        EXPECT_EQ(slot.state, STATE_ACTIVE);
        s.update(slot);
        EXPECT_EQ(phase_of<Phase>(slot), Phase::Blow);
        EXPECT_EQ(slot.box_id, c.pose.mapping);
        // Pose attr bit 0x0800 becomes facing_left, and the 0xF7FF mask drops it from the
        // override.
        EXPECT_EQ(slot.facing_left, (c.pose.attr & 0x0800) != 0 ? 1 : 0);
        auto const layer = (c.flags & 0x4000) != 0 ? 0x8000 : 0;
        EXPECT_EQ(slot.attr_override,
                  std::optional<std::uint16_t>(static_cast<std::uint16_t>(layer | (c.pose.attr & 0xF7FF))));
        EXPECT_EQ(s.handler->hit_class(slot, TYPE_VENT, 1), CLASS_DAMAGE);
    }
}

TEST(Round4Vent, BurstsAndPausesOfSixtyOneTicks)
{
    VentScene s;
    auto slot = s.activated(0x0000);
    s.update(slot);
    // Counts the updates until the slot leaves the phase, stopping at 1000 so a stuck phase cannot
    // hang the test.
    auto ticks_in = [&](Phase phase) {
        int n = 0;
        while (phase_of<Phase>(slot) == phase && n < 1000) {
            s.update(slot);
            ++n;
        }
        return n;
    };
    EXPECT_EQ(ticks_in(Phase::Blow), 61);
    auto const emitted = test::state<State>(slot).emissions;
    EXPECT_EQ(emitted, 15) << "one puff every 4th tick";
    EXPECT_EQ(ticks_in(Phase::Pause), 61);
    EXPECT_EQ(test::state<State>(slot).emissions, emitted) << "none while it pauses";
    // Flags of 1 and 2 in the two fields give 120 and 180 ticks.
    VentScene longer;
    // 0x0210 puts 1 in bits 4–7 and 2 in bits 8–11, the two fields that set the pause and the
    // burst.
    auto slot2 = longer.activated(0x0210);
    longer.update(slot2);
    EXPECT_EQ(test::state<State>(slot2).pause_ticks, 120);
    EXPECT_EQ(test::state<State>(slot2).burst_ticks, 180);
}

TEST(Round4Vent, HarmfulBeatsFollowTheEightBeatPattern)
{
    VentScene s;
    auto slot = s.activated(0x0001); // blowing right
    // The first update starts Blow, and the next 32 give 8 emissions at one every 4 ticks.
    s.update(slot);
    for (int i = 0; i < 32; ++i)
        s.update(slot);
    EXPECT_EQ(test::state<State>(slot).emissions, 8);
    // The fixture's pattern is harmful on beats 0 and 4: the 4th and the 8th puff.
    auto const harmful = s.objects_with_mapping(s.p.puff_frames.front().mapping);
    // Of the 8 puffs, the two on harmful beats are combat objects and the other six are ambient.
    EXPECT_EQ(s.objects.size(), 2u);
    EXPECT_EQ(s.ambient_puffs(), 6u);
    ASSERT_FALSE(s.objects.empty());
    auto const& puff = s.objects.front();
    // A lifetime of 19 is the three frame times 5, 9 and 5 added up. This matches the frame
    // changes at ages 5 and 14 in PuffsAnimateByAge.
    EXPECT_EQ(puff.lifetime, 5 + 9 + 5);
    EXPECT_EQ(puff.deflected, 1);
    EXPECT_EQ(puff.parent, std::optional<std::uint64_t> { 0 });
    EXPECT_EQ(puff.power, s.p.power);
    // Flags 1 give pose 1, so the puff leaves from that pose's nozzle, offset from the slot's x of
    // 160.
    EXPECT_EQ(puff.x, 160 + s.p.nozzles[1].dx);
    EXPECT_GT(puff.ax, 0) << "pushed to the right";
    EXPECT_EQ(puff.ay, 0);
}

TEST(Round4Vent, PuffsAnimateByAge)
{
    VentScene s;
    auto slot = s.activated(0x0000);
    s.update(slot);
    struct Case {
        std::uint16_t age;
        std::uint16_t mapping;
    } const cases[] = { { 0, 0x364 }, { 4, 0x364 }, { 5, 0x365 }, { 13, 0x365 }, { 14, 0x366 }, { 30, 0x111 } };
    for (auto const& c : cases) {
        s.objects.clear();
        auto puff = round4_object(0, 0, 0x111, 1);
        // parent 0 matches the puffs the vent emits itself, so the handler animates this one as
        // its own.
        puff.parent = 0;
        puff.age = c.age;
        s.objects.push_back(puff);
        s.ambient.clear();
        combat::AmbientObject ambient_puff;
        ambient_puff.kind = combat::AmbientKind::BouncingPiece;
        ambient_puff.kind_state.start(Puff {});
        ambient_puff.mapping = 0x111;
        ambient_puff.age = c.age;
        s.ambient.push_back(ambient_puff);
        set_phase(slot, Phase::Pause); // no new puffs
        s.update(slot);
        EXPECT_EQ(s.objects[0].mapping, c.mapping) << c.age;
        EXPECT_EQ(s.ambient[0].mapping, c.mapping) << c.age;
    }
}

TEST(Round4Vent, OffScreenItDoesNothing)
{
    VentScene s;
    s.view().camera_x = 1000;
    // The slot starts 97 pixels left of the view's left edge. Off screen it takes no hit, keeps
    // its phase and stun, and its hit class is immune.
    auto slot = s.activated(0x0000, 1000 + s.ctx.view().view_left - 97);
    slot.pending_hit = HIT_HURT;
    s.update(slot);
    EXPECT_EQ(slot.off_screen, 1);
    EXPECT_EQ(phase_of<Phase>(slot), Phase::Start);
    EXPECT_EQ(slot.stun, 0);
    EXPECT_EQ(slot.pending_hit, HIT_HURT) << "not even the hit is taken";
    EXPECT_EQ(s.handler->hit_class(slot, TYPE_VENT, 1), CLASS_IMMUNE);
    slot.x += 1; // 96 pixels out is still out
    s.update(slot);
    EXPECT_EQ(slot.off_screen, 1);
    // At 95 pixels out the slot counts as on screen, and this same update starts it blowing.
    slot.x += 1;
    s.update(slot);
    EXPECT_EQ(slot.off_screen, 0);
    EXPECT_EQ(phase_of<Phase>(slot), Phase::Blow);
}

TEST(Round4Vent, DestructionEditsTheSceneryAndBursts)
{
    for (bool round4 : { true, false }) {
        VentScene s(round4);
        // Each burst throws three shards, and dispatching on layer 1 puts them on layer 1.
        s.tables.debris_burst.pieces = 3;
        s.dispatching_on_layer(1);
        auto slot = s.activated(0x0002);
        s.update(slot);
        slot.state = STATE_DEFEATED;
        slot.defeat_running = 1;
        slot.pending_hit = HIT_DEFEATED;
        // The ambient list is cleared here, so only the destruction's shards are counted.
        s.ambient.clear();
        s.update(slot);
        auto const& list = (round4 ? s.p.debris_lists_a : s.p.debris_lists_b)[2];
        // Each entry of debris list 2, chosen by flags 0x0002, becomes one BlockEdit at the slot's
        // position plus the entry's offset. The edits are signalled in list order.
        ASSERT_EQ(s.ctx.signals().size(), list.size());
        for (std::size_t i = 0; i < list.size(); ++i) {
            signal::BlockEdit const edit { 160 + list[i].dx, 100 + list[i].dy, list[i].value };
            EXPECT_EQ(s.ctx.signals()[i], game_types::GameSignal { edit }) << i;
        }
        EXPECT_EQ(s.count_ambient(combat::AmbientKind::Shard), 3u);
        for (auto const& a : s.ambient)
            if (a.kind == combat::AmbientKind::Shard) {
                EXPECT_EQ(a.attr, 0x8000);
                EXPECT_EQ(a.layer, 1);
            }
        EXPECT_EQ(slot.defeat_running, 0);
        EXPECT_EQ(slot.box_id, 0);
    }
}

} // namespace
} // namespace vent
} // namespace quillon::enemies::types::round4
