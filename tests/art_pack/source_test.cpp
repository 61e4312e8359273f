/*
 * Tests PackSource, the ZIP reader and the PNG decoder: opening a pack as a folder, a manifest
 * file or a ZIP archive; refusing unsafe paths, links, FIFOs, malformed archives and oversized
 * files; reading the manifest and sheets through a source; and decoding PNGs to RGBA, including
 * cut-off and interlaced streams and stops asked for mid-read. Archives come from test::zip_bytes,
 * so their headers can carry any names, modes, flags or sizes; folder packs are written into the
 * fixture's temporary folder. Small helpers edit encoded PNG bytes to cut a stream short or change
 * its header's height.
 */
#include "art_pack/source.h"
#include "art_pack/zip.h"

#include "pack_files.h"
#include "temp_folder.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <functional>

namespace quillon::art_pack {
namespace {

namespace fs = std::filesystem;
using test::ZipItem;

// The smallest manifest that reads: version 1, a name and no sheets.
std::string const MINIMAL = R"({"version": 1, "name": "Z"})";

class PackFolder : public test::TempFolder {
protected:
    // Writes the archive into the temporary folder under name and returns its path for
    // PackSource::open.
    fs::path zip(std::vector<ZipItem> const& items, std::string const& name = "pack.zip")
    {
        test::write_file(m_dir / name, test::zip_bytes(items));
        return m_dir / name;
    }
    std::string manifest_naming(std::string const& file)
    {
        // One 8 x 8 sheet naming file, four palette lines of 16 black entries and no cells, so
        // reading it must find the sheet yet edits nothing.
        return R"({"version":1,"name":"Z","sheets":[{"file":")" + file + R"(","width":8,"height":8,"palettes":[)"
            + palette(16) + "," + palette(16) + "," + palette(16) + "," + palette(16) + R"(],"cells":[]}]})";
    }
    static std::string palette(int n)
    {
        // palette(2) gives [[0,0,0],[0,0,0]]: a comma goes before each entry after the first.
        std::string out = "[";
        for (int i = 0; i < n; ++i)
            out += i ? ",[0,0,0]" : "[0,0,0]";
        return out + "]";
    }
};

TEST(PackPath, RefusesWhatCouldLeaveThePack)
{
    // Each of these names is refused with itself in the message: parent steps, absolute and
    // drive-style names, doubled or trailing slashes, "." segments, backslashes and the empty
    // name.
    for (char const* bad : { "../a.png", "/a.png", "a//b.png", "a/./b.png", "c:a.png", "a\\b.png", "", "a/", "a/.." }) {
        auto checked = check_pack_path(bad);
        ASSERT_FALSE(checked) << bad;
        EXPECT_EQ(checked.error(), fmt::format("pack files must use relative paths: {}", bad));
    }
    // A "..." segment, a leading space and a space inside a name are ordinary characters and pass.
    for (char const* good : { "a.png", "b/.../c.png", " /x.png", "sheets/a b.png" })
        EXPECT_TRUE(check_pack_path(good)) << good;
}

TEST_F(PackFolder, OpensFoldersManifestFilesAndArchivesByExtension)
{
    // A directory named art.zip is opened as a folder, so what the path is counts before its
    // extension.
    fs::create_directories(m_dir / "art.zip");
    test::write_file(m_dir / "art.zip" / "pack.json", MINIMAL);
    auto folder = PackSource::open(m_dir / "art.zip");
    ASSERT_TRUE(folder) << folder.error();
    EXPECT_TRUE(std::holds_alternative<PackSource::Folder>(folder->form()));
    EXPECT_EQ(read_manifest(*folder)->name, "Z");

    test::write_file(m_dir / "elsewhere" / "named.txt", MINIMAL);
    auto direct = PackSource::open(m_dir / "elsewhere" / "named.txt");
    ASSERT_TRUE(direct);
    // A manifest file of any other name opens as a folder pack rooted at its parent, compared
    // after canonical resolution.
    EXPECT_EQ(std::get<PackSource::Folder>(direct->form()).root, fs::canonical(m_dir / "elsewhere"));
    EXPECT_TRUE(read_manifest(*direct));

    // The extension matches in any letter case.
    auto archive = PackSource::open(zip({ { "pack.json", MINIMAL } }, "PACK.ZIP"));
    ASSERT_TRUE(archive) << archive.error();
    // pack.json at the archive root leaves the prefix empty.
    EXPECT_EQ(std::get<PackSource::Zip>(archive->form()).prefix, "");
    EXPECT_EQ(read_manifest(*archive)->name, "Z");

    fs::create_directories(m_dir / "empty");
    // An empty folder still opens; the missing manifest shows only when it is read.
    auto empty = PackSource::open(m_dir / "empty");
    ASSERT_TRUE(empty);
    auto missing = read_manifest(*empty);
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error(), "pack.json: No such file or directory");
}

TEST_F(PackFolder, ArchivesAreRefusedWithTheirMessage)
{
    std::string const one = "ZIP must contain exactly one pack.json, at its root or inside a pack folder";
    ZipItem const manifest { "pack.json", MINIMAL };
    struct Case {
        char const* what;
        std::vector<ZipItem> items;
        std::string message;
    };
    Case const cases[] = {
        { "a traversal name", { manifest, { "../evil.png", "x" } }, "pack files must use relative paths: ../evil.png" },
        { "an absolute name", { manifest, { "/etc/evil", "x" } }, "pack files must use relative paths: /etc/evil" },
        { "a symbolic link",
          { manifest, { "link.png", "/etc/passwd", false, 0120777 } },
          "ZIP cannot contain symbolic links" },
        { "two entries of one name", { manifest, { "a.png", "1" }, { "a.png", "2" } }, "duplicate ZIP entry: a.png" },
        { "no manifest", { { "a.png", "1" } }, one },
        { "a manifest in other letter case", { { "Pack.json", MINIMAL } }, one },
        { "two manifests", { manifest, { "extra/pack.json", MINIMAL } }, one },
    };
    for (Case const& c : cases) {
        auto opened = PackSource::open(zip(c.items));
        ASSERT_FALSE(opened) << c.what;
        EXPECT_EQ(opened.error(), c.message) << c.what;
    }

    // Only the encryption flag is set; whatever the refusal says, it must start with "ZIP: ".
    auto encrypted = PackSource::open(zip({ manifest, { "a.png", "secret", false, std::nullopt, true } }));
    ASSERT_FALSE(encrypted);
    EXPECT_TRUE(encrypted.error().starts_with("ZIP: ")) << encrypted.error();
}

TEST_F(PackFolder, NestedManifestMakesThePrefixAndDirectoryEntriesAreSkipped)
{
    std::string const png = test::rgba_png(8, 8, std::vector<Rgba>(64, Rgba { 1, 2, 3, 255 }));
    // Directory entries end in "/" and hold nothing; pack.json under art/hd/ makes that the
    // prefix, and sheet names resolve under it, so the top-level sheets/a.png is never read.
    auto source = PackSource::open(zip({ { "art/", "" },
                                         { "art/hd/", "" },
                                         { "art/hd/pack.json", manifest_naming("sheets/a.png") },
                                         { "art/hd/sheets/", "" },
                                         { "art/hd/sheets/a.png", png, true, 0100644 },
                                         { "sheets/a.png", "not read" } }));
    ASSERT_TRUE(source) << source.error();
    EXPECT_EQ(std::get<PackSource::Zip>(source->form()).prefix, "art/hd/");
    ASSERT_TRUE(read_manifest(*source));
    EXPECT_EQ(*source->locate_sheet("sheets/a.png"), "art/hd/sheets/a.png");
    auto sheet = source->read_sheet("sheets/a.png");
    ASSERT_TRUE(sheet) << sheet.error();
    EXPECT_EQ(sheet->pixels.at(63), (Rgba { 1, 2, 3, 255 }));
    auto missing = source->locate_sheet("b.png");
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error(), "ZIP sheet is missing: b.png");
}

