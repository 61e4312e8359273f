// The panel's layout and the settings as the window saves them: a save that cannot be made is said once on the
// error stream and the values stay in memory; a layout save killed before its move leaves no temporary behind.

#include "desktop/layout.h"
#include "desktop/write_reports.h"
#include "settings/settings.h"
#include "platform/files.h"
#include "platform/process.h"
#include "platform/text.h"

#include <gtest/gtest.h>

#include <fmt/format.h>

#include <filesystem>
#include <fstream>

namespace layout_file_cases {

using namespace quillon;
namespace fs = std::filesystem;

struct SavedFolder : ::testing::Test {
    // The folder name holds the process id and the test name, so concurrent runs and separate
    // tests never share a folder.
    fs::path folder = fs::temp_directory_path()
        / fmt::format("quillon-saved-{}-{}", platform::process_id(),
                      ::testing::UnitTest::GetInstance()->current_test_info()->name());
    void SetUp() override
    {
        fs::remove_all(folder);
        fs::create_directories(folder);
    }
    void TearDown() override { fs::remove_all(folder); }
};

std::size_t lines_with(std::string const& text, std::string_view piece)
{
    std::size_t count = 0;
    // The search resumes one byte past each match, so overlapping matches count. Searching "aaa"
    // for "aa" gives 2. With "\n" the count is the number of lines.
    for (std::size_t at = text.find(piece); at != std::string::npos; at = text.find(piece, at + 1))
        ++count;
    return count;
}

TEST_F(SavedFolder, ALayoutSaveKilledBeforeItsMoveIsCleanedAtTheNextStart)
{
    fs::path const file = folder / "imgui.ini";
    // No process has this id; the temporary of a running one (ours) is left alone.
    fs::path const stale = folder / "imgui.2000000001-0.tmp";
    // A temporary named with our own process id and a counter of 3.
    fs::path const live = folder / fmt::format("imgui.{}-3.tmp", platform::process_id());
    for (fs::path const& path : { stale, live })
        std::ofstream(path) << "[Window][Quillon | F1]\nPos=1,";
    // Opening alone does the cleanup. The returned layout is not used further.
    auto const layout = desktop::LayoutFile::open(file);
    EXPECT_FALSE(fs::exists(stale));
    EXPECT_TRUE(fs::exists(live));
}

TEST_F(SavedFolder, ARefusedLayoutSaveIsSaidOnceAndKeptInMemory)
{
    fs::path const file = folder / "imgui.ini";
    // A folder at the file path makes every save fail.
    fs::create_directory(file);
    auto layout = desktop::LayoutFile::open(file);
    ::testing::internal::CaptureStderr();
    layout.save("[Window][Quillon | F1]\nPos=10,20\nSize=300,200\n");
    layout.save("[Window][Quillon | F1]\nPos=30,40\nSize=300,200\n");
    std::string const said = ::testing::internal::GetCapturedStderr();
    // Two failed saves produce a single line on the error stream.
    EXPECT_EQ(lines_with(said, "\n"), 1u) << said;
    EXPECT_EQ(lines_with(said, "could not save the panel layout " + platform::utf8(file)), 1u) << said;
    // The failing save leaves the folder in place.
    EXPECT_TRUE(fs::is_directory(file));
}

TEST_F(SavedFolder, ADamagedLayoutIsSaidOnceAndMovedAsideBeforeItIsReplaced)
{
    fs::path const file = folder / "imgui.ini";
    struct Case {
        char const* name;
        std::string text;
        char const* why; // null: a layout, kept
    };
    Case const cases[] = {
        { "bytes that are not UTF-8", "[Window][Quillon | F1]\nPos=\xff\xfe\n", "not contain valid UTF-8" },
        { "a NUL byte", std::string("[Window][a]\nPos=1,2\0\n", 20), "NUL" },
        { "a line that is no ini", "[Window][a]\nPos=1,2\nthe panel goes here\n", "line 3 is neither" },
        { "a cut header", "[Window][a\nPos=1,2\n", "line 1 is neither" },
        { "too large", std::string(desktop::LAYOUT_LIMIT + 1, '\n'), "larger than 64 KiB" },
        { "Dear ImGui's own, tables and all", "[Window][a]\r\nPos=1,2\r\n\r\n[Table][0x1,4]\r\nColumn 0  Width=4\r\n",
          nullptr },
        { "empty", "", nullptr },
    };
    for (Case const& c : cases) {
        // Each case starts from an empty folder, so an aside file from an earlier case cannot
        // count.
        fs::remove_all(folder);
        fs::create_directories(folder);
        std::ofstream(file, std::ios::binary) << c.text;
        ::testing::internal::CaptureStderr();
        auto layout = desktop::LayoutFile::open(file);
        std::string const said = ::testing::internal::GetCapturedStderr();
        fs::path const aside = folder / "imgui.ini.unreadable";
        if (!c.why) {
            EXPECT_EQ(said, "") << c.name;
            EXPECT_FALSE(fs::exists(aside)) << c.name;
            continue;
        }
        EXPECT_EQ(lines_with(said, "\n"), 1u) << c.name << ": " << said;
        EXPECT_EQ(lines_with(said, "could not read the panel layout " + platform::utf8(file) + ": "), 1u)
            << c.name << ": " << said;
        EXPECT_EQ(lines_with(said, c.why), 1u) << c.name << ": " << said;
        // The message ends by naming the aside file, which is the layout's name with .unreadable
        // added.
        EXPECT_TRUE(said.ends_with("; moved to " + platform::utf8(aside) + "\n")) << c.name << ": " << said;
        std::ifstream kept(aside, std::ios::binary);
        // The aside file holds the rejected bytes unchanged.
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), c.text) << c.name;
        // Nothing from the rejected file is kept as layout text.
        EXPECT_EQ(layout.text(), "") << c.name;
        // The next save writes a layout of its own in the freed place.
        layout.save("[Window][Quillon | F1]\nPos=10,20\n");
        std::ifstream saved(file, std::ios::binary);
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(saved), {}), "[Window][Quillon | F1]\nPos=10,20\n")
            << c.name;
    }
}

