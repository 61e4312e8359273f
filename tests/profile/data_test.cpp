/*
 * Checks the profile file format: write_profile turns a Data value into indented JSON text, and
 * read_profile parses such text back into a Data, or fails with an error string. A fully filled
 * golden profile must match fixed text byte for byte and read back equal. An empty profile must
 * still write every key. Extreme values and a long ghost must survive a write-then-read round
 * trip. Reading must leave in-game tracking state at its defaults, and Record::is_valid is checked
 * against boundary cases. The tests share only the builder functions, so they run in any order.
 */
#include "profile/data.h"

#include <gtest/gtest.h>

#include <limits>

namespace data_cases {

using namespace quillon;
using namespace quillon::profile;

namespace {

// The ten counters in the order the golden text lists them: ticks, completions, rounds, deaths,
// continues, enemies, shurikens, melee_hits, ninjutsu and pickups.
Stats some_stats() { return { 3600, 0, 1, 2, 0, 40, 55, 12, 1, 3 }; }

// A profile with something in every field; the ghost is two frames, one riding.
Data golden_profile()
{
    Data data;
    data.version = 1;
    data.next_run = 7;
    data.lifetime = some_stats();
    data.practice.ticks = 120;
    // Unlocks, taint ids and completed stages are given out of order on purpose. The golden text
    // has them ascending (0 before 24, 3 before 5, "1-1" before "1-2"), so the written order comes
    // from the sorted containers, not from the order of insertion.
    data.unlocked = { { 24, 1700000001 }, { 0, 1700000000 } };
    data.credited = { { 7, some_stats() } };
    data.tainted = { 5, 3 };
    data.best_rounds[0] = 3000;
    data.completed_stages = { "1-2", "1-1" };
    profile::Run run;
    run.id = 7;
    run.stats = some_stats();
    run.level = 2;
    // Bits 0 and 24, which the text spells as 1 + 16777216 = 16777217.
    run.candidates = 1 | 1 << 24;
    run.cleared = 1;
    run.best_rounds[0] = 3000;
    run.completed_stages = { "1-1", "1-2" };
    run.round_ticks = 12;
    run.round_start_ammo = 20;
    run.initial_ammo = 20;
    data.last_run = run;
    // Each frame is written as a six-element array in the field order part, x, y, frame, mirrored,
    // mount, with null for no mount. One tick needs two frames, and the second frame carries both
    // the mirrored flag and a mount.
    data.time_trials["1-1"] = { 1, { { 0, 100, -16, 3, false, std::nullopt }, { 1, 104, -16, 4, true, 17 } } };
    return data;
}

// The exact writer output: two-space indents and a fixed key order. best_rounds always has seven
// slots, with null where no time exists. last_run writes practice and round_died even when false.
// The raw string closes right after the final brace.
constexpr char const* GOLDEN_TEXT = R"({
  "version": 1,
  "next_run": 7,
  "lifetime": {
    "ticks": 3600,
    "completions": 0,
    "rounds": 1,
    "deaths": 2,
    "continues": 0,
    "enemies": 40,
    "shurikens": 55,
    "melee_hits": 12,
    "ninjutsu": 1,
    "pickups": 3
  },
  "practice": {
    "ticks": 120,
    "completions": 0,
    "rounds": 0,
    "deaths": 0,
    "continues": 0,
    "enemies": 0,
    "shurikens": 0,
    "melee_hits": 0,
    "ninjutsu": 0,
    "pickups": 0
  },
  "unlocked": {
    "0": 1700000000,
    "24": 1700000001
  },
  "credited": {
    "7": {
      "ticks": 3600,
      "completions": 0,
      "rounds": 1,
      "deaths": 2,
      "continues": 0,
      "enemies": 40,
      "shurikens": 55,
      "melee_hits": 12,
      "ninjutsu": 1,
      "pickups": 3
    }
  },
  "tainted": [
    3,
    5
  ],
  "best_rounds": [
    3000,
    null,
    null,
    null,
    null,
    null,
    null
  ],
  "completed_stages": [
    "1-1",
    "1-2"
  ],
  "last_run": {
    "id": 7,
    "stats": {
      "ticks": 3600,
      "completions": 0,
      "rounds": 1,
      "deaths": 2,
      "continues": 0,
      "enemies": 40,
      "shurikens": 55,
      "melee_hits": 12,
      "ninjutsu": 1,
      "pickups": 3
    },
    "practice": false,
    "level": 2,
    "candidates": 16777217,
    "cleared": 1,
    "best_rounds": [
      3000,
      null,
      null,
      null,
      null,
      null,
      null
    ],
    "completed_stages": [
      "1-1",
      "1-2"
    ],
    "round_ticks": 12,
    "round_died": false,
    "round_start_ammo": 20,
    "initial_ammo": 20
  },
  "time_trials": {
    "1-1": {
      "ticks": 1,
      "frames": [
        [
          0,
          100,
          -16,
          3,
          false,
          null
        ],
        [
          1,
          104,
          -16,
          4,
          true,
          17
        ]
      ]
    }
  }
})";

