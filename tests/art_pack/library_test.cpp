#include "art_pack/library.h"
#include "platform/process.h"

#include "pack_files.h"
#include "temp_folder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <span>
#include <thread>

namespace quillon::art_pack {
namespace {

namespace fs = std::filesystem;

std::string manifest_named(std::string const& name) { return R"({"version": 1, "name": ")" + name + R"("})"; }

class Library : public test::TempFolder {
protected:
    void SetUp() override
    {
        TempFolder::SetUp();
        m_cwd = fs::current_path();
    }
    void TearDown() override
    {
        fs::current_path(m_cwd);
        quillon::test::unset_environment("QUILLON_ART_PACKS");
        TempFolder::TearDown();
    }
    void folder_pack(fs::path const& folder, std::string const& name)
    {
        test::write_file(folder / "pack.json", manifest_named(name));
    }
    void zip_pack(fs::path const& file, std::string const& name)
    {
        test::write_file(file, test::zip_bytes({ { "pack.json", manifest_named(name) } }));
    }

    fs::path m_cwd;
};

TEST_F(Library, DirectoryFromTheEnvironment)
{
    quillon::test::set_environment("QUILLON_ART_PACKS", "");
    EXPECT_EQ(library_directory().filename(), "art-packs");
    quillon::test::set_environment("QUILLON_ART_PACKS", quillon::test::utf8(m_dir / "abs"));
    EXPECT_EQ(library_directory(), m_dir / "abs");
    fs::current_path(m_dir);
    quillon::test::set_environment("QUILLON_ART_PACKS", "packs");
    EXPECT_EQ(library_directory(), m_dir / "packs");
}

TEST_F(Library, SelectionsMapToPathsAndBack)
{
    fs::path const library = m_dir / "lib";
    zip_pack(library / "forest.zip", "Forest");
    folder_pack(library / "sub" / "hd", "HD");
    fs::create_directories(m_dir / "work");
    zip_pack(m_dir / "work" / "local.zip", "Local");
    fs::current_path(m_dir / "work");

    EXPECT_EQ(resolve_selection(library, "forest.zip"), library / "forest.zip");
    EXPECT_EQ(resolve_selection(library, "local.zip"), fs::path("local.zip"));
    EXPECT_EQ(resolve_selection(library, "gone.zip"), library / "gone.zip");
    // An absolute path is one with a drive on Windows: "/abs/x.zip" there is on the library's drive.
    fs::path const absolute = m_dir.root_path() / "abs" / "x.zip";
    EXPECT_EQ(resolve_selection(library, quillon::test::utf8(absolute)), absolute);

    EXPECT_EQ(selection_value(library, library / "forest.zip"), "forest.zip");
    EXPECT_EQ(selection_value(library, library / "sub" / "hd"), "sub/hd");
    EXPECT_EQ(selection_value(library, "local.zip"), (m_dir / "work" / "local.zip").string());
}

TEST_F(Library, ScansSortsAndLabelsPacks)
{
    fs::path const library = m_dir / "lib";
    folder_pack(library / "b", "beta");
    zip_pack(library / "A2.ZIP", "alpha");
    folder_pack(library / "a1", "Alpha");
    folder_pack(library / "blank", "   ");
    folder_pack(library / "deeper" / "inner", "Never");
    test::write_file(library / "pack.json", manifest_named("Loose"));
    test::write_file(library / "notes.txt", "x");
    test::write_file(library / "broken" / "pack.json", "{");
    fs::create_directories(library / "empty");

    PackLibrary packs(library);
    EXPECT_TRUE(packs.packs().empty()); // nothing is read before the first scan
    EXPECT_TRUE(packs.scan());
    std::vector<std::string> labels;
    for (PackEntry const& entry : packs.packs())
        labels.push_back(pack_entry_label(entry));
    // Equal names in path order; a blank name is the folder's.
    EXPECT_EQ(labels, (std::vector<std::string> { "alpha (A2.ZIP)", "Alpha (a1)", "beta (b)", "blank (blank)" }));
    ASSERT_EQ(packs.errors().size(), 1u);
    EXPECT_TRUE(packs.errors()[0].starts_with("broken: pack.json: ")) << packs.errors()[0];

    // Named through its manifest file, a pack's entry is its folder.
    auto direct = load_pack_entry(library / "b" / "pack.json");
    ASSERT_TRUE(direct);
    EXPECT_EQ(pack_entry_label(*direct), "beta (b)");
    // A name of megabytes is shown by its start.
    EXPECT_EQ(pack_entry_label({ std::string(1 << 20, 'n'), library / "big.zip" }),
              std::string(120, 'n') + "... (1048576 bytes) (big.zip)");
}

TEST_F(Library, ScansAFolderDeeperThanTheOldPathLimit)
{
    fs::path const library = quillon::test::deep_folder(m_dir);
    zip_pack(library / "forest.zip", "Forest");
    zip_pack(library / "marsh.zip", "Marsh");
    folder_pack(library / "hd", "HD");
    test::write_file(library / "notes.txt", "x");
    PackLibrary packs(library);
    EXPECT_TRUE(packs.scan());
    std::vector<std::string> labels;
    for (PackEntry const& entry : packs.packs())
        labels.push_back(pack_entry_label(entry));
    EXPECT_EQ(labels, (std::vector<std::string> { "Forest (forest.zip)", "HD (hd)", "Marsh (marsh.zip)" }));
    EXPECT_TRUE(packs.errors().empty()) << packs.errors()[0];
}

// Sets a file's time to itself as the standard library reads and sets it (whole seconds on Windows, where the
// system keeps finer ones), so that setting it back later gives the file the very time it had.
void settle_time(fs::path const& file) { fs::last_write_time(file, fs::last_write_time(file)); }

TEST_F(Library, RescansOnlyWhatChanged)
{
    fs::path const library = m_dir / "lib";
    folder_pack(library / "p", "Aaaa");
    settle_time(library / "p" / "pack.json");
    test::write_file(library / "q" / "pack.json", manifest_named("Keep"));
    PackLibrary packs(library);
    packs.scan();
    ASSERT_EQ(packs.packs().size(), 2u);
    EXPECT_FALSE(packs.scan()); // nothing changed

    // Same size and time: the scan keeps the list; a refresh reads it again.
    auto const time = fs::last_write_time(library / "p" / "pack.json");
    folder_pack(library / "p", "Bbbb");
    fs::last_write_time(library / "p" / "pack.json", time);
    EXPECT_FALSE(packs.scan());
    EXPECT_EQ(packs.packs()[0].name, "Aaaa");
    EXPECT_TRUE(packs.refresh());
    EXPECT_EQ(packs.packs()[0].name, "Bbbb");

    folder_pack(library / "p", "Longer name");
    packs.scan();
    EXPECT_EQ(packs.packs()[1].name, "Longer name");

    // A broken folder pack reads again on every scan, as its fault may lie in a file the stamps do not cover;
    // a broken ZIP only once it changes. Each is repaired here keeping its size and time.
    std::string const repaired = manifest_named("Rrrr");
    std::string const zip = test::zip_bytes({ { "pack.json", manifest_named("Zip") } });
    test::write_file(library / "r" / "pack.json", std::string(repaired.size(), ' '));
    test::write_file(library / "z.zip", std::string(zip.size(), ' '));
    settle_time(library / "r" / "pack.json");
    settle_time(library / "z.zip");
    EXPECT_TRUE(packs.scan());
    EXPECT_EQ(packs.errors().size(), 2u);
    for (auto const& [file, bytes] :
         { std::pair { library / "r" / "pack.json", repaired }, std::pair { library / "z.zip", zip } }) {
        auto const time = fs::last_write_time(file);
        test::write_file(file, bytes);
        fs::last_write_time(file, time);
    }
    EXPECT_TRUE(packs.scan());
    ASSERT_EQ(packs.errors().size(), 1u);
    EXPECT_TRUE(packs.errors()[0].starts_with("z.zip: ")) << packs.errors()[0];
    EXPECT_EQ(packs.packs().size(), 3u);
    EXPECT_TRUE(packs.refresh());
    EXPECT_TRUE(packs.errors().empty());
}

// A library holding packs under names Windows opens as something else (a device, the name without its last dot
// or space) or not at all. Where the system reserves no names they are packs like any other.
class OddNames : public Library {
protected:
    struct Case {
        char const* name;
        bool folder;
        char const* problem; // a piece of the tab's message on Windows
    };

