#include "fixture/default_fixture.h"
#include "scene/effects.h"
#include "scene/scene.h"

#include <gtest/gtest.h>

#include <numeric>

namespace quillon::scene {
namespace {

TEST(TileAnimation, CameraFrameChangesEvery4PixelsAndRepeatsEvery32)
{
    EXPECT_EQ(camera_frame(1), 7u);
    EXPECT_EQ(camera_frame(5), 6u);
    EXPECT_EQ(camera_frame(0), 0u);
    EXPECT_EQ(camera_frame(33), 7u);
    EXPECT_EQ(camera_frame(-3), 0u); // arithmetic shift of -4
}

stage::AnimEntry entry_of(std::uint64_t mode, std::uint64_t start, std::uint64_t first_tick, std::uint64_t period,
                          std::uint64_t first_frame, unsigned patches, std::uint8_t marker, std::uint64_t dest = 10)
{
    stage::AnimEntry entry { mode, start, first_tick, period, first_frame, {}, 0 };
    for (unsigned k = 0; k < patches; ++k) {
        stage::TileBytes tile;
        tile.fill(std::uint8_t(marker + k));
        entry.patches.push_back({ dest, { tile } });
    }
    return entry;
}

// The marker byte standing in tile `n` after `steps` steps.
std::vector<int> run(stage::TileAnimation animation, unsigned steps, std::size_t tile = 10, std::int32_t x = 0,
                     unsigned trigger_at = 0)
{
    std::vector<stage::TileBytes> tiles(stage::TILE_COUNT);
    std::vector<int> seen;
    for (unsigned t = 1; t <= steps; ++t) {
        step_tile_animation(animation, trigger_at && t >= trigger_at, x, tiles);
        seen.push_back(tiles[tile][0]);
    }
    return seen;
}

TEST(TileAnimation, TimedEntriesFollowTheClock)
{
    stage::TileAnimation animation;
    animation.entries.push_back(entry_of(stage::ANIM_TIMED, 6, 2, 4, 0, 20, 100));
    auto const seen = run(animation, 82);
    EXPECT_EQ(seen[4], 0);    // tick 5: not started
    EXPECT_EQ(seen[5], 101);  // tick 6: frame 1
    EXPECT_EQ(seen[9], 102);  // tick 10: frame 2
    EXPECT_EQ(seen[81], 100); // tick 82: frame 20 wraps to 0

    // An initial copy at tick 2 puts every patch in once, last to first, so the first remains.
    animation.initial_copy = 2;
    EXPECT_EQ(run(animation, 2)[1], 100);
}

TEST(TileAnimation, TriggeredEntriesTakeOverForGood)
{
    stage::TileAnimation animation;
    animation.entries.push_back(entry_of(stage::ANIM_TIMED, 1, 1, 1, 0, 4, 10));
    animation.triggered_entries.push_back(entry_of(stage::ANIM_TIMED, 2, 1, 8, 0, 4, 50));
    auto const seen = run(animation, 12, 10, 0, 5);
    EXPECT_EQ(seen[3], 13);  // tick 4: the normal entry
    EXPECT_EQ(seen[4], 13);  // tick 5: the trigger applies at time 0, before the start
    EXPECT_EQ(seen[5], 13);  // time 1
    EXPECT_EQ(seen[6], 50);  // time 2: the first frame
    EXPECT_EQ(seen[11], 50); // the normal entry never returns
}

TEST(TileAnimation, CameraEntriesFollowX)
{
    stage::TileAnimation animation;
    animation.entries.push_back(entry_of(stage::ANIM_CAMERA_FRAME, 0, 0, 1, 0, 8, 20));
    EXPECT_EQ(run(animation, 1, 10, 1)[0], 27);
    EXPECT_EQ(run(animation, 1, 10, 5)[0], 26);
    EXPECT_EQ(run(animation, 1, 10, 0)[0], 20);
    // A patch past the tile image is skipped.
    animation.entries[0].patches[7].dest_tile = stage::TILE_COUNT;
    EXPECT_EQ(run(animation, 1, 10, 1)[0], 0);
}

stage::PaletteEffect effect_for(std::uint16_t routine)
{
    auto effect = stage::interpret_palette_routine(fixture::default_fixture(), routine);
    EXPECT_TRUE(effect.has_value());
    // Table byte at $N is the low byte of N, so each word read names its address.
    for (std::size_t i = 0; i < effect->tables.size(); ++i)
        effect->tables[i] = std::uint8_t(stage::PALETTE_TABLES + i);
    return std::move(effect).value();
}

std::array<std::uint16_t, 64> numbered_cram()
{
    std::array<std::uint16_t, 64> cram {};
    std::iota(cram.begin(), cram.end(), std::uint16_t(0));
    return cram;
}

TEST(PaletteEffects, CyclesRotateByTheirMasks)
{
    auto effect = effect_for(0x0C5C);
    auto cram = numbered_cram();
    std::vector<std::uint16_t> first_of_60, first_of_44;
    for (int t = 1; t <= 8; ++t) {
        step_palette_effect(effect, cram, {});
        first_of_60.push_back(cram[60]);
        first_of_44.push_back(cram[44]);
    }
    EXPECT_EQ(first_of_60, (std::vector<std::uint16_t> { 60, 60, 60, 61, 61, 61, 61, 62 }));
    EXPECT_EQ(first_of_44, (std::vector<std::uint16_t> { 44, 44, 44, 44, 44, 44, 44, 45 }));
    // Step 256 wraps to 0 and rotates both.
    effect.step = 255;
    auto before = cram;
    step_palette_effect(effect, cram, {});
    EXPECT_EQ(effect.step, 0);
    EXPECT_EQ(cram[60], before[61]);
    EXPECT_EQ(cram[44], before[45]);
}

TEST(PaletteEffects, CameraPaletteFollowsX)
{
    struct Case {
        std::int32_t x;
        std::optional<std::uint32_t> table;
    };
    for (Case c : { Case { 4095, std::nullopt }, Case { 4096, 0x0A86 }, Case { 4300, 0x0A86 + 7 * 32 } }) {
        auto effect = effect_for(0x0BC8);
        auto cram = numbered_cram();
        step_palette_effect(effect, cram, { 0, c.x, 0, false });
        if (!c.table) {
            EXPECT_EQ(cram[32], 32);
            continue;
        }
        std::uint16_t const word = std::uint16_t((*c.table & 0xFF) << 8 | ((*c.table + 1) & 0xFF));
        EXPECT_EQ(cram[32], word) << c.x;
    }
}

// Steps $0D38 and counts the steps at which a flash step wrote words 52..59.
std::vector<unsigned> lightning(std::uint64_t part, unsigned steps, bool paused = false)
{
    auto effect = effect_for(0x0D38);
    auto cram = numbered_cram();
    std::vector<unsigned> flashes;
    for (unsigned s = 1; s <= steps; ++s) {
        auto const before = cram[52];
        cram[52] = 0xFFFF;
        step_palette_effect(effect, cram, { part, 0, 0, paused });
        if (cram[52] != 0xFFFF)
            flashes.push_back(s);
        else
            cram[52] = before;
    }
    return flashes;
}

TEST(PaletteEffects, LightningByPartAndPause)
{
    EXPECT_TRUE(lightning(0, 2000).empty());
    EXPECT_TRUE(lightning(2, 2000, true).empty());
    // Part 1 flashes for ever; other parts stop after sixteen flash steps.
    EXPECT_GT(lightning(1, 2000).size(), 32u);
    EXPECT_EQ(lightning(2, 2000).size(), 16u);

    // While paused the shimmer words still move.
    auto effect = effect_for(0x0D38);
    auto cram = numbered_cram();
    for (int s = 0; s < 4; ++s)
        step_palette_effect(effect, cram, { 1, 0, 0, true });
    EXPECT_NE(cram[47], 47);
    EXPECT_EQ(effect.counter, 0);
}

TEST(PaletteEffects, LightningQueuesItsSoundOnFreshFlags)
{
    auto effect = effect_for(0x0D38);
    effect.sound = 0xA7;
    // Flag bytes at $0CE2.. read as the low byte of their address: bit changes bring a sound.
    auto cram = numbered_cram();
    unsigned sounds = 0;
    for (unsigned s = 0; s < 600; ++s)
        if (auto sound = step_palette_effect(effect, cram, { 1, 0, 0, false })) {
            EXPECT_EQ(*sound, 0xA7);
            ++sounds;
        }
    EXPECT_GT(sounds, 0u);
}

TEST(PaletteEffects, FadeRoutineWaitsForMode7)
{
    auto effect = effect_for(0x12B0);
    auto cram = numbered_cram();
    auto const before = cram;
    for (int s = 0; s < 16; ++s)
        step_palette_effect(effect, cram, { 0, 0, 3, false });
    EXPECT_EQ(cram, before);
    for (int s = 0; s < 16; ++s)
        step_palette_effect(effect, cram, { 0, 0, 7, false });
    EXPECT_NE(cram, before);
}

TEST(SceneEffects, PaletteOffFreezesColoursButTilesStillMove)
{
    auto assets = assets::StageAssets::load(fixture::default_fixture(), { 1, 1, 0 });
    ASSERT_TRUE(assets.has_value());
    auto scene = StageScene::make(std::move(assets).value(), 0);
    ASSERT_TRUE(scene.assets.effects.tile_animation);
    scene.set_effect(EFFECT_PALETTE, false);
    scene.set_camera(4200, 304);
    auto const cram = scene.assets.cram;
    auto const palettes = scene.palettes;
    auto const tiles = scene.assets.tiles;
    for (int t = 0; t < 12; ++t)
        scene.tick_effects();
    EXPECT_EQ(scene.assets.cram, cram);
    EXPECT_EQ(scene.palettes, palettes);
    EXPECT_NE(scene.assets.tiles, tiles);

    scene.set_effect(EFFECT_PALETTE, true);
    scene.set_effect(EFFECT_VEGETATION, false);
    auto const moved = scene.assets.tiles;
    scene.step_effects(false, true);
    EXPECT_EQ(scene.assets.tiles, moved);
    EXPECT_NE(scene.assets.cram, cram); // 1-1's camera palette past x 4096
}

// The fixture's tables: 1-1 part 2 starts past x 4096, so its camera palette takes line 2 at once; the
// lightning of 3-1 part 1 flashes and asks for its sound.
TEST(SceneEffects, FixturePaletteTablesShow)
{
    auto assets = assets::StageAssets::load(fixture::default_fixture(), { 1, 1, 2 });
    ASSERT_TRUE(assets.has_value());
    auto scene = StageScene::make(std::move(assets).value(), 0);
    scene.set_camera(100, 304);
    scene.tick_effects();
    EXPECT_EQ(scene.assets.cram[2][1],
              std::uint16_t(((1 * 7 / 15 + 7 - 6) % 8) << 9 | ((1 * 7 / 15 + 7 - 6) % 8) << 5 | 2));

    auto lightning = assets::StageAssets::load(fixture::default_fixture(), { 3, 1, 1 });
    ASSERT_TRUE(lightning.has_value());
    auto storm = StageScene::make(std::move(lightning).value(), 0);
    auto const before = storm.assets.cram[3];
    for (int t = 0; t < 400; ++t)
        storm.tick_effects();
    EXPECT_NE(storm.assets.cram[3], before);
    EXPECT_FALSE(storm.sound_queue.empty());
}

} // namespace
} // namespace quillon::scene