TEST_F(PackFolder, SizeLimitsHoldAtTheirBoundaries)
{
    // An archive one byte over 1 GiB is refused by its size alone (a sparse file: nothing is read).
    fs::path const huge = m_dir / "huge.zip";
    test::write_file(huge, "");
    // resize_file makes the file this long without writing data, so the limit is tested without a
    // 1 GiB buffer.
    fs::resize_file(huge, ZIP_FILE_LIMIT + 1);
    auto opened = PackSource::open(huge);
    ASSERT_FALSE(opened);
    EXPECT_EQ(opened.error(), "ZIP exceeds 1 GiB");
    fs::resize_file(huge, ZIP_FILE_LIMIT);
    // At exactly the limit the size passes, and the zero contents fail as an archive instead.
    auto at_limit = PackSource::open(huge);
    ASSERT_FALSE(at_limit);
    EXPECT_TRUE(at_limit.error().starts_with("ZIP: ")) << at_limit.error();
    fs::remove(huge);

    std::string manifest = MINIMAL;
    // Padding with spaces keeps the JSON valid while making it exactly MANIFEST_LIMIT bytes; one
    // byte more is refused from a folder and from an archive.
    manifest.resize(MANIFEST_LIMIT, ' ');
    test::write_file(m_dir / "exact" / "pack.json", manifest);
    EXPECT_TRUE(read_manifest(*PackSource::open(m_dir / "exact")));
    test::write_file(m_dir / "over" / "pack.json", manifest + " ");
    auto over = read_manifest(*PackSource::open(m_dir / "over"));
    ASSERT_FALSE(over);
    EXPECT_EQ(over.error(), "pack.json: pack file exceeds 16 MiB");
    // Deflated, the entry is far smaller than 16 MiB, so the refusal goes by its uncompressed
    // size.
    auto zipped_over = read_manifest(*PackSource::open(zip({ { "pack.json", manifest + " ", true } })));
    ASSERT_FALSE(zipped_over);
    EXPECT_EQ(zipped_over.error(), "pack.json: pack file exceeds 16 MiB");

    // Folder sheets are capped as ZIP entries are, by their size before anything is read (sparse files).
    test::write_file(m_dir / "big" / "pack.json", MINIMAL);
    test::write_file(m_dir / "big" / "a.png", "");
    // One byte over SHEET_ENTRY_LIMIT is refused on size; at the limit the error is some other
    // one, since zeros are no PNG.
    fs::resize_file(m_dir / "big" / "a.png", SHEET_ENTRY_LIMIT + 1);
    auto big = PackSource::open(m_dir / "big")->read_sheet("a.png");
    ASSERT_FALSE(big);
    EXPECT_EQ(big.error(), "a.png: pack file exceeds 129 MiB");
    fs::resize_file(m_dir / "big" / "a.png", SHEET_ENTRY_LIMIT);
    auto sheet_at_limit = PackSource::open(m_dir / "big")->read_sheet("a.png");
    ASSERT_FALSE(sheet_at_limit); // zeros are no PNG, but the size passes
    EXPECT_NE(sheet_at_limit.error(), "a.png: pack file exceeds 129 MiB");
}

