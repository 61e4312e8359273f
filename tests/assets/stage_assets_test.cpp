#include "assets/stage_assets.h"
#include "fixture/default_fixture.h"
#include "fixture/stage_plan.h"
#include "stage/parts.h"

#include <gtest/gtest.h>

namespace quillon::assets {
namespace {

using fixture::default_fixture;

TEST(StageAssets, EveryPartOfTheFixtureLoads)
{
    RomBytes rom = default_fixture();
    for (auto const& substage : fixture::stage_plan()) {
        for (std::uint8_t p = 0; p < substage.parts.size(); ++p) {
            StageId id { substage.round, substage.substage, p };
            auto assets = StageAssets::load(rom, id);
            EXPECT_TRUE(assets.has_value()) << stage::to_string(id) << ": " << (assets ? "" : assets.error());
        }
    }
}

} // namespace
} // namespace quillon::assets
