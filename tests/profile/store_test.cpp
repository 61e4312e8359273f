/*
 * Tests ProfileStore, which loads a profile file into memory, folds recorded runs into totals,
 * unlocks and best times, keeps time-trial ghosts, and saves the result either directly or through
 * a files::Writer. Load sets a notice and a read-only state from what the file holds. record_run
 * and record_time_trial change the data and mark it dirty, and save writes only dirty data through
 * a temporary file renamed into place. The ProfileFolder fixture gives each test its own temporary
 * folder and helpers to write, read and match notices. A child-process test kills a saver at many
 * points and checks that the file is whole each time.
 */
#include "profile/store.h"
#include "support/system.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <fstream>
#include <functional>
#include <limits>
#include <sstream>
#include <thread>

namespace store_cases {

using namespace quillon;
using namespace quillon::profile;

namespace {

// Largest 64-bit value, used to reach the saturation limits of ids and totals.
constexpr std::uint64_t U64_MAX = std::numeric_limits<std::uint64_t>::max();
// A fixed unlock time, so stored timestamps can be compared exactly.
constexpr std::uint64_t NOW = 1'750'000'000;

class ProfileFolder : public ::testing::Test {
protected:
    // The folder name joins the process id and a per-process counter, so parallel test processes
    // and successive tests never share a folder. Removing it first clears anything left by an
    // earlier process with the same id.
    void SetUp() override
    {
        static std::atomic<int> serial { 0 };
        folder = std::filesystem::temp_directory_path()
            / ("quillon-profile-" + std::to_string(quillon::test::process_id()) + "-" + std::to_string(serial++));
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
        path = folder / "profile.json";
    }
    // Deletes the folder and every file a test left in it.
    void TearDown() override { std::filesystem::remove_all(folder); }

