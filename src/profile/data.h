#pragma once

// The player's profile as records: lifetime and practice totals, unlocked
// achievements, best round times, completed stages, the latest run and the
// best time trial of every stage with its ghost. The same records are what
// profile.json holds; their walks below fix the file's keys and order.

#include "core/result.h"
#include "json/record.h"

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace quillon::profile {

using json::Key;

constexpr std::uint32_t VERSION = 1;
constexpr std::size_t ROUNDS = 7;
// A time trial lasts at most an hour of ticks; its ghost has one more frame.
constexpr std::uint64_t MAX_TRIAL_TICKS = 216'000;
constexpr std::size_t MAX_GHOST_FRAMES = MAX_TRIAL_TICKS + 1;
constexpr std::int32_t GHOST_COORDINATE_LIMIT = 65'536;

using BestRounds = std::array<std::optional<std::uint64_t>, ROUNDS>;

// "2-1": a stage's round and substage; its part is not part of the key.
std::string stage_key(unsigned round, unsigned substage);

struct Stats {
    std::uint64_t ticks = 0;
    std::uint64_t completions = 0;
    std::uint64_t rounds = 0;
    std::uint64_t deaths = 0;
    std::uint64_t continues = 0;
    std::uint64_t enemies = 0;
    std::uint64_t shurikens = 0;
    std::uint64_t melee_hits = 0;
    std::uint64_t ninjutsu = 0;
    std::uint64_t pickups = 0;
    // Keys of a newer build, written back after the known ones.
    json::UnknownMembers unknown;

    bool operator==(Stats const&) const = default;
};

constexpr json::Shape json_shape(Stats const&) { return { "struct Stats" }; }

template <typename Io>
void walk(Io& io, Stats& s)
{
    io.field("ticks", s.ticks);
    io.field("completions", s.completions);
    io.field("rounds", s.rounds);
    io.field("deaths", s.deaths);
    io.field("continues", s.continues);
    io.field("enemies", s.enemies);
    io.field("shurikens", s.shurikens);
    io.field("melee_hits", s.melee_hits);
    io.field("ninjutsu", s.ninjutsu);
    io.field("pickups", s.pickups);
}

// The game's tracking of one mid-boss or boss fight. Lives only in memory:
// the file never holds it.
struct FightTracker {
    static constexpr std::uint8_t IDLE = 2;
    static constexpr std::uint8_t TRACKING = 0;
    static constexpr std::uint8_t MIJIN_USED = 1; // bit 0 while tracking

    Stats snapshot;             // the run's counters when the fight began
    std::uint64_t fight_id = 0; // the achievement the fight is for, 8..20
    std::uint64_t target_hits = 0;
    bool jumped = false;
    bool touched_floor = false;
    bool wrong_weapon = false;
    bool hurt = false;
    std::uint8_t fight_state = IDLE;

    bool operator==(FightTracker const&) const = default;
};

// One game from NEW GAME, a continued run or a practice attempt.
struct Run {
    std::uint64_t id = 0; // 0: never registered, never recorded
    Stats stats;
    bool practice = false; // tainted: earns no achievements
    std::uint8_t level = 0;
    std::uint64_t candidates = 0; // bit i: achievement i earned by this run
    std::uint8_t cleared = 0;     // bit r-1: round r cleared
    BestRounds best_rounds {};
    std::set<std::string> completed_stages;
    std::uint64_t round_ticks = 0;
    bool round_died = false;
    std::uint16_t round_start_ammo = 0;
    std::uint16_t initial_ammo = 0;

    // The game's tracking state; not written, empty when read.
    FightTracker fight;
    bool stage_recorded = false;
    bool fight_evaluated = false;

    bool operator==(Run const&) const = default;
    // Whether the two would be written alike (the tracking state aside).
    bool same_stored(Run const& other) const;
};

constexpr json::Shape json_shape(Run const&) { return { "struct Run" }; }

template <typename Io>
void walk(Io& io, Run& r)
{
    io.field("id", r.id);
    io.field("stats", r.stats);
    io.field("practice", r.practice);
    io.field("level", r.level);
    io.field("candidates", r.candidates);
    io.field("cleared", r.cleared);
    io.field("best_rounds", r.best_rounds);
    io.field("completed_stages", r.completed_stages);
    io.field("round_ticks", r.round_ticks);
    io.field("round_died", r.round_died);
    io.field("round_start_ammo", r.round_start_ammo);
    io.field("initial_ammo", r.initial_ammo);
}

// One tick of a time-trial ghost.
struct GhostFrame {
    std::uint8_t part = 0; // section of the stage, 0..31
    std::int32_t x = 0;    // whole pixels
    std::int32_t y = 0;
    std::uint16_t frame = 0; // player animation frame, 0..255
    bool mirrored = false;
    std::optional<std::uint16_t> mount; // the mount's sprite frame while riding, 0..255

    bool operator==(GhostFrame const&) const = default;
};

constexpr json::Shape json_shape(GhostFrame const&) { return { "tuple struct GhostFrame", json::Layout::Tuple }; }

template <typename Io>
void walk(Io& io, GhostFrame& f)
{
    io.field("part", f.part);
    io.field("x", f.x);
    io.field("y", f.y);
    io.field("frame", f.frame);
    io.field("mirrored", f.mirrored);
    io.field("mount", f.mount);
}

// The best time trial of one stage.
struct Record {
    std::uint64_t ticks = 0;
    std::vector<GhostFrame> frames;
    json::UnknownMembers unknown;

    bool operator==(Record const&) const = default;
    // Whether it may be shown, raced or kept against a new time. Records are
    // not checked when read: an invalid one counts as absent where it is used.
    bool is_valid() const;
};

// The same rule over a ghost not yet stored.
bool valid_record(std::uint64_t ticks, std::span<GhostFrame const> frames);

constexpr json::Shape json_shape(Record const&) { return { "struct Record" }; }

template <typename Io>
void walk(Io& io, Record& r)
{
    io.field("ticks", r.ticks, Key::Required);
    io.field("frames", r.frames, Key::Required);
}

struct Data {
    std::uint32_t version = 0;
    std::uint64_t next_run = 0;                      // highest run id handed out so far
    Stats lifetime;                                  // untainted runs
    Stats practice;                                  // tainted runs
    std::map<std::uint64_t, std::uint64_t> unlocked; // achievement -> unlock time, seconds since 1970
    std::map<std::uint64_t, Stats> credited;         // run id -> counters already added
    std::set<std::uint64_t> tainted;
    BestRounds best_rounds {};
    std::set<std::string> completed_stages;
    std::optional<Run> last_run;
    std::map<std::string, Record> time_trials; // stage key -> best record
    // Keys of a newer build of the same version, written back after the known ones.
    json::UnknownMembers unknown;

    bool operator==(Data const&) const = default;
};

constexpr json::Shape json_shape(Data const&) { return { "struct Data" }; }

template <typename Io>
void walk(Io& io, Data& d)
{
    io.field("version", d.version);
    io.field("next_run", d.next_run);
    io.field("lifetime", d.lifetime);
    io.field("practice", d.practice);
    io.field("unlocked", d.unlocked);
    io.field("credited", d.credited);
    io.field("tainted", d.tainted);
    io.field("best_rounds", d.best_rounds);
    io.field("completed_stages", d.completed_stages);
    io.field("last_run", d.last_run);
    io.field("time_trials", d.time_trials);
}

// Whether the practice menu offers the substage: it was completed in a
// normal game, or the round's clear is unlocked.
bool practice_allowed(Data const& data, unsigned round, unsigned substage);

// profile.json text -> Data, or the reader's message (the file is damaged).
Result<Data> read_profile(std::string_view text);
// Data -> profile.json text, exactly as the program writes it.
std::string write_profile(Data const& data);

} // namespace quillon::profile
