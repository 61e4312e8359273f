// One run at a time keeps a settings folder: the first locks it, a second reads and writes nothing there and names
// the holder, and a folder that cannot be locked saves nothing either, since another run there would go unseen.

#include "platform/text.h"
#include "settings/folder_lock.h"
#include "support/system.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <string>
#include <system_error>

namespace settings_folder_lock_cases {

using namespace quillon;
using settings::claim_folder;
using settings::Saving;
namespace fs = std::filesystem;

// Gives each case an empty folder under the temporary path, wiped before and after, so lock files
// from earlier runs cannot sway the claims.
class FolderClaims : public ::testing::Test {
protected:
    void SetUp() override
    {
        root = test::temp_path("quillon-claims");
        fs::remove_all(root);
        fs::create_directories(root);
    }
    void TearDown() override { fs::remove_all(root); }

    fs::path root;
};

TEST_F(FolderClaims, TheFirstRunLocksItsFolderAndASecondSavesNothing)
{
    fs::path const config = root / "quillon" / "settings.ini";
    // The first claim must hold the lock, allow saving and give no notice.
    auto first = claim_folder(config);
    EXPECT_TRUE(first.lock) << first.notice;
    EXPECT_EQ(first.saving, Saving::On);
    EXPECT_EQ(first.notice, "");
    // The settings folder does not exist beforehand, so the claim must create it to place
    // quillon.lock there.
    EXPECT_TRUE(fs::is_regular_file(root / "quillon" / "quillon.lock")) << "the missing folder is made for it";

    // A second claim from the same process, while the first lock is held, must fail and switch
    // saving off.
    auto second = claim_folder(config);
    EXPECT_FALSE(second.lock);
    EXPECT_EQ(second.saving, Saving::Off);
    std::string const folder = test::utf8(root / "quillon");
    // The notice names the folder, the lock file and the holder's process id; its text after "of "
    // is not checked, so only its start and end are matched.
    std::string const start = "Another Quillon is using " + folder + " ("
        + test::utf8(root / "quillon" / "quillon.lock") + " is held by process " + std::to_string(test::process_id())
        + " of ";
    std::string const end
        = "): this run saves nothing there; its settings, progress and saves last only until it closes";
    EXPECT_TRUE(second.notice.starts_with(start)) << second.notice;
    EXPECT_TRUE(second.notice.ends_with(end)) << second.notice;

    // Dropping the first lock releases the folder, so a third claim succeeds again.
    first.lock.reset();
    auto third = claim_folder(config);
    EXPECT_TRUE(third.lock) << "let go when the first run ends: " << third.notice;
    EXPECT_EQ(third.saving, Saving::On);
}

// Without the lock a run cannot tell whether another keeps the folder, so it saves nothing there and says so.
TEST_F(FolderClaims, AFolderThatCannotBeLockedSavesNothingAndSaysSo)
{
    // Each case plants something on disk that blocks the lock and returns the error from planting
    // it, if any.
    struct Case {
        char const* name;
        fs::path folder;
        std::function<std::error_code()> plant;
    };
    Case const cases[] = {
        { "a file in the folder's place", root / "file",
          [&] {
              // A plain file where the folder should be, so the folder cannot be made.
              std::ofstream(root / "file") << "not a folder";
              return std::error_code();
          } },
        { "a folder in the lock's place", root / "folder",
          [&] {
              std::error_code error;
              // A directory named quillon.lock, so the lock file itself cannot be opened as a
              // file.
              fs::create_directories(root / "folder" / "quillon.lock", error);
              return error;
          } },
        { "a link in the lock's place", root / "link",
          [&] {
              std::error_code error;
              fs::create_directories(root / "link", error);
              // A symbolic link named quillon.lock that points at a real file elsewhere; creating
              // links may be refused on some systems.
              std::ofstream(root / "elsewhere.lock") << "";
              if (!error)
                  fs::create_symlink(root / "elsewhere.lock", root / "link" / "quillon.lock", error);
              return error;
          } },
    };
    for (Case const& c : cases) {
        // A case whose obstacle the platform refuses to make is reported and skipped rather than
        // failed.
        if (std::error_code const error = c.plant()) {
            std::cout << c.name << ": skipped, as it cannot be made here: " << error.message() << '\n';
            continue;
        }
        auto claim = claim_folder(c.folder / "settings.ini");
        EXPECT_FALSE(claim.lock) << c.name;
        EXPECT_EQ(claim.saving, Saving::Off) << c.name;
        std::string const start = "settings: could not lock " + test::utf8(c.folder / "quillon.lock") + ": ";
        std::string const end = "; another Quillon on this folder would go unnoticed, so this run saves nothing "
                                "there; its settings, progress and saves last only until it closes";
        EXPECT_TRUE(claim.notice.starts_with(start) && claim.notice.ends_with(end)) << c.name << ": " << claim.notice;
        // The notice must be longer than its fixed start and end together, so some text of the
        // underlying error sits between them.
        EXPECT_GT(claim.notice.size(), start.size() + end.size()) << c.name << ": the reason is given";
    }

    // With no settings path at all there is nothing to lock, so the claim holds no lock, leaves
    // saving on and gives no notice.
    auto none = claim_folder(std::nullopt);
    EXPECT_FALSE(none.lock);
    EXPECT_EQ(none.saving, Saving::On);
    EXPECT_EQ(none.notice, "") << "without a settings folder nothing is kept to begin with";
}

} // namespace settings_folder_lock_cases
