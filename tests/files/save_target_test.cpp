// What a save may replace: a regular file or nothing. A device, FIFO or folder in the file's place, or at the end
// of a link, is the user's and stays as it is; a dangling link makes no folders; the save says why it refused.

#include "files/replace.h"
#include "settings/settings.h"
#include "support/system.h"

#include <gtest/gtest.h>

#include <fmt/format.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <span>
#include <string_view>

namespace save_target_cases {

using namespace quillon;
namespace fs = std::filesystem;

enum class Writer { Settings, Replacing };

struct Case {
    char const* name;
    // Makes what is at `target` (inside `folder`); the path saved to is always folder/settings.ini. Returns why it
    // could not be made here; empty when it was.
    std::string (*make)(fs::path const& folder);
    char const* end; // where a write lands, from the folder: the path itself, or the end of its links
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
    { "a FIFO in the file's place", make_fifo, "settings.ini", true, "not a regular file" },
    { "a link to a FIFO", link_to_fifo, "pipe", true, "which is not a regular file" },
    { "a folder in the file's place", make_folder, "settings.ini", true, "not a regular file" },
    { "a link to a folder", link_to_folder, "elsewhere", true, "which is not a regular file" },
    { "a dangling link into folders that do not exist", dangling_into_missing_folders, "made/by/link/settings.ini",
      true, "whose folder does not exist" },
    { "a dangling link into a folder that exists", dangling_into_a_folder, "kept/settings.ini", false, nullptr },
    { "a link to a regular file", link_to_a_file, "kept/settings.ini", false, nullptr },
    { "nothing yet", nothing, "settings.ini", false, nullptr },
};

// The link first: where the system shows a link as what it names (Wine), a link whose folder went first shows
// as nothing at all, and nothing removes it then.
void clear(fs::path const& root)
{
    test::remove_link(root / "settings.ini");
    std::error_code ignored;
    fs::remove_all(root, ignored);
}

TEST(SaveTargets, OnlyARegularFileOrNothingIsReplaced)
{
    fs::path const root = test::temp_path("quillon-save-targets");
    std::vector<std::string> skipped;
    for (Writer writer : { Writer::Settings, Writer::Replacing }) {
        for (Case const& c : CASES) {
            std::string const name
                = fmt::format("{} ({})", c.name, writer == Writer::Settings ? "settings" : "other files");
            clear(root);
            fs::create_directories(root);
            if (std::string const cannot = c.make(root); !cannot.empty()) {
                skipped.push_back(name + ": " + cannot);
                continue;
            }
            fs::path const path = root / "settings.ini";
            fs::path const end = root / c.end;
            bool const linked = path != end;
            auto const end_before = fs::status(end).type();
            settings::Settings saving;
            saving.scale = 6;

            Result<void> saved = writer == Writer::Settings
                ? saving.save(path)
                : files::write_replacing(path, std::span<uint8_t const>(reinterpret_cast<uint8_t const*>("x"), 1),
                                         ".tmp", files::Durability::Cached);

            EXPECT_EQ(!saved, c.refused) << name;
            EXPECT_EQ(test::is_link(path), linked) << name;
            if (c.refused) {
                if (!saved) {
                    EXPECT_NE(saved.error().find(c.reason), std::string::npos) << name << ": " << saved.error();
                }
                EXPECT_EQ(fs::status(end).type(), end_before) << name;
                EXPECT_FALSE(fs::exists(root / "made")) << name;
            } else if (writer == Writer::Settings) {
                auto const loaded = settings::Settings::load(end);
                ASSERT_TRUE(loaded) << name << ": " << loaded.error();
                EXPECT_EQ(loaded->settings.scale, 6u) << name;
            } else {
                std::ifstream file(end, std::ios::binary);
                EXPECT_EQ(std::string(std::istreambuf_iterator<char>(file), {}), "x") << name;
            }
            for (auto const& entry : fs::recursive_directory_iterator(root))
                EXPECT_FALSE(entry.path().filename().string().ends_with(".tmp")) << name << ": " << entry.path();
        }
    }
    clear(root);
    if (!skipped.empty())
        GTEST_SKIP() << test::joined(skipped);
}

// The temporary names are easy to guess. What another user put at the next ones (a link to a file elsewhere, a
// FIFO no one reads, a file of its own) stays as it is, and the save takes the next free name.
struct Planted {
    char const* name;
    // Makes what stands at `at`; returns why it could not be made here, empty when it was.
    std::string (*make)(fs::path const& at, fs::path const& elsewhere);
};

std::string plant_link(fs::path const& at, fs::path const& elsewhere) { return test::make_link(elsewhere, at); }
std::string plant_fifo(fs::path const& at, fs::path const&) { return test::make_fifo(at); }
std::string plant_file(fs::path const& at, fs::path const&)
{
    std::ofstream(at, std::ios::binary) << "theirs";
    return "";
}

Planted const PLANTED[] = {
    { "links to a file elsewhere", plant_link },
    { "FIFOs", plant_fifo },
    { "files of another", plant_file },
};

std::string read_all(fs::path const& path)
{
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), {});
}