TEST_F(PackFolder, DeflateBombStopsAtTheSheetLimit)
{
    // One byte over the limit of zeros deflates to very little, so the archive is small but its
    // entry inflates past the limit.
    std::string bomb(SHEET_ENTRY_LIMIT + 1, '\0');
    auto source = PackSource::open(zip({ { "pack.json", manifest_naming("a.png") }, { "a.png", bomb, true } }));
    // Cleared once the archive is on disk, releasing the large buffer before the read.
    bomb.clear();
    ASSERT_TRUE(source) << source.error();
    auto sheet = source->read_sheet("a.png");
    ASSERT_FALSE(sheet);
    EXPECT_EQ(sheet.error(), "a.png: pack file exceeds 129 MiB");
}

TEST_F(PackFolder, TooManyEntries)
{
    // pack.json plus ZIP_ENTRY_LIMIT empty entries is one entry more than the limit.
    std::vector<ZipItem> items { { "pack.json", MINIMAL } };
    for (uint64_t i = 1; i <= ZIP_ENTRY_LIMIT; ++i)
        items.push_back({ fmt::format("e{}", i), "" });
    auto opened = PackSource::open(zip(items));
    ASSERT_FALSE(opened);
    EXPECT_EQ(opened.error(), "ZIP contains too many entries");
}

