/*
 * Tests the enemy spawn helpers for explosions, debris bursts, debris sprays, shatters and scatter
 * particles. Each test builds a fresh Harness, loads a linear sine table and a fixed random seed,
 * calls one spawner, and then checks three things: the ambient objects appended in order, the
 * random word left behind, and the sounds queued. The helpers piece, explosion_piece and shard
 * build the expected objects, and every field they do not set keeps AmbientObject's default, so
 * whole-object equality also checks that the spawner leaves those fields untouched.
 */
#include "enemies/spawners.h"

#include "enemies/ctx.h"
#include "harness.h"

#include <gtest/gtest.h>

namespace quillon::enemies {
namespace {

using combat::AmbientKind;
using combat::AmbientObject;
using test::Harness;

// A sine table easy to read back by hand: T[a] = 8a - 4096. The expected
// values below were worked out from it and the seed $1234, whose slow steps
// run 23301, 50970, 58243, 29072, 14289, 5910, ..., 16684, 17885, 23890, ...
void fill_tables(Harness& h)
{
    // With 1024 entries, one turn is 1024 angle steps, and the cosine is read a quarter turn on.
    // For angle 915 that is T[(915 + 256) & 1023] = T[147] = -2920.
    h.tables.sine_table.resize(1024);
    for (std::size_t a = 0; a < 1024; ++a)
        h.tables.sine_table[a] = static_cast<std::int16_t>(8 * static_cast<int>(a) - 4096);
    // 0x1234 is 4660, the value the first piece's jitter is taken from.
    h.random.set_word(0x1234);
}

// Sets only position, velocity and kind, so any other field the spawner writes will fail the
// comparison.
AmbientObject piece(std::int32_t x, std::int32_t y, std::int32_t vx, std::int32_t vy, combat::AmbientKind kind)
{
    AmbientObject object;
    object.x = x;
    object.y = y;
    object.vx = vx;
    object.vy = vy;
    object.kind = kind;
    return object;
}

// The gravity matches the explosion_gravity the test sets, and the layer matches the last argument
// it passes to spawn_explosion.
AmbientObject explosion_piece(std::int32_t x, std::int32_t y, std::int32_t vx, std::int32_t vy, std::uint16_t delay)
{
    auto object = piece(x, y, vx, vy, AmbientKind::Debris);
    object.ay = 0x2000;
    object.attr = 0x8000;
    object.delay = delay;
    object.layer = 1;
    return object;
}

TEST(SpawnExplosion, PiecesFromTheDebrisStep)
{
    Harness h;
    fill_tables(h);
    h.tables.explosion_count = 3;
    h.tables.explosion_angle_mask = 0x3FF;
    h.tables.explosion_angle_base = 0x10;
    h.tables.explosion_gravity = 0x2000;
    combat::ExplosionParams const params { .vy_shift = 1, .vx_shift = 2, .sound = 0x55 };
    // Angle 915 comes from 58243 & 0x3FF = 899, plus the base 0x10. The pieces read their angles
    // from the third and sixth steps of the sequence, not from consecutive ones.
    spawn_explosion(h.tables, h.random, h.ambient, h.sounds, 1000, 500, params, 1);
    std::vector<AmbientObject> const expected {
        // r 58243: angle 915 (s 3224, c -2920); jitter from 4660: x +5, y -26
        explosion_piece(989, 474, -49640, 25792, 1),
        // r 5910: angle 806 (s 2352, c -3792); jitter from 58243: x +16, y -17
        explosion_piece(1000, 483, -64464, 18816, 2),
        // r 17885: angle 493 (s -152, c 1896); jitter from 5910: x +15, y -44
        explosion_piece(999, 456, 32232, -1216, 3),
    };
    // The comparison is ordered: the pieces must appear in spawn order, with delays 1, 2 and 3.
    EXPECT_EQ(h.ambient, expected);
    // The word is left on the value that gave the last piece its angle.
    EXPECT_EQ(h.random.word(), 17885);
    EXPECT_EQ(h.sounds, std::vector<std::uint8_t> { 0x55 });
}

TEST(SpawnExplosion, AnglesAndShifts)
{
    struct Case {
        char const* name;
        std::uint16_t base;
        std::uint32_t vx_shift;
        std::int32_t vx;
        std::int32_t vy;
    } const cases[] = {
        // T[1000] = 3904, T[232] = -2240
        { "angle 1000 reads the cosine at 232", 1000, 0, -9520, 15616 },
        { "angles wrap at a turn", 1000 + 3 * 1024, 0, -9520, 15616 },
        { "a shift by a ROM value is taken modulo 32", 1000, 33, -19040, 15616 },
    };
    for (auto const& c : cases) {
        Harness h;
        fill_tables(h);
        h.tables.explosion_count = 1;
        h.tables.explosion_angle_base = c.base;
        // Only one piece is made, so the sound argument and the layer have no effect on these
        // checks.
        spawn_explosion(h.tables, h.random, h.ambient, h.sounds, 0, 0, { .vy_shift = 0, .vx_shift = c.vx_shift }, 0);
        ASSERT_EQ(h.ambient.size(), 1u) << c.name;
        EXPECT_EQ(h.ambient[0].vx, c.vx) << c.name;
        EXPECT_EQ(h.ambient[0].vy, c.vy) << c.name;
    }
}

TEST(SpawnExplosion, NoPiecesStillSounds)
{
    Harness h;
    fill_tables(h);
    // spawn_explosion_at takes its layer from the dispatch context rather than from an argument.
    h.dispatching_on_layer(1);
    h.tables.explosion_count = 0;
    spawn_explosion_at(h.ctx, 0, 0, { .sound = 0x42 });
    EXPECT_TRUE(h.ambient.empty());
    // A zero count skips every random step, yet the sound is queued anyway.
    EXPECT_EQ(h.random.word(), 0x1234);
    EXPECT_EQ(h.sounds, std::vector<std::uint8_t> { 0x42 });
}

TEST(SpawnDebrisBurst, PiecesAndSoundNearTheCamera)
{
    struct Case {
        char const* name;
        std::int32_t x;
        std::vector<std::uint8_t> sounds;
    } const cases[] = {
        { "351 from the camera is heard", 351, { 11 } },
        { "352 from the camera is not", 352, {} },
    };
    for (auto const& c : cases) {
        Harness h;
        fill_tables(h);
        h.tables.sound_list = { 10, 11, 12 };
        // Row 1 of sound_list is 11, the sound expected in the near case.
        h.tables.debris_burst = { .mapping = 0x321, .pieces = 2, .angle_mask = 0x3FF, .sound_row = 1 };
        // Both pieces sit at the spawn point with no jitter, and each piece costs one random step,
        // so the word ends on the second value, 50970.
        spawn_debris_burst(h.tables, h.random, h.ambient, h.sounds, 0, 0, c.x, 40);
        auto first = piece(c.x, 40, -34476, 16704, AmbientKind::Shard);  // r 23301: angle 773 (s 2088, c -4056)
        auto second = piece(c.x, 40, -33048, 18048, AmbientKind::Shard); // r 50970: angle 794 (s 2256, c -3888)
        first.mapping = second.mapping = 0x321;
        EXPECT_EQ(h.ambient, (std::vector<AmbientObject> { first, second })) << c.name;
        EXPECT_EQ(h.sounds, c.sounds) << c.name;
        EXPECT_EQ(h.random.word(), 50970) << c.name;
    }
}

TEST(SpawnDebrisSpray, FourPiecesOnSixteenStepAngles)
{
    Harness h;
    fill_tables(h);
    // The angles 896, 784, 464 and 256 are all multiples of 16. At angle 256 the cosine is T[512]
    // = 0, which gives vx 0.
    spawn_debris_spray(h.ctx, 300, 200);
    std::vector<AmbientObject> const expected {
        piece(294, 195, -26112, 24576, AmbientKind::Debris), // r 58243: angle 896; jitter from 4660: x +26, y -5
        piece(285, 184, -33728, 17408, AmbientKind::Debris), // r 5910: angle 784; jitter from 58243: x +17, y -16
        piece(312, 153, 14144, -3072, AmbientKind::Debris),  // r 17885: angle 464; jitter from 5910: x +44, y -47
        piece(295, 182, 0, -16384, AmbientKind::Debris),     // r 7432: angle 256; jitter from 17885: x +27, y -18
    };
    EXPECT_EQ(h.ambient, expected);
    EXPECT_EQ(h.random.word(), 7432);
    // Unlike spawn_explosion, this spawner queues no sound.
    EXPECT_TRUE(h.sounds.empty());
}

AmbientObject shard(std::int32_t vx, std::int32_t vy, std::int32_t ay, std::uint16_t mapping, combat::AmbientKind kind)
{
    // Every shard starts at the shatter point used by both shatter tests.
    auto object = piece(64, 32, vx, vy, kind);
    object.ay = ay;
    object.mapping = mapping;
    return object;
}

void fill_shatter(Harness& h)
{
    fill_tables(h);
    // Four large and three small angles give the seven shards expected in the first shatter test.
    h.tables.shard_angles = { 0, 256, 512, 768 };
    h.tables.small_shard_angles = { 100, 200, 1000 };
    h.tables.shard_gravity = 0x1800;
    h.tables.small_shard_gravity = 0x0C00;
    h.tables.shard_frames = { 0x40, 0x41 };
    h.tables.small_shard_frames = { 0x50 };
    h.tables.shatter_sound = 0x66;
}

TEST(SpawnShatter, SevenShardsAtFixedAngles)
{
    Harness h;
    fill_shatter(h);
    spawn_shatter(h.ctx, 64, 32);
    std::vector<AmbientObject> const expected {
        shard(-17408, -65536, 0x1800, 0x40, AmbientKind::Shard),
        shard(0, -32768, 0x1800, 0x40, AmbientKind::Shard),
        shard(17408, 0, 0x1800, 0x40, AmbientKind::Shard),
        shard(-34816, 32768, 0x1800, 0x40, AmbientKind::Shard),
        shard(-10608, -26368, 0x0C00, 0x50, AmbientKind::SmallShard),
        shard(-3808, -19968, 0x0C00, 0x50, AmbientKind::SmallShard),
        shard(-19040, 31232, 0x0C00, 0x50, AmbientKind::SmallShard),
    };
    EXPECT_EQ(h.ambient, expected);
    EXPECT_EQ(h.random.word(), 0x1234) << "no random step";
    EXPECT_EQ(h.sounds, std::vector<std::uint8_t> { 0x66 });
}

TEST(SpawnShatter, GroupWithoutFramesMakesNoShards)
{
    Harness h;
    fill_shatter(h);
    // With no frames for the small group, its three shards are dropped, while the four large
    // shards and the sound remain.
    h.tables.small_shard_frames.clear();
    spawn_shatter(h.ctx, 64, 32);
    EXPECT_EQ(h.ambient.size(), 4u);
    EXPECT_EQ(h.sounds, std::vector<std::uint8_t> { 0x66 });
}

TEST(SpawnScatterParticle, Patterns)
{
    struct Case {
        char const* name;
        std::uint16_t pattern;
        bool frames;
        std::size_t made;
        std::uint16_t random_after;
    } const cases[] = {
        { "pattern 2", 2, true, 1, 23301 },
        { "pattern 5 does nothing at all", 5, true, 0, 0x1234 },
        { "no frames: the word steps, nothing is made", 2, false, 0, 23301 },
    };
    for (auto const& c : cases) {
        Harness h;
        fill_tables(h);
        h.tables.scatter_patterns[4] = 0x3FF;
        h.tables.scatter_patterns[5] = 0x20;
        h.tables.scatter_attr = 0xA123;
        // Without frames the random word still advances, but no object is made.
        if (c.frames)
            h.tables.scatter_frames = { { 5, 0x2A }, { 6, 0x2B } };
        spawn_scatter_particle(h.ctx, 400, 300, c.pattern);
        EXPECT_EQ(h.ambient.size(), c.made) << c.name;
        EXPECT_EQ(h.random.word(), c.random_after) << c.name;
    }
}

TEST(SpawnScatterParticle, StartsSixteenTicksOut)
{
    Harness h;
    fill_tables(h);
    h.tables.scatter_patterns[4] = 0x3FF;
    h.tables.scatter_patterns[5] = 0x20;
    h.tables.scatter_attr = 0xA123;
    h.tables.scatter_frames = { { 5, 0x2A } };
    spawn_scatter_particle(h.ctx, 400, 300, 2);
    // r 23301: angle 805 (s 2344, c -3800), t = -950 - 15200 = -16150.
    auto expected = piece(396, 302, 16150, -9376, AmbientKind::Scatter);
    expected.x_frac = 3744;  // 16t = -258400 = -4 * 65536 + 3744
    expected.y_frac = 18944; // 64s = 150016 = 2 * 65536 + 18944
    expected.mapping = 0x2A;
    expected.attr = 0xA123;
    // Unlike the other spawners' pieces, a scatter particle carries scatter_attr and layer 1 along
    // with its fractional position.
    expected.layer = 1;
    EXPECT_EQ(h.ambient, std::vector<AmbientObject> { expected });
}

} // namespace
} // namespace quillon::enemies