    void TearDown() override
    {
        // Windows removes such names only as written, one by one (walks up or down a "\\\\?\\" path do not end).
        for (fs::path const& made : m_made) {
            std::error_code ignored;
            fs::remove(made / "pack.json", ignored);
            fs::remove(made, ignored);
        }
        Library::TearDown();
    }

    // The entry as the system keeps it: Windows takes a "\\?\" path as it is written, devices and dots and all.
    fs::path literal(std::string const& name) const
    {
        fs::path const path = m_dir / "lib" / quillon::test::path_of(name);
        return windows() ? fs::path(L"\\\\?\\" + path.wstring()) : path;
    }
    static bool windows() { return platform::system() == platform::System::Windows; }

    // Each pack named after its entry; false when the system makes no entry of that name.
    bool make(Case const& c)
    {
        fs::path const path = literal(c.name);
        std::error_code error;
        std::string const manifest = manifest_named("odd");
        if (c.folder) {
            fs::create_directory(path, error);
            std::ofstream(path / "pack.json", std::ios::binary) << manifest;
        } else {
            std::ofstream(path, std::ios::binary) << test::zip_bytes({ { "pack.json", manifest } });
        }
        if (!fs::exists(path, error))
            return false;
        m_made.push_back(path);
        return true;
    }

    void expect_listed_or_reported(std::span<Case const> cases)
    {
        fs::path const library = m_dir / "lib";
        zip_pack(library / "plain.zip", "Plain");
        for (Case const& c : cases)
            ASSERT_TRUE(make(c)) << c.name;
        PackLibrary packs(library);
        packs.scan();
        std::vector<std::string> names;
        for (PackEntry const& entry : packs.packs())
            names.push_back(quillon::test::utf8(entry.path.value_or(fs::path()).filename()));
        std::vector<std::string> listed { "plain.zip" };
        for (Case const& c : cases) {
            if (!windows()) {
                listed.push_back(c.name);
                continue;
            }
            // Each says which entry it is and what is wrong with its name.
            auto const said = std::find_if(packs.errors().begin(), packs.errors().end(), [&](std::string const& e) {
                return e.starts_with(std::string(c.name) + ": ");
            });
            ASSERT_NE(said, packs.errors().end()) << c.name;
            EXPECT_NE(said->find(c.problem), std::string::npos) << *said;
        }
        std::sort(names.begin(), names.end());
        std::sort(listed.begin(), listed.end());
        EXPECT_EQ(names, listed);
        EXPECT_EQ(packs.errors().size(), windows() ? cases.size() : 0u);
    }

