/*
 * Tests the pickup scheduler (type 40), which takes record.flags shifted right by two as a
 * schedule number, sends one SpawnPickup signal a tick for each entry the camera has passed, in
 * schedule order, and frees its slot once the schedule is used up. extra_pieces predicts where the
 * entries still to come will be, starting from the state's cursor when running.
 */
#include "scene.h"
#include "enemies/types/round2/states.h"

#include <gtest/gtest.h>

namespace quillon::enemies::types::round2 {
namespace {

using fixture::default_fixture;
using test::loaded;
using test::Scene;
namespace signal = game_types::signal;

struct PickupScene : Scene {
    PickupScheduler p = loaded(load_pickup_scheduler(default_fixture()));
    EnemySlot slot = test::live_slot(0, 0);

    explicit PickupScene(std::uint16_t flags) { record.flags = flags; }
    void update(EnemyHandler const& h) { h.update(ctx, slot, record, ground); }
};

TEST(PickupScheduler, RequestsEachEntryAsTheCameraPasses)
{
    // Flags 0 << 2 select schedule 0.
    PickupScene s(0 << 2);
    auto const h = make_pickup_scheduler(s.p);
    // At camera x 600 nothing is requested; at 1000 both entries at 600 and 900 are due, and they
    // go out on consecutive updates.
    s.view().camera_x = 600;
    s.update(*h);
    EXPECT_TRUE(s.ctx.signals().empty()) << "not yet passed";
    s.view().camera_x = 1000;
    s.update(*h);
    s.update(*h);
    ASSERT_EQ(s.ctx.signals().size(), 2u) << "one request a tick, in schedule order";
    EXPECT_EQ(s.ctx.signals()[0],
              (game_types::GameSignal { signal::SpawnPickup { 600 + s.p.spawn_dx, 150, s.p.speed, 1, 0 } }));
    auto const* second = std::get_if<signal::SpawnPickup>(&s.ctx.signals()[1]);
    ASSERT_TRUE(second);
    EXPECT_EQ(second->x, 900 + s.p.spawn_dx);
    EXPECT_EQ(second->variant, 1);
    EXPECT_TRUE(s.slot.live());
    // The third update finds nothing left and frees the slot.
    s.update(*h);
    EXPECT_FALSE(s.slot.live()) << "its schedule is used up";
    EXPECT_EQ(h->hit_class(s.slot, TYPE_40, 0), 0);
}

TEST(PickupScheduler, NoScheduleOrAnEmptyOneFinishesAtOnce)
{
    // Schedules 1, 2 and 0x3FF are missing or empty: the first update frees the slot without any
    // request or predicted piece.
    for (std::uint16_t flags : { 1 << 2, 2 << 2, 0x3FF << 2 }) {
        PickupScene s(flags);
        auto const h = make_pickup_scheduler(s.p);
        s.update(*h);
        EXPECT_FALSE(s.slot.live()) << flags;
        EXPECT_TRUE(s.ctx.signals().empty());
        EXPECT_TRUE(h->extra_pieces(s.slot, s.record, 0, 256).empty());
    }
}

TEST(PickupScheduler, PiecesStillToComeScrollIn)
{
    PickupScheduler p;
    // An entry holds x, y, pickup kind and a flag; a true flag gives pickup_variant 1.
    p.schedules[0] = { { 150, 40, 3, true }, { 151, 50, 4, false }, { 90, 60, 5, false } };
    p.spawn_dx = 10;
    p.speed = 2 * 65536;
    auto const h = make_pickup_scheduler(p);
    EnemySlot slot;
    combat::SpawnRecord record;
    // Camera at 100 pixels moving 256, one pixel per tick, with speed 2 pixels: entry 150 gives
    // 150 + 10 − 50 × 2 = 60, and each later piece comes at least one tick after the one before,
    // even when already passed.
    auto const pieces = h->extra_pieces(slot, record, 100 * 256, 256);
    ASSERT_EQ(pieces.size(), 3u);
    EXPECT_EQ(pieces[0].x, 150 + 10 - 50 * 2) << "t = 51";
    EXPECT_EQ(pieces[0].y, 40);
    EXPECT_EQ(pieces[0].speed, 2 * 65536);
    EXPECT_EQ(pieces[0].pickup_kind, 3);
    EXPECT_EQ(pieces[0].pickup_variant, 1);
    EXPECT_EQ(pieces[1].x, 151 + 10 - 51 * 2) << "t = 52";
    EXPECT_EQ(pieces[2].x, 90 + 10 - 52 * 2) << "passed already, yet a tick after the one before";
    // A zero or negative camera step predicts nothing.
    EXPECT_TRUE(h->extra_pieces(slot, record, 0, 0).empty());
    EXPECT_TRUE(h->extra_pieces(slot, record, 0, -256).empty());

    // Once running, prediction starts at the cursor: cursor 2 leaves one piece, while cursor 3
    // (past the end) or -1 leaves none.
    set_phase(slot, pickups::Phase::Running);
    slot.type_state.start(pickups::State { .schedule = 0, .cursor = 2 });
    EXPECT_EQ(h->extra_pieces(slot, record, 100 * 256, 256).size(), 1u) << "from the cursor";
    slot.type_state.start(pickups::State { .schedule = 0, .cursor = 3 });
    EXPECT_TRUE(h->extra_pieces(slot, record, 100 * 256, 256).empty());
    slot.type_state.start(pickups::State { .schedule = 0, .cursor = -1 });
    EXPECT_TRUE(h->extra_pieces(slot, record, 100 * 256, 256).empty());
}

} // namespace
} // namespace quillon::enemies::types::round2
