// The dev tools over the fixture's games and a real host: speed and pause,
// cheats and the taint they leave, slot files, warps and the other tools.

#include "support.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <fstream>
#include <mutex>
#include "support/system.h"

namespace quillon::devtools_replay {
namespace {

using namespace test;
using namespace quillon::devtools;

// Each case feeds scale_ticks a series of real tick counts and expects the run ticks it returns;
// speed is an index, where 0 is quarter speed, 1 half, 2 normal and 5 eight times.
TEST(ScaleTicks, speeds_pause_and_steps)
{
    struct Case {
        char const* name;
        std::size_t speed;
        bool paused;
        std::uint64_t steps;
        std::vector<std::uint64_t> real;
        std::vector<std::uint64_t> run;
    };
    // Quarter speed returns 0 three times, then 1 as the quarters add up; half speed turns 1, 2, 1
    // into 0, 1, 1 (0.5, then 1.5 gives 1 and keeps 0.5, then 1.0 gives 1); eight times turns 1
    // and 2 into 8 and 16; paused, the 3 pending steps come out on the first call whatever the
    // real count, then 0.
    Case const cases[] {
        { "quarter speed", 0, false, 0, { 1, 1, 1, 1 }, { 0, 0, 0, 1 } },
        { "half speed carries", 1, false, 0, { 1, 2, 1 }, { 0, 1, 1 } },
        { "normal", 2, false, 0, { 1, 3 }, { 1, 3 } },
        { "eight times", 5, false, 0, { 1, 2 }, { 8, 16 } },
        { "paused runs the steps once", 2, true, 3, { 5, 5 }, { 3, 0 } },
    };
    for (auto const& c : cases) {
        // Fresh tools for each case, so no carry or pending step passes from one case to the next.
        DevTools tools(*fixture_rom(), bare_kit());
        tools.speed = c.speed;
        tools.set_paused(c.paused);
        tools.pending_steps = c.steps;
        std::vector<std::uint64_t> run;
        for (auto r : c.real)
            run.push_back(tools.scale_ticks(r));
        EXPECT_EQ(run, c.run) << c.name;
    }
}

TEST(ScaleTicks, pausing_clears_the_carry_and_unpausing_drops_steps)
{
    DevTools tools(*fixture_rom(), bare_kit());
    tools.speed = 0;
    EXPECT_EQ(tools.scale_ticks(3), 0u); // 0.75 carried
    // Pausing drops the 0.75 carried so far, and a paused call with no pending steps runs nothing.
    tools.set_paused(true);
    EXPECT_EQ(tools.scale_ticks(1), 0u);
    tools.set_paused(false);
    // The steps are set while running, not paused; the next call drops them rather than running
    // them.
    tools.pending_steps = 2;
    EXPECT_EQ(tools.scale_ticks(1), 0u); // the carry is gone: 0.25, not 1.0
    EXPECT_EQ(tools.pending_steps, 0u);
}

TEST(Cheats, lives_and_health_after_a_tick)
{
    struct Case {
        char const* name;
        bool infinite_lives, lock_health;
        std::uint8_t lives, health;
        std::uint8_t want_lives, want_health;
    };
    // Lives are raised to nine only when below it, so 12 stays 12; health is filled to max_health,
    // 8 here, but a health of 0 stays 0.
    Case const cases[] {
        { "infinite lives tops up to nine", true, false, 2, 3, 9, 3 },
        { "infinite lives keeps more", true, false, 12, 3, 12, 3 },
        { "lock health fills", false, true, 2, 3, 2, 8 },
        { "lock health does not revive", false, true, 2, 0, 2, 0 },
    };
    for (auto const& c : cases) {
        auto host = host_with(fresh_game());
        // An empty journal lets the recorded actions be compared exactly.
        host->set_history(SaveHistory {});
        game_of(*host).set_up_for_test({ .health = c.health, .max_health = 8, .lives = c.lives });
        DevTools tools(*fixture_rom(), bare_kit());
        tools.infinite_lives = c.infinite_lives;
        tools.lock_health = c.lock_health;
        // The cheats act in after_tick alone, with no tick run; both flags are journaled in one
        // Cheats action after the Taint, even when only one is on.
        tools.after_tick(*host);
        EXPECT_EQ(game_of(*host).combat().run().lives, c.want_lives) << c.name;
        EXPECT_EQ(game_of(*host).combat().run().health, c.want_health) << c.name;
        EXPECT_TRUE(game_of(*host).session().run.practice) << c.name;
        EXPECT_EQ(host->history()->actions,
                  (std::vector<SaveAction> { action::Taint {}, action::Cheats { c.infinite_lives, c.lock_health } }))
            << c.name;
    }
}

TEST(Cheats, what_taints_around_a_tick)
{
    struct Case {
        char const* name;
        std::size_t speed;
        bool paused;
        bool taints;
    };
    // Speed index 2 is normal and taints nothing; 3 is double speed and, like pausing, marks the
    // run as practice.
    Case const cases[] {
        { "normal speed", 2, false, false },
        { "double speed", 3, false, true },
        { "paused", 2, true, true },
    };
    for (auto const& c : cases) {
        auto host = host_with(fresh_game());
        host->set_history(SaveHistory {});
        DevTools tools(*fixture_rom(), bare_kit());
        tools.speed = c.speed;
        tools.set_paused(c.paused);
        // The pair of calls stands for one tick with the tools around it.
        tools.before_tick(*host);
        tools.after_tick(*host);
        EXPECT_EQ(game_of(*host).session().run.practice, c.taints) << c.name;
        // Only the first taint is journaled, and speed leaves nothing else.
        EXPECT_EQ(host->history()->actions.size(), c.taints ? 1u : 0u) << c.name;
    }
}

TEST(Tools, each_taints_and_records_even_without_a_game)
{
    struct Case {
        char const* name;
        std::function<void(DevTools&, modes::Modes&)> run;
        SaveAction recorded;
        std::string status_with_game;
        std::function<bool(game::Game const&)> changed;
    };
    // For each tool the case names the action it must journal, its status when a game runs (empty
    // for the two option toggles) and a check that the game really changed.
    Case const cases[] {
        { "skip", [](DevTools& t, modes::Modes& h) { t.skip(h); }, action::Skip {}, "skipping 1-1 part 0",
          [](game::Game const& g) { return (g.requests() & game::REQUEST_STAGE_FINISHED) != 0; } },
        { "power", [](DevTools& t, modes::Modes& h) { t.set_powered(h, true); }, action::Power { true }, "powered up",
          [](game::Game const& g) { return g.combat().weapons().player_block.powered == 1; } },
        { "infinite", [](DevTools& t, modes::Modes& h) { t.set_infinite(h, true); }, action::Infinite { true }, "",
          [](game::Game const& g) { return g.session().options.infinite; } },
        { "invincible", [](DevTools& t, modes::Modes& h) { t.set_invincible(h, true); }, action::Invincible { true },
          "", [](game::Game const& g) { return g.session().options.invincible; } },
        { "refill", [](DevTools& t, modes::Modes& h) { t.refill(h); }, action::Refill {},
          "health and ninjutsu refilled",
          [](game::Game const& g) {
              return g.combat().run().health == g.combat().run().max_health && g.combat().weapons().ninjutsu_stock >= 1;
          } },
    };
    for (auto const& c : cases) {
        auto host = host_with(fresh_game());
        host->set_history(SaveHistory {});
        // Health 1 and no ninjutsu stock make the refill case visible.
        game_of(*host).set_up_for_test({ .health = 1, .ninjutsu_stock = 0 });
        DevTools tools(*fixture_rom(), bare_kit());
        // With a game, the tool journals a Taint before its own action and marks the run as
        // practice.
        c.run(tools, *host);
        EXPECT_TRUE(game_of(*host).session().run.practice) << c.name;
        EXPECT_EQ(host->history()->actions, (std::vector<SaveAction> { action::Taint {}, c.recorded })) << c.name;
        EXPECT_EQ(tools.status(), c.status_with_game) << c.name;
        EXPECT_TRUE(c.changed(game_of(*host))) << c.name;

        // Run again on a host with no game, the same tool still journals its action, but no Taint.
        auto empty = host_with(std::nullopt);
        empty->set_history(SaveHistory {});
        DevTools idle(*fixture_rom(), bare_kit());
        c.run(idle, *empty);
        EXPECT_EQ(empty->history()->actions, std::vector<SaveAction> { c.recorded }) << c.name;
    }
}

TEST(Tools, skip_without_a_game_says_so)
{
    auto host = host_with(std::nullopt);
    DevTools tools(*fixture_rom(), bare_kit());
    tools.skip(*host);
    EXPECT_EQ(tools.status(), "skip: no game running");
}

TEST(Tools, the_warp_list_holds_every_substage_that_loads)
{
    DevTools tools(*fixture_rom(), bare_kit());
    ASSERT_FALSE(tools.stages().empty());
    EXPECT_EQ(tools.stages().front().first, (stage::StageId { 1, 1, 0 }));
    // Every entry is keyed by a stage with part 0 and counts at least one part, so parts are
    // counted rather than listed.
    for (auto const& [stage, parts] : tools.stages()) {
        EXPECT_EQ(stage.part, 0);
        EXPECT_GT(parts, 0);
    }
}

TEST(Warp, without_a_game_starts_a_fresh_run)
{
    auto host = host_with(std::nullopt);
    host->set_history(SaveHistory {});
    DevTools tools(*fixture_rom(), bare_kit());
    // Warping with no game starts a new run at 2-1 with default options, already practice, and the
    // journal opens with the Warp.
    tools.warp(*host, { 2, 1, 0 });
    EXPECT_EQ(tools.status(), "warped to 2-1 part 0");
    auto& game = game_of(*host);
    EXPECT_EQ(game.stage(), (stage::StageId { 2, 1, 0 }));
    EXPECT_EQ(game.session().options, game_types::GameOptions {});
    EXPECT_TRUE(game.session().run.practice);
    EXPECT_EQ(host->history()->actions.front(), (SaveAction { action::Warp { { 2, 1, 0 } } }));
}

TEST(Warp, during_a_game_keeps_the_run)
{
    auto host = host_with(fresh_game());
    host->set_history(SaveHistory {});
    // Score and lives set beforehand must survive the warp to 3-2.
    game_of(*host).set_up_for_test({ .score = 12340, .lives = 5 });
    DevTools tools(*fixture_rom(), bare_kit());
    tools.warp(*host, { 3, 2, 0 });
    auto& game = game_of(*host);
    EXPECT_EQ(game.stage(), (stage::StageId { 3, 2, 0 }));
    EXPECT_EQ(game.combat().run().score, 12340u);
    EXPECT_EQ(game.combat().run().lives, 5);
}

TEST(Warp, a_stage_that_does_not_load_leaves_the_game_tainted)
{
    auto host = host_with(fresh_game());
    host->set_history(SaveHistory {});
    DevTools tools(*fixture_rom(), bare_kit());
    // Stage 7-3 part 31 does not load in the fixture: the status starts with the stage and a
    // colon, the game stays on 1-1, and the Taint is still journaled as the only action.
    tools.warp(*host, { 7, 3, 31 });
    EXPECT_TRUE(tools.status().starts_with("warp 7-3 part 31: ")) << tools.status();
    EXPECT_EQ(game_of(*host).stage(), (stage::StageId { 1, 1, 0 }));
    EXPECT_EQ(host->history()->actions, std::vector<SaveAction> { action::Taint {} });
}

TEST(SanitizeLabel, drops_control_characters_and_stops_at_the_limit)
{
    std::string const letters(70, 'a');
    // The leading tab is dropped and the 70 letters are cut to the limit of 64.
    EXPECT_EQ(sanitize_label("\t" + letters, 64), std::string(64, 'a'));
    // The \x7f byte and the \xc2\x85 pair are dropped, while the \xc3\xa9 pair is kept whole.
    EXPECT_EQ(sanitize_label("a\x7f"
                             "b\xc2\x85"
                             "c\xc3\xa9",
                             64),
              "abc\xc3\xa9");
    // The limit counts whole two-byte sequences, not bytes: a limit of 2 keeps two of the three,
    // four bytes in all.
    EXPECT_EQ(sanitize_label("\xc3\xa9\xc3\xa9\xc3\xa9", 2), "\xc3\xa9\xc3\xa9");
}

class SlotFolder : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The folder name joins the process id and the test's name, so each test in each process
        // gets its own; it is not created here, since one test puts a plain file in its place.
        folder = std::filesystem::temp_directory_path()
            / fmt::format("quillon-slots-{}-{}", quillon::test::process_id(),
                          ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(folder);
    }
    void TearDown() override { std::filesystem::remove_all(folder); }