std::span<uint8_t const> bytes_of(std::string_view text)
{
    return { reinterpret_cast<uint8_t const*>(text.data()), text.size() };
}

TEST(SaveTargets, WhatStandsAtTheNextTemporaryNamesIsLeftAsItIs)
{
    fs::path const root = test::temp_path("quillon-taken-temporaries");
    std::vector<std::string> skipped;
    for (Planted const& planted : PLANTED) {
        clear(root);
        fs::create_directories(root / "saves");
        fs::path const elsewhere = root / "elsewhere.txt";
        std::ofstream(elsewhere, std::ios::binary) << "not the player's";
        fs::path const path = root / "saves" / "settings.ini";
        std::ofstream(path, std::ios::binary) << "old";
        std::vector<fs::path> taken;
        std::string cannot;
        for (uint64_t ahead = 0; ahead < 5 && cannot.empty(); ++ahead) {
            taken.push_back(files::next_temporary(path, ".tmp", ahead));
            cannot = planted.make(taken.back(), elsewhere);
        }
        if (!cannot.empty()) {
            skipped.push_back(fmt::format("{}: {}", planted.name, cannot));
            for (fs::path const& at : taken)
                test::remove_link(at);
            continue;
        }

        auto saving = std::async(std::launch::async, [&] {
            return files::write_replacing(path, bytes_of("new"), ".tmp", files::Durability::Flushed);
        });
        if (saving.wait_for(std::chrono::seconds(20)) != std::future_status::ready) {
            ADD_FAILURE() << planted.name << ": the save still waits after 20 s (opened a FIFO at its temporary name?)";
            // A reader lets the blocked write go on: it took the first name.
            std::ifstream(taken.front(), std::ios::binary).get();
        }
        auto const saved = saving.get();
        ASSERT_TRUE(saved) << planted.name << ": " << saved.error();
        EXPECT_FALSE(test::is_link(path)) << planted.name;
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(path))) << planted.name;
        EXPECT_EQ(read_all(path), "new") << planted.name;
        EXPECT_EQ(read_all(elsewhere), "not the player's") << planted.name;
        for (fs::path const& at : taken) {
            if (planted.make == plant_link)
                EXPECT_TRUE(test::is_link(at)) << planted.name << ": " << at;
            else if (planted.make == plant_fifo)
                EXPECT_EQ(fs::symlink_status(at).type(), fs::file_type::fifo) << planted.name << ": " << at;
            else
                EXPECT_EQ(read_all(at), "theirs") << planted.name << ": " << at;
        }
        for (fs::path const& at : taken)
            test::remove_link(at);
    }
    clear(root);
    if (!skipped.empty())
        GTEST_SKIP() << test::joined(skipped);
}

// So many taken names in a row are no chance: the save gives up on them, names the last, and the file stays.
TEST(SaveTargets, ASaveGivesUpAfterAHundredTakenNames)
{
    fs::path const root = test::temp_path("quillon-taken-temporaries");
    clear(root);
    fs::create_directories(root);
    fs::path const path = root / "profile.json";
    std::ofstream(path, std::ios::binary) << "old";
    for (uint64_t ahead = 0; ahead < 100; ++ahead)
        std::ofstream(files::next_temporary(path, ".tmp", ahead), std::ios::binary) << "theirs";
    std::string const last = test::utf8(files::next_temporary(path, ".tmp", 99));

    auto const refused = files::write_replacing(path, bytes_of("new"), ".tmp", files::Durability::Cached);
    ASSERT_FALSE(refused);
    EXPECT_NE(refused.error().find(last), std::string::npos) << refused.error();
    EXPECT_EQ(read_all(path), "old");
    // The next save starts past them.
    auto const saved = files::write_replacing(path, bytes_of("new"), ".tmp", files::Durability::Cached);
    ASSERT_TRUE(saved) << saved.error();
    EXPECT_EQ(read_all(path), "new");
    clear(root);
}

} // namespace save_target_cases
