/*
 * Tests the achievement table, ProfileStore::record_run and ToastQueue. The table check sums the
 * points, checks that names are unique and spot-checks rows by bit. A normal run's candidate bits
 * are queued as toasts in bit order. A practice run unlocks nothing and only keeps its candidates
 * in last_run. The queue shows each achievement for 240 ticks, holds its place with no toast on
 * the profile screen, and ignores indices that are not achievements.
 */
#include "profile/achievements.h"
#include "profile/store.h"

#include <gtest/gtest.h>

#include <numeric>
#include <set>

namespace achievements_cases {

using namespace quillon;
using namespace quillon::profile;

namespace {

TEST(Achievements, TheTable)
{
    std::uint64_t points = 0;
    std::set<std::string_view> names;
    for (auto const& a : ACHIEVEMENTS) {
        points += a.points;
        names.insert(a.name);
    }
    EXPECT_EQ(points, 590u);
    // A set of names as large as the table means no two achievements share a name.
    EXPECT_EQ(names.size(), ACHIEVEMENT_COUNT);

    struct Row {
        std::size_t bit;
        char const* shown;
        char const* description;
        std::uint64_t points;
    };
    Row const rows[] = {
        { 0, "KORRATH'S RESURRECTION", "Clear round 1.", 5 },
        { 7, "THE TRUE QUILLON", "Clear all seven rounds on Expert without continuing.", 50 },
        { 10, "THE FLOOR IS... ACID?", "Round 3 midboss: stay off the floor; no damage or magic.", 10 },
        { 11, "SURFING IS A MARTIAL ART", "Round 4 midboss: board attacks only; magic except Mijin is allowed.", 10 },
        { 20, "AT DEATH'S DIMENSION", "Final boss: no damage or magic.", 50 },
        { 21, "SHURIKEN COLLECTOR", "Carry 100 stars above your starting stock.", 2 },
        { 31, "NINJITS-WHO?", "Clear all seven rounds without magic.", 25 },
        { 43, "OMBREL SECRETS V", "Collect the extra life in round 4's hidden area.", 5 },
        { 48, "OMBREL SECRETS X", "Explore the hidden area in round 7.", 3 },
    };
    for (auto const& row : rows) {
        EXPECT_EQ(shown_name(ACHIEVEMENTS[row.bit]), row.shown) << row.bit;
        EXPECT_EQ(ACHIEVEMENTS[row.bit].description, row.description) << row.bit;
        EXPECT_EQ(ACHIEVEMENTS[row.bit].points, row.points) << row.bit;
    }
}

// A round-1 clear with 12 stars at the round's start, no throw, no magic,
// damage taken but full health at the end: the game sets bits 0, 24, 32 and 33.
profile::Run round_one_clear(std::uint64_t id)
{
    profile::Run run;
    run.id = id;
    run.level = 1;
    run.cleared = 1;
    run.round_start_ammo = 12;
    run.candidates = 1ull << 0 | 1ull << 24 | 1ull << 32 | 1ull << 33;
    return run;
}

TEST(Achievements, CandidatesUnlockOnlyForCleanRuns)
{
    ProfileStore clean;
    clean.record_run(round_one_clear(1), 1);
    // Toasts wait in ascending bit order.
    EXPECT_EQ(clean.toasts().waiting(), (std::deque<std::uint64_t> { 0, 24, 32, 33 }));

    ProfileStore practice;
    profile::Run attempt = round_one_clear(1);
    attempt.practice = true;
    practice.record_run(attempt, 1);
    EXPECT_TRUE(practice.data().unlocked.empty());
    EXPECT_TRUE(practice.toasts().waiting().empty());
    EXPECT_EQ(practice.data().last_run->candidates, attempt.candidates);
}

TEST(Achievements, EachToastShowsFor240TicksAndWaitsOnTheFullScreens)
{
    ToastQueue toasts;
    for (std::uint64_t index : { 5, 9, 12 })
        toasts.push(index);
    toasts.push(49); // not an achievement: never queued

    std::vector<std::uint64_t> shown_per_tick;
    auto run_ticks = [&](int ticks, std::string_view mode) {
        for (int i = 0; i < ticks; ++i) {
            toasts.tick(mode);
            // 99 marks a tick on which no toast was shown.
            shown_per_tick.push_back(toasts.shown(mode).value_or(99));
        }
    };
    run_ticks(240, "Game");
    // The profile screen holds the queue where it is and hides the toast.
    run_ticks(500, "Profile");
    EXPECT_EQ(toasts.waiting().size(), 3u);
    // After 240 shown ticks the first toast's timer stands at 1. It has not yet ended, so all
    // three still wait.
    EXPECT_EQ(toasts.timer(), 1);
    // 481 ticks are 1 to finish the first toast, 240 each for the other two, and 1 more with the
    // queue empty.
    run_ticks(481, "Title");

    auto count = [&](std::size_t from, std::size_t to, std::uint64_t value) {
        return std::count(shown_per_tick.begin() + static_cast<std::ptrdiff_t>(from),
                          shown_per_tick.begin() + static_cast<std::ptrdiff_t>(to), value);
    };
    EXPECT_EQ(count(0, 240, 5), 240);
    EXPECT_EQ(count(240, 740, 99), 500);
    // Back on the title, the first ends on its last tick and the others follow, 240 ticks each.
    EXPECT_EQ(count(740, 980, 9), 240);
    EXPECT_EQ(count(980, 1220, 12), 240);
    EXPECT_EQ(shown_per_tick.back(), 99u);
    EXPECT_TRUE(toasts.waiting().empty());
    EXPECT_EQ(toasts.timer(), 0);
}

} // namespace

} // namespace achievements_cases
