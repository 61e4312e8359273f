// A played run's achievement reaches the profile and its toast through the
// real game and the mode host, not through scripted modes.

#include "game/builders.h"
#include "game/mode.h"
#include "modes/host.h"
#include "profile/achievements.h"

#include "support.h"

#include <gtest/gtest.h>

namespace quillon::game {
namespace {

using namespace test;

// Round 5's first hidden area, on 5-2 part 0, holds the fixture's start of that part.
constexpr std::uint64_t FIRST_SECRET = 44;
constexpr std::uint64_t NOW = 1'700'000'000;

modes::Modes host_with(Game game)
{
    return modes::Modes(std::make_unique<GameMode>(std::move(game)), {}, [] { return NOW; });
}

Game at_the_hidden_area(game_types::GameOptions const& options)
{
    auto game = new_run(fixture_rom(), { 5, 2, 0 }, options, { true, true, true, true });
    EXPECT_TRUE(game) << game.error();
    // The id a new game gets from the host; direct play's runs have none and are not recorded.
    game->set_run_id(1);
    return std::move(*game);
}

TEST(ProfileFlow, AHiddenAreaUnlocksItsAchievementAndShowsTheToast)
{
    auto host = host_with(at_the_hidden_area({}));
    host.tick(0, 0);
    ASSERT_TRUE(host.game());
    EXPECT_NE(host.game()->run().candidates & (std::uint64_t { 1 } << FIRST_SECRET), 0u);
    EXPECT_EQ(host.profile().data().unlocked, (std::map<std::uint64_t, std::uint64_t> { { FIRST_SECRET, NOW } }));
    // The toast waits for the next tick of the queue, then stays for its 240 ticks.
    host.tick(0, 0);
    EXPECT_EQ(host.profile().toasts().shown("Game"), FIRST_SECRET);
    EXPECT_EQ(profile::shown_name(profile::ACHIEVEMENTS[FIRST_SECRET]), "OMBREL SECRETS VI");
    for (int i = 0; i < modes::Modes::TOAST_TICKS; ++i)
        host.tick(0, 0);
    EXPECT_EQ(host.profile().toasts().shown("Game"), std::nullopt);
}

TEST(ProfileFlow, AnInvincibleRunEarnsNothing)
{
    game_types::GameOptions invincible;
    invincible.invincible = true;
    auto host = host_with(at_the_hidden_area(invincible));
    host.tick(0, 0);
    host.tick(0, 0);
    EXPECT_TRUE(host.profile().data().unlocked.empty());
    EXPECT_EQ(host.profile().toasts().shown("Game"), std::nullopt);
}

} // namespace
} // namespace quillon::game
