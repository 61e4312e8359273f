// One run at a time keeps a settings folder: the first locks it, a second reads and writes nothing there, and a
// folder that cannot be locked leaves saving to report its own failures.

#include "platform/text.h"
#include "settings/folder_lock.h"
#include "support/system.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace settings_folder_lock_cases {

using namespace quillon;
using settings::claim_folder;
using settings::Saving;
namespace fs = std::filesystem;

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
    auto first = claim_folder(config);
    EXPECT_TRUE(first.lock) << first.notice;
    EXPECT_EQ(first.saving, Saving::On);
    EXPECT_EQ(first.notice, "");
    EXPECT_TRUE(fs::is_regular_file(root / "quillon" / "quillon.lock")) << "the missing folder is made for it";

    auto second = claim_folder(config);
    EXPECT_FALSE(second.lock);
    EXPECT_EQ(second.saving, Saving::Off);
    std::string const folder = test::utf8(root / "quillon");
    EXPECT_EQ(second.notice,
              "Another Quillon is using " + folder + " (" + test::utf8(root / "quillon" / "quillon.lock")
                  + " is held): this run saves nothing there; its settings, progress and saves last only until it "
                    "closes");

    first.lock.reset();
    auto third = claim_folder(config);
    EXPECT_TRUE(third.lock) << "let go when the first run ends: " << third.notice;
    EXPECT_EQ(third.saving, Saving::On);
}

TEST_F(FolderClaims, AFolderThatCannotBeLockedLeavesSavingOnAndSaysSo)
{
    // A file where the folder should be: nothing can be saved there either, and the saves say so themselves.
    std::ofstream(root / "quillon") << "not a folder";
    fs::path const config = root / "quillon" / "settings.ini";
    auto claim = claim_folder(config);
    EXPECT_FALSE(claim.lock);
    EXPECT_EQ(claim.saving, Saving::On);
    EXPECT_TRUE(
        claim.notice.starts_with("settings: could not lock " + test::utf8(root / "quillon" / "quillon.lock") + ": "))
        << claim.notice;

    auto none = claim_folder(std::nullopt);
    EXPECT_FALSE(none.lock);
    EXPECT_EQ(none.saving, Saving::On);
    EXPECT_EQ(none.notice, "") << "without a settings folder nothing is kept to begin with";
}

} // namespace settings_folder_lock_cases
