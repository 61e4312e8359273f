// Files through the platform layer, the same on every system: under a folder named with non-ASCII letters, read
// once through the open handle, replaced in one step.

#include "files/read.h"
#include "files/replace.h"
#include "platform/errors.h"
#include "platform/files.h"
#include "platform/output.h"
#include "platform/process.h"
#include "platform/text.h"
#include "support/system.h"

#include <gtest/gtest.h>

#include <fmt/format.h>

#include <filesystem>
#include <fstream>
#include <algorithm>

namespace platform_files_cases {

using namespace quillon;
namespace fs = std::filesystem;

// Views the text's own characters as bytes without copying, so the span is only good while the
// viewed storage lives. The size leaves out any terminating null: "first version" gives 13 bytes,
// the size checked after opening.
std::span<uint8_t const> bytes_of(std::string_view text)
{
    return { reinterpret_cast<uint8_t const*>(text.data()), text.size() };
}

class PlatformFiles : public ::testing::Test {
protected:
    // Each test gets its own root, named from the process id and the test's name, with two
    // non-ASCII levels below it. Removing the root first clears anything a crashed earlier run
    // with the same id and name left behind.
    void SetUp() override
    {
        folder = fs::temp_directory_path()
            / platform::path_from_utf8(fmt::format("quillon-platform-{}-{}/Données/ゲーム", platform::process_id(),
                                                   ::testing::UnitTest::GetInstance()->current_test_info()->name()));
        // Two levels up from folder is the per-test root, so this removes both the "Données" and
        // "ゲーム" levels along with it.
        fs::remove_all(folder.parent_path().parent_path());
        fs::create_directories(folder);
    }
    // Removes the same per-test root that SetUp cleared, through the helper rather than
    // std::filesystem.
    void TearDown() override { test::remove_folder(folder.parent_path().parent_path()); }

    // Reads the whole file through the platform handle with links refused, seven bytes at a time,
    // so most texts take several reads: "first version" comes back as 7, then 6, then a read of 0
    // that ends the loop. A failed open is recorded and gives an empty string, so the caller's
    // comparison fails as well.
    std::string read_back(fs::path const& path)
    {
        auto file = platform::ReadFile::open(path, platform::Links::Refused);
        // error() is only read when the open failed, since the streamed text is built in either
        // case.
        EXPECT_TRUE(file) << (file ? "" : file.error().message);
        if (!file)
            return {};
        std::string text;
        uint8_t buffer[7];
        // The loop ends on a failed read as well as on a read of zero bytes.
        while (auto got = file->read(buffer)) {
            if (*got == 0)
                break;
            text.append(reinterpret_cast<char const*>(buffer), *got);
        }
        return text;
    }

    // Names come back sorted, so comparisons do not depend on the order the system lists entries
    // in. A failed listing is recorded and yields no names.
    static std::vector<std::string> names_in(fs::path const& where)
    {
        auto listing = platform::list_directory(where);
        EXPECT_TRUE(listing) << listing.error();
        std::vector<std::string> names;
        for (platform::DirectoryEntry const& entry : listing.value_or(std::vector<platform::DirectoryEntry> {}))
            names.push_back(platform::utf8(entry.name));
        std::ranges::sort(names);
        return names;
    }

