#include "modes/saved_run.h"

#include "doubles.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "support/system.h"

namespace quillon::modes {
namespace {

class SavedRunFolder : public test::TempFolder {
protected:
    rom::RomImage const rom = rom::RomImage(64, 7);
};

devtools::SaveState state()
{
    devtools::SaveState s;
    s.name = "Continue";
    s.history = devtools::SaveHistory {};
    return s;
}

TEST_F(SavedRunFolder, StoredThenLoadedThenDiscarded)
{
    auto const path = folder / "continue.qls";
    SavedRun run = load_saved_run(path, rom);
    EXPECT_FALSE(run.save);
    EXPECT_EQ(run.notice, "");

    store_saved_run(run, state(), devtools::rom_identity(rom));
    EXPECT_EQ(run.notice, "");
    ASSERT_TRUE(std::filesystem::exists(path));

    SavedRun again = load_saved_run(path, rom);
    ASSERT_TRUE(again.save) << again.notice;
    EXPECT_EQ(*again.save, state());

    ASSERT_TRUE(discard_saved_run(again));
    EXPECT_FALSE(again.save);
    EXPECT_FALSE(std::filesystem::exists(path));
    // Already gone: no failure, and the notice clears.
    again.notice = "old";
    EXPECT_TRUE(discard_saved_run(again));
    EXPECT_EQ(again.notice, "");
}

TEST_F(SavedRunFolder, AnotherImagesSaveIsRefusedAndTheFileKept)
{
    auto const path = folder / "continue.qls";
    SavedRun run { .path = path };
    store_saved_run(run, state(), devtools::rom_identity(rom));
    rom::RomImage const other(64, 8);
    SavedRun loaded = load_saved_run(path, other);
    EXPECT_FALSE(loaded.save);
    auto const expected = devtools::read_save(path, devtools::rom_identity(other));
    ASSERT_FALSE(expected);
    EXPECT_EQ(loaded.notice, "Continue unavailable: " + expected.error());
    EXPECT_TRUE(std::filesystem::exists(path));
}

// What a case put at the path: a socket to close afterwards, or why it could not be put there.
struct Placed {
    std::shared_ptr<quillon::test::SocketFile> socket;
    std::string skipped;
};

Placed bind_socket(std::filesystem::path const& path)
{
    auto socket = std::make_shared<quillon::test::SocketFile>(path);
    if (!socket->cannot().empty())
        return { .skipped = socket->cannot() };
    return { .socket = std::move(socket) };
}

TEST_F(SavedRunFolder, AFileThatCannotBeReadIsNotCalledDamaged)
{
    struct Case {
        char const* name;
        std::function<Placed(std::filesystem::path const&)> place;
        char const* notice;
    };
    Case const cases[] = {
        { "a folder in its place",
          [](auto const& p) {
              std::filesystem::create_directories(p);
              return Placed {};
          },
          "Cannot read saved run: " },
        { "a socket in its place", bind_socket, "Cannot read saved run: " },
        { "a damaged file",
          [](auto const& p) {
              std::ofstream(p) << "QLSAVE??";
              return Placed {};
          },
          "Continue unavailable: " },
    };
    std::vector<std::string> skipped;
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        auto const path = folder / c.name / "continue.qls";
        std::filesystem::create_directories(path.parent_path());
        Placed placed = c.place(path);
        if (!placed.skipped.empty()) {
            skipped.push_back(placed.skipped);
            continue;
        }
        ASSERT_TRUE(std::filesystem::exists(path));
        SavedRun const run = load_saved_run(path, rom);
        placed.socket.reset();
        EXPECT_FALSE(run.save);
        EXPECT_TRUE(run.notice.starts_with(c.notice)) << run.notice;
        EXPECT_GT(run.notice.size(), std::string_view(c.notice).size()) << "the reason is named";
        EXPECT_TRUE(std::filesystem::exists(path));
    }
    if (!skipped.empty())
        GTEST_SKIP() << fmt::format("{}", fmt::join(skipped, "; "));
}

TEST_F(SavedRunFolder, AFailedWriteKeepsTheRunInMemory)
{
    // A folder stands where the file should go.
    auto const path = folder / "continue.qls";
    std::filesystem::create_directories(path / "inside");
    SavedRun run { .path = path };
    store_saved_run(run, state(), devtools::rom_identity(rom));
    EXPECT_TRUE(run.save);
    EXPECT_TRUE(run.notice.starts_with("Resume kept in memory; cannot save: ")) << run.notice;

    auto removed = discard_saved_run(run);
    EXPECT_FALSE(removed);
    EXPECT_TRUE(run.save);
}

TEST(SavedRun, WithoutAPathItLivesInMemory)
{
    SavedRun run = load_saved_run(std::nullopt, {});
    store_saved_run(run, state(), 0);
    EXPECT_TRUE(run.save);
    EXPECT_EQ(run.notice, "");
    EXPECT_TRUE(discard_saved_run(run));
    EXPECT_FALSE(run.save);
}

} // namespace
} // namespace quillon::modes