    std::vector<fs::path> m_made;
};

TEST_F(OddNames, DevicesAndRewrittenNamesAreReportedWhereWindowsReservesThem)
{
    Case const cases[] = {
        { "CON", true, "names the device CON" },
        { "NUL.zip", false, "names the device NUL" },
        { "aux.zip", false, "names the device AUX" },
        { "COM\u00b9.zip", false, "names the device COM\u00b9" },
        { "lpt\u00b3", true, "names the device LPT\u00b3" },
        { "trailing dot.", true, "ending in a dot or a space" },
        { "trailing space ", true, "ending in a dot or a space" },
    };
    expect_listed_or_reported(cases);
}

TEST_F(OddNames, NamesWindowsForbidsAreReportedWhereTheyAreSeen)
{
    // No Windows program can make them (a Linux one can, on a disk both use, and Wine lists them as they are).
    if (windows())
        GTEST_SKIP() << "Windows makes no file whose name holds ? * | \" < >";
    Case const cases[] = {
        { "what?.zip", false, "'?'" }, { "star*", true, "'*'" },      { "pipe|.zip", false, "'|'" },
        { "say\"hi\"", true, "'\"'" }, { "less<.zip", false, "'<'" }, { "more>.zip", false, "'>'" },
    };
    expect_listed_or_reported(cases);
}

TEST_F(Library, TheReaderReadsOnItsOwnThreadAndOnlyWhenAsked)
{
    fs::path const library = m_dir / "lib";
    {
        LibraryReader reader(library);
        EXPECT_FALSE(reader.listing());
    }
    EXPECT_FALSE(fs::exists(library)); // never asked: the folder is not even made

    folder_pack(library / "p", "Pack");
    LibraryReader reader(library);
    reader.scan();
    while (reader.busy())
        std::this_thread::yield();
    ASSERT_TRUE(reader.listing());
    ASSERT_EQ(reader.listing()->packs.size(), 1u);
    EXPECT_EQ(reader.listing()->packs[0].name, "Pack");
}

} // namespace
} // namespace quillon::art_pack
