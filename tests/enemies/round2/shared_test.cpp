/*
 * Tests the helpers the round-2 handlers share. `offscreen_spawn_x` places a spawn beyond the view
 * edge using sprite mappings, and `type_attr_word` builds an attribute word from the art base and
 * the current layer flag. `carrier_step` advances the carrier's flight one tick at a time and
 * reports when a circle ends or it leaves. `throw_object` launches a hostile object with a puff
 * and a sound, and `burst_pieces` scatters break pieces as ambient objects. Each test sets up a
 * fresh `Scene` with a coarse sine table, a sound list mapping index i to 100 + i, and two puff
 * recipes.
 */
#include "scene.h"

#include <gtest/gtest.h>

namespace quillon::enemies::types::round2 {
namespace {

using test::Scene;

// Builds a mapping with one piece. Width is in 8-pixel units, so width 3 at offset 0 reaches 24
// pixels right.
rom::SpriteMapping mapping_with_piece(std::int32_t x_offset, std::uint8_t width)
{
    rom::SpriteMapping mapping;
    mapping.pieces.push_back({ .width = width, .height = 1, .x_offset = x_offset });
    return mapping;
}

TEST(OffscreenSpawnX, StandardAndWideViews)
{
    struct Case {
        char const* name;
        std::int32_t view_left, view_right, screen_x;
        bool mirrored;
        std::int32_t expected; // relative to the camera
    } const cases[] = {
        { "a standard view takes the screen x as it is", 0, 320, -16, false, -16 },
        { "standard, right of the screen", 0, 320, 336, false, 336 },
        { "wide, left: the sprite reaches 24 pixels right", -32, 352, -16, false, -32 - 32 },
        { "wide, left, far out already", -32, 352, -100, false, -32 - 100 },
        { "wide, right: the sprite reaches 16 pixels left", -32, 352, 336, false, 352 + 24 },
        { "wide, right, mirrored: it reaches 24 pixels left", -32, 352, 336, true, 352 + 32 },
    };
    // Frames 7 and 8 give the reach on each side, and frame 99 has no mapping in the scene. The
    // result is compared in world space by adding the camera x of 1000.
    for (auto const& c : cases) {
        Scene s;
        s.mappings[7] = mapping_with_piece(0, 3);
        s.mappings[8] = mapping_with_piece(-16, 2);
        s.view().camera_x = 1000;
        s.view().view_left = c.view_left;
        s.view().view_right = c.view_right;
        EXPECT_EQ(offscreen_spawn_x(s.ctx, c.screen_x, { 7, 8, 99 }, c.mirrored), 1000 + c.expected) << c.name;
    }
}

TEST(TypeAttrWord, LayerBitBecomesPriority)
{
    struct Case {
        std::uint16_t flags;
        std::optional<std::uint16_t> art;
        std::uint16_t expected;
    } const cases[] = {
        { 0x8000, std::nullopt, 0x2300 },
        { 0x4000, std::nullopt, 0xA300 },
        { 0x0000, 0xC123, 0x4123 },
        { 0x4000, 0x8123, 0x8123 },
    };
    // The 0x4000 flag sets bit 15 and its absence clears it. The rest comes from the art base, or
    // from 0x2300 when the type has no art base (0xC123 with no flag gives 0x4123).
    for (auto const& c : cases) {
        Scene s;
        if (c.art)
            s.art_bases[TYPE_08] = *c.art;
        s.drive().set_current_flags(c.flags);
        EXPECT_EQ(type_attr_word(s.ctx, TYPE_08), c.expected) << fmt::format("flags {:04x}", c.flags);
    }
}

CarrierParams carrier()
{
    return { .puff_dx_odd = 4,
             .puff_dy_odd = 3,
             .puff_vx = 1,
             .puff_vy = 2,
             .fly_vx = -0x20000,
             .fly_vy = 0x8000,
             .puff_dx = 8,
             .puff_dy = 12,
             .fly_gravity = -1024,
             .circle_time = 5,
             .frame_base = 0x160,
             .puff_mapping = 0x168 };
}

// Ticks start at 8, so this step is tick 9, and the second frame shows as `frame_base` + 1 =
// 0x161.
TEST(CarrierStep, EntryEndsWithTwoPuffsAndTheFirstCircle)
{
    Scene s;
    auto slot = test::live_slot(300, 40);
    slot.vx = 0x10000;
    s.view().camera_x = 100;
    CarrierState flight { .phase = CarrierPhase::Entering, .count = 0, .ticks = 8 }; // even: no odd-tick offset
    EXPECT_EQ(carrier_step(carrier(), s.ctx, slot, flight, true), CarrierReport::None);
    EXPECT_EQ(flight.phase, CarrierPhase::FirstCircle);
    EXPECT_EQ(flight.count, 4);
    EXPECT_EQ(flight.angle, 258);
    // `dx` keeps the screen x: 300 - camera 100 = 200.
    EXPECT_EQ(flight.dx, 200);
    EXPECT_EQ(slot.vx, 0);
    EXPECT_EQ(slot.box_id, 0x161) << "tick 9 shows the second frame";
    ASSERT_EQ(s.ambient.size(), 2u);
    for (auto const& puff : s.ambient) {
        EXPECT_EQ(puff.kind, combat::AmbientKind::BouncingPiece);
        // Each puff is placed at the slot plus the even-tick offsets (300 + 8, 40 + 12), with the
        // integer puff speeds 1 and 2 in 16.16.
        EXPECT_EQ(puff.x, 308);
        EXPECT_EQ(puff.y, 52);
        EXPECT_EQ(puff.vx, 0x10000);
        EXPECT_EQ(puff.vy, 0x20000);
        EXPECT_EQ(puff.timer, 2);
        EXPECT_EQ(puff.counted, 1);
        EXPECT_EQ(puff.mapping, 0x168);
    }
    // x is recomputed as camera 100 + dx 200 plus the circle's horizontal term, which is just
    // below zero at angle 258.
    EXPECT_EQ(slot.x, 299) << "just past a quarter turn the cosine is below 0";
}

TEST(CarrierStep, FirstCircleEndsThenHeldUntilReleased)
{
    Scene s;
    auto slot = test::live_slot(300, 40);
    // An odd tick: the puff takes the odd-tick offset.
    CarrierState flight { .phase = CarrierPhase::FirstCircle, .count = 0, .angle = 256, .dx = 300, .ticks = 1 };
    EXPECT_EQ(carrier_step(carrier(), s.ctx, slot, flight, true), CarrierReport::CircleEnded);
    EXPECT_EQ(flight.phase, CarrierPhase::Circling);
    ASSERT_EQ(s.ambient.size(), 1u);
    // On an odd tick both offsets apply: 300 + 4 + 8 and 40 + 3 + 12.
    EXPECT_EQ(s.ambient[0].x, 300 + 4 + 8);
    EXPECT_EQ(s.ambient[0].y, 40 + 3 + 12);

    for (int i = 0; i < 20; ++i)
        EXPECT_EQ(carrier_step(carrier(), s.ctx, slot, flight, true), CarrierReport::None);
    EXPECT_EQ(flight.phase, CarrierPhase::Circling) << "held: it keeps circling";
    // The angle moves 2 per step, so 20 held steps take it from 258 to 298.
    EXPECT_EQ(flight.angle, 258 + 40);

    // Passing false releases the carrier: it takes the fly speeds and upward gravity from its
    // parameters.
    EXPECT_EQ(carrier_step(carrier(), s.ctx, slot, flight, false), CarrierReport::None);
    EXPECT_EQ(flight.phase, CarrierPhase::Released);
    EXPECT_EQ(slot.vx, -0x20000);
    EXPECT_EQ(slot.vy, 0x8000);
    EXPECT_EQ(slot.ay, -1024);

    EXPECT_EQ(carrier_step(carrier(), s.ctx, slot, flight, false), CarrierReport::None) << "still on the screen";
    slot.off_screen = 1;
    // Once off screen it reports `Left` once, clears its pose, and then reports nothing more.
    EXPECT_EQ(carrier_step(carrier(), s.ctx, slot, flight, false), CarrierReport::Left);
    EXPECT_EQ(flight.phase, CarrierPhase::Off);
    EXPECT_EQ(slot.box_id, 0);
    EXPECT_EQ(carrier_step(carrier(), s.ctx, slot, flight, false), CarrierReport::None) << "done";
}

TEST(CarrierStep, TheCircleRaisesAndLowersY)
{
    Scene s;
    auto slot = test::live_slot(300, 100);
    CarrierState flight { .phase = CarrierPhase::Circling, .angle = 0, .dx = 300 };
    std::int32_t lowest = slot.y;
    std::int32_t highest = slot.y;
    // At 2 per step, 512 steps make the full 1024-entry turn of the scene's sine table.
    for (int i = 0; i < 512; ++i) {
        carrier_step(carrier(), s.ctx, slot, flight, true);
        lowest = std::min(lowest, slot.y);
        highest = std::max(highest, slot.y);
    }
    EXPECT_LT(lowest, 100);
    EXPECT_NEAR(slot.y, 100, 1) << "a full turn comes back";
    EXPECT_EQ(flight.angle, 1024);
}

ThrowRecipe recipe()
{
    return { .throw_offsets = { { 12, -24, -12, -20 }, { 2, 6 } },
             .puff_offsets = { { 16, -10, -16, -11 }, { 1, 3 } },
             .puff_kind = 0,
             .speed = 0x30000,
             .mapping = 0x150,
             .power = 2,
             .sound = 5 };
}

// A worked case, facing left with variant 1: x = 100 - 12 = 88 and y = 200 - 20 + 6 = 186. The x
// step is -3, the integer part of 0x30000 negated. The puff lands at 100 - 16 and 200 - 11 + 3,
// and its vx is the chosen puff's speed pointing away from the facing.
TEST(ThrowObject, ObjectPuffAndSoundByFacingAndVariant)
{
    struct Case {
        std::uint8_t facing_left;
        int variant;
        std::uint64_t puff_kind;
        std::int32_t x, y, x_step, puff_x, puff_y, puff_vx;
        std::uint16_t puff_mapping;
    } const cases[] = {
        { 0, 0, 0, 112, 178, 3, 116, 191, -0x8000, 0x2A0 },
        { 1, 1, 0, 88, 186, -3, 84, 192, 0x8000, 0x2A0 },
        { 1, 0, 1, 88, 182, -3, 84, 190, 0x6000, 0x2A1 },
    };
    for (auto const& c : cases) {
        Scene s;
        auto slot = test::live_slot(100, 200);
        slot.facing_left = c.facing_left;
        auto t = recipe();
        t.puff_kind = c.puff_kind;
        EXPECT_TRUE(throw_object(t, s.ctx, slot, c.variant));
        ASSERT_EQ(s.objects.size(), 1u);
        auto const& o = s.objects[0];
        EXPECT_EQ(o.x, c.x);
        EXPECT_EQ(o.y, c.y);
        EXPECT_EQ(o.x_step, c.x_step);
        EXPECT_EQ(o.mapping, 0x150);
        EXPECT_EQ(o.power, 2);
        EXPECT_EQ(o.lifetime, 0xFFFF);
        EXPECT_EQ(o.hostile, 1);
        ASSERT_EQ(s.ambient.size(), 1u);
        auto const& puff = s.ambient[0];
        EXPECT_EQ(puff.kind, combat::AmbientKind::BouncingPiece);
        EXPECT_EQ(puff.x, c.puff_x);
        EXPECT_EQ(puff.y, c.puff_y);
        EXPECT_EQ(puff.vx, c.puff_vx);
        EXPECT_EQ(puff.mapping, c.puff_mapping);
        // The sound plays as 100 + the recipe's sound 5.
        EXPECT_EQ(s.sounds, (std::vector<std::uint8_t> { 105 }));
    }
}

TEST(ThrowObject, RefusedAtTheLimitLeavesNoTrace)
{
    Scene s;
    s.fill_hostile_objects(8);
    auto slot = test::live_slot(100, 200);
    // At eight hostile objects the throw is refused, and no puff or sound is left behind.
    EXPECT_FALSE(throw_object(recipe(), s.ctx, slot, 0));
    EXPECT_EQ(s.objects.size(), 8u);
    EXPECT_TRUE(s.ambient.empty());
    EXPECT_TRUE(s.sounds.empty());
}

TEST(ThrowObject, FarFromTheCameraIsSilent)
{
    Scene s;
    // With the camera at 1000 the thrower at x 100 is far off, so the object is thrown silently.
    s.view().camera_x = 1000;
    auto slot = test::live_slot(100, 200);
    EXPECT_TRUE(throw_object(recipe(), s.ctx, slot, 0));
    EXPECT_TRUE(s.sounds.empty());
}

TEST(BurstPieces, PiecesFlyAwayFromTheMotion)
{
    // Each piece is {dx, dy, mapping, speed}; the second piece is checked below.
    BreakPieces pieces {
        { { -8, -16, 0x1C8, 256 }, { 8, -16, 0x1C9, 384 } }, static_cast<std::uint32_t>(-0x40000), 0x3000, 1
    };
    for (std::int32_t vx : { -0x18000, 0x18000 }) {
        Scene s;
        s.art_bases[TYPE_2C] = 0xA500;
        auto slot = test::live_slot(100, 200);
        slot.vx = vx;
        slot.facing_left = 1;
        burst_pieces(pieces, s.ctx, slot, TYPE_2C);
        ASSERT_EQ(s.ambient.size(), 2u);
        // The piece offset is added as is, although the slot faces left: 100 + 8 and 200 - 16.
        EXPECT_EQ(s.ambient[1].x, 108);
        EXPECT_EQ(s.ambient[1].y, 184);
        // The piece's speed takes the sign of the slot's vx, so pieces fly away in the direction
        // of motion.
        EXPECT_EQ(s.ambient[1].vx, vx < 0 ? -384 : 384);
        EXPECT_EQ(s.ambient[1].vy, -0x40000);
        EXPECT_EQ(s.ambient[1].ay, 0x3000);
        EXPECT_EQ(s.ambient[1].timer, 600);
        EXPECT_EQ(s.ambient[1].attr, 0xA500) << "the layer bit is kept";
        EXPECT_EQ(s.ambient[1].step, 2);
        EXPECT_EQ(s.ambient[1].flip, 1);
    }
    Scene s;
    auto slot = test::live_slot(100, 200);
    // An empty piece list produces no ambient objects.
    burst_pieces(BreakPieces {}, s.ctx, slot, TYPE_2C);
    EXPECT_TRUE(s.ambient.empty());
}

} // namespace
} // namespace quillon::enemies::types::round2