TEST(ProfileFile, WriterBytesForAGoldenProfile)
{
    // The writer must match the text, and the reader must turn that same text into an equal
    // profile, so both directions agree on one format.
    EXPECT_EQ(write_profile(golden_profile()), GOLDEN_TEXT);
    auto back = read_profile(GOLDEN_TEXT);
    // ASSERT stops the test before a failed result is dereferenced, and error() shows what the
    // reader found.
    ASSERT_TRUE(back) << back.error();
    EXPECT_EQ(*back, golden_profile());
}

TEST(ProfileFile, EmptyProfileWritesEveryKey)
{
    // A default Data has no entries anywhere, yet the maps still write as {}, the sets as [], and
    // the missing last run as null.
    std::string text = write_profile(Data {});
    EXPECT_NE(text.find("\"unlocked\": {},\n  \"credited\": {},\n  \"tainted\": [],"), std::string::npos) << text;
    EXPECT_NE(text.find("\"completed_stages\": [],\n  \"last_run\": null,\n  \"time_trials\": {}\n}"),
              std::string::npos)
        << text;
}

// A ten-minute ride through a stage: walking, jumping, a stretch on a mount,
// parts changing, coordinates at the extremes a record allows.
Record realistic_ghost()
{
    Record record;
    // A record holds one frame more than its tick count, so 36,001 frames cover 36,000 ticks.
    constexpr std::size_t FRAMES = 36'001;
    record.frames.reserve(FRAMES);
    for (std::size_t t = 0; t < FRAMES; ++t) {
        GhostFrame f;
        // Part climbs from 0 to 31, since 36,000 × 32 / 36,001 rounds down to 31, which stays
        // under the 32 that is_valid rejects.
        f.part = static_cast<std::uint8_t>(t * 32 / FRAMES);
        // x starts at -65,533 and climbs in steps of 9 to -2,542 (6,999 × 9 − 65,533), then
        // restarts every 7,000 ticks.
        f.x = static_cast<std::int32_t>(t % 7000) * 9 - 65'536 + 3;
        // A jump every 90 ticks: (t % 90) × (90 − t % 90) / 20 peaks at 2,025 / 20 = 101 at the
        // midpoint, so y falls from 200 to 99 and back.
        f.y = 200 - static_cast<std::int32_t>((t % 90) * (90 - t % 90) / 20);
        // Animation frame changes every 6 ticks and wraps within 0..255.
        f.frame = static_cast<std::uint16_t>(t / 6 % 256);
        // Facing flips every 600 ticks.
        f.mirrored = (t / 600) % 2 == 1;
        // Only ticks 12,001 to 19,999 ride, with a mount frame in 0..255; every other frame keeps
        // no mount.
        if (t > 12'000 && t < 20'000)
            f.mount = static_cast<std::uint16_t>(t / 4 % 256);
        record.frames.push_back(f);
    }
    // The final frame reaches the largest x that is_valid accepts.
    record.frames.back().x = 65'536;
    // Ticks equal frames minus one, the rule is_valid checks.
    record.ticks = FRAMES - 1;
    return record;
}

