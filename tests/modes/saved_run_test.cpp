/*
 * Tests the saved-run lifecycle. load_saved_run reads a file checked against the ROM identity,
 * store_saved_run writes a state, and discard_saved_run removes it, and each reports problems
 * through the run's notice. Cases cover a save from another image, a folder or socket standing at
 * the path, and damaged files moved aside to a ".unreadable" file before the first write or
 * removal. They also cover failed writes that keep the save in memory, and an asynchronous writer
 * whose outcomes come back through saved_run_written. Each fixture gets its own temporary folder
 * and a 64-byte image filled with 7.
 */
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

#include "platform/text.h"
#include "support/system.h"

namespace quillon::modes {
namespace {

class SavedRunFolder : public test::TempFolder {
protected:
    // Every save here is tied to this image's identity; an image filled with 8 instead is refused
    // in a later test, so the two identities differ.
    rom::RomImage const rom = rom::RomImage(64, 7);
};

// A save state with an empty history. Tests compare a loaded save against a fresh call, so every
// call must build an equal value.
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
    // With no file at the path yet, loading gives no save and an empty notice: a missing file is
    // not an error.
    SavedRun run = load_saved_run(path, rom);
    EXPECT_FALSE(run.save);
    EXPECT_EQ(run.notice, "");

    // The run keeps the path from the load, so the store writes to that path.
    store_saved_run(run, state(), devtools::rom_identity(rom));
    EXPECT_EQ(run.notice, "");
    ASSERT_TRUE(std::filesystem::exists(path));

    SavedRun again = load_saved_run(path, rom);
    ASSERT_TRUE(again.save) << again.notice;
    EXPECT_EQ(*again.save, state());

    // Discarding clears the in-memory save and deletes the file.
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
    // The expected reason comes from read_save itself, so the notice is checked for its prefix,
    // path and reason without copying the reason text here.
    auto const expected = devtools::read_save(path, devtools::rom_identity(other));
    ASSERT_FALSE(expected);
    EXPECT_EQ(loaded.notice, fmt::format("Continue unavailable: {}: {}", platform::utf8(path), expected.error()));
    // A refused save stays on disk, unlike the unreadable files below, which are moved aside.
    EXPECT_TRUE(std::filesystem::exists(path));
}

// What a case put at the path: a socket to close afterwards, or why it could not be put there.
struct Placed {
    std::shared_ptr<quillon::test::SocketFile> socket;
    std::string skipped;
};

// Where a socket cannot be bound on this platform, the reason comes back so the case is skipped
// instead of failing.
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
    // A folder or socket gives a read error, "Cannot read", while bad contents give "Continue
    // unavailable". In every case the path is left as it was.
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
        // Each case gets its own subfolder named after it, so leftovers from one case cannot reach
        // another.
        auto const path = folder / c.name / "continue.qls";
        std::filesystem::create_directories(path.parent_path());
        Placed placed = c.place(path);
        if (!placed.skipped.empty()) {
            skipped.push_back(placed.skipped);
            continue;
        }
        ASSERT_TRUE(std::filesystem::exists(path));
        SavedRun const run = load_saved_run(path, rom);
        // The socket is closed only after loading, so it still existed while the load ran.
        placed.socket.reset();
        EXPECT_FALSE(run.save);
        EXPECT_TRUE(run.notice.starts_with(c.notice)) << run.notice;
        EXPECT_GT(run.notice.size(), std::string_view(c.notice).size()) << "the reason is named";
        EXPECT_TRUE(std::filesystem::exists(path));
    }
    // Skipped cases are reported together once the loop ends, so one platform limit does not stop
    // the remaining cases.
    if (!skipped.empty())
        GTEST_SKIP() << fmt::format("{}", fmt::join(skipped, "; "));
}

