#include "bosses/factory.h"

#include "fixture/default_fixture.h"

#include <gtest/gtest.h>

namespace quillon::bosses {
namespace {

TEST(BossHandlerFactory, ChecksTheRoundIndex)
{
    // The bosses of rounds 1 and 3 are built; the rounds whose boss is not built give no handler.
    auto first = boss_handler_for_round(fixture::default_fixture(), { 1, 3, 1 }, 0);
    ASSERT_TRUE(first) << first.error();
    ASSERT_NE(*first, nullptr);
    EXPECT_EQ((*first)->name(), "Boss1 $2A518");
    auto third = boss_handler_for_round(fixture::default_fixture(), { 3, 3, 1 }, 2);
    ASSERT_TRUE(third) << third.error();
    ASSERT_NE(*third, nullptr);
    EXPECT_EQ((*third)->name(), "Boss3_Hydra $2BFF2");
    for (std::uint64_t i : { 1, 3, 4, 5, 6, 7 }) {
        auto handler = boss_handler_for_round(fixture::default_fixture(), { 1, 3, 1 }, i);
        ASSERT_TRUE(handler) << i << ": " << handler.error();
        EXPECT_EQ(*handler, nullptr) << i;
    }
    EXPECT_EQ(boss_handler_for_round(fixture::default_fixture(), { 1, 3, 1 }, 8).error(),
              "no boss handler for round index 8");
}

} // namespace
} // namespace quillon::bosses
