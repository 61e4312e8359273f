// The background writer: each file's writes wait only behind that file's, the newest content of a file wins over
// what still waits (also after the exit wait gave up on a blocked write), nothing queued is lost when the writer
// ends, each write's failure comes back with the file's name, and the folder's lock outlives every write. The file
// system is a double whose writes block until the test opens a gate; only the end's wait for a write that has gone
// on a second is timed, as it is in the writer.

#include "files/replace.h"
#include "files/writer.h"
#include "support/gated_files.h"
#include "support/system.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace writer_cases {

using namespace quillon;
namespace fs = std::filesystem;
using test::GatedFiles;
using Started = GatedFiles::Started;

std::vector<std::uint8_t> bytes_of(std::string_view text) { return { text.begin(), text.end() }; }

files::WriteJob job(fs::path path, std::string_view text)
{
    return { .path = std::move(path), .bytes = bytes_of(text), .write = nullptr };
}

// The outcomes until `count` have come, or the guard ran out.
std::vector<files::WriteOutcome> outcomes_until(files::Writer& writer, std::size_t count)
{
    std::vector<files::WriteOutcome> outcomes;
    auto const deadline = std::chrono::steady_clock::now() + GatedFiles::GUARD;
    while (outcomes.size() < count && std::chrono::steady_clock::now() < deadline) {
        for (auto& outcome : writer.take_outcomes())
            outcomes.push_back(std::move(outcome));
        std::this_thread::yield();
    }
    return outcomes;
}

std::vector<fs::path> paths_of(std::vector<files::WriteOutcome> const& outcomes)
{
    std::vector<fs::path> paths;
    for (auto const& outcome : outcomes)
        paths.push_back(outcome.path);
    std::ranges::sort(paths);
    return paths;
}

TEST(Writer, AFileThatCannotBeWrittenHoldsUpNoOther)
{
    GatedFiles files;
    files.hold("settings.ini");
    files::Writer writer(files.perform());
    writer.submit(job("settings.ini", "volume=80"));
    ASSERT_TRUE(files.wait_started(1));
    for (char const* name : { "continue.qls", "saves/slot-1.qls", "profile.json" })
        writer.submit(job(name, "x"));
    auto const outcomes = outcomes_until(writer, 3);
    EXPECT_EQ(paths_of(outcomes), (std::vector<fs::path> { "continue.qls", "profile.json", "saves/slot-1.qls" }))
        << "written while the settings wait";
    EXPECT_EQ(writer.wait_idle(std::chrono::milliseconds(0)), (std::vector<fs::path> { "settings.ini" }));
    files.open();
    EXPECT_TRUE(writer.wait_idle(files::Writer::EXIT_WAIT).empty());
}

TEST(Writer, TheNewestContentOfAFileReplacesWhatStillWaitsAndAnswersForIt)
{
    GatedFiles files;
    files.hold("settings.ini");
    files::Writer writer(files.perform());
    std::uint64_t const first = writer.submit(job("settings.ini", "volume=80"));
    ASSERT_TRUE(files.wait_started(1));
    // The first write is blocked: these wait behind it, and the later settings replace the earlier ones.
    std::uint64_t const replaced = writer.submit(job("settings.ini", "volume=90"));
    std::uint64_t const newest = writer.submit(job("settings.ini", "volume=100"));
    files.open();
    EXPECT_TRUE(writer.wait_idle(files::Writer::EXIT_WAIT).empty());
    EXPECT_EQ(files.finished(), (Started { "settings.ini=volume=80", "settings.ini=volume=100" }));
    auto const outcomes = writer.take_outcomes();
    ASSERT_EQ(outcomes.size(), 2u);
    EXPECT_EQ(outcomes[0].job, first);
    EXPECT_GE(outcomes[1].job, replaced) << "the replacing write tells what became of the replaced one";
    EXPECT_EQ(outcomes[1].job, newest);
    EXPECT_TRUE(writer.take_outcomes().empty()) << "each outcome is taken once";
}

TEST(Writer, EndingWritesEverythingQueuedFirst)
{
    GatedFiles files;
    files.hold("continue.qls");
    {
        files::Writer writer(files.perform());
        writer.submit(job("continue.qls", "run"));
        ASSERT_TRUE(files.wait_started(1));
        writer.submit(job("continue.qls", "later run"));
        writer.submit(job("profile.json", "{}"));
        files.open();
    }
    auto finished = files.finished();
    std::ranges::sort(finished);
    EXPECT_EQ(finished, (Started { "continue.qls=later run", "continue.qls=run", "profile.json={}" }));
}

