#include "bosses/factory.h"

#include "fixture/default_fixture.h"

#include <gtest/gtest.h>

namespace quillon::bosses {
namespace {

TEST(BossHandlerFactory, ChecksTheRoundIndex)
{
    // No round's boss is built yet: every valid index gives no handler.
    for (std::uint64_t i = 0; i < 8; ++i) {
        auto handler = boss_handler_for_round(fixture::default_fixture(), { 1, 3, 1 }, i);
        ASSERT_TRUE(handler) << i << ": " << handler.error();
        EXPECT_EQ(*handler, nullptr) << i;
    }
    EXPECT_EQ(boss_handler_for_round(fixture::default_fixture(), { 1, 3, 1 }, 8).error(),
              "no boss handler for round index 8");
}

} // namespace
} // namespace quillon::bosses
