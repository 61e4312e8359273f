// The background writer: the newest content of a file wins over what still waits, nothing queued is lost when
// the writer ends, and each write's failure comes back with the file's name. The file system is a double whose
// writes block until the test opens a gate, so nothing here waits on the clock.

#include "files/replace.h"
#include "files/writer.h"
#include "support/system.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <vector>

namespace writer_cases {

using namespace quillon;
namespace fs = std::filesystem;

std::vector<std::uint8_t> bytes_of(std::string_view text) { return { text.begin(), text.end() }; }

files::WriteJob job(fs::path path, std::string_view text)
{
    return { .path = std::move(path), .bytes = bytes_of(text), .write = nullptr };
}

// A file system whose writes wait at a gate while it is closed, and which refuses the paths it is told to.
class GatedFiles {
public:
    files::Writer::Perform perform()
    {
        return [this](files::WriteJob const& job) -> Result<void> {
            std::unique_lock lock(m_mutex);
            m_started.push_back(job.path.string() + "=" + std::string(job.bytes.begin(), job.bytes.end()));
            m_changed.notify_all();
            m_changed.wait(lock, [&] { return m_open; });
            if (job.path == refused)
                return fail("The process cannot access the file because it is being used by another process.");
            return {};
        };
    }
    void open()
    {
        std::lock_guard lock(m_mutex);
        m_open = true;
        m_changed.notify_all();
    }
    // Waits until `count` writes have started.
    void wait_started(std::size_t count)
    {
        std::unique_lock lock(m_mutex);
        m_changed.wait(lock, [&] { return m_started.size() >= count; });
    }
    std::vector<std::string> started()
    {
        std::lock_guard lock(m_mutex);
        return m_started;
    }

    fs::path refused;

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<std::string> m_started;
    bool m_open = false;
};

TEST(Writer, TheNewestContentOfAFileReplacesWhatStillWaits)
{
    GatedFiles files;
    files::Writer writer(files.perform());
    writer.submit(job("settings.ini", "volume=80"));
    files.wait_started(1);
    // The first write is blocked: these wait behind it, and the later settings replace the earlier ones.
    writer.submit(job("settings.ini", "volume=90"));
    writer.submit(job("profile.json", "{}"));
    writer.submit(job("settings.ini", "volume=100"));
    files.open();
    EXPECT_TRUE(writer.wait_idle(files::Writer::EXIT_WAIT).empty());
    EXPECT_EQ(files.started(),
              (std::vector<std::string> { "settings.ini=volume=80", "settings.ini=volume=100", "profile.json={}" }));
    EXPECT_EQ(writer.take_outcomes().size(), 3u);
    EXPECT_TRUE(writer.take_outcomes().empty()) << "each outcome is taken once";
}

TEST(Writer, EndingWritesEverythingQueuedFirst)
{
    GatedFiles files;
    {
        files::Writer writer(files.perform());
        writer.submit(job("continue.qls", "run"));
        files.wait_started(1);
        writer.submit(job("profile.json", "{}"));
        writer.submit(job("saves/slot-1.qls", "slot"));
        files.open();
    }
    EXPECT_EQ(files.started(),
              (std::vector<std::string> { "continue.qls=run", "profile.json={}", "saves/slot-1.qls=slot" }));
}

TEST(Writer, FailuresComeBackWithTheirFile)
{
    GatedFiles files;
    files.refused = "settings.ini";
    files::Writer writer(files.perform());
    writer.submit(job("settings.ini", "volume=80"));
    writer.submit(job("profile.json", "{}"));
    files.wait_started(1);
    EXPECT_EQ(writer.wait_idle(std::chrono::milliseconds(0)),
              (std::vector<fs::path> { "settings.ini", "profile.json" }));
    files.open();
    EXPECT_TRUE(writer.wait_idle(files::Writer::EXIT_WAIT).empty());
    auto const outcomes = writer.take_outcomes();
    ASSERT_EQ(outcomes.size(), 2u);
    EXPECT_EQ(outcomes[0].path, "settings.ini");
    EXPECT_EQ(outcomes[0].error, "The process cannot access the file because it is being used by another process.");
    EXPECT_EQ(outcomes[1].path, "profile.json");
    EXPECT_EQ(outcomes[1].error, "");
}

TEST(Writer, WhatAWriteThrowsIsItsFailureAndTheThreadGoesOn)
{
    files::Writer writer([](files::WriteJob const& job) -> Result<void> {
        if (job.path == "profile.json")
            throw std::bad_alloc();
        if (job.path == "imgui.ini")
            throw fs::filesystem_error("cannot write", job.path, std::make_error_code(std::errc::io_error));
        return {};
    });
    for (char const* name : { "profile.json", "imgui.ini", "settings.ini" })
        writer.submit(job(name, "x"));
    EXPECT_TRUE(writer.wait_idle(files::Writer::EXIT_WAIT).empty());
    auto const outcomes = writer.take_outcomes();
    ASSERT_EQ(outcomes.size(), 3u);
    EXPECT_EQ(outcomes[0].error, "not enough memory");
    EXPECT_NE(outcomes[1].error.find("cannot write"), std::string::npos) << outcomes[1].error;
    EXPECT_EQ(outcomes[2].error, "");
}

TEST(Writer, AWriteStillBlockedWhenTheWaitEndsIsNamedAndLaterOnesAreDoneAtOnce)
{
    // The blocked write outlives the writer; the file system double lives as long as it.
    auto files = std::make_shared<GatedFiles>();
    files::Writer writer([files, perform = files->perform()](files::WriteJob const& job) { return perform(job); });
    writer.submit(job("settings.ini", "volume=80"));
    writer.submit(job("profile.json", "{}"));
    files->wait_started(1);
    EXPECT_EQ(writer.finish(std::chrono::milliseconds(0)), (std::vector<fs::path> { "settings.ini", "profile.json" }));
    files->open();
    writer.submit(job("continue.qls", "run"));
    auto const outcomes = writer.take_outcomes();
    EXPECT_TRUE(std::ranges::any_of(outcomes, [](auto const& o) { return o.path == "continue.qls"; }))
        << "written before submit returned";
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
    auto const outcomes = writer.take_outcomes();
    ASSERT_EQ(outcomes.size(), 2u);
    EXPECT_EQ(outcomes[0].error, "");
    EXPECT_NE(outcomes[1].error, "");
}

} // namespace writer_cases
