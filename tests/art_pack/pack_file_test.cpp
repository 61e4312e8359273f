/*
 * Tests how PackFile::open decides what it will open: a link only when links are followed, only a
 * regular file, and only the file whose identity was taken beforehand. A FIFO is refused without
 * waiting for a writer. Cases this system cannot set up are recorded and reported as a skip after
 * the rest have run. read_all must stop at its byte limit.
 */
#include "art_pack/pack_file.h"

#include "pack_files.h"
#include "temp_folder.h"

#include <gtest/gtest.h>

namespace quillon::art_pack::pack_file_cases {

namespace fs = std::filesystem;

class PackFiles : public test::TempFolder { };

TEST_F(PackFiles, OnlyARegularFileOpensAndNothingBlocks)
{
    test::write_file(m_dir / "a.png", "bytes");
    test::write_file(m_dir / "b.png", "other");
    // make_link returns an empty string when the link was made; otherwise it holds the reason,
    // which skips the cases needing a link.
    std::string no_link = quillon::test::make_link(m_dir / "a.png", m_dir / "link.png");
    // Wine shows a link made beneath it as the file it names, to the open's checks as to everything else.
    if (no_link.empty() && !fs::is_symlink(fs::symlink_status(m_dir / "link.png")))
        no_link = "this system shows the link as the file it names";
    fs::create_directories(m_dir / "folder");
    std::string const no_fifo = quillon::test::make_fifo(m_dir / "fifo");
    // Identities taken before any open; handing the open b's identity for a.png must make it
    // refuse.
    FileIdentity const a = *regular_file_identity(m_dir / "a.png");
    FileIdentity const b = *regular_file_identity(m_dir / "b.png");
    using Links = PackFile::Links;
    struct Case {
        char const* what;
        fs::path path;
        Links links;
        FileIdentity const* expected;
        std::string message;     // empty: opens
        std::string cannot = {}; // why the case cannot be set up here
    };
    Case const cases[] = {
        { "a regular file", m_dir / "a.png", Links::Refused, &a, "" },
        { "a link, where links are followed", m_dir / "link.png", Links::Followed, &a, "", no_link },
        { "a link, where they are not", m_dir / "link.png", Links::Refused, nullptr, "not a regular file", no_link },
        { "a FIFO, without waiting for a writer", m_dir / "fifo", Links::Followed, nullptr, "not a regular file",
          no_fifo },
        { "a folder", m_dir / "folder", Links::Followed, nullptr, "not a regular file" },
        { "another file than the check saw", m_dir / "a.png", Links::Refused, &b, "changed while the pack was read" },
        { "nothing", m_dir / "missing.png", Links::Refused, nullptr, "No such file or directory" },
    };
    std::vector<std::string> skipped;
    // A case whose setup failed is noted, not run, so the other cases still check.
    for (Case const& c : cases) {
        if (!c.cannot.empty()) {
            skipped.push_back(std::string(c.what) + ": " + c.cannot);
            continue;
        }
        auto file = PackFile::open(c.path, c.links, c.expected);
        if (c.message.empty()) {
            ASSERT_TRUE(file) << c.what << ": " << file.error();
            // Both test files hold 5 bytes, so an open of a, whether direct or through the link,
            // shows its size.
            EXPECT_EQ(file->size(), 5u) << c.what;
        } else {
            ASSERT_FALSE(file) << c.what;
            EXPECT_EQ(file.error(), c.message) << c.what;
        }
    }
    if (no_fifo.empty()) {
        // Where a FIFO could be made, the identity check must refuse it too, not only the open.
        EXPECT_FALSE(regular_file_identity(m_dir / "fifo"));
    }
    if (!skipped.empty())
        GTEST_SKIP() << quillon::test::joined(skipped);
}

TEST_F(PackFiles, ReadAllStopsAtItsLimit)
{
    test::write_file(m_dir / "a", std::string(3 * 1048576, 'x'));
    // A limit equal to the file's 3 MiB still reads it whole; a limit 1 MiB lower must fail with a
    // message naming the limit in MiB.
    EXPECT_EQ(PackFile::open(m_dir / "a", PackFile::Links::Refused)->read_all(3 * 1048576)->size(), 3u * 1048576);
    auto over = PackFile::open(m_dir / "a", PackFile::Links::Refused)->read_all(2 * 1048576);
    ASSERT_FALSE(over);
    EXPECT_EQ(over.error(), "pack file exceeds 2 MiB");
}

} // namespace quillon::art_pack::pack_file_cases