TEST_F(PackFolder, FolderSheetsStayInsideThePack)
{
    test::write_file(m_dir / "outside.png", test::rgba_png(8, 8, std::vector<Rgba>(64)));
    fs::create_directories(m_dir / "pack" / "sub");
    // make_link returns why no link could be made, empty when it was; the link case and the
    // manifest check below run only when it was made.
    std::string const no_link = quillon::test::make_link(m_dir / "outside.png", m_dir / "pack" / "link.png");
    test::write_file(m_dir / "pack" / "pack.json", MINIMAL);
    auto source = PackSource::open(m_dir / "pack");
    ASSERT_TRUE(source);
    struct Case {
        char const* file;
        std::string message;
    };
    Case const cases[] = {
        { "link.png", "sheet leaves pack directory or is not a file: link.png" },
        { "sub", "sheet leaves pack directory or is not a file: sub" },
        { "missing.png", "missing.png: No such file or directory" },
        { "../outside.png", "pack files must use relative paths: ../outside.png" },
    };
    for (Case const& c : cases) {
        if (c.file == std::string_view("link.png") && !no_link.empty())
            continue;
        auto located = source->locate_sheet(c.file);
        ASSERT_FALSE(located) << c.file;
        EXPECT_EQ(located.error(), c.message);
    }
    if (!no_link.empty())
        GTEST_SKIP() << "a sheet linked out of the pack: " << no_link;
    // Reading the manifest also locates its sheet, so the link is refused at read time.
    test::write_file(m_dir / "pack" / "pack.json", manifest_naming("link.png"));
    auto manifest = read_manifest(*PackSource::open(m_dir / "pack"));
    ASSERT_FALSE(manifest);
    EXPECT_EQ(manifest.error(), "sheet leaves pack directory or is not a file: link.png");
}

TEST_F(PackFolder, EveryFileInsideAFolderPackIsARegularFileInsideIt)
{
    test::write_file(m_dir / "outside.json", MINIMAL);
    std::string const manifest_out = "manifest leaves pack directory or is not a file: pack.json";
    struct Case {
        char const* what;
        std::function<std::string(fs::path const&)> make; // why it cannot be made here; empty when it was
        std::string message;                              // empty: reads
    };
    Case const cases[] = {
        { "a manifest that is a FIFO",
          [](fs::path const& pack) { return quillon::test::make_fifo(pack / "pack.json"); }, manifest_out },
        { "a manifest linked out of the pack",
          [this](fs::path const& pack) { return quillon::test::make_link(m_dir / "outside.json", pack / "pack.json"); },
          manifest_out },
        { "a manifest linked to a file inside it",
          [](fs::path const& pack) {
              test::write_file(pack / "real" / "manifest.json", MINIMAL);
              // A relative link target resolves inside the pack, so this manifest reads.
              return quillon::test::make_link("real/manifest.json", pack / "pack.json");
          },
          "" },
        { "a sheet that is a FIFO",
          [this](fs::path const& pack) {
              test::write_file(pack / "pack.json", manifest_naming("a.png"));
              return quillon::test::make_fifo(pack / "a.png");
          },
          "sheet leaves pack directory or is not a file: a.png" },
    };
    int made = 0;
    std::vector<std::string> skipped;
    for (Case const& c : cases) {
        fs::path const pack = m_dir / fmt::format("pack{}", made++);
        fs::create_directories(pack);
        // Cases this system cannot set up are collected and reported as one skip after the others
        // have run.
        if (std::string const cannot = c.make(pack); !cannot.empty()) {
            skipped.push_back(std::string(c.what) + ": " + cannot);
            continue;
        }
        auto manifest = read_manifest(*PackSource::open(pack));
        if (c.message.empty()) {
            EXPECT_TRUE(manifest) << c.what << ": " << manifest.error();
        } else {
            ASSERT_FALSE(manifest) << c.what;
            EXPECT_EQ(manifest.error(), c.message) << c.what;
        }
    }

    // An archive's own path may be a link, but what it names must be a regular file.
    if (std::string const cannot = quillon::test::make_fifo(m_dir / "fifo.zip"); cannot.empty()) {
        auto fifo = PackSource::open(m_dir / "fifo.zip");
        ASSERT_FALSE(fifo);
        // Reached through open, a FIFO under an archive name is refused before anything is read
        // from it.
        EXPECT_EQ(fifo.error(), "not a regular file");
    } else {
        skipped.push_back("an archive that is a FIFO: " + cannot);
    }
    // The archive is written by zip() and then reached through a link of another name, which
    // opens.
    if (std::string const cannot = quillon::test::make_link(zip({ { "pack.json", MINIMAL } }), m_dir / "linked.zip");
        cannot.empty()) {
        EXPECT_TRUE(PackSource::open(m_dir / "linked.zip"));
    } else {
        skipped.push_back("an archive reached through a link: " + cannot);
    }
    if (!skipped.empty())
        GTEST_SKIP() << quillon::test::joined(skipped);
}

