/*
 * Checks that `boss_handler_for_round` builds a handler for each round index 0 to 7 and reports
 * each handler's name. Indices 6 and 7 give the same name, and index 8 returns an error message
 * instead of a handler.
 */
#include "bosses/factory.h"

#include "fixture/default_fixture.h"

#include <gtest/gtest.h>

namespace quillon::bosses::factory_cases {
namespace {

TEST(BossHandlerFactory, ChecksTheRoundIndex)
{
    // Every round's boss is built; 6 and 7 share the final boss.
    struct Case {
        std::uint64_t index;
        char const* name;
    };
    for (Case const& c : {
             Case { 0, "Boss1 $2A518" },
             Case { 1, "Boss2 $2B104" },
             Case { 2, "Boss3_Hydra $2BFF2" },
             Case { 3, "Boss4 $2D9E8" },
             Case { 4, "Boss5 $30654 (+ core, part C)" },
             Case { 5, "Boss6 $31BB0" },
             Case { 6, "Boss7 $33102" },
             Case { 7, "Boss7 $33102" },
         }) {
        auto handler = boss_handler_for_round(fixture::default_fixture(), { 1, 3, 1 }, c.index);
        // Fails on an error result as well as on a success holding a null handler.
        ASSERT_TRUE(handler) << c.index << ": " << handler.error();
        ASSERT_NE(*handler, nullptr) << c.index;
        EXPECT_EQ((*handler)->name(), c.name);
    }
    // Index 8, one past the last round, must yield exactly this error text.
    EXPECT_EQ(boss_handler_for_round(fixture::default_fixture(), { 1, 3, 1 }, 8).error(),
              "no boss handler for round index 8");
}

} // namespace
} // namespace quillon::bosses::factory_cases