TEST_F(SavedRunFolder, AFailedWriteKeepsTheRunInMemory)
{
    // A folder stands where the file should go.
    auto const path = folder / "continue.qls";
    // The child folder keeps the path a non-empty folder, so both the write and the later removal
    // fail on it.
    std::filesystem::create_directories(path / "inside");
    SavedRun run { .path = path };
    store_saved_run(run, state(), devtools::rom_identity(rom));
    // The save survives the failed write in memory, and the notice names the path.
    EXPECT_TRUE(run.save);
    EXPECT_TRUE(run.notice.starts_with("Resume kept in memory; cannot save: " + platform::utf8(path) + ": "))
        << run.notice;

    // The run is over whatever becomes of the file; the error names the file that stays.
    auto removed = discard_saved_run(run);
    ASSERT_FALSE(removed);
    EXPECT_TRUE(removed.error().starts_with(platform::utf8(path) + ": ")) << removed.error();
    EXPECT_FALSE(run.save);
}

std::vector<std::uint8_t> file_bytes(std::filesystem::path const& path)
{
    // Reads the whole file as raw bytes, so the moved-aside copy can be compared byte for byte.
    std::ifstream in(path, std::ios::binary);
    return { std::istreambuf_iterator<char>(in), {} };
}

void put_bytes(std::filesystem::path const& path, std::vector<std::uint8_t> const& bytes)
{
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<char const*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// A saved run that cannot be read is the player's: the first write or removal moves it aside, as a slot's is.
TEST_F(SavedRunFolder, AnUnreadableFileIsMovedAsideBeforeItIsReplacedOrRemoved)
{
    // A valid encoded save is spoiled in four ways, and each spoiled file is then either replaced
    // by a store or removed. In every run the spoiled bytes must turn up unchanged at the path
    // with ".unreadable" appended.
    auto const valid = devtools::encode_save(state(), devtools::rom_identity(rom));
    ASSERT_TRUE(valid);
    struct Case {
        char const* name;
        std::function<std::vector<std::uint8_t>(std::vector<std::uint8_t>)> spoil;
        char const* reason;
    };
    Case const cases[] = {
        { "a byte changed",
          [](auto bytes) {
              // Flips one bit of byte 20, so the stored checksum no longer matches.
              bytes[20] ^= 0x40;
              return bytes;
          },
          "save checksum failed" },
        { "cut short",
          [](auto bytes) {
              bytes.resize(bytes.size() / 2);
              return bytes;
          },
          "save checksum failed" },
        { "zeros after it",
          [](auto bytes) {
              bytes.resize(bytes.size() + 64);
              return bytes;
          },
          "save checksum failed" },
        { "zeros past the largest save",
          [](auto bytes) {
              // One byte over MAX_SAVE_BYTES is refused for its size, not its checksum.
              bytes.resize(devtools::MAX_SAVE_BYTES + 1);
              return bytes;
          },
          "invalid save size" },
    };
    for (auto const& c : cases) {
        for (bool const removed : { false, true }) {
            SCOPED_TRACE(fmt::format("{}, then {}", c.name, removed ? "removed" : "replaced"));
            // The removed variant gets its own folder name, so both runs of a case start from a
            // fresh path.
            auto const path = folder / fmt::format("{}{}", c.name, removed ? " removed" : "") / "continue.qls";
            std::filesystem::create_directories(path.parent_path());
            auto const spoiled = c.spoil(*valid);
            put_bytes(path, spoiled);

            SavedRun run = load_saved_run(path, rom);
            EXPECT_FALSE(run.save);
            EXPECT_EQ(run.notice, fmt::format("Continue unavailable: {}: {}", platform::utf8(path), c.reason));
            if (removed) {
                EXPECT_TRUE(discard_saved_run(run));
                EXPECT_FALSE(std::filesystem::exists(path));
            } else {
                store_saved_run(run, state(), devtools::rom_identity(rom));
                EXPECT_EQ(run.notice, "");
                // value_or(std::nullopt) turns a read error into an empty optional, so the check
                // passes only if the new file reads back as a save.
                EXPECT_TRUE(devtools::read_save(path, devtools::rom_identity(rom)).value_or(std::nullopt));
            }
            auto aside = path;
            aside += ".unreadable";
            EXPECT_EQ(file_bytes(aside), spoiled);
        }
    }
}

// A writer that fails every write as a file held open by another program does.
files::Writer held_files()
{
    // Every job fails with the same message, so every outcome taken from this writer is a failure.
    return files::Writer([](files::WriteJob const&) -> Result<void> { return fail("Sharing violation"); });
}

TEST_F(SavedRunFolder, ThroughTheWriterOutcomesBecomeTheNoticeAndTheSameFailureIsSaidOnce)
{
    auto const path = folder / "continue.qls";
    // Eight bytes that do not form a valid save: the load finds the file unreadable, and the first
    // store moves it aside.
    put_bytes(path, { 'Q', 'L', 'S', 'A', 'V', 'E', '?', '?' });
    files::Writer writer = held_files();
    SavedRun run = load_saved_run(path, rom);
    run.writer = &writer;

    // With a writer set, the store only queues the write, so the notice first reports the move
    // aside. The write's failure arrives later as an outcome.
    store_saved_run(run, state(), devtools::rom_identity(rom));
    EXPECT_TRUE(run.save);
    auto aside = path;
    aside += ".unreadable";
    EXPECT_EQ(run.notice,
              fmt::format("Unreadable saved run {} moved to {}", platform::utf8(path), platform::utf8(aside)));
    ASSERT_TRUE(writer.wait_idle(files::Writer::EXIT_WAIT).empty());
    auto outcomes = writer.take_outcomes();
    ASSERT_EQ(outcomes.size(), 1u);
    // An outcome for another path does not belong to this run, so saved_run_written returns false
    // for it.
    EXPECT_FALSE(saved_run_written(run, { .path = folder / "profile.json", .error = "Sharing violation" }));
    EXPECT_TRUE(saved_run_written(run, outcomes[0]));
    std::string const cannot_save
        = fmt::format("Resume kept in memory; cannot save: {}: Sharing violation", platform::utf8(path));
    EXPECT_EQ(run.notice, cannot_save);

    // A new game: the removal fails, then its first checkpoint's write fails the same way, which is no news.
    ASSERT_TRUE(discard_saved_run(run));
    EXPECT_FALSE(run.save);
    ASSERT_TRUE(writer.wait_idle(files::Writer::EXIT_WAIT).empty());
    outcomes = writer.take_outcomes();
    ASSERT_EQ(outcomes.size(), 1u);
    saved_run_written(run, outcomes[0]);
    std::string const cannot_replace
        = fmt::format("Cannot replace saved run: {}: Sharing violation", platform::utf8(path));
    EXPECT_EQ(run.notice, cannot_replace);
    // The next write fails with the same error, yet the notice keeps the removal's message instead
    // of switching to "cannot save".
    store_saved_run(run, state(), devtools::rom_identity(rom));
    ASSERT_TRUE(writer.wait_idle(files::Writer::EXIT_WAIT).empty());
    saved_run_written(run, writer.take_outcomes().at(0));
    EXPECT_EQ(run.notice, cannot_replace);
    // An outcome for the path with no error clears the notice.
    saved_run_written(run, { .path = path });
    EXPECT_EQ(run.notice, "");
}

TEST(SavedRun, WithoutAPathItLivesInMemory)
{
    // With no path the save lives only in memory: store keeps it and discard succeeds without
    // touching the disk.
    SavedRun run = load_saved_run(std::nullopt, {});
    store_saved_run(run, state(), 0);
    EXPECT_TRUE(run.save);
    EXPECT_EQ(run.notice, "");
    EXPECT_TRUE(discard_saved_run(run));
    EXPECT_FALSE(run.save);
}

} // namespace
} // namespace quillon::modes