TEST(Writer, FailuresComeBackWithTheirFile)
{
    std::string const held_open = "The process cannot access the file because it is being used by another process.";
    GatedFiles files;
    files.refuse("settings.ini", held_open);
    files::Writer writer(files.perform());
    writer.submit(job("settings.ini", "volume=80"));
    writer.submit(job("profile.json", "{}"));
    EXPECT_TRUE(writer.wait_idle(files::Writer::EXIT_WAIT).empty());
    auto outcomes = writer.take_outcomes();
    std::ranges::sort(outcomes, {}, &files::WriteOutcome::path);
    ASSERT_EQ(outcomes.size(), 2u);
    EXPECT_EQ(outcomes[0].path, "profile.json");
    EXPECT_EQ(outcomes[0].error, "");
    EXPECT_EQ(outcomes[1].path, "settings.ini");
    EXPECT_EQ(outcomes[1].error, held_open);
}

TEST(Writer, WhatAWriteThrowsIsItsFailureAndTheLaneGoesOn)
{
    files::Writer writer([](files::WriteJob const& job) -> Result<void> {
        if (job.bytes == bytes_of("a"))
            throw std::bad_alloc();
        if (job.bytes == bytes_of("b"))
            throw fs::filesystem_error("cannot write", job.path, std::make_error_code(std::errc::io_error));
        return {};
    });
    for (char const* text : { "a", "b", "c" }) {
        writer.submit(job("profile.json", text));
        EXPECT_TRUE(writer.wait_idle(files::Writer::EXIT_WAIT).empty());
    }
    auto const outcomes = writer.take_outcomes();
    ASSERT_EQ(outcomes.size(), 3u);
    EXPECT_EQ(outcomes[0].error, "not enough memory");
    EXPECT_NE(outcomes[1].error.find("cannot write"), std::string::npos) << outcomes[1].error;
    EXPECT_EQ(outcomes[2].error, "");
}

