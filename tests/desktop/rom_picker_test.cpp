// The ROM picker's folder listing and where it starts.
#include <filesystem>
#include <fstream>
#include <unistd.h>

#include <gtest/gtest.h>

#include "desktop/rom_picker.h"

namespace rom_picker_cases {

using namespace quillon;
namespace fs = std::filesystem;

namespace {

struct PickerFolder : ::testing::Test {
    fs::path folder = fs::temp_directory_path() / ("quillon-picker-" + std::to_string(::getpid()));
    void SetUp() override
    {
        fs::remove_all(folder);
        fs::create_directories(folder);
    }
    void TearDown() override
    {
        fs::remove_all(folder);
    }
    void file(char const* name) { std::ofstream(folder / name) << "x"; }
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

} // namespace

TEST_F(PickerFolder, FoldersFirstThenBinFilesInAnyCase)
{
    for (char const* name : { "b.bin", "A.BIN", "c.Bin", "notes.bin.txt", "bin", "readme", ".bin" })
        file(name);
    for (char const* name : { "zeta", "Alpha", "dump.bin" })
        fs::create_directory(folder / name);
    fs::create_directory_symlink(folder / "zeta", folder / "link");
    fs::create_symlink(folder / "missing", folder / "dangling.bin");
    EXPECT_EQ(names(folder),
        (std::vector<std::string> { "[Folder] Alpha", "[Folder] dump.bin", "[Folder] link", "[Folder] zeta", "A.BIN", "b.bin", "c.Bin" }));
}

TEST_F(PickerFolder, AnUnreadableFolderGivesTheSystemsMessage)
{
    auto missing = desktop::list_rom_folder(folder / "missing");
    ASSERT_FALSE(missing.has_value());
    EXPECT_EQ(missing.error(), std::make_error_code(std::errc::no_such_file_or_directory).message());
}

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

} // namespace rom_picker_cases