    fs::path folder;
};

TEST_F(PlatformFiles, WrittenFilesReadBackUnderNonAsciiFolders)
{
    fs::path const path = folder / platform::path_from_utf8("sauvegarde é.qls");
    ASSERT_TRUE(platform::write_file(path, bytes_of("first version"), platform::Flush::ToDisk));
    EXPECT_EQ(read_back(path), "first version");
    // The folder shows its name as it was given.
    std::vector<std::string> names;
    // Lists through std::filesystem rather than the platform layer, so the name is checked as the
    // system stores it.
    for (auto const& entry : fs::directory_iterator(folder))
        names.push_back(platform::utf8(entry.path().filename()));
    EXPECT_EQ(names, std::vector<std::string> { "sauvegarde é.qls" });
    EXPECT_EQ(platform::utf8(folder.filename()), "ゲーム");

    // 13 is the length of "first version".
    auto file = platform::ReadFile::open(path, platform::Links::Followed);
    ASSERT_TRUE(file);
    EXPECT_EQ(file->size(), 13u);
    auto identity = platform::regular_file_identity(path);
    ASSERT_TRUE(identity);
    // The identity taken from the open handle and the one looked up by path must name the same
    // file.
    EXPECT_EQ(file->identity(), *identity);
}

TEST_F(PlatformFiles, AMoveReplacesTheTargetInOneStep)
{
    fs::path const target = folder / "settings.ini";
    fs::path const temporary = folder / "settings.ini.1-0.tmp";
    ASSERT_TRUE(platform::write_file(target, bytes_of("old"), platform::Flush::Cached));
    ASSERT_TRUE(platform::write_file(temporary, bytes_of("new and longer"), platform::Flush::ToDisk));
    // Taken before the move, so the comparison below shows the target is now another file rather
    // than the old one rewritten in place.
    auto const before = platform::regular_file_identity(target);
    ASSERT_TRUE(platform::move_replacing(temporary, target));
    EXPECT_EQ(read_back(target), "new and longer");
    EXPECT_FALSE(fs::exists(temporary));
    EXPECT_NE(*platform::regular_file_identity(target), *before);

    // Through the program's own writer, under the same folder.
    ASSERT_TRUE(files::write_replacing(folder / "profile.json", bytes_of("{}"), ".tmp", files::Durability::Flushed));
    // 100 is the largest size read_regular_file accepts; "{}" is 2 bytes, well under it.
    auto text = files::read_regular_file(folder / "profile.json", 100, "too large");
    ASSERT_TRUE(text);
    EXPECT_EQ(*text, "{}");
}

TEST_F(PlatformFiles, FlushesAFolderOrSaysWhyNot)
{
    auto const flushed = platform::flush_folder(folder);
    EXPECT_TRUE(flushed) << flushed.error();
    auto const missing = platform::flush_folder(folder / "missing");
    ASSERT_FALSE(missing);
    // flush_folder reports the system's error through platform::error_text, while list_directory
    // and remove_path below give the bare error_code message.
    EXPECT_EQ(missing.error(), platform::error_text(std::make_error_code(std::errc::no_such_file_or_directory)));
}

TEST_F(PlatformFiles, OnlyRegularFilesOpen)
{
    auto missing = platform::ReadFile::open(folder / "none.bin", platform::Links::Followed);
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error().kind, platform::OpenFailure::Kind::Missing);
    // A missing parent folder is reported as Missing too, not as a different kind of failure.
    auto missing_folder = platform::ReadFile::open(folder / "none" / "cart.bin", platform::Links::Followed);
    ASSERT_FALSE(missing_folder);
    EXPECT_EQ(missing_folder.error().kind, platform::OpenFailure::Kind::Missing);

    auto a_folder = platform::ReadFile::open(folder, platform::Links::Followed);
    ASSERT_FALSE(a_folder);
    EXPECT_EQ(a_folder.error().kind, platform::OpenFailure::Kind::NotRegular);
    // A folder has no regular-file identity either.
    EXPECT_FALSE(platform::regular_file_identity(folder));
}

TEST_F(PlatformFiles, ResolvedPathsStayInsideTheirFolder)
{
    fs::path const sheet = folder / "sheet.png";
    ASSERT_TRUE(platform::write_file(sheet, bytes_of("png"), platform::Flush::Cached));
    auto const root = platform::resolved_path(folder);
    // The "." step must disappear, leaving the resolved file directly under the resolved folder.
    auto const resolved = platform::resolved_path(folder / "." / "sheet.png");
    ASSERT_TRUE(root);
    ASSERT_TRUE(resolved);
    EXPECT_EQ(resolved->parent_path(), *root);
    EXPECT_EQ(platform::utf8(resolved->filename()), "sheet.png");
    EXPECT_FALSE(platform::resolved_path(folder / "none.png"));
}

