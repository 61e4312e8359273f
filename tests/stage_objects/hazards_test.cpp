/*
 * Drives bombs, walkers and block debris through World ticks and checks their results: blocks
 * written, sounds and the lists left behind. A bomb's blast starts walkers along a terrain row;
 * each walker clears a breakable block and hands over to the next one. Fuse bombs react to a sword
 * swing, a thrown star and the player's touch. Block debris is checked for its motion and for the
 * camera range within which its sound plays.
 */
#include "harness.h"
#include "stage_objects/pass.h"

#include <gtest/gtest.h>

namespace quillon::stage_objects {
namespace {

using test::World;

// A bomb in its start state with a 30-tick timer, count 5, alive on layer 0.
Bomb new_bomb(std::int32_t x, std::int32_t y)
{
    return Bomb { .x = x,
                  .y = y,
                  .timer = 30,
                  .period = 0,
                  .count = 5,
                  .frame = 0,
                  .state = BombState::Start,
                  .alive = 1,
                  .layer = 0 };
}

// Block code 5 is the only breakable one. The bomb at (168, 362) sits in block (10, 22), just
// above row 23, where blocks 10 to 13 are breakable and block 14 stops the chain. Four hundred
// ticks are enough for the whole chain and the bomb to finish.
TEST(Bombs, ABlastSendsWalkersAlongARowOfBreakableBlocks)
{
    World w;
    w.place_player(600, 200); // far from the fuse
    w.objects.blast_cells = { 5 };
    for (std::int32_t bx = 10; bx <= 13; ++bx)
        w.terrain.blocks[{ bx, 23 }] = 5; // under the bomb and three to its right
    w.terrain.blocks[{ 14, 23 }] = 6;     // not breakable
    w.objects.bombs.push_back(new_bomb(168, 362));
    std::vector<std::int32_t> broken;
    std::size_t debris_sounds = 0;
    for (int t = 0; t < 400; ++t) {
        auto outcome = w.tick();
        // Each write empties one block of row 23.
        for (auto const& write : outcome.block_writes) {
            EXPECT_EQ(write.block, 0);
            EXPECT_EQ(write.y >> 4, 23);
            broken.push_back(write.x >> 4);
        }
        debris_sounds += std::ranges::count(outcome.sounds, w.objects.tables.block_debris_sound);
    }
    // The right-hand chain starts a step to the side a tick before the left one starts under the bomb.
    EXPECT_EQ(broken, (std::vector<std::int32_t> { 11, 10, 12, 13 }));
    EXPECT_EQ(debris_sounds, 1u);
    EXPECT_TRUE(w.objects.bombs.empty());
    EXPECT_TRUE(w.objects.walkers.empty());
}

// Two walkers ready at block (10, 23) on the same tick. The first one clears the block, steps 16
// to the right to x 184 and hands over. The second walker sees the block already gone and is
// removed.
TEST(Walkers, ABlockBrokenThisTickReadsAsGone)
{
    World w;
    w.objects.blast_cells = { 5 };
    w.terrain.blocks[{ 10, 23 }] = 5;
    auto ready = Walker { .x = 168,
                          .y = 370,
                          .step = 16,
                          .timer = std::int32_t(w.objects.tables.walker_frames.size()),
                          .state = WalkerState::Animate };
    w.objects.walkers = { ready, ready };
    auto outcome = w.tick();
    EXPECT_EQ(outcome.block_writes, (std::vector<BlockWrite> { { 168, 370, 0 } }));
    ASSERT_EQ(w.objects.walkers.size(), 1u); // the second found nothing to break
    EXPECT_EQ(w.objects.walkers[0].state, WalkerState::HandOver);
    EXPECT_EQ(w.objects.walkers[0].x, 184);
    // It hands over to the next walker, which waits in the same pass, then bursts and goes.
    w.tick();
    ASSERT_EQ(w.objects.walkers.size(), 2u);
    // The new walker is the second entry, and its delay has already counted down once.
    EXPECT_EQ(w.objects.walkers[1].timer, w.objects.tables.walker_delay - 1);
    w.tick();
    EXPECT_EQ(w.objects.walkers.size(), 1u);
}

// A blinking bomb whose timer is 0 explodes on the first tick. fixture_objects clears blast_cells,
// so no block can break and no walkers start.
TEST(Bombs, WithoutBreakableBlocksOnlyPiecesAndASound)
{
    World w;
    w.objects.bombs.push_back(Bomb { .x = 100, .y = 300, .timer = 0, .state = BombState::Blink });
    auto outcome = w.tick();
    EXPECT_TRUE(w.objects.bombs.empty());
    EXPECT_EQ(w.objects.block_debris.size(), 3u);
    EXPECT_EQ(outcome.sounds, (std::vector<std::uint8_t> { w.objects.tables.block_debris_sound }));
    EXPECT_TRUE(w.objects.walkers.empty());
}

TEST(Bombs, StrikesAndTouches)
{
    // A bomb partway down its fuse, with the table's normal period.
    auto const& t = test::fixture_objects().tables;
    auto fused = [&](std::int32_t x) {
        return Bomb {
            .x = x, .y = 300, .timer = 5, .period = t.fuse_period, .count = 5, .frame = 0, .state = BombState::Fuse
        };
    };
    // One slash strikes every bomb it meets; the bomb blinks and explodes on the next tick.
    World slash;
    slash.objects.bombs = { fused(100), fused(110) };
    // One valid swing box placed between the two bombs.
    slash.combat.weapons().swing_box_valid = 1;
    slash.combat.weapons().swing_box = { 105, 300, 20, 20 };
    slash.tick();
    ASSERT_EQ(slash.objects.bombs.size(), 2u);
    EXPECT_EQ(slash.objects.bombs[0].state, BombState::Blink);
    EXPECT_EQ(slash.objects.bombs[1].state, BombState::Blink);
    // With the swing off, the second tick is only the two explosions, each leaving three pieces.
    slash.combat.weapons().swing_box_valid = 0;
    slash.tick();
    EXPECT_EQ(slash.objects.block_debris.size(), 6u);

    // A star is used up by the first bomb it strikes.
    World star;
    star.objects.bombs = { fused(100), fused(110) };
    // The star's mapping 90 is given a 20 by 20 box. The sound expected below, 0xB9, is the value
    // World puts in event_sounds[39].
    star.add_star(105, 300, 90, { 0, 0, 20, 20 });
    auto outcome = star.tick();
    EXPECT_EQ(star.objects.bombs[0].state, BombState::Blink);
    EXPECT_EQ(star.objects.bombs[1].state, BombState::Fuse);
    EXPECT_EQ(outcome.sounds, (std::vector<std::uint8_t> { 0xB9 }));
    EXPECT_TRUE(star.combat.weapons().thrown_stars.empty());

    // Touching the bomb shortens the fuse once.
    World touch;
    // A touch needs a box on the bomb's current frame, so the test gives fuse_frames[5] an 8 by 8
    // box. The player then stands at (160, 310) under the bomb.
    test::add_mapping(touch.combat.data().mappings, t.fuse_frames[5], { 0, 0, 8, 8 });
    touch.objects.bombs = { fused(160) };
    touch.objects.bombs[0].frame = t.fuse_frames[5];
    touch.place_player(160, 310);
    touch.tick();
    EXPECT_EQ(touch.objects.bombs[0].period, t.fuse_period_touched);
    // The timer is reloaded from the shortened period and counted down once in the same tick.
    EXPECT_EQ(touch.objects.bombs[0].timer, t.fuse_period_touched - 1);
}

TEST(BlockDebris, SpreadOnBothSidesOfTheirStart)
{
    World w;
    // Both speeds are 0x18000, that is 1.5 × 65536, so each tick moves the piece one and a half
    // pixels.
    w.objects.block_debris.push_back(
        BlockDebris { .x0 = 100, .x = 100, .y = 50, .vx = 0x18000, .spread_speed = 0x18000, .ticks = 3 });
    w.objects.tick = 1;
    w.tick();
    EXPECT_EQ(w.objects.block_debris[0].x, 102); // 101 from the spread, 1 of carry
    EXPECT_EQ(w.objects.block_debris[0].flip, 1);
    w.tick();
    EXPECT_EQ(w.objects.block_debris[0].x, 99); // 97, 2 of carry
    EXPECT_EQ(w.objects.block_debris[0].frame, w.objects.tables.block_debris_frames[0]);
}

// The sound plays for x from the camera's 1000 up to 1351 and y up to 551, which is 352 past the
// camera on each axis; x 990, x 1352 and y 552 stay silent.
TEST(BlockDebris, HeardOnlyNearTheCamera)
{
    struct Case {
        std::int32_t x, y;
        bool heard;
    };
    Case const cases[]
        = { { 990, 300, false }, { 1000, 300, true }, { 1351, 551, true }, { 1352, 300, false }, { 1000, 552, false } };
    for (auto const& c : cases) {
        StageObjects objects = test::fixture_objects();
        std::vector<std::uint8_t> sounds;
        // The piece count, the y offset and layer 1 are the same whether or not the sound plays.
        spawn_block_debris(objects, c.x, c.y, 1, 1000, 200, sounds);
        EXPECT_EQ(sounds.size(), c.heard ? 1u : 0u) << c.x << "," << c.y;
        ASSERT_EQ(objects.block_debris.size(), 3u);
        EXPECT_EQ(objects.block_debris[0].y, c.y + objects.tables.block_debris_dy);
        EXPECT_EQ(objects.block_debris[0].layer, 1);
        // The last angle comes first.
        std::int32_t cosine = objects.tables.sine[(objects.tables.block_debris_angles[2] + 256) & 1023];
        EXPECT_EQ(objects.block_debris[0].vx, 8 * cosine + 2 * (cosine >> 2));
    }
}

} // namespace
} // namespace quillon::stage_objects
