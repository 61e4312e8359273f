// What a save may replace: a regular file or nothing. A device, FIFO or folder in the file's place, or at the end
// of a link, is the user's and stays as it is; a dangling link makes no folders; the save says why it refused.

#include "files/replace.h"
#include "settings/settings.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <sys/stat.h>
#include <unistd.h>

namespace save_target_cases {

using namespace quillon;
namespace fs = std::filesystem;

enum class Writer { Settings, Replacing };

struct Case {
    char const* name;
    // Makes what is at `target` (inside `folder`); the path saved to is always folder/settings.ini.
    void (*make)(fs::path const& folder);
    bool refused;
    char const* reason; // a piece of the message when refused
};

void make_fifo(fs::path const& folder) { ASSERT_EQ(::mkfifo((folder / "settings.ini").c_str(), 0600), 0); }
void link_to_fifo(fs::path const& folder)
{
    ASSERT_EQ(::mkfifo((folder / "pipe").c_str(), 0600), 0);
    fs::create_symlink("pipe", folder / "settings.ini");
}
void make_folder(fs::path const& folder) { fs::create_directories(folder / "settings.ini"); }
void link_to_folder(fs::path const& folder)
{
    fs::create_directories(folder / "elsewhere");
    fs::create_symlink(folder / "elsewhere", folder / "settings.ini");
}
void dangling_into_missing_folders(fs::path const& folder)
{
    fs::create_symlink(folder / "made" / "by" / "link" / "settings.ini", folder / "settings.ini");
}
void dangling_into_a_folder(fs::path const& folder)
{
    fs::create_directories(folder / "kept");
    fs::create_symlink(fs::path("kept") / "settings.ini", folder / "settings.ini");
}
void link_to_a_file(fs::path const& folder)
{
    fs::create_directories(folder / "kept");
    std::ofstream(folder / "kept" / "settings.ini") << "old\n";
    fs::create_symlink(fs::path("kept") / "settings.ini", folder / "settings.ini");
}
void nothing(fs::path const&) { }

Case const CASES[] = {
    { "a FIFO in the file's place", make_fifo, true, "not a regular file" },
    { "a link to a FIFO", link_to_fifo, true, "which is not a regular file" },
    { "a folder in the file's place", make_folder, true, "not a regular file" },
    { "a link to a folder", link_to_folder, true, "which is not a regular file" },
    { "a dangling link into folders that do not exist", dangling_into_missing_folders, true, "whose folder does not exist" },
    { "a dangling link into a folder that exists", dangling_into_a_folder, false, nullptr },
    { "a link to a regular file", link_to_a_file, false, nullptr },
    { "nothing yet", nothing, false, nullptr },
};

TEST(SaveTargets, OnlyARegularFileOrNothingIsReplaced)
{
    fs::path const root = fs::temp_directory_path() / fmt::format("quillon-save-targets-{}", ::getpid());
    for (Writer writer : { Writer::Settings, Writer::Replacing }) {
        for (Case const& c : CASES) {
            std::string const name = fmt::format("{} ({})", c.name, writer == Writer::Settings ? "settings" : "other files");
            fs::remove_all(root);
            fs::create_directories(root);
            c.make(root);
            fs::path const path = root / "settings.ini";
            auto const before = fs::symlink_status(path).type();
            fs::path const end = files::write_target(path);
            auto const end_before = fs::symlink_status(end).type();

            Result<void> saved = writer == Writer::Settings
                ? settings::Settings {}.save(path)
                : files::write_replacing(path, std::span<uint8_t const>(reinterpret_cast<uint8_t const*>("x"), 1), ".tmp",
                    files::Durability::Cached);

            EXPECT_EQ(!saved, c.refused) << name;
            if (c.refused) {
                if (!saved) {
                    EXPECT_NE(saved.error().find(c.reason), std::string::npos) << name << ": " << saved.error();
                }
                EXPECT_EQ(fs::symlink_status(path).type(), before) << name;
                EXPECT_EQ(fs::symlink_status(end).type(), end_before) << name;
                EXPECT_FALSE(fs::exists(root / "made")) << name;
            } else {
                EXPECT_TRUE(fs::is_regular_file(path)) << name;
                EXPECT_EQ(fs::is_symlink(fs::symlink_status(path)), before == fs::file_type::symlink) << name;
            }
            for (auto const& entry : fs::recursive_directory_iterator(root))
                EXPECT_FALSE(entry.path().filename().string().ends_with(".tmp")) << name << ": " << entry.path();
        }
    }
    fs::remove_all(root);
}

} // namespace save_target_cases
