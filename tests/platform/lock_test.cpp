// The lock that keeps one run at a time on a settings folder: refused while it is held, in this process or
// another, and let go when it is dropped or its holder dies.

#include "platform/files.h"
#include "platform/text.h"
#include "support/system.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <system_error>
#include <thread>

namespace platform_lock_cases {

using namespace quillon;
namespace fs = std::filesystem;
using platform::FileLock;

// Holds the lock named until it is killed; ends without a word when it cannot take it.
void hold(std::string const& path, test::ChildChannel& channel)
{
    auto lock = FileLock::take(test::path_of(path));
    if (!lock || !channel.send())
        return;
    while (true)
        std::this_thread::sleep_for(std::chrono::seconds(1));
}

test::ChildEntry const HOLDER("file lock: holder", hold);

class FileLocks : public ::testing::Test {
protected:
    void SetUp() override
    {
        root = test::temp_path("quillon-lock");
        fs::remove_all(root);
        folder = root / platform::path_from_utf8("Données");
        fs::create_directories(folder);
        path = folder / "quillon.lock";
    }
    void TearDown() override { fs::remove_all(root); }

    fs::path root;
    fs::path folder;
    fs::path path;
};

TEST_F(FileLocks, ASecondLockIsRefusedUntilTheFirstIsDropped)
{
    {
        auto first = FileLock::take(path);
        ASSERT_TRUE(first) << first.error().message;
        EXPECT_TRUE(fs::is_regular_file(path)) << "made where it was missing";
        auto second = FileLock::take(path);
        ASSERT_FALSE(second);
        EXPECT_TRUE(second.error().held) << second.error().message;
        // A moved lock is still held.
        FileLock kept = std::move(*first);
        EXPECT_FALSE(FileLock::take(path));
    }
    auto again = FileLock::take(path);
    EXPECT_TRUE(again) << again.error().message;
}

TEST_F(FileLocks, WhatCannotBeLockedSaysWhyAndIsNotHeldElsewhere)
{
    fs::create_directories(folder / "a folder");
    struct Case {
        char const* name;
        fs::path path;
    };
    Case const cases[] = {
        { "in a missing folder", folder / "gone" / "quillon.lock" },
        { "a folder in the file's place", folder / "a folder" },
    };
    for (Case const& c : cases) {
        auto lock = FileLock::take(c.path);
        ASSERT_FALSE(lock) << c.name;
        EXPECT_FALSE(lock.error().held) << c.name;
        EXPECT_FALSE(lock.error().message.empty()) << c.name;
    }
}

TEST_F(FileLocks, AnotherProcessHoldsItUntilItDies)
{
    test::ChildProcess holder("file lock: holder", test::utf8(path));
    ASSERT_TRUE(holder.started());
    ASSERT_TRUE(holder.receive()) << "the holder took the lock";
    auto refused = FileLock::take(path);
    ASSERT_FALSE(refused);
    EXPECT_TRUE(refused.error().held) << refused.error().message;
    holder.kill();
    ASSERT_TRUE(holder.wait().killed);
    auto taken = FileLock::take(path);
    EXPECT_TRUE(taken) << "the system let go with the process: " << taken.error().message;
}

// Removing or replacing the file must not let another run in: the folder stays locked (POSIX) or the system refuses
// the change (Windows), and the holder can tell its file is gone.
TEST_F(FileLocks, AFileRemovedOrReplacedWhileLockedIsNoLongerHeld)
{
    fs::path const elsewhere = folder / "elsewhere.lock";
    auto put_file = [](fs::path const& at) { std::ofstream(at) << "another"; };
    struct Case {
        char const* name;
        std::function<std::error_code(fs::path const&)> change;
    };
    Case const cases[] = {
        { "removed",
          [](fs::path const& p) {
              std::error_code error;
              fs::remove(p, error);
              return error;
          } },
        { "renamed away",
          [&](fs::path const& p) {
              std::error_code error;
              fs::rename(p, elsewhere, error);
              return error;
          } },
        { "replaced by another file",
          [&](fs::path const& p) {
              put_file(elsewhere);
              std::error_code error;
              fs::rename(elsewhere, p, error);
              return error;
          } },
        { "replaced by a link to itself",
          [&](fs::path const& p) {
              std::error_code error;
              fs::rename(p, elsewhere, error);
              if (!error)
                  fs::create_symlink(elsewhere, p, error);
              return error;
          } },
    };
    for (Case const& c : cases) {
        auto lock = FileLock::take(path);
        ASSERT_TRUE(lock) << c.name << ": " << lock.error().message;
        EXPECT_TRUE(lock->still_held()) << c.name;
        std::error_code const refused = c.change(path);
        if (refused) {
            EXPECT_TRUE(lock->still_held()) << c.name << ": the system refused the change: " << refused.message();
        } else {
            EXPECT_FALSE(lock->still_held()) << c.name;
            EXPECT_FALSE(lock->still_held()) << c.name << ": stays lost";
        }
        // Either way no second run gets the folder while the first still runs.
        EXPECT_FALSE(FileLock::take(path)) << c.name;
        // Let go, and start the next case from no file at all.
        lock = Unexpected(platform::LockFailure {});
        std::error_code ignored;
        fs::remove(path, ignored);
        fs::remove(elsewhere, ignored);
    }
}

// A look that tells nothing (a failing disk, a share's time-out) leaves the lock held, to be checked again: only
// another file at the path, none, or a held file without a name loses it.
TEST(LockSightings, OnlyAnotherFileOrNoneAtThePathLosesTheLock)
{
    using Kind = platform::LockSighting::Kind;
    platform::FileIdentity const mine { 1, 10 };
    platform::FileIdentity const other { 1, 11 };
    platform::LockSighting const file { Kind::File, mine, 1 };
    platform::LockSighting const unknown { Kind::Unknown, {}, 0 };
    struct Case {
        char const* name;
        platform::LockSighting held;
        platform::LockSighting named;
        bool still_held;
    };
    Case const cases[] = {
        { "the same file", file, file, true },
        { "another file at the path", file, { Kind::File, other, 1 }, false },
        { "the same number on another device", file, { Kind::File, { 2, 10 }, 1 }, false },
        { "nothing at the path", file, { Kind::Gone, {}, 0 }, false },
        { "the held file has no name left", { Kind::File, mine, 0 }, file, false },
        { "the path cannot be looked at", file, unknown, true },
        { "the held file cannot be looked at", unknown, file, true },
        { "neither can", unknown, unknown, true },
        { "the held file cannot be looked at, nothing at the path", unknown, { Kind::Gone, {}, 0 }, false },
        { "the held file has no name, the path cannot be looked at", { Kind::File, mine, 0 }, unknown, false },
    };
    for (Case const& c : cases)
        EXPECT_EQ(platform::lock_still_held(c.held, c.named), c.still_held) << c.name;
}

// A refused run can name who holds the lock: the holder writes its process, user and host into the file.
TEST_F(FileLocks, TheHolderNamesItselfInTheFile)
{
    auto held = FileLock::take(path);
    ASSERT_TRUE(held) << held.error().message;
    auto refused = FileLock::take(path);
    ASSERT_FALSE(refused);
    ASSERT_TRUE(refused.error().held);
    std::string const start = "process " + std::to_string(test::process_id()) + " of ";
    EXPECT_TRUE(refused.error().note.starts_with(start)) << refused.error().note;
    EXPECT_EQ(refused.error().owner, "") << "this user's own file";

    // A file left with an older holder's longer note holds only the new one.
    held = Unexpected(platform::LockFailure {});
    std::ofstream(path) << std::string(200, 'x');
    auto again = FileLock::take(path);
    ASSERT_TRUE(again) << again.error().message;
    auto second = FileLock::take(path);
    ASSERT_FALSE(second);
    EXPECT_TRUE(second.error().note.starts_with(start)) << second.error().note;
    EXPECT_EQ(second.error().note.find('x'), std::string::npos) << second.error().note;
}

} // namespace platform_lock_cases