TEST_F(PackFolder, ManifestChecks)
{
    struct Case {
        std::string text;
        std::string message;
    };
    Case const cases[] = {
        { R"({"version": 2, "name": "a"})", "unsupported art pack version 2" },
        { R"({"version": 1, "name": "a\u0000b"})", "pack name cannot contain a null character" },
        { R"({"version": 1})", "pack.json: missing field `name` at line 1 column 14" },
    };
    for (Case const& c : cases) {
        test::write_file(m_dir / "pack.json", c.text);
        auto manifest = read_manifest(*PackSource::open(m_dir));
        ASSERT_FALSE(manifest) << c.text;
        EXPECT_EQ(manifest.error(), c.message);
    }
}

// A PNG holding only its header and the start of its data, for the size check.
std::string png_header(uint32_t width, uint32_t height)
{
    // A PNG chunk: the data's big-endian length, then type and data, then the CRC-32 of type and
    // data together.
    auto chunk = [](std::string const& type, std::string const& data) {
        std::string out;
        uint32_t const length = uint32_t(data.size());
        for (int shift = 24; shift >= 0; shift -= 8)
            out += char(length >> shift);
        std::string body = type + data;
        out += body;
        uint32_t const crc = uint32_t(crc32(0, reinterpret_cast<Bytef const*>(body.data()), uInt(body.size())));
        for (int shift = 24; shift >= 0; shift -= 8)
            out += char(crc >> shift);
        return out;
    };
    std::string ihdr;
    // Width and height as big-endian 32-bit values, the first two header fields.
    for (uint32_t v : { width, height })
        for (int shift = 24; shift >= 0; shift -= 8)
            ihdr += char(v >> shift);
    ihdr += std::string("\x08\x06\x00\x00\x00", 5);
    // The 8-byte signature, the header, and an IDAT of two bytes that are no valid compressed
    // data, so only the header's size can be judged.
    return std::string("\x89PNG\r\n\x1a\n", 8) + chunk("IHDR", ihdr) + chunk("IDAT", "xx");
}

std::span<uint8_t const> bytes_of(std::string const& s)
{
    // Views the string's bytes without copying; the span is valid only while s lives unchanged.
    return { reinterpret_cast<uint8_t const*>(s.data()), s.size() };
}

TEST(DecodePng, RefusesOversizedImagesFromTheHeader)
{
    // 4097 x 4096 x 4 bytes is one row of RGBA past 64 MiB; 4096 x 4096 x 4 is exactly 64 MiB and
    // passes the size check.
    auto over = decode_png_rgba(bytes_of(png_header(4097, 4096)));
    ASSERT_FALSE(over);
    EXPECT_EQ(over.error(), "PNG exceeds 64 MiB decoded RGBA size");
    auto exact = decode_png_rgba(bytes_of(png_header(4096, 4096)));
    ASSERT_FALSE(exact); // its data is not a real image, but the size passes
    EXPECT_NE(exact.error(), "PNG exceeds 64 MiB decoded RGBA size");
    auto garbage = decode_png_rgba(bytes_of(std::string("not a png")));
    ASSERT_FALSE(garbage);
    // Bytes with no PNG signature still give a non-empty message.
    EXPECT_FALSE(garbage.error().empty());
}

// The PNG cut off just after its last row's data: the image stream's checksum, the rest of the chunk and
// the end chunk are missing.
std::string ending_after_the_rows(std::string const& png)
{
    std::size_t const idat = png.find("IDAT");
    uint32_t length = 0;
    // The chunk's big-endian length sits in the 4 bytes before its type.
    for (std::size_t i = idat - 4; i < idat; ++i)
        length = length << 8 | uint8_t(png[i]);
    // The data starts at idat + 4, so ending at idat + 4 + length - 4 drops the data's last 4
    // bytes, the chunk's CRC and every later chunk.
    return png.substr(0, idat + 4 + length - 4);
}

