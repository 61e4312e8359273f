// The effect tick works in place: a tick of scroll counters, tile animation and palette effect allocates
// nothing.

#include "fixture/default_fixture.h"
#include "support/allocation_counter.h"
#include "scene/scene.h"

#include <gtest/gtest.h>

namespace quillon::scene {
namespace {

using test_support::allocations;

TEST(SceneEffects, TicksAllocateNothing)
{
    for (stage::StageId id : { stage::StageId { 1, 1, 0 }, stage::StageId { 2, 1, 0 }, stage::StageId { 3, 1, 0 },
                               stage::StageId { 7, 3, 0 } }) {
        auto assets = assets::StageAssets::load(fixture::default_fixture(), id);
        ASSERT_TRUE(assets.has_value());
        auto scene = StageScene::make(std::move(assets).value(), 0);
        scene.sound_queue.reserve(16);
        long const before = allocations();
        for (int t = 0; t < 600; ++t) {
            scene.tick_effects();
            scene.sound_queue.clear();
        }
        EXPECT_EQ(allocations() - before, 0) << stage::to_string(id);
    }
}

} // namespace
} // namespace quillon::scene