TEST_F(SavedFolder, ARefusedSettingsSaveIsSaidOnceUntilASaveSucceeds)
{
    fs::path const file = folder / "settings.ini";
    fs::create_directory(file);
    settings::Settings settings;
    desktop::WriteReports reports;
    // news returns the message only when this outcome differs from the last one reported for the
    // file.
    auto save = [&] { return reports.news(files::outcome_of(file, settings.save(file), "settings: could not save ")); };
    auto const said = save();
    ASSERT_TRUE(said);
    EXPECT_TRUE(said->starts_with("settings: could not save " + platform::utf8(file) + ": ")) << *said;
    settings.volume = 50;
    // Changed values, but the same file and the same reason, so nothing new is said.
    EXPECT_EQ(save(), std::nullopt);
    EXPECT_TRUE(fs::is_directory(file));

    // Once a save works again, a new failure is new news.
    fs::remove(file);
    // A save that works clears the remembered failure, so the same failure is said again next
    // time.
    EXPECT_EQ(save(), std::nullopt);
    fs::remove(file);
    fs::create_directory(file);
    EXPECT_TRUE(save());
}

TEST(WriteReports, EachFileAndEachReasonIsNewsOnce)
{
    desktop::WriteReports reports;
    auto failed = [](char const* path, char const* reason) {
        // The message is failure, then path, then ": " and the reason.
        return files::WriteOutcome { .path = path, .error = reason, .failure = "saved in memory; disk write failed: " };
    };
    EXPECT_EQ(reports.news(failed("slot-1.qls", "Permission denied")),
              "saved in memory; disk write failed: slot-1.qls: Permission denied");
    EXPECT_EQ(reports.news(failed("slot-1.qls", "Permission denied")), std::nullopt);
    EXPECT_TRUE(reports.news(failed("slot-2.qls", "Permission denied"))) << "another file";
    EXPECT_TRUE(reports.news(failed("slot-1.qls", "No space left on device"))) << "another reason";
    // An outcome with a path and no error is a write that worked. It says nothing and forgets that
    // file's failure.
    EXPECT_EQ(reports.news({ .path = "slot-1.qls" }), std::nullopt);
    EXPECT_TRUE(reports.news(failed("slot-1.qls", "No space left on device"))) << "news again once it was written";
}

} // namespace layout_file_cases
