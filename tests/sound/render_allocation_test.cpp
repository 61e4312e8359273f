// Rendering reuses what the player already holds: once a piece is started,
// a tick of audio allocates nothing. (Its own test binary, because it
// replaces the global allocator to count.)

#include "fixture/default_fixture.h"
#include "fixture/sound_data.h"
#include "sound/player.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <vector>

namespace {
std::atomic<long> allocations { 0 };
}

// The replacements pair malloc with free themselves.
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

namespace quillon::sound {
namespace {

TEST(SoundRender, SteadyTicksAllocateNothing)
{
    auto player = SoundPlayer::create(fixture::default_fixture(), 48'000);
    ASSERT_TRUE(player);
    ASSERT_TRUE(player->start_music(fixture::sound_data::TUNE));
    std::vector<int16_t> samples(1'600);
    ASSERT_TRUE(player->render(samples));
    long const before = allocations.load();
    for (int tick = 0; tick < 600; ++tick)
        ASSERT_TRUE(player->render(samples));
    EXPECT_EQ(allocations.load() - before, 0);
}

} // namespace
} // namespace quillon::sound