    std::filesystem::path folder;
};

TEST_F(SlotFolder, save_names_writes_and_reads_back_a_slot)
{
    auto host = host_with(fresh_game());
    DevTools tools(*fixture_rom(), bare_kit());
    tools.enable_disk_saves(*host, ALL_EFFECTS, folder);
    EXPECT_EQ(tools.status(), "");
    // Index 4 is shown as slot 5, so the file is slot-5.qls and the default name is Slot 5.
    tools.selected = 4;
    tools.save(*host, 77);
    EXPECT_EQ(tools.status(), "saved slot 5 (1-1 part 0)");
    ASSERT_TRUE(tools.slots()[4]);
    EXPECT_EQ(tools.slots()[4]->state.name, "Slot 5");
    EXPECT_EQ(tools.slots()[4]->state.tick, 77u);
    ASSERT_TRUE(std::filesystem::exists(folder / "slot-5.qls"));

    // The renamed label is kept by the next save.
    tools.rename("Before the bridge");
    tools.save(*host, 78);
    EXPECT_EQ(tools.slots()[4]->state.name, "Before the bridge");

    // New tools reading the same folder get the slot's state back equal, but no snapshot.
    DevTools restarted(*fixture_rom(), bare_kit());
    restarted.enable_disk_saves(*host, ALL_EFFECTS, folder);
    ASSERT_TRUE(restarted.slots()[4]);
    EXPECT_EQ(restarted.slots()[4]->state, tools.slots()[4]->state);
    EXPECT_FALSE(restarted.slots()[4]->snapshot);
}

TEST_F(SlotFolder, corrupt_slots_are_reported_together)
{
    std::filesystem::create_directories(folder);
    // 60,000 bytes of 'x' fail the save checksum; both failures are reported in one status, in
    // slot order, joined by a semicolon.
    for (char const* name : { "slot-3.qls", "slot-7.qls" })
        std::ofstream(folder / name, std::ios::binary) << std::string(60'000, 'x');
    auto host = host_with(fresh_game());
    DevTools tools(*fixture_rom(), bare_kit());
    tools.enable_disk_saves(*host, ALL_EFFECTS, folder);
    EXPECT_EQ(tools.status(),
              fmt::format("slot 3: {}: save checksum failed; slot 7: {}: save checksum failed",
                          quillon::test::utf8(folder / "slot-3.qls"), quillon::test::utf8(folder / "slot-7.qls")));
    EXPECT_FALSE(tools.slots()[2]);
}

TEST_F(SlotFolder, clear_removes_the_file_and_a_missing_one_is_fine)
{
    auto host = host_with(fresh_game());
    DevTools tools(*fixture_rom(), bare_kit());
    tools.enable_disk_saves(*host, ALL_EFFECTS, folder);
    tools.save(*host, 1);
    // The file is deleted behind the tools' back; clearing the slot still succeeds, and loading it
    // then reports the slot empty.
    std::filesystem::remove(folder / "slot-1.qls");
    tools.clear();
    EXPECT_EQ(tools.status(), "cleared slot 1");
    EXPECT_FALSE(tools.slots()[0]);
    tools.load(*host);
    EXPECT_EQ(tools.status(), "load: slot 1 is empty");
}

// Through the host's writer, a clear waits behind the slot's own write, which so cannot bring the file back.
TEST_F(SlotFolder, through_a_writer_a_clear_comes_after_the_slots_writes)
{
    std::mutex mutex;
    std::condition_variable opened;
    bool open = false;
    // The writer's job blocks on the condition until the test opens the gate, so both saves and
    // the clear are queued while nothing reaches the disk.
    files::Writer writer([&](files::WriteJob const& job) {
        std::unique_lock lock(mutex);
        opened.wait(lock, [&] { return open; });
        return job.write(job.path, job.bytes);
    });
    auto host = host_with(fresh_game());
    host->set_writer(&writer);
    DevTools tools(*fixture_rom(), bare_kit());
    tools.enable_disk_saves(*host, ALL_EFFECTS, folder);
    tools.save(*host, 1);
    // While its file is only queued, the status says writing, not saved.
    EXPECT_EQ(tools.status(), "writing slot 1 (1-1 part 0)") << "not saved before its file is";
    tools.selected = 1;
    tools.save(*host, 2);
    EXPECT_EQ(tools.status(), "writing slot 2 (1-1 part 0)");
    tools.selected = 0;
    tools.clear();
    EXPECT_EQ(tools.status(), "cleared slot 1");
    {
        // Opening the gate lets the queued jobs run; slot 1's file is gone afterward, so its
        // removal ran after its write.
        std::lock_guard lock(mutex);
        open = true;
        opened.notify_all();
    }
    ASSERT_TRUE(writer.wait_idle(files::Writer::EXIT_WAIT).empty());
    EXPECT_FALSE(std::filesystem::exists(folder / "slot-1.qls"));
    EXPECT_TRUE(std::filesystem::exists(folder / "slot-2.qls"));
    // Handing slot 2's outcome back to the tools turns its status from writing to saved.
    for (auto const& outcome : writer.take_outcomes()) {
        EXPECT_EQ(outcome.error, "") << outcome.path;
        EXPECT_TRUE(tools.file_written(outcome)) << outcome.path;
        if (outcome.path == folder / "slot-2.qls") {
            EXPECT_EQ(tools.status(), "saved slot 2 (1-1 part 0)");
        }
    }
}

TEST_F(SlotFolder, a_failed_write_keeps_the_slot_in_memory)
{
    // A plain file stands where the folder should be, so writing slot-1.qls inside it fails.
    std::filesystem::create_directories(folder.parent_path());
    std::ofstream(folder) << "a file where the folder should be";
    auto host = host_with(fresh_game());
    DevTools tools(*fixture_rom(), bare_kit());
    tools.enable_disk_saves(*host, ALL_EFFECTS, folder);
    tools.save(*host, 1);
    // The status ends with the system's error text after the failed path, so only the prefix is
    // checked.
    EXPECT_TRUE(tools.status().starts_with(
        "saved in memory; disk write failed: " + quillon::test::utf8(folder / "slot-1.qls") + ": "))
        << tools.status();
    EXPECT_TRUE(tools.slots()[0]);
    std::filesystem::remove(folder);
}

TEST_F(SlotFolder, a_damaged_slot_says_so_and_goes_aside_before_a_save)
{
    std::filesystem::create_directories(folder);
    std::string const damaged(60'000, 'x');
    // A damaged file in slot 1: loading it reports the checksum failure with the file's path.
    std::ofstream(folder / "slot-1.qls", std::ios::binary) << damaged;
    auto host = host_with(fresh_game());
    DevTools tools(*fixture_rom(), bare_kit());
    tools.enable_disk_saves(*host, ALL_EFFECTS, folder);
    tools.load(*host);
    std::string const file = quillon::test::utf8(folder / "slot-1.qls");
    EXPECT_EQ(tools.status(), "load: slot 1 is damaged: " + file + ": save checksum failed");

    // The first save over a damaged file moves it aside to slot-1.qls.unreadable, byte for byte,
    // and writes a good file that read_save accepts under the tools' identity.
    tools.save(*host, 5);
    EXPECT_EQ(tools.status(),
              fmt::format("saved slot 1 (1-1 part 0); damaged file moved to {}",
                          (folder / "slot-1.qls.unreadable").string()));
    std::ifstream aside(folder / "slot-1.qls.unreadable", std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(aside), {}), damaged);
    EXPECT_TRUE(read_save(folder / "slot-1.qls", tools.identity()).value());
    // The next save replaces the good file as always.
    tools.save(*host, 6);
    EXPECT_EQ(tools.status(), "saved slot 1 (1-1 part 0)");
}

TEST_F(SlotFolder, temporaries_of_killed_writes_go_at_start)
{
    std::filesystem::create_directories(folder);
    // A temporary is named after the pid of the process that wrote it; one from an ended process
    // is removed when saves are enabled, one from a running process is left alone, and neither
    // shows in the status.
    long const ended = quillon::test::ended_process_id();
    auto const stale = folder / fmt::format("slot-2.{}-0.tmp", ended);
    auto const running = folder / fmt::format("slot-2.{}-0.tmp", quillon::test::running_process_id());
    for (auto const& path : { stale, running })
        std::ofstream(path) << "half a save";
    auto host = host_with(fresh_game());
    DevTools tools(*fixture_rom(), bare_kit());
    tools.enable_disk_saves(*host, ALL_EFFECTS, folder);
    EXPECT_FALSE(std::filesystem::exists(stale));
    EXPECT_TRUE(std::filesystem::exists(running));
    EXPECT_EQ(tools.status(), "");
}

TEST_F(SlotFolder, a_cancelled_replay_leaves_the_game_as_it_was)
{
    auto host = host_with(fresh_game());
    DevTools tools(*fixture_rom(), bare_kit());
    tools.enable_disk_saves(*host, ALL_EFFECTS, folder);
    // Bit 1 of the pad is held, and pressed on the first tick, for two report intervals of ticks,
    // so the saved history is long enough to reach the REPORT_EVERY report.
    for (int tick = 0; tick < 2 * int(REPORT_EVERY); ++tick)
        host->tick(1u << 1, tick == 0 ? 1u << 1 : 0);
    tools.save(*host, 1);
    // Restarted tools read slot 1 from disk; loading it goes through a replay whose progress the
    // watcher sees.
    DevTools restarted(*fixture_rom(), bare_kit());
    restarted.enable_disk_saves(*host, ALL_EFFECTS, folder);
    // The position after 30 more idle ticks is the one a cancelled load must keep.
    for (int tick = 0; tick < 30; ++tick)
        host->tick(0, 0);
    auto const before = game_of(*host).player().pixel_position();
    std::vector<std::uint64_t> reports;
    // The watcher returns true after the first report and false after the second, so the replay is
    // cancelled at REPORT_EVERY ticks.
    restarted.watch_replays([&](std::uint64_t done, std::uint64_t) {
        reports.push_back(done);
        return reports.size() < 2;
    });
    restarted.load(*host);
    EXPECT_EQ(restarted.status(), "load: replay cancelled");
    EXPECT_EQ(reports, (std::vector<std::uint64_t> { 0, REPORT_EVERY }));
    EXPECT_EQ(game_of(*host).player().pixel_position(), before);
}

// A run that writes no slot files (no settings folder, or one another run holds) never says a slot was saved.
// A run without a slot folder, and one whose folder another run may hold now, write no slot file and never say
// saved; the slots still work in memory.
TEST_F(SlotFolder, without_its_folder_a_slot_is_kept_in_memory_only)
{
    // The first round never had a folder; the second saves slot 3 to disk and then calls
    // keep_slots_in_memory, as when another run may now hold the folder.
    for (bool const lost : { false, true }) {
        SCOPED_TRACE(lost ? "the folder lost" : "no folder");
        // Cleared each round so the second round's file is the one it writes itself.
        std::filesystem::remove_all(folder);
        auto host = host_with(fresh_game());
        DevTools tools(*fixture_rom(), bare_kit());
        tools.selected = 2;
        if (lost) {
            tools.enable_disk_saves(*host, ALL_EFFECTS, folder);
            tools.save(*host, 1);
            ASSERT_TRUE(std::filesystem::exists(folder / "slot-3.qls"));
            tools.keep_slots_in_memory();
        } else {
            tools.enable_disk_saves(*host, ALL_EFFECTS, std::nullopt);
        }
        EXPECT_FALSE(tools.disk_saves());
        std::string const kept = "slot 3 (1-1 part 0) kept in memory only; this run writes no save files";
        // Save, rename, load and clear all still work on slot 3 in memory, and neither the save
        // nor the rename claims a file.
        tools.save(*host, 2);
        EXPECT_EQ(tools.status(), kept);
        ASSERT_TRUE(tools.slots()[2]);
        EXPECT_EQ(tools.slots()[2]->state.tick, 2u);
        tools.rename("Before the bridge");
        EXPECT_EQ(tools.status(), kept);
        tools.load(*host);
        EXPECT_EQ(tools.status(), "loaded slot 3 (1-1 part 0)");
        tools.clear();
        EXPECT_EQ(tools.status(), "cleared slot 3");
        if (lost) {
            // The file of the save made while the folder was the run's, as it was.
            DevTools restarted(*fixture_rom(), bare_kit());
            restarted.enable_disk_saves(*host, ALL_EFFECTS, folder);
            ASSERT_TRUE(restarted.slots()[2]);
            EXPECT_EQ(restarted.slots()[2]->state.tick, 1u);
            EXPECT_EQ(restarted.slots()[2]->state.name, "Slot 3");
        }
    }
}

TEST(Save, needs_a_game)
{
    auto host = host_with(std::nullopt);
    DevTools tools(*fixture_rom(), bare_kit());
    tools.save(*host, 1);
    EXPECT_EQ(tools.status(), "save: no game running");
    EXPECT_FALSE(tools.slots()[0]);
}

} // namespace
} // namespace quillon::devtools_replay
