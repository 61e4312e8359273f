// What a save may replace: a regular file or nothing. A device, FIFO or folder in the file's place, or at the end
// of a link, is the user's and stays as it is; a dangling link makes no folders; the save says why it refused.

#include "files/replace.h"
#include "settings/settings.h"
#include "support/system.h"

#include <gtest/gtest.h>

#include <fmt/format.h>

#include <filesystem>
#include <fstream>

namespace save_target_cases {

using namespace quillon;
namespace fs = std::filesystem;

enum class Writer { Settings, Replacing };

struct Case {
    char const* name;
    // Makes what is at `target` (inside `folder`); the path saved to is always folder/settings.ini. Returns why it
    // could not be made here; empty when it was.
    std::string (*make)(fs::path const& folder);
    bool refused;
    char const* reason; // a piece of the message when refused
};

std::string make_fifo(fs::path const& folder) { return test::make_fifo(folder / "settings.ini"); }
std::string link_to_fifo(fs::path const& folder)
{
    std::string const cannot = test::make_fifo(folder / "pipe");
    return cannot.empty() ? test::make_link("pipe", folder / "settings.ini") : cannot;
}
std::string make_folder(fs::path const& folder)
{
    fs::create_directories(folder / "settings.ini");
    return "";
}
std::string link_to_folder(fs::path const& folder)
{
    fs::create_directories(folder / "elsewhere");
    return test::make_link(folder / "elsewhere", folder / "settings.ini");
}
std::string dangling_into_missing_folders(fs::path const& folder)
{
    return test::make_link(folder / "made" / "by" / "link" / "settings.ini", folder / "settings.ini");
}
std::string dangling_into_a_folder(fs::path const& folder)
{
    fs::create_directories(folder / "kept");
    return test::make_link(fs::path("kept") / "settings.ini", folder / "settings.ini");
}
std::string link_to_a_file(fs::path const& folder)
{
    fs::create_directories(folder / "kept");
    std::ofstream(folder / "kept" / "settings.ini") << "old\n";
    return test::make_link(fs::path("kept") / "settings.ini", folder / "settings.ini");
}
std::string nothing(fs::path const&) { return ""; }

Case const CASES[] = {
    { "a FIFO in the file's place", make_fifo, true, "not a regular file" },
    { "a link to a FIFO", link_to_fifo, true, "which is not a regular file" },
    { "a folder in the file's place", make_folder, true, "not a regular file" },
    { "a link to a folder", link_to_folder, true, "which is not a regular file" },
    { "a dangling link into folders that do not exist", dangling_into_missing_folders, true,
      "whose folder does not exist" },
    { "a dangling link into a folder that exists", dangling_into_a_folder, false, nullptr },
    { "a link to a regular file", link_to_a_file, false, nullptr },
    { "nothing yet", nothing, false, nullptr },
};

TEST(SaveTargets, OnlyARegularFileOrNothingIsReplaced)
{
    fs::path const root = test::temp_path("quillon-save-targets");
    std::vector<std::string> skipped;
    for (Writer writer : { Writer::Settings, Writer::Replacing }) {
        for (Case const& c : CASES) {
            std::string const name
                = fmt::format("{} ({})", c.name, writer == Writer::Settings ? "settings" : "other files");
            fs::remove_all(root);
            fs::create_directories(root);
            if (std::string const cannot = c.make(root); !cannot.empty()) {
                skipped.push_back(name + ": " + cannot);
                continue;
            }
            fs::path const path = root / "settings.ini";
            auto const before = fs::symlink_status(path).type();
            fs::path const end = files::write_target(path);
            auto const end_before = fs::symlink_status(end).type();

            Result<void> saved = writer == Writer::Settings
                ? settings::Settings {}.save(path)
                : files::write_replacing(path, std::span<uint8_t const>(reinterpret_cast<uint8_t const*>("x"), 1),
                                         ".tmp", files::Durability::Cached);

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
                EXPECT_EQ(test::is_link(path), before == fs::file_type::symlink) << name;
            }
            for (auto const& entry : fs::recursive_directory_iterator(root))
                EXPECT_FALSE(entry.path().filename().string().ends_with(".tmp")) << name << ": " << entry.path();
        }
    }
    fs::remove_all(root);
    if (!skipped.empty())
        GTEST_SKIP() << test::joined(skipped);
}

} // namespace save_target_cases
