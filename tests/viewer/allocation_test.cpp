// The effect tick works in place: a tick of scroll counters, tile animation and palette effect allocates
// nothing. (Its own test binary, because it replaces the global allocator to count.)

#include "fixture/default_fixture.h"
#include "viewer/scene/scene.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>

namespace {
std::atomic<long> allocations {0};
}

#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

void* operator new(std::size_t size)
{
    ++allocations;
    if (void* p = std::malloc(size ? size : 1))
        return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace quillon::viewer::scene {
namespace {

TEST(SceneEffects, TicksAllocateNothing)
{
    for (stage::StageId id : {stage::StageId {1, 1, 0}, stage::StageId {2, 1, 0}, stage::StageId {3, 1, 0}, stage::StageId {7, 3, 0}}) {
        auto assets = assets::StageAssets::load(fixture::default_fixture(), id);
        ASSERT_TRUE(assets.has_value());
        auto scene = StageScene::make(std::move(assets).value(), 0);
        scene.sound_queue.reserve(16);
        long const before = allocations;
        for (int t = 0; t < 600; ++t) {
            scene.tick_effects();
            scene.sound_queue.clear();
        }
        EXPECT_EQ(allocations - before, 0) << stage::to_string(id);
    }
}

} // namespace
} // namespace quillon::viewer::scene