    // Binary mode writes the text byte for byte, with no newline translation, so tests can check
    // raw bytes and invalid UTF-8.
    void write(std::string const& text) const { std::ofstream(path, std::ios::binary) << text; }
    // "HEAD: reason" as the store names the file in it: "HEAD: <file>: " and the reason.
    std::pair<std::string, std::string> naming_the_file(std::string const& notice) const
    {
        // Splits an expected notice at its first ": ". For example, "NEWER PROFILE VERSION - READ
        // ONLY: version 2" becomes the start "NEWER PROFILE VERSION - READ ONLY: <path>: " and the
        // reason "version 2". A notice with no ": " gives the whole text as head and an empty
        // reason.
        std::size_t const at = notice.find(": ");
        std::string const head = notice.substr(0, at);
        return { head + ": " + quillon::test::utf8(path) + ": ",
                 at == std::string::npos ? std::string() : notice.substr(at + 2) };
    }
    // Whole file as raw bytes, used to compare files exactly.
    std::string contents() const
    {
        std::ifstream in(path, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

    std::filesystem::path folder;
    std::filesystem::path path;
};

// A standard, non-practice run; record_run ignores id 0, so callers pass a real id.
profile::Run standard_run(std::uint64_t id)
{
    profile::Run run;
    run.id = id;
    run.level = 2;
    return run;
}

// --- Loading: one table of what a file may hold. ---

enum class Place { Text, Missing, TooLarge, Directory };

// Every case uses the same path, which is removed first so the previous case's file or folder
// cannot affect the next.
TEST_F(ProfileFolder, ReadingRules)
{
    // This notice has no ": ", so the check only requires some reason after the file name.
    std::string const damaged = "PROFILE DAMAGED - FILE PRESERVED";
    // Every rejected file must leave the in-memory data empty, not partly read.
    auto empty = [](Data const& d) { return d == Data {}; };
    struct Case {
        char const* name;
        Place place;
        std::string text;
        std::string notice;
        std::function<bool(Data const&)> check;
    };
    // Unknown keys, white space after the object and invalid records are accepted. Duplicate keys,
    // out-of-range or wrongly typed values, wrong array lengths, missing record fields and
    // trailing data mark the file damaged.
    Case const cases[] = {
        { "a missing file reads as an empty profile", Place::Missing, "", "", empty },
        { "an empty object reads as an empty profile of version 0", Place::Text, "{}", "", empty },
        { "unknown keys anywhere are skipped with their values", Place::Text,
          R"({"future": {"a": [1, {"b": null}]}, "version": 1, "lifetime": {"ticks": 5, "bonus": "x"},
                "last_run": {"id": 3, "mood": [true, 1.5]}})",
          "",
          [](Data const& d) { return d.version == 1 && d.lifetime.ticks == 5 && d.last_run && d.last_run->id == 3; } },
        { "white space after the object", Place::Text, "{}\n\t \r\n", "", empty },
        { "keys in any order, best rounds with nulls", Place::Text,
          R"({"best_rounds": [null, 5, null, null, null, null, 9], "next_run": 4})", "",
          [](Data const& d) {
              // best_rounds holds optionals, so a null slot reads as empty.
              return d.next_run == 4 && d.best_rounds[1] == 5u && d.best_rounds[6] == 9u && !d.best_rounds[0];
          } },
        { "a stored record that is not valid still reads", Place::Text,
          R"({"time_trials": {"1-1": {"ticks": 5, "frames": []}}})", "",
          [](Data const& d) { return d.time_trials.at("1-1").ticks == 5 && !d.time_trials.at("1-1").is_valid(); } },
        { "the same key twice", Place::Text, R"({"version": 1, "next_run": 2, "version": 1})", damaged, empty },
        { "the same achievement twice", Place::Text, R"({"unlocked": {"4": 1, "4": 2}})", damaged, empty },
        { "a level of 256", Place::Text, R"({"last_run": {"level": 256}})", damaged, empty },
        { "a round-start stock of 70000", Place::Text, R"({"last_run": {"round_start_ammo": 70000}})", damaged, empty },
        { "a run id past 64 bits", Place::Text, R"({"next_run": 18446744073709551616})", damaged, empty },
        { "a version past 32 bits", Place::Text, R"({"version": 4294967296})", damaged, empty },
        { "a negative counter", Place::Text, R"({"lifetime": {"deaths": -1}})", damaged, empty },
        { "a fractional counter", Place::Text, R"({"lifetime": {"deaths": 1.0}})", damaged, empty },
        { "a run id key that is not a number", Place::Text, R"({"credited": {"x": {}}})", damaged, empty },
        { "a value of the wrong type", Place::Text, R"({"tainted": "3"})", damaged, empty },
        { "best rounds of six", Place::Text, R"({"best_rounds": [1, 2, 3, 4, 5, 6]})", damaged, empty },
        { "best rounds of eight", Place::Text, R"({"best_rounds": [1, 2, 3, 4, 5, 6, 7, 8]})", damaged, empty },
        { "a run's best rounds of six", Place::Text,
          R"({"last_run": {"best_rounds": [null, null, null, null, null, null]}})", damaged, empty },
        { "a ghost frame of five values", Place::Text,
          R"({"time_trials": {"1-1": {"ticks": 0, "frames": [[0, 0, 0, 0, false]]}}})", damaged, empty },
        { "a ghost frame of seven values", Place::Text,
          R"({"time_trials": {"1-1": {"ticks": 0, "frames": [[0, 0, 0, 0, false, null, 1]]}}})", damaged, empty },
        { "a ghost frame as an object", Place::Text,
          R"({"time_trials": {"1-1": {"ticks": 0, "frames": [{"part": 0}]}}})", damaged, empty },
        { "a record without ticks", Place::Text, R"({"time_trials": {"1-1": {"frames": []}}})", damaged, empty },
        { "a record without frames", Place::Text, R"({"time_trials": {"1-1": {"ticks": 1}}})", damaged, empty },
        { "data after the object", Place::Text, "{} {}", damaged, empty },
        { "not JSON at all", Place::Text, "version = 1", damaged, empty },
        { "version 2", Place::Text, R"({"version": 2, "next_run": 9})", "NEWER PROFILE VERSION - READ ONLY: version 2",
          empty },
        { "a file that is too large", Place::TooLarge, "",
          "PROFILE READ ERROR: file is larger than 640 MiB; not a profile", empty },
        { "invalid UTF-8 in a string", Place::Text, "{\"completed_stages\": [\"1-\xff\"]}",
          "PROFILE READ ERROR: stream did not contain valid UTF-8", empty },
        { "invalid UTF-8 in a skipped value", Place::Text, "{\"x\": \"\xc0\x80\"}",
          "PROFILE READ ERROR: stream did not contain valid UTF-8", empty },
        { "a folder where the file should be", Place::Directory, "", "PROFILE READ ERROR: Is a directory", empty },
    };
    for (auto const& c : cases) {
        std::filesystem::remove_all(path);
        switch (c.place) {
        case Place::Text: write(c.text); break;
        case Place::Missing: break;
        // A valid "{}" is grown one byte past MAX_PROFILE_BYTES with zero bytes, so only the size
        // limit can reject it.
        case Place::TooLarge:
            write("{}");
            std::filesystem::resize_file(path, MAX_PROFILE_BYTES + 1);
            break;
        // A folder sits at the file's own path.
        case Place::Directory: std::filesystem::create_directories(path); break;
        }
        // A notice names the file between the heading the screens know and the reason, so the
        // expected text is split and the path inserted.
        auto store = ProfileStore::load(path);
        if (c.notice.empty()) {
            EXPECT_EQ(store.notice(), "") << c.name;
        } else {
            // The file is named between the words the screens know the notice by and what is wrong with it; a
            // damaged file says what the reader found.
            auto const [start, reason] = naming_the_file(c.notice);
            EXPECT_TRUE(store.notice().starts_with(start)) << c.name << ": " << store.notice();
            if (reason.empty())
                EXPECT_GT(store.notice().size(), start.size()) << c.name << ": " << store.notice();
            else
                EXPECT_EQ(store.notice(), start + reason) << c.name;
        }
        // Any notice makes the store read-only, and a clean load leaves it writable.
        EXPECT_EQ(store.read_only(), !c.notice.empty()) << c.name;
        // Each case supplies its own check of what the data must hold after loading.
        EXPECT_TRUE(c.check(store.data())) << c.name;
    }
}

TEST_F(ProfileFolder, OnlyARegularFileIsRead)
{
    // The expected notices spell the path the same way the store names it.
    std::string const file = quillon::test::utf8(path);
    std::vector<std::string> skipped;
    // The helpers return an empty string when the special file was made, or the reason it could
    // not be. Cases this system cannot build are listed and the test is skipped after the rest has
    // run.
    if (std::string const cannot = quillon::test::make_fifo(path); cannot.empty()) {
        // Opening the FIFO must not wait for a writer.
        EXPECT_EQ(ProfileStore::load(path).notice(), "PROFILE READ ERROR: " + file + ": not a regular file");
        // Frees the path for the device link.
        std::filesystem::remove(path);
    } else {
        skipped.push_back("a FIFO: " + cannot);
    }
    if (std::string const cannot = quillon::test::make_device_link(path); cannot.empty()) {
        auto store = ProfileStore::load(path);
        EXPECT_EQ(store.notice(), "PROFILE READ ERROR: " + file + ": not a regular file");
        EXPECT_TRUE(store.read_only());
    } else {
        skipped.push_back("a device: " + cannot);
    }
    // Reports every special file this system could not make.
    if (!skipped.empty())
        GTEST_SKIP() << quillon::test::joined(skipped);
}

TEST_F(ProfileFolder, KeysOfANewerBuildSurviveASave)
{
    // Unknown keys sit at the top level, inside lifetime and inside a time-trial record.
    write(R"({"version": 1, "next_run": 2, "future": {"a": [1, {"b": null}]},
              "lifetime": {"ticks": 5, "bonus": "x"}, "time_trials": {"2-1": {"ticks": 1, "frames": [], "note": 7}}})");
    {
        auto store = ProfileStore::load(path);
        ASSERT_EQ(store.notice(), "");
        // Recording run 3 changes the data and raises next_run from 2 to 3, and by the end of the
        // block the file has been rewritten.
        store.record_run(standard_run(3), NOW);
    }
    std::string const saved = contents();
    auto at = [&](std::string_view text) { return saved.find(text); };
    // Each after the known keys of its own object.
    EXPECT_LT(at("\"pickups\": 0,\n    \"bonus\": \"x\"\n  }"), at("\"practice\"")) << saved;
    EXPECT_LT(at("\"frames\": [],\n      \"note\": 7\n"), at("\"future\"")) << saved;
    EXPECT_NE(at("\"time_trials\""), std::string::npos);
    // The top-level unknown key comes last, with its value written on one line as stored.
    EXPECT_LT(at("\"time_trials\""), at("\"future\": {\"a\": [1, {\"b\": null}]}\n}")) << saved;
    auto data = read_profile(saved);
    ASSERT_TRUE(data) << data.error();
    EXPECT_EQ(data->next_run, 3u);
    // Unknown members keep each value as its JSON text, so the string x is held with its quotes.
    EXPECT_EQ(data->lifetime.unknown, (json::UnknownMembers { { "bonus", "\"x\"" } }));
    // Without such keys the file is what it always was.
    data->unknown.clear();
    data->lifetime.unknown.clear();
    data->time_trials.at("2-1").unknown.clear();
    Data plain = *data;
    EXPECT_EQ(write_profile(plain).find("future"), std::string::npos);
}

// --- The store's states. ---

TEST_F(ProfileFolder, AFirstStartWritesNothingUntilARunIsRecorded)
{
    {
        auto store = ProfileStore::load(path);
        EXPECT_EQ(store.notice(), "");
        // Save-counter ticks and a save with nothing changed must not create the file.
        for (int tick = 0; tick < 900; ++tick)
            store.tick_save_counter();
        store.save();
        EXPECT_FALSE(std::filesystem::exists(path));

        // On a new profile next_run_id hands out 1, and recording that run is what makes the save
        // write.
        profile::Run run = standard_run(store.next_run_id());
        store.record_run(run, NOW);
        store.save();
        ASSERT_TRUE(std::filesystem::exists(path));
    }
    auto back = read_profile(contents());
    ASSERT_TRUE(back);
    // A version is written even though the store loaded no file.
    EXPECT_EQ(back->version, 1u);
    EXPECT_EQ(back->next_run, 1u);
    // Only the profile and nothing beside it: the temporary file was renamed.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder), {}), 1);
}

TEST_F(ProfileFolder, AFileThatCannotBeUsedIsLeftByteForByteThroughASession)
{
    struct Case {
        char const* name;
        std::string text;
        char const* notice;
    };
    Case const cases[] = {
        { "damaged", "{\"version\": 1, \"next_run\": }", "PROFILE DAMAGED - FILE PRESERVED" },
        { "newer", "{\"version\": 2, \"next_run\": 40, \"lifetime\": {\"ticks\": 99}}",
          "NEWER PROFILE VERSION - READ ONLY: version 2" },
        { "unreadable", "{\"completed_stages\": [\"\xff\"]}",
          "PROFILE READ ERROR: stream did not contain valid UTF-8" },
    };
    // Each case loads an unusable file, plays a session over it and checks afterwards that the
    // file is untouched.
    for (auto const& c : cases) {
        write(c.text);
        {
            // A default store replaced by a loaded one, so the moved-in store must keep its notice
            // and read-only state.
            ProfileStore store;
            store = ProfileStore::load(path);
            profile::Run run = standard_run(store.next_run_id());
            // The newer file's next_run of 40 is ignored, since nothing from an unusable file is
            // used.
            EXPECT_EQ(run.id, 1u) << c.name << ": statistics start from zero";
            run.stats.ticks = 600;
            run.candidates = 1;
            // The same run recorded 600 times counts once (600 ticks, not 360,000), and candidate
            // bit 0 gives one unlock toast. The save-counter ticks and the later save still leave
            // the file alone.
            for (int tick = 0; tick < 600; ++tick) {
                store.record_run(run, NOW);
                store.tick_save_counter();
            }
            store.save();
            // Progress still grows in memory, and the unlock still shows.
            EXPECT_EQ(store.data().lifetime.ticks, 600u) << c.name;
            EXPECT_EQ(store.toasts().waiting().size(), 1u) << c.name;
            auto const [start, reason] = naming_the_file(c.notice);
            // The damaged case has no reason, so its start alone must match.
            EXPECT_TRUE(store.notice().starts_with(start + reason)) << c.name << ": " << store.notice();
        }
        // Checked after the store is destroyed, so nothing done at the end of the session may
        // write either.
        EXPECT_EQ(contents(), c.text) << c.name;
    }
}

TEST_F(ProfileFolder, AFailedSaveKeepsTheChangesAndTheNextSaveClearsTheNotice)
{
    // The folder does not exist yet, so the save must create it.
    std::filesystem::path blocked = folder / "config" / "profile.json";
    auto store = ProfileStore::load(blocked);
    // A plain file where the folder should be created.
    std::ofstream(folder / "config") << "not a folder";
    store.record_run(standard_run(3), NOW);
    store.save();
    // A failed save carries some reason after the heading, keeps the data dirty so the changes are
    // not lost, and does not make the store read-only.
    EXPECT_TRUE(store.notice().starts_with("PROFILE SAVE ERROR: ")) << store.notice();
    EXPECT_GT(store.notice().size(), std::string("PROFILE SAVE ERROR: ").size());
    EXPECT_TRUE(store.dirty());
    EXPECT_FALSE(store.read_only());

    std::filesystem::remove(folder / "config");
    // With the blocking file gone, the same store saves, clears the notice and is no longer dirty.
    store.save();
    EXPECT_EQ(store.notice(), "");
    EXPECT_FALSE(store.dirty());
    EXPECT_TRUE(std::filesystem::exists(blocked));
}

// Through a writer the save returns at once; its failure comes back later, names the file, and the next save
// tries again even when nothing changed since.
TEST_F(ProfileFolder, AFailedBackgroundSaveNamesTheFileAndIsTriedAgain)
{
    std::filesystem::path const file = folder / "profile.json";
    // The callback records each job's bytes and fails while refuse is set; otherwise it does the
    // real write.
    bool refuse = true;
    std::vector<std::string> attempts;
    files::Writer writer([&](files::WriteJob const& job) -> Result<void> {
        attempts.push_back(std::string(job.bytes.begin(), job.bytes.end()));
        if (refuse)
            return fail("Sharing violation");
        return job.write(job.path, job.bytes);
    });
    auto store = ProfileStore::load(file);
    store.set_writer(&writer);
    store.record_run(standard_run(3), NOW);
    store.save();
    // Handing the job to the writer clears dirty at once, before its outcome is known.
    EXPECT_FALSE(store.dirty());
    // An empty result from wait_idle is required before the outcomes are taken.
    ASSERT_TRUE(writer.wait_idle(files::Writer::EXIT_WAIT).empty());
    auto outcomes = writer.take_outcomes();
    ASSERT_EQ(outcomes.size(), 1u);
    // written returns false for an outcome about another file, and true for the profile's own
    // outcome, which it applies.
    EXPECT_FALSE(store.written({ .path = folder / "continue.qls", .error = "Sharing violation" }));
    EXPECT_TRUE(store.written(outcomes[0]));
    // The failure names the file and sets dirty again, so the next save retries.
    EXPECT_EQ(store.notice(), "PROFILE SAVE ERROR: " + quillon::test::utf8(file) + ": Sharing violation");
    EXPECT_TRUE(store.dirty());

    refuse = false;
    // This save runs although nothing changed since the failure, and it must send the same bytes.
    store.save();
    ASSERT_TRUE(writer.wait_idle(files::Writer::EXIT_WAIT).empty());
    for (auto const& outcome : writer.take_outcomes())
        store.written(outcome);
    EXPECT_EQ(store.notice(), "");
    EXPECT_FALSE(store.dirty());
    ASSERT_EQ(attempts.size(), 2u);
    EXPECT_EQ(attempts[1], attempts[0]) << "the same content, tried again";
    EXPECT_TRUE(std::filesystem::exists(file));
}

// NTFS allows a lone surrogate in a name, which no UTF-8 spells: saves go through a folder named so, and a
// failed one names the file as the program's other texts do (WTF-8).
TEST_F(ProfileFolder, AFolderWhoseNameIsNotUnicodeIsSavedIntoAndNamed)
{
    // The path holds a name that no UTF-8 spells. The blocked save's notice must still name it the
    // same way test::utf8 does.
    std::filesystem::path const odd = test::path_of("settings " + test::not_unicode());
    // A plain file where a folder on the way should be: the save fails on every system.
    std::ofstream(folder / "file") << "not a folder";
    auto blocked = ProfileStore::load(folder / "file" / odd / "profile.json");
    blocked.record_run(standard_run(1), NOW);
    blocked.save();
    EXPECT_TRUE(blocked.notice().starts_with("PROFILE SAVE ERROR: " + test::utf8(folder / "file" / odd / "profile.json")
                                             + ": "))
        << blocked.notice();

    std::error_code error;
    // Some systems cannot create such a name; the test then stops after the notice check.
    if (std::filesystem::create_directories(folder / odd, error); error)
        GTEST_SKIP() << "this system cannot make a folder whose name is not Unicode: " << error.message();
    auto store = ProfileStore::load(folder / odd / "profile.json");
    store.record_run(standard_run(1), NOW);
    store.save();
    EXPECT_EQ(store.notice(), "");
    EXPECT_TRUE(std::filesystem::is_regular_file(folder / odd / "profile.json"));
}

TEST_F(ProfileFolder, StoresWithoutAFolderNeverWrite)
{
    // A default-constructed store has no path: save neither writes nor sets a notice, while the
    // data still changes in memory.
    ProfileStore store;
    store.record_run(standard_run(1), NOW);
    store.save();
    EXPECT_EQ(store.notice(), "");
    EXPECT_EQ(store.data().next_run, 1u);

    auto rootless = ProfileStore::load(std::filesystem::path("profile.json"));
    rootless.record_run(standard_run(1), NOW);
    rootless.save();
    // A bare file name has no parent folder, so saving refuses with this notice.
    EXPECT_EQ(rootless.notice(), "PROFILE SAVE ERROR: profile path has no parent");
}

TEST_F(ProfileFolder, SavesOnlyWhenSomethingChanged)
{
    auto store = ProfileStore::load(path);
    profile::Run run = standard_run(store.next_run_id());
    run.stats.ticks = 10;
    store.record_run(run, NOW);
    store.save();
    // Removing the file means any later write shows up as its return.
    ASSERT_TRUE(std::filesystem::remove(path));

    // The same run again, or only the game's fight tracking moving on, changes nothing
    // the file holds: no write.
    store.record_run(run, NOW);
    run.fight.fight_state = FightTracker::TRACKING;
    run.fight.target_hits = 4;
    store.record_run(run, NOW);
    // The fight change is kept in memory but not marked dirty, because the file does not hold it.
    EXPECT_EQ(store.data().last_run->fight.target_hits, 4u);
    EXPECT_FALSE(store.dirty());
    store.save();
    EXPECT_FALSE(std::filesystem::exists(path));

    // A stored counter changing is what makes the store dirty again.
    run.stats.ticks = 11;
    store.record_run(run, NOW);
    EXPECT_TRUE(store.dirty());
    store.save();
    EXPECT_TRUE(std::filesystem::exists(path));
}

TEST_F(ProfileFolder, RunIdsCountUpAndStopAtTheLargest)
{
    // next_run_id is expected to raise the stored value by one, 2^64−2 to 2^64−1, and to stay
    // there once it is the largest. The first raise marks the store dirty and a second call
    // changes nothing.
    write(R"({"version": 1, "next_run": 18446744073709551614})");
    auto store = ProfileStore::load(path);
    EXPECT_EQ(store.next_run_id(), U64_MAX);
    EXPECT_TRUE(store.dirty());
    store.save();
    EXPECT_EQ(store.next_run_id(), U64_MAX);
    EXPECT_FALSE(store.dirty());
}

// --- Recording runs. ---

TEST(ProfileRecordRun, CountersAddOnlyTheirGrowth)
{
    ProfileStore store;
    profile::Run run = standard_run(5);
    // Same field order as the file: ticks, completions, rounds, deaths, continues, enemies,
    // shurikens, melee_hits, ninjutsu, pickups.
    run.stats = { 100, 0, 1, 2, 0, 7, 3, 4, 0, 1 };
    store.record_run(run, NOW);
    store.record_run(run, NOW);
    // Recording the same counters twice adds nothing; each run's highest values are kept in
    // credited, and lifetime gains only the difference.
    EXPECT_EQ(store.data().lifetime, run.stats);
    // next_run rises to the largest recorded id.
    EXPECT_EQ(store.data().next_run, 5u);

    run.stats.enemies += 5;
    store.record_run(run, NOW);
    // 7 enemies grew to 12, so lifetime gains 5 and reaches 12.
    EXPECT_EQ(store.data().lifetime.enemies, 12u);

    // A counter that goes down adds nothing, and growth afterwards counts from the highest seen.
    run.stats.ticks = 40;
    store.record_run(run, NOW);
    run.stats.ticks = 101;
    store.record_run(run, NOW);
    // Ticks fall to 40 (nothing added), then reach 101, only 1 above the highest seen value of
    // 100.
    EXPECT_EQ(store.data().lifetime.ticks, 101u);
    EXPECT_EQ(store.data().credited.at(5).ticks, 101u);

    // Another run adds its own counters.
    profile::Run second = standard_run(2);
    second.stats.ticks = 9;
    store.record_run(second, NOW);
    // 101 + 9 = 110, and next_run stays at 5 because 2 is lower.
    EXPECT_EQ(store.data().lifetime.ticks, 110u);
    EXPECT_EQ(store.data().next_run, 5u);
    EXPECT_EQ(store.data().last_run->id, 2u);
}

TEST_F(ProfileFolder, TotalsSaturate)
{
    // 2^64−3 deaths plus 5 would wrap, so lifetime is expected to stop at the largest value, while
    // the run's own credit is the full 5.
    write(R"({"version": 1, "lifetime": {"deaths": 18446744073709551613}})");
    auto store = ProfileStore::load(path);
    profile::Run run = standard_run(1);
    run.stats.deaths = 5;
    store.record_run(run, NOW);
    EXPECT_EQ(store.data().lifetime.deaths, U64_MAX);
    EXPECT_EQ(store.data().credited.at(1).deaths, 5u);
}

TEST(ProfileRecordRun, RunIdZeroChangesNothing)
{
    ProfileStore store;
    profile::Run run = standard_run(0);
    run.stats.ticks = 50;
    run.candidates = 1;
    // Id 0 is ignored entirely, even with counters and an unlock candidate.
    store.record_run(run, NOW);
    EXPECT_EQ(store.data(), Data {});
    EXPECT_FALSE(store.dirty());
}

TEST_F(ProfileFolder, TaintedRunsCountAsPracticeAndUnlockNothing)
{
    // Run 4 was tainted in an earlier session; run 6 is a practice attempt now.
    write(R"({"version": 1, "tainted": [4]})");
    auto store = ProfileStore::load(path);
    for (std::uint64_t id : { 4, 6 }) {
        profile::Run run = standard_run(id);
        run.practice = id == 6;
        run.stats.ticks = 30;
        run.candidates = 1 | 1ull << 24;
        run.best_rounds[0] = 1200;
        run.completed_stages = { "1-1" };
        store.record_run(run, NOW);
        // last_run still holds each run as given.
        EXPECT_EQ(*store.data().last_run, run) << id;
    }
    // Both runs' 30 ticks go to practice, 60 in all. They unlock nothing, queue no toast, complete
    // no stage and set no best round.
    EXPECT_EQ(store.data().practice.ticks, 60u);
    EXPECT_EQ(store.data().lifetime.ticks, 0u);
    EXPECT_EQ(store.data().tainted, (std::set<std::uint64_t> { 4, 6 }));
    EXPECT_TRUE(store.data().unlocked.empty());
    EXPECT_TRUE(store.toasts().waiting().empty());
    EXPECT_TRUE(store.data().completed_stages.empty());
    EXPECT_FALSE(store.data().best_rounds[0]);
}

TEST(ProfileRecordRun, ARunTaintedMidwayTakesItsCountersToPractice)
{
    // What a run added while it was standard leaves the lifetime totals when it is tainted; another run's stay.
    ProfileStore store;
    profile::Run other = standard_run(1);
    other.stats.ticks = 1000;
    store.record_run(other, NOW);
    profile::Run run = standard_run(2);
    run.stats.ticks = 5100;
    run.stats.enemies = 4;
    // While standard, run 2 adds 5,100 ticks and 4 enemies to lifetime, which then holds 6,100
    // ticks.
    store.record_run(run, NOW);
    run.practice = true;
    run.stats.ticks = 15900;
    // Turned practice, its earlier share leaves lifetime (back to 1,000 ticks, 0 enemies) and
    // practice gains all 15,900 ticks and 4 enemies.
    store.record_run(run, NOW);
    EXPECT_EQ(store.data().lifetime.ticks, 1000u);
    EXPECT_EQ(store.data().lifetime.enemies, 0u);
    EXPECT_EQ(store.data().practice.ticks, 15900u);
    EXPECT_EQ(store.data().practice.enemies, 4u);
    // Recorded again, nothing moves twice.
    store.record_run(run, NOW);
    EXPECT_EQ(store.data().practice.ticks, 15900u);

    // A run that arrives with counters earned elsewhere is tainted when credited: they are never moved or added.
    profile::Run adopted = standard_run(3);
    adopted.stats.ticks = 700;
    // Counters credited from elsewhere (700 ticks) reach neither total. Recorded as practice with
    // 760 ticks, only the growth of 60 moves, so practice holds 15,960.
    store.credit(adopted.id, adopted.stats);
    adopted.practice = true;
    adopted.stats.ticks = 760;
    store.record_run(adopted, NOW);
    EXPECT_EQ(store.data().lifetime.ticks, 1000u);
    EXPECT_EQ(store.data().practice.ticks, 15960u);
}

TEST(ProfileRecordRun, CleanRunsUnlockInAscendingOrderOnce)
{
    ProfileStore store;
    profile::Run run = standard_run(1);
    // Bits are given out of order; toasts and unlock times come out ascending: 0, 24, 32, 33.
    run.candidates = 1ull << 33 | 1ull << 0 | 1ull << 32 | 1ull << 24;
    run.best_rounds[0] = 1500;
    run.completed_stages = { "1-2", "1-1" };
    store.record_run(run, NOW);
    EXPECT_EQ(store.toasts().waiting(), (std::deque<std::uint64_t> { 0, 24, 32, 33 }));
    EXPECT_EQ(store.data().unlocked,
              (std::map<std::uint64_t, std::uint64_t> { { 0, NOW }, { 24, NOW }, { 32, NOW }, { 33, NOW } }));
    EXPECT_EQ(store.data().completed_stages, (std::set<std::string> { "1-1", "1-2" }));

    // Already unlocked keeps its time and is not queued again; only the new bit is.
    run.candidates |= 1ull << 1;
    run.best_rounds[0] = 1600; // slower: the best stays
    run.best_rounds[1] = 2000;
    // Only the new bit 1 is queued, with the new time, while bit 0 keeps its first time. A slower
    // 1,600 leaves the best 1,500, and an empty slot takes 2,000.
    store.record_run(run, NOW + 60);
    EXPECT_EQ(store.toasts().waiting(), (std::deque<std::uint64_t> { 0, 24, 32, 33, 1 }));
    EXPECT_EQ(store.data().unlocked.at(0), NOW);
    EXPECT_EQ(store.data().unlocked.at(1), NOW + 60);
    EXPECT_EQ(store.data().best_rounds[0], 1500u);
    EXPECT_EQ(store.data().best_rounds[1], 2000u);

    run.best_rounds[0] = 1400;
    // A faster 1,400 replaces the best even with an earlier time argument, so best rounds compare
    // only round times.
    store.record_run(run, NOW);
    EXPECT_EQ(store.data().best_rounds[0], 1400u);
}

// --- Time trials. ---

PracticeResult trial(std::uint64_t ticks)
{
    // ticks + 1 identical frames of the time-trial kind, marked clean, which is a valid record.
    return { std::vector<GhostFrame>(ticks + 1, GhostFrame { 1, 40, 80, 3, false, std::nullopt }), ticks,
             PracticeResult::TIME_TRIAL, true };
}

TEST_F(ProfileFolder, TimeTrialsKeepTheFastestAndTiesGoToTheStoredOne)
{
    auto store = ProfileStore::load(path);
    // A stored trial is written at once, so the file exists and the store is not dirty.
    EXPECT_TRUE(store.record_time_trial("1-1", trial(100)));
    ASSERT_TRUE(std::filesystem::exists(path));
    EXPECT_FALSE(store.dirty());

    // A tie or a slower time returns false and keeps the stored record.
    EXPECT_FALSE(store.record_time_trial("1-1", trial(100)));
    EXPECT_FALSE(store.record_time_trial("1-1", trial(101)));
    EXPECT_TRUE(store.record_time_trial("1-1", trial(99)));
    // The faster record is already in the file.
    EXPECT_EQ(read_profile(contents())->time_trials.at("1-1").ticks, 99u);

    PracticeResult unclean = trial(50);
    unclean.clean = false;
    PracticeResult other_kind = trial(50);
    other_kind.kind = 0;
    PracticeResult mismatched = trial(50);
    mismatched.ticks = 49;
    // Rejected: not clean, another kind, ticks not matching frames (49 for 51 frames), and a frame
    // with part 32. None of them may replace the 99.
    PracticeResult off_the_map = trial(50);
    off_the_map.frames[7].part = 32;
    for (auto const& rejected : { unclean, other_kind, mismatched, off_the_map })
        EXPECT_FALSE(store.record_time_trial("1-1", rejected));
    EXPECT_EQ(store.data().time_trials.at("1-1").ticks, 99u);
}

TEST_F(ProfileFolder, AnInvalidStoredRecordCountsAsAbsent)
{
    write(R"({"version": 1, "time_trials": {"2-1": {"ticks": 3, "frames": []}}})");
    auto store = ProfileStore::load(path);
    // A stored record that is not valid loses even to a far slower valid one.
    EXPECT_TRUE(store.record_time_trial("2-1", trial(5000)));
    EXPECT_EQ(store.data().time_trials.at("2-1").ticks, 5000u);
}

// --- A kill during a save. ---

// Saves for ever, each save a new run id, until it is killed.
void save_for_ever(std::string const& path, quillon::test::ChildChannel& channel)
{
    // Each loop hands out a new run id, so every save has a change to write. send tells the parent
    // one more save has finished.
    auto store = ProfileStore::load(quillon::test::path_of(path));
    while (true) {
        store.next_run_id();
        store.save();
        (void)channel.send();
    }
}

// Registers the saver under the name ChildProcess starts it by.
quillon::test::ChildEntry const SAVER("profile: saver", save_for_ever);

TEST_F(ProfileFolder, AKillDuringASaveLeavesTheOldOrTheNewFile)
{
    // The ghost each file is expected to hold after every kill.
    Record const ghost = [] {
        PracticeResult result = trial(40'000);
        return Record { result.ticks, result.frames };
    }();
    {
        // Every later save rewrites this 40,001-frame ghost, and each read after a kill must still
        // find it whole.
        auto store = ProfileStore::load(path);
        ASSERT_TRUE(store.record_time_trial("3-2", trial(40'000)));
    }
    // Counts temporary files left behind by saves a kill interrupted.
    auto cut_short = [&] {
        return std::count_if(std::filesystem::directory_iterator(folder), {},
                             [](auto const& entry) { return entry.path().string().ends_with(".json.tmp"); });
    };
    // The temporary file of a save in progress in process `child`.
    auto saving = [&](long child) {
        // A save in progress in that child shows a temporary file named "profile.<child
        // id>-…json.tmp".
        std::string const prefix = "profile." + std::to_string(child) + "-";
        return std::any_of(std::filesystem::directory_iterator(folder), {}, [&](auto const& entry) {
            std::string const name = entry.path().filename().string();
            return name.starts_with(prefix) && name.ends_with(".json.tmp");
        });
    };
    std::uint64_t last_run = 0;
    // Even rounds kill wherever the saver is; odd ones only while a save is
    // under way, with the saver stopped so that it cannot finish first. Both
    // wait on what the saver does, not on the clock, so load cannot starve them.
    int round = 0;
    // At least 8 rounds, and more until three kills have interrupted a save, giving up after 80.
    for (; round < 8 || (cut_short() < 3 && round < 80); ++round) {
        quillon::test::ChildProcess child("profile: saver", quillon::test::utf8(path));
        ASSERT_TRUE(child.started());
        // Some whole saves first (1 to 3), so that the kills come at spread-out points.
        for (int whole = 0; whole < 1 + round % 3; ++whole)
            ASSERT_TRUE(child.receive());
        // Odd rounds wait for a temporary file, pause the child, then look again. A save that
        // finished between the look and the pause is resumed and waited for anew.
        if (round % 2 == 1) {
            while (true) {
                if (!saving(child.id())) {
                    std::this_thread::sleep_for(std::chrono::microseconds(200));
                    continue;
                }
                ASSERT_TRUE(child.pause());
                if (saving(child.id()))
                    break;
                child.resume(); // it finished that save meanwhile
            }
        }
        child.kill();
        // The child must end by the kill, not exit on its own.
        ASSERT_TRUE(child.wait().killed);

        // Whatever the kill interrupted, the file must read as a whole profile.
        auto data = read_profile(contents());
        ASSERT_TRUE(data) << "round " << round << ": " << data.error();
        // next_run never falls between rounds, so each file is the old or the new one, never a
        // mixture.
        EXPECT_GE(data->next_run, last_run);
        last_run = data->next_run;
        EXPECT_EQ(data->time_trials.at("3-2"), ghost);
    }
    EXPECT_GT(last_run, 0u);
    // At least three kills must have landed inside a save.
    EXPECT_GE(cut_short(), 3) << "after " << round << " kills";
}

} // namespace

} // namespace store_cases