TEST_F(PlatformFiles, ListsWhatAFolderHoldsByKind)
{
    using Kind = platform::DirectoryEntry::Kind;
    using Entries = std::vector<std::pair<std::string, Kind>>;
    fs::path const deep = test::deep_folder(folder / "deep");
    fs::create_directories(folder / "empty");
    fs::create_directories(deep / "inner");
    for (fs::path const& path : { folder / "cart.bin", folder / platform::path_from_utf8("ゲーム é.qls"), deep / "x" })
        ASSERT_TRUE(platform::write_file(path, bytes_of("x"), platform::Flush::Cached));
    // make_link returns an empty string once the link is made, and otherwise the reason it could
    // not be, which is reported as a skip at the end.
    std::string const no_link = test::make_link(folder / "empty", folder / "link");
    Entries top { { "cart.bin", Kind::Regular },
                  { "deep", Kind::Folder },
                  { "empty", Kind::Folder },
                  { "ゲーム é.qls", Kind::Regular } };
    if (no_link.empty())
        top.insert(top.begin() + 3, { "link", Kind::Link });

    struct Case {
        char const* name;
        fs::path folder;
        Entries entries;
    };
    Case const cases[] = {
        { "files, folders and a link, none followed", folder, top },
        { "an empty folder", folder / "empty", {} },
        { "a folder deeper than 300 characters lists its own entries",
          deep,
          { { "inner", Kind::Folder }, { "x", Kind::Regular } } },
    };
    for (Case const& c : cases) {
        auto listing = platform::list_directory(c.folder);
        ASSERT_TRUE(listing) << c.name << ": " << listing.error();
        Entries entries;
        for (platform::DirectoryEntry const& entry : *listing)
            entries.push_back({ platform::utf8(entry.name), entry.kind });
        // Pairs sort by name first, matching the order the expected lists are written in.
        std::ranges::sort(entries);
        EXPECT_EQ(entries, c.entries) << c.name;
    }

    // The system's text, the same on both systems; the caller names the folder.
    auto const missing = platform::list_directory(folder / "missing");
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error(), std::make_error_code(std::errc::no_such_file_or_directory).message());
    auto const file = platform::list_directory(folder / "cart.bin");
    ASSERT_FALSE(file);
    EXPECT_EQ(file.error(), std::make_error_code(std::errc::not_a_directory).message());
    // The skip comes last so every other check still runs when no link could be made.
    if (!no_link.empty())
        GTEST_SKIP() << no_link;
}

