#include "modes/saved_run.h"

#include "doubles.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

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

// A socket bound at the path: a file that exists but that no one, root included, can open.
int bind_socket(std::filesystem::path const& path)
{
    int const fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    std::string const name = path.string();
    if (fd < 0 || name.size() >= sizeof address.sun_path)
        return -1;
    name.copy(address.sun_path, name.size());
    if (::bind(fd, reinterpret_cast<sockaddr const*>(&address), sizeof address) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

TEST_F(SavedRunFolder, AFileThatCannotBeReadIsNotCalledDamaged)
{
    struct Case {
        char const* name;
        std::function<int(std::filesystem::path const&)> place;
        char const* notice;
    };
    Case const cases[] = {
        { "a folder in its place", [](auto const& p) { std::filesystem::create_directories(p); return -1; },
            "Cannot read saved run: " },
        { "a socket in its place", bind_socket, "Cannot read saved run: " },
        { "a damaged file", [](auto const& p) { std::ofstream(p) << "QLSAVE??"; return -1; },
            "Continue unavailable: " },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        auto const path = folder / c.name / "continue.qls";
        std::filesystem::create_directories(path.parent_path());
        int const fd = c.place(path);
        ASSERT_TRUE(std::filesystem::exists(path));
        SavedRun const run = load_saved_run(path, rom);
        if (fd >= 0)
            ::close(fd);
        EXPECT_FALSE(run.save);
        EXPECT_TRUE(run.notice.starts_with(c.notice)) << run.notice;
        EXPECT_GT(run.notice.size(), std::string_view(c.notice).size()) << "the reason is named";
        EXPECT_TRUE(std::filesystem::exists(path));
    }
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