TEST(ProfileFile, RoundTripWithEveryFieldAndARealisticGhost)
{
    Data data = golden_profile();
    // Full 64-bit values must pass through the JSON number text without rounding.
    data.next_run = std::numeric_limits<std::uint64_t>::max();
    data.lifetime.enemies = std::numeric_limits<std::uint64_t>::max();
    data.unlocked[48] = 0;
    data.tainted.insert(std::numeric_limits<std::uint64_t>::max());
    data.best_rounds[6] = 216'000;
    data.last_run->practice = true;
    // 255 is the largest level, and 65,535 the largest round-start stock, that the store test's
    // reader still accepts.
    data.last_run->level = 255;
    data.last_run->round_died = true;
    data.last_run->round_start_ammo = 65'535;
    data.last_run->candidates = std::numeric_limits<std::uint64_t>::max();
    data.time_trials["7-3"] = realistic_ghost();
    // The ghost must itself be valid, so the round trip covers a record the game would store.
    ASSERT_TRUE(data.time_trials["7-3"].is_valid());
    // A stage key with a quote and a non-ASCII letter still travels intact.
    data.time_trials["2-\"\u00e9"] = { 9, {} };

    auto back = read_profile(write_profile(data));
    ASSERT_TRUE(back) << back.error();
    EXPECT_EQ(*back, data);
}

TEST(ProfileFile, ReadingLeavesTheGameTrackingStateEmpty)
{
    Data data = golden_profile();
    // Fight tracking and stage_recorded are never written, so after reading they fall back to
    // their defaults.
    data.last_run->fight.fight_state = FightTracker::TRACKING;
    data.last_run->fight.fight_id = 14;
    data.last_run->stage_recorded = true;
    auto back = read_profile(write_profile(data));
    ASSERT_TRUE(back);
    EXPECT_EQ(back->last_run->fight, FightTracker {});
    EXPECT_FALSE(back->last_run->stage_recorded);
    // same_stored compares only the fields the file holds, so it still matches the run as it was
    // before writing.
    EXPECT_TRUE(back->last_run->same_stored(*data.last_run));
}

TEST(ProfileFile, RecordValidity)
{
    // n copies of one frame.
    auto frames = [](std::size_t n, GhostFrame f = {}) { return std::vector<GhostFrame>(n, f); };
    // Builds a valid three-frame, two-tick record in which only the middle frame differs, so that
    // field alone decides validity.
    auto with = [&](auto change) {
        GhostFrame f;
        change(f);
        return Record { 2, { GhostFrame {}, f, GhostFrame {} } };
    };
    struct Case {
        char const* name;
        Record record;
        bool valid;
    };
    // The rules these rows pin down: ticks must be frames minus one, with at least one tick and at
    // most 216,000. Coordinates stay within ±65,536, part stays below 32, and animation and mount
    // frames stay below 256. A tick count whose successor would wrap to zero frames is still
    // rejected.
    Case const cases[] = {
        { "3 frames, 2 ticks", { 2, frames(3) }, true },
        { "3 frames, 3 ticks", { 3, frames(3) }, false },
        { "1 frame, 0 ticks", { 0, frames(1) }, false },
        { "no frames with the largest tick count", { std::numeric_limits<std::uint64_t>::max(), {} }, false },
        { "a full hour", { 216'000, frames(216'001) }, true },
        { "past an hour", { 216'001, frames(216'002) }, false },
        { "x at 65536", with([](GhostFrame& f) { f.x = 65'536; }), true },
        { "x at 65537", with([](GhostFrame& f) { f.x = 65'537; }), false },
        { "x at -65536", with([](GhostFrame& f) { f.x = -65'536; }), true },
        { "y at -65537", with([](GhostFrame& f) { f.y = -65'537; }), false },
        { "part 31", with([](GhostFrame& f) { f.part = 31; }), true },
        { "part 32", with([](GhostFrame& f) { f.part = 32; }), false },
        { "animation frame 255", with([](GhostFrame& f) { f.frame = 255; }), true },
        { "animation frame 256", with([](GhostFrame& f) { f.frame = 256; }), false },
        { "mount frame 255", with([](GhostFrame& f) { f.mount = 255; }), true },
        { "mount frame 256", with([](GhostFrame& f) { f.mount = 256; }), false },
    };
    // Each case names itself when it fails.
    for (auto const& c : cases)
        EXPECT_EQ(c.record.is_valid(), c.valid) << c.name;
}

} // namespace

} // namespace data_cases