// Every call takes a path deeper than the old 260-character limit of Windows, where the program may not lift it.
// (Wine keeps no such limit: there this shows that the long form reaches the system whole, not that it is
// needed.)
TEST_F(PlatformFiles, EveryCallTakesAPathDeeperThanTheOldLimit)
{
    fs::path const deep = test::deep_folder(folder);
    fs::create_directories(deep / "packs" / "hd");
    fs::path const cart = deep / "cart.bin";
    ASSERT_TRUE(platform::write_file(cart, bytes_of("cart"), platform::Flush::ToDisk));
    EXPECT_EQ(read_back(cart), "cart");
    auto const identity = platform::regular_file_identity(cart);
    ASSERT_TRUE(identity) << identity.error();

    // The final name of a file that deep, and of a folder.
    auto const resolved = platform::resolved_path(cart);
    ASSERT_TRUE(resolved) << resolved.error();
    // The default identity stands in for a failed lookup, so a failure fails the comparison
    // instead of throwing.
    EXPECT_EQ(platform::regular_file_identity(*resolved).value_or(platform::FileIdentity {}), *identity);
    auto const pack = platform::resolved_path(deep / "packs" / "." / "hd");
    ASSERT_TRUE(pack) << pack.error();
    EXPECT_EQ(platform::utf8(pack->filename()), "hd");
    // A path that is not a link ends at itself.
    EXPECT_EQ(platform::link_end(cart), cart);

    fs::path const saved = deep / "saved.qls";
    ASSERT_TRUE(platform::write_file(deep / "saved.tmp", bytes_of("new"), platform::Flush::Cached));
    ASSERT_TRUE(platform::write_file(saved, bytes_of("old"), platform::Flush::Cached));
    auto const moved = platform::move_replacing(deep / "saved.tmp", saved);
    ASSERT_TRUE(moved) << moved.error();
    EXPECT_EQ(read_back(saved), "new");

    auto created = platform::create_file(deep / "shot.png", platform::Creation::New);
    ASSERT_TRUE(created) << created.error().message;
    std::fputs("png", *created);
    EXPECT_EQ(std::fclose(*created), 0);
    std::FILE* const opened = platform::open_stdio(deep / "shot.png", "rb");
    ASSERT_NE(opened, nullptr) << "open_stdio";
    // Zero-filled, so the three bytes read still leave a terminator for EXPECT_STREQ.
    char text[4] {};
    EXPECT_EQ(std::fread(text, 1, 3, opened), 3u);
    std::fclose(opened);
    EXPECT_STREQ(text, "png");
    std::ofstream dump = platform::open_output(deep / "shot.png");
    ASSERT_TRUE(dump) << "open_output";
    dump << "ppm";
    dump.close();
    // The stream is still good after close, so the write and the close both went through.
    EXPECT_TRUE(dump);
    EXPECT_EQ(read_back(deep / "shot.png"), "ppm");

    // The lock is kept alive across the listing, so run.lock must appear in it.
    auto const lock = platform::FileLock::take(deep / "run.lock");
    ASSERT_TRUE(lock) << lock.error().message;
    EXPECT_EQ(names_in(deep), (std::vector<std::string> { "cart.bin", "packs", "run.lock", "saved.qls", "shot.png" }));

    // What the player's files are saved through, and what asks what is at a path.
    auto const made = platform::create_folders(deep / "quillon" / "saves", platform::FolderAccess::Owner);
    ASSERT_TRUE(made) << made.error();
    auto const one = platform::create_folder(deep / "quillon" / "screenshots", platform::FolderAccess::Owner);
    ASSERT_TRUE(one) << one.error().message;
    // Asking a second time for the same folder must fail and say it already exists, not pass
    // silently.
    auto const twice = platform::create_folder(deep / "quillon" / "screenshots", platform::FolderAccess::Owner);
    ASSERT_FALSE(twice);
    EXPECT_TRUE(twice.error().exists) << twice.error().message;
    fs::path const slot = deep / "quillon" / "saves" / "slot1.qls";
    auto const written = platform::write_new_file(slot, bytes_of("slot"), platform::Flush::ToDisk);
    ASSERT_TRUE(written) << written.error().message;
    // write_new_file refuses a file that is already there and leaves its contents alone, as the
    // read-back shows.
    auto const again = platform::write_new_file(slot, bytes_of("again"), platform::Flush::Cached);
    ASSERT_FALSE(again);
    EXPECT_TRUE(again.error().exists) << again.error().message;
    EXPECT_EQ(read_back(slot), "slot");
    using Kind = platform::PathKind;
    // For files and folders that are not links, both link modes must give the same kind. Other
    // stands in for a failed call, and no case expects Other.
    for (auto [path, kind] : { std::pair { slot, Kind::Regular }, std::pair { deep / "quillon", Kind::Folder },
                               std::pair { deep / "quillon" / "missing", Kind::Missing } })
        for (auto links : { platform::Links::Refused, platform::Links::Followed })
            EXPECT_EQ(platform::path_kind(path, links).value_or(Kind::Other), kind) << platform::utf8(path);
    // 4 is the length of "slot".
    EXPECT_EQ(platform::file_stamp(slot).value_or(platform::FileStamp {}).size, 4u);
    // The two fallbacks differ, so a failure on either side fails the comparison.
    EXPECT_EQ(platform::path_identity(slot).value_or(platform::FileIdentity {}),
              platform::regular_file_identity(slot).value_or(platform::FileIdentity { 1, 1 }));
    // The "new" folder does not exist yet, so the writer must create it.
    auto const replaced = files::write_replacing(deep / "quillon" / "new" / "profile.json", bytes_of("{}"), ".tmp",
                                                 files::Durability::Flushed);
    ASSERT_TRUE(replaced) << replaced.error();
    // set_aside returns where the file now lies, and its contents must come through the move
    // unchanged.
    auto const aside = files::set_aside(deep / "quillon" / "new" / "profile.json");
    ASSERT_TRUE(aside) << aside.error();
    EXPECT_EQ(read_back(*aside), "{}");
    EXPECT_TRUE(platform::remove_path(slot));
    EXPECT_TRUE(platform::remove_path(slot, platform::IfMissing::Passes)) << "nothing there passes when asked to";
    // Removing slot1.qls leaves the saves folder in place.
    EXPECT_EQ(names_in(deep / "quillon"), (std::vector<std::string> { "new", "saves", "screenshots" }));
}

