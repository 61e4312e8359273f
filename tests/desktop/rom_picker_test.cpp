// The ROM picker's folder listing and where it starts.
#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "support/system.h"

#include "desktop_panel/driver.h"
#include "desktop/rom_picker.h"

namespace rom_picker_cases {

namespace {

using namespace quillon;
namespace fs = std::filesystem;

// SetUp deletes any leftovers from an earlier run before creating the folder, so each test starts
// with an empty folder.
struct PickerFolder : ::testing::Test {
    fs::path folder = quillon::test::temp_path("quillon-picker");
    void SetUp() override
    {
        fs::remove_all(folder);
        fs::create_directories(folder);
    }
    void TearDown() override { quillon::test::remove_folder(folder); }
    void file(char const* name) { std::ofstream(folder / name) << "x"; }
    // Flattens the listing into filenames in the order given, with folders marked, so the expected
    // vectors check ordering as well as content. A listing error fails the test and yields an
    // empty vector.
    std::vector<std::string> names(fs::path const& where)
    {
        auto listing = desktop::list_rom_folder(where);
        EXPECT_TRUE(listing.has_value()) << listing.error();
        std::vector<std::string> out;
        for (auto const& entry : listing.value_or(std::vector<desktop::FolderEntry> {}))
            out.push_back((entry.folder ? "[Folder] " : "") + entry.path.filename().string());
        return out;
    }
};

// Only files ending in .bin, in any case, are listed: notes.bin.txt, bin, readme and .bin are left
// out. A folder named dump.bin is still listed as a folder, ahead of every file.
TEST_F(PickerFolder, FoldersFirstThenBinFilesInAnyCase)
{
    for (char const* name : { "b.bin", "A.BIN", "c.Bin", "notes.bin.txt", "bin", "readme", ".bin" })
        file(name);
    for (char const* name : { "zeta", "Alpha", "dump.bin" })
        fs::create_directory(folder / name);
    // make_link returns an empty string on success and a reason otherwise. When links work, a
    // dangling dump.bin-style link is added too, and the expected list leaves it out.
    std::string const no_link = quillon::test::make_link(folder / "zeta", folder / "link");
    if (no_link.empty())
        (void)quillon::test::make_link(folder / "missing", folder / "dangling.bin");
    std::vector<std::string> expected {
        "[Folder] Alpha", "[Folder] dump.bin", "[Folder] link", "[Folder] zeta", "A.BIN", "b.bin", "c.Bin"
    };
    if (!no_link.empty())
        std::erase(expected, "[Folder] link");
    EXPECT_EQ(names(folder), expected);
    // The skip comes after the check, so the rest of the listing is still verified where links
    // cannot be made.
    if (!no_link.empty())
        GTEST_SKIP() << "a linked folder and a dangling link: " << no_link;
}

TEST_F(PickerFolder, AFolderDeeperThanTheOldPathLimitListsItsOwnEntries)
{
    fs::path const deep = quillon::test::deep_folder(folder);
    fs::create_directories(deep / "inner");
    std::ofstream(deep / "cart.bin") << "x";
    EXPECT_EQ(names(deep), (std::vector<std::string> { "[Folder] inner", "cart.bin" }));
}

// The error text must be the system's own message for a missing folder.
TEST_F(PickerFolder, AnUnreadableFolderGivesTheSystemsMessage)
{
    auto missing = desktop::list_rom_folder(folder / "missing");
    ASSERT_FALSE(missing.has_value());
    EXPECT_EQ(missing.error(), std::make_error_code(std::errc::no_such_file_or_directory).message());
}

// The ROM path's existing folder wins. If that folder is gone, home is used. With no home, the
// current folder is used, as it is for a bare name whose parent is empty.
TEST_F(PickerFolder, StartFolder)
{
    fs::path const home = folder / "home";
    fs::create_directory(home);
    fs::path const here = fs::canonical(fs::current_path());
    EXPECT_EQ(desktop::picker_start(folder / "rom.bin", home), fs::canonical(folder));
    EXPECT_EQ(desktop::picker_start(folder / "gone" / "rom.bin", home), fs::canonical(home));
    EXPECT_EQ(desktop::picker_start(folder / "gone" / "rom.bin", std::nullopt), here);
    EXPECT_EQ(desktop::picker_start("rom.bin", std::nullopt), here) << "a bare name has no folder";
}

// The default is 760 x 560, cut down per dimension to the usable area. A 700 x 900 screen narrows
// the width but keeps height 560.
TEST(PickerWindow, FitsTheScreen)
{
    using Size = std::pair<int, int>;
    struct Case {
        char const* name;
        std::optional<Size> usable;
        Size size;
    };
    Case const cases[] {
        { "a large screen", Size { 1920, 1080 }, Size { 760, 560 } },
        { "640 x 480", Size { 640, 480 }, Size { 640, 480 } },
        { "narrow but tall", Size { 700, 900 }, Size { 700, 560 } },
        { "no usable area known", std::nullopt, Size { 760, 560 } },
    };
    for (auto const& c : cases)
        EXPECT_EQ(desktop::picker_size(c.usable), c.size) << c.name;
}

// Sixty entries and a long message overflow the window, so the listing must scroll inside it
// rather than push the buttons past the bottom edge. This is checked at both sizes, and the
// window's height must equal the driver's.
TEST(PickerWindow, OpenRomAndCancelStayInsideUnderALongMessage)
{
    for (auto [width, height] : { std::pair { 640, 480 }, std::pair { 760, 560 } }) {
        desktop::test::GuiDriver driver(width, height);
        desktop::PickerView view;
        view.message
            = "/home/player/games/cartridges/a rather long folder name/ombrel3_us.bin holds 524288 bytes (512 "
              "KiB), but a cartridge image is exactly 1 MiB (1048576 bytes). Choose a plain 1 MiB Ombrel III US "
              "or EU cartridge image (.bin).";
        std::vector<desktop::FolderEntry> entries;
        for (int i = 0; i < 60; ++i)
            entries.push_back({ fs::path("/roms") / ("dump-" + std::to_string(i) + ".bin"), false });
        view.listing = entries;
        driver.frame([&] { view.build(); });
        // The buttons are the last row: everything the window holds ends inside it.
        ImGuiWindow const* window = ImGui::FindWindowByName(desktop::PICKER_WINDOW);
        ASSERT_NE(window, nullptr);
        EXPECT_LE(window->DC.CursorMaxPos.y, window->InnerClipRect.Max.y) << width << " x " << height;
        EXPECT_EQ(window->Size.y, float(height));
    }
}

} // namespace

} // namespace rom_picker_cases