TEST(Writer, AfterTheExitWaitAnOlderWriteNeverLandsOverANewerOne)
{
    GatedFiles files;
    files.hold("settings.ini", 1);
    auto writer = std::make_unique<files::Writer>(files.perform());
    writer->submit(job("settings.ini", "volume=80"));
    ASSERT_TRUE(files.wait_started(1));
    EXPECT_EQ(writer->finish(std::chrono::milliseconds(0)), (std::vector<fs::path> { "settings.ini" }));
    // Another file is written at once; the blocked one's newer content waits behind its older.
    writer->submit(job("continue.qls", "run"));
    EXPECT_EQ(paths_of(writer->take_outcomes()), (std::vector<fs::path> { "continue.qls" }))
        << "written before submit returned";
    writer->submit(job("settings.ini", "volume=90"));
    writer.reset();
    files.open();
    ASSERT_TRUE(files.wait_started(3));
    // The lane's thread outlives its writer; its last write decides what the file holds.
    auto const deadline = std::chrono::steady_clock::now() + GatedFiles::GUARD;
    while (files.finished().size() < 3 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::yield();
    EXPECT_EQ(files.finished(), (Started { "continue.qls=run", "settings.ini=volume=80", "settings.ini=volume=90" }));
}

using std::chrono::steady_clock;

// A file blocked just before the end holds the end up until its write has gone on STUCK, not for the whole wait;
// the end's own writes of other files are done meanwhile.
TEST(Writer, AWriteBlockedJustBeforeTheEndHoldsItUpOnlyUntilItHasGoneOnStuck)
{
    GatedFiles files;
    files.hold("settings.ini");
    files::Writer writer(files.perform());
    auto const submitted = steady_clock::now();
    writer.submit(job("settings.ini", "volume=80"));
    ASSERT_TRUE(files.wait_started(1));
    writer.closing();
    writer.submit(job("continue.qls", "run at exit"));
    auto const blocked = writer.finish(files::Writer::EXIT_WAIT);
    auto const waited = steady_clock::now() - submitted;
    files.open();
    EXPECT_EQ(blocked, (std::vector<fs::path> { "settings.ini" }));
    EXPECT_GE(waited, files::Writer::STUCK) << "given up while it might still have been only slow";
    EXPECT_LT(waited, files::Writer::EXIT_WAIT / 2)
        << "waited " << std::chrono::duration_cast<std::chrono::milliseconds>(waited).count()
        << " ms for a write blocked since just before the end";
    EXPECT_EQ(files.finished().front(), "continue.qls=run at exit");
}

// A write that is only slow (going on past STUCK when the end comes) still gets the end's newest content of its
// file after it.
TEST(Writer, TheEndWaitsForASlowFileThatHasItsNewestContentBehind)
{
    GatedFiles files;
    files.hold("continue.qls", 1);
    files::Writer writer(files.perform());
    writer.submit(job("continue.qls", "run at tick 300"));
    ASSERT_TRUE(files.wait_started(1));
    // A slow disk: the checkpoint's flush is still going when the end comes, and goes on a while after.
    std::this_thread::sleep_for(files::Writer::STUCK + std::chrono::milliseconds(500));
    writer.closing();
    writer.submit(job("continue.qls", "run at exit"));
    std::thread disk([&] {
        std::this_thread::sleep_for(files::Writer::STUCK + std::chrono::milliseconds(300));
        files.open();
    });
    auto const blocked = writer.finish(files::Writer::EXIT_WAIT);
    disk.join();
    EXPECT_TRUE(blocked.empty()) << blocked.front();
    EXPECT_EQ(files.finished(), (Started { "continue.qls=run at tick 300", "continue.qls=run at exit" }));
}

// Tells when it is let go.
struct Released {
    std::shared_ptr<std::pair<std::mutex, std::condition_variable>> signal
        = std::make_shared<std::pair<std::mutex, std::condition_variable>>();
    std::shared_ptr<bool> gone = std::make_shared<bool>(false);
    std::shared_ptr<void> holder()
    {
        return std::shared_ptr<void>(new int(0), [signal = signal, gone = gone](int* held) {
            delete held;
            std::lock_guard lock(signal->first);
            *gone = true;
            signal->second.notify_all();
        });
    }
    bool let_go() const
    {
        std::lock_guard lock(signal->first);
        return *gone;
    }
    bool wait() const
    {
        std::unique_lock lock(signal->first);
        return signal->second.wait_for(lock, GatedFiles::GUARD, [&] { return *gone; });
    }
};

TEST(Writer, TheFoldersLockIsKeptUntilNoWriteIsLeftGoing)
{
    GatedFiles files;
    files.hold("settings.ini");
    Released lock;
    {
        files::Writer writer(files.perform());
        writer.submit(job("settings.ini", "volume=80"));
        ASSERT_TRUE(files.wait_started(1));
        EXPECT_FALSE(writer.finish(std::chrono::milliseconds(0)).empty());
    }
    files::release_after_writes(lock.holder());
    EXPECT_FALSE(lock.let_go()) << "a write still goes on";
    files.open();
    EXPECT_TRUE(lock.wait()) << "let go once the last write ended";
}

class WriterFolder : public ::testing::Test {
protected:
    void SetUp() override
    {
        folder = fs::temp_directory_path()
            / ("quillon-writer-" + std::to_string(test::process_id()) + "-"
               + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(folder);
        fs::create_directories(folder);
    }
    void TearDown() override { fs::remove_all(folder); }

    fs::path folder;
};

Result<void> replace(fs::path const& path, std::span<std::uint8_t const> bytes)
{
    return files::write_replacing(path, bytes, ".tmp", files::Durability::Cached);
}

TEST_F(WriterFolder, ByDefaultTheJobsOwnFunctionWritesTheFile)
{
    files::Writer writer;
    writer.submit({ .path = folder / "profile.json", .bytes = bytes_of("{}"), .write = replace });
    // A folder stands where this file should go.
    fs::create_directories(folder / "continue.qls");
    writer.submit({ .path = folder / "continue.qls", .bytes = bytes_of("run"), .write = replace });
    EXPECT_TRUE(writer.wait_idle(files::Writer::EXIT_WAIT).empty());
    std::ifstream written(folder / "profile.json");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(written), {}), "{}");
    auto outcomes = writer.take_outcomes();
    std::ranges::sort(outcomes, {}, &files::WriteOutcome::path);
    ASSERT_EQ(outcomes.size(), 2u);
    EXPECT_NE(outcomes[0].error, "") << "continue.qls";
    EXPECT_EQ(outcomes[1].error, "") << "profile.json";
}

} // namespace writer_cases
