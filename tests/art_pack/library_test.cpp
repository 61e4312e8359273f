#include "art_pack/library.h"

#include "pack_files.h"
#include "temp_folder.h"

#include <gtest/gtest.h>

#include <cstdlib>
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
    test::write_file(library / "notes.txt", "x");
    PackLibrary packs(library);
    EXPECT_TRUE(packs.scan());
    std::vector<std::string> labels;
    for (PackEntry const& entry : packs.packs())
        labels.push_back(pack_entry_label(entry));
    EXPECT_EQ(labels, (std::vector<std::string> { "Forest (forest.zip)", "Marsh (marsh.zip)" }));
    EXPECT_TRUE(packs.errors().empty()) << packs.errors()[0];
}

TEST_F(Library, RescansOnlyWhatChanged)
{
    fs::path const library = m_dir / "lib";
    folder_pack(library / "p", "Aaaa");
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