TEST_F(PackFolder, ReadingStopsOnceTheRowsAreComplete)
{
    std::vector<Rgba> pixels(9 * 7);
    for (std::size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = { uint8_t(i), uint8_t(i * 3), uint8_t(255 - i), 255 };
    struct Case {
        char const* what;
        uint32_t width, height;
        bool interlaced;
    };
    Case const cases[]
        = { { "plain", 9, 7, false }, { "interlaced", 9, 7, true }, { "one interlaced pixel", 1, 1, true } };
    for (Case const& c : cases) {
        test::PngLayout layout { c.width, c.height, 6, 8, c.interlaced };
        for (uint32_t y = 0; y < c.height; ++y)
            layout.rows.emplace_back(pixels[y * 9].data(), pixels[y * 9].data() + c.width * 4);
        std::string const cut = ending_after_the_rows(test::png_bytes(layout));
        auto image = decode_png_rgba(bytes_of(cut));
        ASSERT_TRUE(image) << c.what << ": " << image.error();
        EXPECT_EQ(image->pixels[c.width * c.height - 1], pixels[(c.height - 1) * 9 + c.width - 1]) << c.what;

        // The same cut file must also read as a folder sheet, giving the same pixels as decoding
        // it directly.
        test::write_file(m_dir / "pack.json", manifest_naming("a.png"));
        test::write_file(m_dir / "a.png", cut);
        auto sheet = PackSource::open(m_dir)->read_sheet("a.png");
        ASSERT_TRUE(sheet) << c.what << ": " << sheet.error();
        EXPECT_EQ(sheet->pixels, image->pixels) << c.what;
    }
    // Only the first 60 bytes remain, too few for all the rows, so this stays an error.
    auto short_of_rows = decode_png_rgba(bytes_of(ending_after_the_rows(test::rgba_png(9, 7, pixels)).substr(0, 60)));
    ASSERT_FALSE(short_of_rows);
    EXPECT_EQ(short_of_rows.error(), "Read Error: file truncated");
}

// The PNG with its header's height changed (and the header's CRC with it): the data keeps the rows it had.
std::string claiming_height(std::string png, uint32_t height)
{
    std::size_t const header = png.find("IHDR");
    // Header data starts 4 bytes after the type; height is its second 32-bit field, at header + 8,
    // written big-endian.
    for (int i = 0; i < 4; ++i)
        png[header + 8 + i] = char(height >> (24 - 8 * i));
    // The CRC covers the type and the 13 header bytes, 17 in all, and follows them at header + 17.
    uint32_t const crc = uint32_t(crc32(0, reinterpret_cast<Bytef const*>(png.data() + header), 17));
    for (int i = 0; i < 4; ++i)
        png[header + 17 + i] = char(crc >> (24 - 8 * i));
    return png;
}

TEST_F(PackFolder, ASheetWithFewerRowsThanItsHeaderIsRefusedAndNamed)
{
    std::vector<Rgba> pixels(9 * 4, Rgba { 200, 10, 10, 255 });
    for (bool interlaced : { false, true }) {
        test::PngLayout layout { 9, 4, 6, 8, interlaced };
        for (uint32_t y = 0; y < 4; ++y)
            layout.rows.emplace_back(pixels[y * 9].data(), pixels[y * 9].data() + 9 * 4);
        // Four rows are encoded while the header claims seven.
        std::string const short_of_rows = claiming_height(test::png_bytes(layout), 7);
        test::write_file(m_dir / "pack.json", manifest_naming("a.png"));
        test::write_file(m_dir / "a.png", short_of_rows);
        // An interlaced image's passes then no longer match its data: the decoder's own message says so.
        std::string const said
            = interlaced ? "a.png: bad adaptive filter value" : "a.png: PNG image data ends before its last row";
        auto from_folder = PackSource::open(m_dir)->read_sheet("a.png");
        ASSERT_FALSE(from_folder) << interlaced;
        EXPECT_EQ(from_folder.error(), said);
        // The same bytes stored unchanged in an archive must fail with the same message as the
        // folder copy.
        auto from_zip = PackSource::open(zip({ { "pack.json", manifest_naming("a.png") }, { "a.png", short_of_rows } }))
                            ->read_sheet("a.png");
        ASSERT_FALSE(from_zip) << interlaced;
        EXPECT_EQ(from_zip.error(), said);
    }
}

// Asks the load to stop once it has rows.
class StoppingReader final : public SheetReader {
public:
    // Requested from inside take, so the decoder meets the stop between pieces of rows.
    std::stop_source stop;
    uint64_t rows_seen = 0;

protected:
    // Needs no setup for the sheet's size.
    Result<void> start(uint64_t, uint64_t) override { return {}; }
    Result<void> take(SheetRows& rows) override
    {
        // end() is one past the last row delivered; everything before it is released, as this
        // reader keeps nothing.
        rows_seen = rows.end();
        rows.release_before(rows.end());
        stop.request_stop();
        return {};
    }
};

TEST_F(PackFolder, ReadsAskedToStopStopBetweenPieces)
{
    // Noise, so that the image decodes in many pieces.
    std::vector<Rgba> pixels(64 * 256);
    uint32_t noise = 1;
    for (Rgba& texel : pixels) {
        noise = noise * 1103515245 + 12345;
        texel = { uint8_t(noise >> 16), uint8_t(noise >> 24), 0, 255 };
    }
    std::string const png = test::rgba_png(64, 256, pixels);
    StoppingReader reader;
    // The token is the reader's own, so its first delivery of rows stops the decode; rows_seen
    // between 1 and 255 shows it stopped partway.
    auto const decoded = decode_png_rgba(bytes_of(png), reader, reader.stop.get_token());
    ASSERT_FALSE(decoded);
    EXPECT_EQ(decoded.error(), LOAD_STOPPED);
    EXPECT_GT(reader.rows_seen, 0u);
    EXPECT_LT(reader.rows_seen, 256u);

    auto archive = PackSource::open(zip({ { "pack.json", MINIMAL }, { "a.png", png, true } }));
    ASSERT_TRUE(archive) << archive.error();
    auto const& entries = std::get<PackSource::Zip>(archive->form());
    std::stop_source stopped;
    stopped.request_stop();
    // With the stop already requested, reading the archive entry itself fails before any PNG
    // decoding.
    auto const entry = entries.archive->read(entries.names.at("a.png"), SHEET_ENTRY_LIMIT, stopped.get_token());
    ASSERT_FALSE(entry);
    EXPECT_EQ(entry.error(), LOAD_STOPPED);
}

TEST(DecodePng, ExpandsEveryColourTypeToRgba)
{
    struct Case {
        char const* what;
        test::PngLayout layout;
        std::vector<Rgba> expected;
    };
    Case const cases[] = {
        { "16-bit RGB keeps the high bytes",
          { 2, 1, 2, 16, false, { { 0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC, 0xFF, 0x00, 0x01, 0x02, 0x03, 0x04 } } },
          { { 0x12, 0x56, 0x9A, 255 }, { 0xFF, 0x01, 0x03, 255 } } },
        { "2-bit grey widens its levels",
          { 4, 1, 0, 2, false, { { 0b00011011 } } },
          { { 0, 0, 0, 255 }, { 85, 85, 85, 255 }, { 170, 170, 170, 255 }, { 255, 255, 255, 255 } } },
        { "grey with alpha", { 1, 1, 4, 8, false, { { 7, 9 } } }, { { 7, 7, 7, 9 } } },
        { "a palette with transparency",
          { 2, 1, 3, 8, false, { { 0, 1 } }, { { 10, 20, 30 }, { 40, 50, 60 } }, { 128 } },
          { { 10, 20, 30, 128 }, { 40, 50, 60, 255 } } },
        { "a palette without transparency",
          { 1, 1, 3, 4, false, { { 0x10 } }, { { 1, 1, 1 }, { 200, 100, 50 } } },
          { { 200, 100, 50, 255 } } },
    };
    for (Case const& c : cases) {
        auto image = decode_png_rgba(bytes_of(test::png_bytes(c.layout)));
        ASSERT_TRUE(image) << c.what << ": " << image.error();
        EXPECT_EQ(image->pixels, c.expected) << c.what;
    }

    // An interlaced 9 x 7 RGBA image with varied alpha must come back in plain row order,
    // unchanged.
    std::vector<Rgba> pixels(9 * 7);
    for (std::size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = { uint8_t(i), uint8_t(i * 3), uint8_t(255 - i), uint8_t(i * 2) };
    test::PngLayout interlaced { 9, 7, 6, 8, true };
    for (uint32_t y = 0; y < 7; ++y)
        interlaced.rows.emplace_back(pixels[y * 9].data(), pixels[y * 9].data() + 36);
    auto image = decode_png_rgba(bytes_of(test::png_bytes(interlaced)));
    ASSERT_TRUE(image) << image.error();
    EXPECT_EQ(image->pixels, pixels);
}

} // namespace
} // namespace quillon::art_pack