TEST_F(PlatformFiles, RemovesFilesLinksAndEmptyFoldersHoweverDeep)
{
    fs::path const deep = test::deep_folder(folder);
    fs::create_directories(deep / "empty");
    fs::create_directories(deep / "full");
    for (fs::path const& path : { deep / "x", deep / "full" / "y" })
        ASSERT_TRUE(platform::write_file(path, bytes_of("x"), platform::Flush::Cached));
    std::string const no_link = test::make_link(deep / "full", deep / "link");
    std::vector<char const*> removed { "x", "empty" };
    if (no_link.empty())
        removed.push_back("link");
    for (char const* name : removed)
        EXPECT_TRUE(platform::remove_path(deep / name)) << name;
    auto const full = platform::remove_path(deep / "full");
    EXPECT_FALSE(full) << "a folder that holds something stays";
    EXPECT_EQ(names_in(deep), std::vector<std::string> { "full" });
    // The link was removed on its own, and the folder it led to keeps its file.
    EXPECT_EQ(names_in(deep / "full"), std::vector<std::string> { "y" }) << "a link goes, not what it leads to";
    auto const missing = platform::remove_path(deep / "missing");
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error(), std::make_error_code(std::errc::no_such_file_or_directory).message());
    if (!no_link.empty())
        GTEST_SKIP() << no_link;
}

TEST_F(PlatformFiles, KilledSavesLeaveNoTemporaryOnceTheirProcessIsGone)
{
    // An id no process has: above Linux's largest and not a multiple of four as Windows gives them.
    long const gone = 2'000'000'001;
    ASSERT_FALSE(platform::process_runs(gone));
    ASSERT_TRUE(platform::process_runs(platform::process_id()));
    // The shallow case and the deep case get the same checks. create_directories is needed only
    // for the deep one, since the fixture already made the folder.
    for (fs::path const& where : { folder, test::deep_folder(folder) }) {
        fs::create_directories(where);
        fs::path const target = where / "imgui.ini";
        // The stale and live temporaries carry a process id, so only the one whose process is gone
        // may be removed.
        fs::path const stale = where / fmt::format("imgui.{}-0.tmp", gone);
        fs::path const live = where / fmt::format("imgui.{}-0.tmp", platform::process_id());
        for (fs::path const& path : { stale, live })
            ASSERT_TRUE(platform::write_file(path, bytes_of("half"), platform::Flush::Cached));
        // Only temporaries belonging to imgui.ini with the ".tmp" suffix are considered.
        files::remove_stale_temporaries(target, ".tmp");
        // Listed, not asked for one by one: std::filesystem finds nothing that deep on Windows.
        EXPECT_EQ(names_in(where), std::vector { platform::utf8(live.filename()) }) << where;
    }
}

} // namespace platform_files_cases
