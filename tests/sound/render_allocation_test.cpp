// Rendering reuses what the player already holds: once a piece is started,
// a tick of audio allocates nothing.

#include "fixture/default_fixture.h"
#include "fixture/sound_data.h"
#include "sound/player.h"
#include "support/allocation_counter.h"

#include <gtest/gtest.h>

#include <vector>

namespace quillon::sound {
namespace {

using test_support::allocations;

TEST(SoundRender, SteadyTicksAllocateNothing)
{
    auto player = SoundPlayer::create(fixture::default_fixture(), 48'000);
    ASSERT_TRUE(player);
    ASSERT_TRUE(player->start_music(fixture::sound_data::TUNE));
    std::vector<int16_t> samples(1'600);
    ASSERT_TRUE(player->render(samples));
    long const before = allocations();
    for (int tick = 0; tick < 600; ++tick)
        ASSERT_TRUE(player->render(samples));
    EXPECT_EQ(allocations() - before, 0);
}

} // namespace
} // namespace quillon::sound
