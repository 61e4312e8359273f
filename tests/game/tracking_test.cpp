/*
 * Checks the run-record bookkeeping that Game keeps alongside play. This covers which boss fights
 * are tracked and how they are judged, hit counting, the candidate bits set each tick, at stage
 * end and in secret areas, and the run's tick counters. Each test copies a fixture game, writes
 * the inputs of one step through inside(), calls that step directly instead of a whole tick, and
 * checks session().run. Candidates form a 64-bit mask. A judged fight may earn the bit numbered by
 * its fight_id, so the ids chosen by start_fight are also bit positions.
 */
#include "game/game.h"

#include "support.h"

#include <gtest/gtest.h>

namespace quillon::game {
namespace {

using namespace test;
using profile::FightTracker;

// Builds the single-bit candidate mask for index n. n must be below 64, or the shift is undefined.
constexpr std::uint64_t bit(unsigned n) { return std::uint64_t { 1 } << n; }

// A game at `stage` whose first slot is an instance of `type`.
Game with_instance(StageId stage, std::uint16_t type, std::uint8_t state, std::uint16_t health)
{
    Game game = loaded(stage);
    inside(game).combat().objects().spawn_records.resize(1);
    inside(game).combat().objects().spawn_records[0].type = type;
    inside(game).combat().objects().slots.assign(1, enemies::EnemySlot {});
    inside(game).combat().objects().slots[0].spawn_index = 0;
    inside(game).combat().objects().slots[0].state = state;
    inside(game).combat().objects().slots[0].health = health;
    return game;
}

// In these cases, a living 0xB8 on 1-1 in state 2 is tracked as fight 8. On 1-2, at zero health,
// or in state 7 the fight state is expected to stay 2. Round 3's 0xC0 waits until its timer
// reaches 8 and is then fight 10. Type 256 is fight 14 on 1-3 and fight 20 on 7-3. The ids run 7
// plus the round for mid-bosses and 13 plus the round for bosses.
TEST(GameTracking, FightsStartOnABossOrTheRoundsMidBoss)
{
    struct Case {
        char const* name;
        StageId stage;
        std::uint16_t type;
        std::uint8_t state;
        std::uint16_t health;
        std::uint16_t timer;
        std::uint8_t fight_state;
        std::uint64_t fight_id;
    };
    for (Case const& c : {
             Case { "round 1 mid-boss", { 1, 1, 0 }, 0xB8, 2, 5, 0, 0, 8 },
             Case { "not on substage 2", { 1, 2, 0 }, 0xB8, 2, 5, 0, 2, 0 },
             Case { "a mid-boss without health", { 1, 1, 0 }, 0xB8, 2, 0, 0, 2, 0 },
             Case { "a defeated mid-boss", { 1, 1, 0 }, 0xB8, 7, 5, 0, 2, 0 },
             Case { "round 3's waits for its timer", { 3, 1, 0 }, 0xC0, 2, 5, 7, 2, 0 },
             Case { "round 3's with its timer at 8", { 3, 1, 0 }, 0xC0, 2, 5, 8, 0, 10 },
             Case { "the boss", { 1, 3, 1 }, 256, 2, 5, 0, 0, 14 },
             Case { "round 7's boss", { 7, 3, 0 }, 256, 2, 5, 0, 0, 20 },
         }) {
        Game game = with_instance(c.stage, c.type, c.state, c.health);
        inside(game).combat().objects().slots[0].timer = c.timer;
        // The death count is set beforehand so the test can check that starting a fight copies it
        // into the fight's snapshot.
        inside(game).session().run.stats.deaths = 3;
        inside(game).start_fight();
        EXPECT_EQ(game.session().run.fight.fight_state, c.fight_state) << c.name;
        if (c.fight_state == FightTracker::TRACKING) {
            EXPECT_EQ(game.session().run.fight.fight_id, c.fight_id) << c.name;
            EXPECT_EQ(game.session().run.fight.snapshot.deaths, 3u) << c.name;
        }
    }
}

// track_fight leaves a fight's state alone until the finish request. After it, the fight becomes
// idle, is marked evaluated, and earns bit fight_id only if that fight's rule held. In these
// cases: round 1's mid-boss fails if the player jumped, and round 2's allows stars but not magic.
// Round 3's fails on floor contact, and round 4's needs a target hit, failing in state 1. Round
// 5's fails with the wrong weapon. The round 1 boss fails with stars, while round 7's allows them
// but fails after a death.
TEST(GameTracking, FightJudgement)
{
    struct Case {
        char const* name;
        std::uint64_t id;
        std::uint64_t stars, magic, deaths;
        bool hurt, jumped, touched_floor, wrong_weapon;
        std::uint8_t state;
        std::uint64_t target_hits;
        bool earned;
    };
    for (Case const& c : {
             Case { "round 1 mid-boss clean", 8, 0, 0, 0, false, false, false, false, 0, 0, true },
             Case { "round 1 mid-boss jumped", 8, 0, 0, 0, false, true, false, false, 0, 0, false },
             Case { "round 2 mid-boss with stars", 9, 5, 0, 0, false, true, true, false, 0, 0, true },
             Case { "round 2 mid-boss with magic", 9, 0, 1, 0, false, false, false, false, 0, 0, false },
             Case { "round 3 mid-boss touched the floor", 10, 0, 0, 0, false, false, true, false, 0, 0, false },
             Case { "round 4 mid-boss, hurt, one hit", 11, 0, 1, 0, true, false, false, false, 0, 1, true },
             Case { "round 4 mid-boss with Mijin", 11, 0, 1, 0, false, false, false, false, 1, 1, false },
             Case { "round 4 mid-boss, no hit", 11, 0, 0, 0, false, false, false, false, 0, 0, false },
             Case { "round 5 mid-boss, wrong weapon", 12, 0, 0, 0, false, false, false, true, 0, 3, false },
             Case { "round 5 mid-boss, right weapon", 12, 0, 0, 0, false, false, false, false, 0, 3, true },
             Case { "round 1 boss with stars", 14, 1, 0, 0, false, false, false, false, 0, 0, false },
             Case { "round 7 boss with stars", 20, 1, 0, 0, false, false, false, false, 0, 0, true },
             Case { "round 7 boss after a death", 20, 0, 0, 1, false, false, false, false, 0, 0, false },
         }) {
        Game game = loaded({ 1, 1, 0 });
        inside(game).session().run.fight.fight_id = c.id;
        inside(game).session().run.fight.fight_state = c.state;
        inside(game).session().run.fight.hurt = c.hurt;
        inside(game).session().run.fight.jumped = c.jumped;
        inside(game).session().run.fight.touched_floor = c.touched_floor;
        inside(game).session().run.fight.wrong_weapon = c.wrong_weapon;
        inside(game).session().run.fight.target_hits = c.target_hits;
        inside(game).session().run.stats.shurikens = c.stars;
        inside(game).session().run.stats.ninjutsu = c.magic;
        inside(game).session().run.stats.deaths = c.deaths;
        inside(game).player().on_ground = 0;
        inside(game).track_fight();
        EXPECT_EQ(game.session().run.fight.fight_state, c.state) << c.name << ": a fight runs until the stage ends";
        inside(game).requests() |= REQUEST_STAGE_FINISHED;
        inside(game).track_fight();
        EXPECT_EQ(game.session().run.fight.fight_state, FightTracker::IDLE) << c.name;
        EXPECT_TRUE(game.session().run.fight_evaluated) << c.name;
        EXPECT_EQ((game.session().run.candidates & bit(c.id)) != 0, c.earned) << c.name;
    }
}

TEST(GameTracking, HitsCountAndMarkTheFight)
{
    Game game = loaded({ 1, 1, 0 });
    inside(game).session().run.fight.fight_state = FightTracker::TRACKING;
    inside(game).session().run.fight.fight_id = 12;
    // Three of these four entries are expected to count as enemies and two as melee hits. With
    // fight 12 tracked, three are expected to count as target hits, and the mix is expected to
    // mark a wrong weapon.
    std::vector<section_combat::HitEntry> const hits { { 0x10, 2, 1 }, { 0x10, 0, 0 }, { 0x44, 3, 1 }, { 0x10, 4, 1 } };
    inside(game).count_hits(hits);
    EXPECT_EQ(game.session().run.stats.enemies, 3u);
    EXPECT_EQ(game.session().run.stats.melee_hits, 2u);
    EXPECT_EQ(game.session().run.fight.target_hits, 3u);
    EXPECT_TRUE(game.session().run.fight.wrong_weapon);
}

TEST(GameTracking, CandidatesOfEveryTick)
{
    struct Case {
        char const* name;
        std::uint8_t level;
        std::uint16_t initial, shurikens;
        std::uint8_t lives;
        std::uint32_t score;
        std::uint64_t candidates;
    };
    // With an initial stock of 20, bits 21 to 23 need 100, 200 and 300 more shurikens, so 119
    // earns nothing and 320 earns all three. The thresholds saturate: starting at 0xFFF0, each
    // initial-plus-step sum is capped at 0xFFFF, so holding 0xFFFF earns all three. Level 3 with 9
    // lives earns bit 35. Scores of 150000 and 300000 earn bits 36 to 37 and 36 to 38, but not on
    // level 1.
    for (Case const& c : {
             Case { "nothing", 0, 20, 119, 3, 49999, 0 },
             Case { "100 more shurikens", 0, 20, 120, 3, 0, bit(21) },
             Case { "300 more", 0, 20, 320, 3, 0, bit(21) | bit(22) | bit(23) },
             Case { "the sums saturate", 0, 0xFFF0, 0xFFFF, 3, 0, bit(21) | bit(22) | bit(23) },
             Case { "level 3 with 9 lives", 3, 20, 0, 9, 0, bit(35) },
             Case { "150000 points", 2, 20, 0, 3, 150000, bit(36) | bit(37) },
             Case { "300000 points", 0, 20, 0, 3, 300000, bit(36) | bit(37) | bit(38) },
             Case { "no score bits on level 1", 1, 20, 0, 3, 300000, 0 },
         }) {
        Game game = loaded({ 1, 1, 0 });
        inside(game).session().run.level = c.level;
        inside(game).session().run.initial_ammo = c.initial;
        inside(game).combat().run().shurikens = c.shurikens;
        inside(game).combat().run().lives = c.lives;
        inside(game).combat().run().score = c.score;
        inside(game).test_candidates();
        EXPECT_EQ(game.session().run.candidates, c.candidates) << c.name;
    }
}

// Before the finish request, record_stage_result changes nothing. Calling it twice afterwards
// records the stage only once. On 1-1, which is not a round's last substage, only the stage name
// is recorded. A clean round 1 sets cleared bit 0x01 and candidates 0, 24 and 32 to 34, and stores
// the round's 777 ticks as its best. Round 2 with a throw and damage gets only bits 1 and 25. A
// death with magic and 9 starting shurikens keeps bits 0 and 32.
TEST(GameTracking, StageResultsAndRoundClears)
{
    struct Case {
        char const* name;
        StageId stage;
        bool threw, died, magic, damaged;
        std::uint8_t health, max_health;
        std::uint16_t start_ammo;
        std::uint8_t cleared;
        std::uint64_t candidates;
        std::uint64_t rounds;
    };
    for (Case const& c : {
             Case { "not the round's last substage", { 1, 1, 0 }, false, false, false, false, 8, 8, 20, 0, 0, 0 },
             Case { "a clean round 1",
                    { 1, 3, 0 },
                    false,
                    false,
                    false,
                    false,
                    8,
                    8,
                    20,
                    0x01,
                    bit(0) | bit(24) | bit(32) | bit(33) | bit(34),
                    1 },
             Case { "round 2 with a throw and damage",
                    { 2, 3, 0 },
                    true,
                    false,
                    false,
                    true,
                    4,
                    8,
                    20,
                    0x02,
                    bit(1) | bit(25),
                    1 },
             Case {
                 "few shurikens and magic", { 1, 3, 0 }, false, true, true, false, 8, 8, 9, 0x01, bit(0) | bit(32), 1 },
         }) {
        Game game = loaded(c.stage);
        inside(game).session().round.threw = c.threw;
        inside(game).session().run.round_died = c.died;
        inside(game).session().round.used_ninjutsu = c.magic;
        inside(game).session().round.damaged = c.damaged;
        inside(game).combat().run().health = c.health;
        inside(game).combat().run().max_health = c.max_health;
        inside(game).session().run.round_start_ammo = c.start_ammo;
        inside(game).session().run.round_ticks = 777;
        inside(game).record_stage_result();
        EXPECT_TRUE(game.session().run.completed_stages.empty()) << c.name << ": nothing before the stage ends";
        inside(game).requests() |= REQUEST_STAGE_FINISHED;
        inside(game).record_stage_result();
        inside(game).record_stage_result();
        SCOPED_TRACE(c.name);
        EXPECT_EQ(game.session().run.completed_stages,
                  (std::set<std::string> { fmt::format("{}-{}", c.stage.round, c.stage.substage) }));
        EXPECT_EQ(game.session().run.cleared, c.cleared);
        EXPECT_EQ(game.session().run.candidates, c.candidates);
        EXPECT_EQ(game.session().run.stats.rounds, c.rounds);
        if (c.rounds) {
            EXPECT_EQ(game.session().run.best_rounds[c.stage.round - 1], 777u);
        }
    }
}

// Finishing 7-3 counts one completion and is expected to set bit 6 every time. Bits 7 and 31 are
// added only at level 3 with no continues, no ninjutsu and rounds 1 to 6 already cleared (0x3F). A
// continue with ninjutsu, or missing round 1 (0x3E), loses them. The throw, ninjutsu and zero
// health are set so that no other stage bits appear.
TEST(GameTracking, ClearingTheLastRound)
{
    struct Case {
        std::uint8_t level;
        std::uint64_t continues, ninjutsu;
        std::uint8_t cleared_before;
        std::uint64_t extra;
    };
    for (Case const& c :
         { Case { 3, 0, 0, 0x3F, bit(7) | bit(31) }, Case { 3, 1, 1, 0x3F, 0 }, Case { 3, 0, 0, 0x3E, 0 } }) {
        Game game = loaded({ 7, 3, 0 });
        inside(game).session().round.threw = inside(game).session().round.used_ninjutsu = true;
        inside(game).combat().run().health = 0;
        inside(game).session().run.level = c.level;
        inside(game).session().run.stats.continues = c.continues;
        inside(game).session().run.stats.ninjutsu = c.ninjutsu;
        inside(game).session().run.cleared = c.cleared_before;
        inside(game).requests() |= REQUEST_STAGE_FINISHED;
        inside(game).record_stage_result();
        EXPECT_EQ(game.session().run.stats.completions, 1u);
        EXPECT_EQ(game.session().run.candidates, bit(6) | c.extra);
    }
}

// Positions are stored times 256. Filling the low byte with 0xFF puts the player at the last
// sub-pixel of each pixel, so pixel 943 is still inside the area and 944 is outside. Within 1-2
// part 0, both corners earn bit 39. The wrong part, dying or zero health earn nothing.
TEST(GameTracking, SecretAreas)
{
    struct Case {
        char const* name;
        StageId stage;
        std::int32_t x, y;
        bool dying;
        std::uint8_t health;
        std::uint64_t candidates;
    };
    for (Case const& c : {
             Case { "1-2 part 0, a corner", { 1, 2, 0 }, 800, 96, false, 8, bit(39) },
             Case { "1-2 part 0, the far corner", { 1, 2, 0 }, 943, 192, false, 8, bit(39) },
             Case { "one pixel out", { 1, 2, 0 }, 944, 192, false, 8, 0 },
             Case { "the wrong part", { 1, 2, 1 }, 800, 96, false, 8, 0 },
             Case { "dying", { 1, 2, 0 }, 800, 96, true, 8, 0 },
             Case { "no health", { 1, 2, 0 }, 800, 96, false, 0, 0 },
         }) {
        Game game = loaded(c.stage);
        inside(game).player().x = c.x * 256 + 0xFF;
        inside(game).player().y = c.y * 256;
        inside(game).death().active = c.dying;
        inside(game).combat().run().health = c.health;
        inside(game).find_secret_areas();
        EXPECT_EQ(game.session().run.candidates, c.candidates) << c.name;
    }
}

// Each count advances both the run and round tick counters. The run is not marked practice at
// first. It becomes practice once the options' level no longer matches the run it was counted for.
TEST(GameTracking, RunCounters)
{
    Game game = loaded({ 1, 1, 0 });
    inside(game).count_run_ticks();
    EXPECT_EQ(game.session().run.stats.ticks, 1u);
    EXPECT_EQ(game.session().run.round_ticks, 1u);
    EXPECT_FALSE(game.session().run.practice);
    inside(game).session().options.level = 2; // changed since the run began
    inside(game).count_run_ticks();
    EXPECT_TRUE(game.session().run.practice);
}

} // namespace
} // namespace quillon::game
