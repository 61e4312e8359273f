/*
 * Tests the services that enemy handlers reach through the context, using a Harness that records
 * spawned objects, sounds and signals. The services covered are the current layer lookup, queuing
 * extra enemies and the limits on that, taking a pending hit and placing its spark, spawning
 * combat and child objects with free ids, pushing signals, queuing sounds near the camera, and
 * direction_ratio. Table-driven tests build a fresh Harness for each case, so no queued instance,
 * object or sound carries over into the next case.
 */
#include "enemies/ctx.h"

#include "harness.h"

#include <gtest/gtest.h>

namespace quillon::enemies {
namespace {

using combat::AmbientKind;
using test::Harness;

// The spawned health is this value plus one: 4 gives the health of 5 expected below.
combat::TypeParams params_with_health_minus_1(std::uint8_t value) { return { .health_minus_1 = value }; }

TEST(CurrentLayer, FromTheDispatchedSnapshot)
{
    Harness h;
    // The layer comes from the parent snapshot at the current index, and is 0 when there is no
    // snapshot there.
    EXPECT_EQ(h.ctx.instances().current_layer(), 0) << "no snapshot";
    h.drive().parents() = { ParentSnapshot { .layer = 0 }, ParentSnapshot { .layer = 1 } };
    h.drive().set_current_index(1);
    EXPECT_EQ(h.ctx.instances().current_layer(), 1);
    h.drive().set_current_index(2);
    EXPECT_EQ(h.ctx.instances().current_layer(), 0) << "past the snapshots";
}

TEST(SpawnExtraEnemy, Limits)
{
    struct Case {
        char const* name;
        std::uint64_t live;
        std::size_t queued;
        std::uint16_t type;
        std::size_t type_params;
        bool queues;
    } const cases[] = {
        { "room for one more", 11, 0, 0x24, 64, true },
        { "a queued instance fills the last place", 11, 1, 0x24, 64, false },
        { "twelve live", 12, 0, 0x24, 64, false },
        { "not a multiple of 4", 0, 0, 0x26, 64, false },
        { "the boss code is past the type list", 0, 0, combat::BOSS_TYPE, 64, false },
        { "past a short type list", 0, 0, 0x28, 10, false },
        { "the last of a short type list", 0, 0, 0x24, 10, true },
    };
    for (auto const& c : cases) {
        Harness h;
        h.tables.type_params.assign(c.type_params, params_with_health_minus_1(4));
        h.drive().set_live_count(c.live);
        h.drive().extra_spawns().resize(c.queued);
        auto const* spawned = spawn_extra_enemy(h.ctx, c.type, 10, 20);
        EXPECT_EQ(spawned != nullptr, c.queues) << c.name;
        EXPECT_EQ(h.ctx.instances().extra_spawns().size(), c.queued + (c.queues ? 1 : 0)) << c.name;
    }
}

TEST(SpawnExtraEnemy, TheQueuedInstance)
{
    Harness h;
    h.tables.type_params.assign(64, params_with_health_minus_1(4));
    h.drive().set_live_count(11);
    h.drive().parents() = { ParentSnapshot {}, ParentSnapshot {}, ParentSnapshot { .layer = 1 } };
    h.drive().set_current_index(2);
    auto* spawned = spawn_extra_enemy(h.ctx, 0x24, -5, 70);
    ASSERT_NE(spawned, nullptr);
    // The parent is the current index 2, the position fills both the current and home fields,
    // health is 4 + 1 and the layer is snapshot 2's layer, 1.
    EnemySlot expected;
    expected.parent = 2;
    expected.x = expected.home_x = -5;
    expected.y = expected.home_y = 70;
    expected.health = 5;
    expected.layer = 1;
    expected.state = STATE_ACTIVE;
    EXPECT_EQ(spawned->slot, expected);
    EXPECT_EQ(spawned->type, 0x24);
    EXPECT_EQ(spawned->slot.spawn_index, NO_SPAWN_INDEX);
    // The first spawn queued the twelfth instance, so the limit refuses this one.
    EXPECT_EQ(spawn_extra_enemy(h.ctx, 0x24, 0, 0), nullptr) << "the second of the tick finds no room";
}

// Only type 0xFC counts; 0xFC / 4 = 63 still fits the 64 entries, and the 8-bit count goes from
// 255 to 0.
TEST(SpawnExtraEnemy, CountsTypeFC)
{
    Harness h;
    h.tables.type_params.assign(64, {});
    h.fc_count = 255;
    ASSERT_NE(spawn_extra_enemy(h.ctx, 0xFC, 0, 0), nullptr);
    EXPECT_EQ(h.fc_count, 0) << "wraps";
    ASSERT_NE(spawn_extra_enemy(h.ctx, 0xF8, 0, 0), nullptr);
    EXPECT_EQ(h.fc_count, 0);
}

// A mapping whose box is 8 left and 16 up of the position, 8 by 16 half sizes.
rom::SpriteMapping boxed_mapping() { return { .header = { 0xF8, 0xF0, 8, 16 }, .pieces = {} }; }

// take_pending_hit returns the pending value and clears it. A hurt sets the state back to active
// and jumps to hurt_phase; a defeat jumps to defeat_phase and makes a spark only when
// defeat_effect is set; a deflection queues the deflect sound and a hurt spark without moving the
// phase. prev_phase keeps the old phase 4 only when the phase changed.
TEST(TakePendingHit, EffectsByValue)
{
    using enum combat::AmbientKind;
    struct Case {
        char const* name;
        std::uint8_t pending;
        std::uint8_t defeat_effect;
        std::uint8_t state;
        std::uint8_t state_after;
        std::uint16_t phase_after;
        std::vector<combat::AmbientKind> kinds;
        std::vector<std::uint8_t> sounds;
    } const cases[] = {
        { "a hurt enters the hurt phase", HIT_HURT, 1, STATE_HURT, STATE_ACTIVE, 12, { HurtSpark }, {} },
        { "a defeat enters the defeat phase",
          HIT_DEFEATED,
          1,
          STATE_DEFEATED,
          STATE_DEFEATED,
          20,
          { DefeatSpark },
          {} },
        { "a defeat without its effect", HIT_DEFEATED, 0, STATE_DEFEATED, STATE_DEFEATED, 20, {}, {} },
        { "a deflection", HIT_DEFLECTED, 1, STATE_ACTIVE, STATE_ACTIVE, 4, { HurtSpark }, { 0x77 } },
        { "nothing", HIT_NONE, 1, STATE_ACTIVE, STATE_ACTIVE, 4, {}, {} },
    };
    for (auto const& c : cases) {
        Harness h;
        h.tables.hurt_spark_frames = { 0x31 };
        h.tables.defeat_spark_frames = { 0x41 };
        h.tables.deflect_sound = 0x77;
        EnemySlot slot;
        slot.pending_hit = c.pending;
        slot.defeat_effect = c.defeat_effect;
        slot.state = c.state;
        slot.phase = 4;
        slot.hurt_phase = 12;
        slot.defeat_phase = 20;
        EXPECT_EQ(take_pending_hit(h.ctx, slot), c.pending) << c.name;
        EXPECT_EQ(take_pending_hit(h.ctx, slot), HIT_NONE) << c.name << ": taken once";
        EXPECT_EQ(slot.state, c.state_after) << c.name;
        EXPECT_EQ(slot.phase, c.phase_after) << c.name;
        EXPECT_EQ(slot.prev_phase, c.phase_after != 4 ? 4 : 0) << c.name;
        std::vector<combat::AmbientKind> kinds;
        for (auto const& object : h.ambient)
            kinds.push_back(object.kind);
        EXPECT_EQ(kinds, c.kinds) << c.name << ": one effect at most";
        EXPECT_EQ(h.sounds, c.sounds) << c.name;
    }
}

// Slot at (100, 50) with a box 8 left and 16 up: the spark lands at (92, 34), at (108, 34) when
// facing left since x is mirrored, and at (92, 66) when the override turns y over. An explicit box
// adds its own offset, giving (103, 54). A box id with no mapping falls back to 16 above the
// position. A hit with hit_from_set makes no spark.
TEST(SpawnHitEffect, Placement)
{
    struct Case {
        char const* name;
        std::uint16_t box_id;
        std::optional<combat::BoxOffset> explicit_box;
        std::uint8_t facing_left;
        std::optional<std::uint16_t> attr_override;
        std::uint8_t hit_from_set;
        bool defeat;
        std::vector<combat::AmbientObject> made;
    } const cases[] = {
        { "the centre of the mapping's box",
          7,
          std::nullopt,
          0,
          std::nullopt,
          0,
          false,
          { { .x = 92, .y = 34, .mapping = 0x31, .kind = AmbientKind::HurtSpark } } },
        { "mirrored with the instance",
          7,
          std::nullopt,
          1,
          std::nullopt,
          0,
          false,
          { { .x = 108, .y = 34, .mapping = 0x31, .kind = AmbientKind::HurtSpark } } },
        { "turned over by the override",
          7,
          std::nullopt,
          0,
          0x1000,
          0,
          true,
          { { .x = 92, .y = 66, .mapping = 0x41, .kind = AmbientKind::DefeatSpark } } },
        { "an explicit box wins",
          7,
          combat::BoxOffset { 3, 4, 1, 1 },
          0,
          std::nullopt,
          0,
          false,
          { { .x = 103, .y = 54, .mapping = 0x31, .kind = AmbientKind::HurtSpark } } },
        { "no box: 16 above the position",
          9,
          std::nullopt,
          0,
          std::nullopt,
          0,
          false,
          { { .x = 100, .y = 34, .mapping = 0x31, .kind = AmbientKind::HurtSpark } } },
        { "a hit that recorded its origin makes none", 7, std::nullopt, 0, std::nullopt, 1, false, {} },
    };
    for (auto const& c : cases) {
        Harness h;
        // Only the first frame of each list appears as the spark's mapping.
        h.tables.hurt_spark_frames = { 0x31, 0x32 };
        h.tables.defeat_spark_frames = { 0x41 };
        h.mappings[7] = boxed_mapping();
        EnemySlot slot;
        slot.x = 100;
        slot.y = 50;
        slot.box_id = c.box_id;
        slot.explicit_box = c.explicit_box;
        slot.facing_left = c.facing_left;
        slot.attr_override = c.attr_override;
        slot.hit_from_set = c.hit_from_set;
        spawn_hit_effect(h.ctx, slot, c.defeat);
        EXPECT_EQ(h.ambient, c.made) << c.name;
    }
}

// A defeat spark with an empty defeat frame list makes nothing, though hurt frames exist.
TEST(SpawnHitEffect, NoFramesNoEffect)
{
    Harness h;
    h.tables.hurt_spark_frames = { 0x31 };
    EnemySlot slot;
    spawn_hit_effect(h.ctx, slot, true);
    EXPECT_TRUE(h.ambient.empty());
}

combat::CombatObject hostile_object() { return { .hostile = 1 }; }

// Two of the three existing objects are hostile; a limit of 2 refuses and a limit of 3 allows, so
// the limit is checked against the hostile ones. Each spawn pops the last free id. Mappings 859 to
// 862 use the popped id as spin, or 0 when none is left; other mappings keep spin 77. A spawned
// object is marked as holding an id even when none was free.
TEST(SpawnCombatObject, LimitAndFreeIds)
{
    struct Case {
        char const* name;
        std::size_t limit;
        std::uint16_t mapping;
        std::vector<std::uint16_t> free_ids;
        bool spawns;
        std::uint16_t spin;
        std::vector<std::uint16_t> free_after;
    } const cases[] = {
        { "refused at the limit takes no id", 2, 860, { 4, 9 }, false, 0, { 4, 9 } },
        { "a star takes the last free id as its spin", 3, 860, { 4, 9 }, true, 9, { 4 } },
        { "another mapping keeps its spin but takes an id", 3, 858, { 4, 9 }, true, 77, { 4 } },
        { "a star without free ids spins from 0", 3, 859, {}, true, 0, {} },
        { "the last star mapping", 3, 862, { 5 }, true, 5, {} },
        { "past the star mappings", 3, 863, { 5 }, true, 77, {} },
    };
    for (auto const& c : cases) {
        Harness h;
        h.dispatching_on_layer(1);
        h.objects = { hostile_object(), hostile_object(), combat::CombatObject {} };
        h.free_ids = c.free_ids;
        combat::CombatObject object;
        object.mapping = c.mapping;
        object.spin = 77;
        EXPECT_EQ(spawn_combat_object(h.ctx, object, c.limit), c.spawns) << c.name;
        EXPECT_EQ(h.free_ids, c.free_after) << c.name;
        ASSERT_EQ(h.objects.size(), c.spawns ? 4u : 3u) << c.name;
        if (!c.spawns)
            continue;
        EXPECT_EQ(h.objects.back().spin, c.spin) << c.name;
        EXPECT_EQ(h.objects.back().layer, 1) << c.name;
        EXPECT_EQ(h.objects.back().holds_free_id, 1) << c.name;
    }
}

TEST(SpawnCombatObject, OnLayerAndPush)
{
    Harness h;
    h.dispatching_on_layer(1);
    h.free_ids = { 3 };
    // Bit 15 of the attribute sets the layer here, whatever layer is being dispatched.
    ASSERT_TRUE(spawn_combat_object_on_layer(h.ctx, {}, 0x7FFF, 8));
    EXPECT_EQ(h.objects.back().layer, 0) << "the attribute's priority bit decides";
    ASSERT_TRUE(spawn_combat_object_on_layer(h.ctx, {}, 0x8000, 8));
    EXPECT_EQ(h.objects.back().layer, 1);
    h.dispatching_on_layer(1);
    h.free_ids = { 3 };
    // A push takes its layer from the dispatch, takes no free id and is not marked as holding one.
    push_combat_object(h.ctx, hostile_object());
    EXPECT_EQ(h.objects.back().layer, 1);
    EXPECT_EQ(h.objects.back().holds_free_id, 0);
    EXPECT_EQ(h.free_ids, std::vector<std::uint16_t> { 3 }) << "a push takes no id";
}

// With the player at (500, 300), a side hit is placed at y 290, at x 501 when x_from is at or
// right of the player and at 499 when left of it. A body contact is placed at (500, 340) and
// flagged. The power comes from the argument, 6.
TEST(SpawnChildObject, PlacedOnThePlayer)
{
    struct Case {
        char const* name;
        bool side;
        std::int32_t x_from;
        std::int32_t x;
        std::int32_t y;
        std::uint8_t body_contact;
    } const cases[] = {
        { "from the right", true, 600, 501, 290, 0 },
        { "from level with the player counts as the right", true, 500, 501, 290, 0 },
        { "from the left", true, 499, 499, 290, 0 },
        { "a body contact", false, 0, 500, 340, 1 },
    };
    for (auto const& c : cases) {
        Harness h;
        h.dispatching_on_layer(1);
        h.view().player_x = 500;
        h.view().player_y = 300;
        spawn_child_object(h.ctx, 6, c.side, c.x_from);
        ASSERT_EQ(h.objects.size(), 1u) << c.name;
        combat::CombatObject expected;
        expected.x = c.x;
        expected.y = c.y;
        expected.power = 6;
        expected.mapping = 1;
        expected.lifetime = 1;
        expected.vx = 1;
        expected.hostile = expected.active = expected.deflected = 1;
        expected.body_contact = c.body_contact;
        expected.layer = 1;
        EXPECT_EQ(h.objects[0], expected) << c.name;
    }
}

TEST(Signals, ThePushesAndWhatTheyRequest)
{
    namespace signal = game_types::signal;
    namespace palette = game_types::palette;
    Harness h;
    std::array<std::uint8_t, 32> colours {};
    for (std::size_t i = 0; i < colours.size(); ++i)
        colours[i] = static_cast<std::uint8_t>(0xA0 + i);
    // Signals are expected in push order.
    push_stage_clear_signal(h.ctx);
    push_palette_load_signal(h.ctx, 2, colours);
    // The arguments come in the other order in the FillLine that results: colour 0x0EEE, then
    // 0x5A.
    push_palette_value_signal(h.ctx, 0x5A, 0x0EEE);
    push_palette_line_signal(h.ctx, 3);
    push_palette_signal(h.ctx, palette::Whiten { 1 });

    // The 32 colour bytes are the cartridge's words, high byte second as given.
    palette::Colours words {};
    for (std::size_t i = 0; i < words.size(); ++i)
        words[i] = static_cast<std::uint16_t>((0xA0 + 2 * i) | (0xA1 + 2 * i) << 8);
    std::vector<game_types::GameSignal> const expected {
        signal::StageClear {},
        signal::Palette { palette::FadeTo { words, 2 } },
        signal::Palette { palette::FillLine { 0x0EEE, 0x5A } },
        signal::Palette { palette::FadeToBase { 3 } },
        signal::Palette { palette::Whiten { 1 } },
    };
    EXPECT_EQ(h.ctx.signals(), expected);
}

// With the camera at (100, 200), a sound is queued only for offsets 0 to 351 on each axis. The
// index picks from sound_list, and an index past its end queues nothing.
TEST(QueueSound, TableAndNearTheCamera)
{
    struct Case {
        char const* name;
        std::int32_t x;
        std::int32_t y;
        std::size_t n;
        std::vector<std::uint8_t> queued;
    } const cases[] = {
        { "at the camera", 100, 200, 1, { 0x21 } },
        { "one left of the camera", 99, 200, 1, {} },
        { "351 right", 451, 200, 1, { 0x21 } },
        { "352 right", 452, 200, 1, {} },
        { "one above the camera", 100, 199, 1, {} },
        { "351 below", 100, 551, 2, { 0x22 } },
        { "352 below", 100, 552, 2, {} },
        { "past the sound list", 100, 200, 3, {} },
    };
    for (auto const& c : cases) {
        Harness h;
        h.tables.sound_list = { 0x20, 0x21, 0x22 };
        h.view().camera_x = 100;
        h.view().camera_y = 200;
        queue_sound_near(h.ctx, c.x, c.y, c.n);
        EXPECT_EQ(h.sounds, c.queued) << c.name;
    }
    Harness h;
    h.tables.sound_list = { 0x20 };
    queue_table_sound(h.ctx, 0);
    queue_table_sound(h.ctx, 1);
    EXPECT_EQ(h.sounds, std::vector<std::uint8_t> { 0x20 });
}

// The longer axis becomes ±65536 and the shorter is scaled in proportion, truncated: (3, 1) gives
// 65536 / 3 = 21845 and (4, 2) gives 32768. Equal axes give ±65536 on both, and no distance gives
// straight down.
TEST(DirectionRatio, LongerAxisAtOne)
{
    struct Case {
        char const* name;
        std::int32_t x0, y0, x1, y1;
        Direction expected;
    } const cases[] = {
        { "no distance points down", 0, 0, 0, 0, { 0, 65536 } },
        { "straight up", 0, 0, 0, -5, { 0, -65536 } },
        { "straight left", 0, 0, -7, 0, { -65536, 0 } },
        { "mostly right", 0, 0, 3, 1, { 65536, 21845 } },
        { "mostly up", 0, 0, -1, -3, { -21845, -65536 } },
        { "diagonal", 5, 5, 2, 2, { -65536, -65536 } },
        { "from an offset origin", 10, 10, 14, 12, { 65536, 32768 } },
        { "a product past 32 bits wraps as the cartridge's did", 0, 0, 40000, -39999, { 65536, 41839 } },
    };
    for (auto const& c : cases)
        EXPECT_EQ(direction_ratio(c.x0, c.y0, c.x1, c.y1), c.expected) << c.name;
}

} // namespace
} // namespace quillon::enemies
