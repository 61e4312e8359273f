// The lock that keeps one run at a time on a settings folder: refused while it is held, in this process or
// another, and let go when it is dropped or its holder dies.

#include "platform/files.h"
#include "platform/text.h"
#include "support/system.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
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

} // namespace platform_lock_cases
